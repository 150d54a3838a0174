#pragma once

#include "contact/Contact.h"

#include <string>
#include <vector>

namespace quillon {

// The type-ahead search of the phonebook list: lower-case letters typed in a row pick the next contact
// whose first name begins with them.
class TypeAhead
{
public:
    struct Result
    {
        // False for a character the search does not take (it empties the letters typed).
        bool handled = false;
        // Position in the ascending view of the contact found; -1 when none.
        int position = -1;
        // Found only by going round from the top of the view.
        bool wrapped = false;
    };

    // `selected`: the position in the ascending view of the first selected row, -1 when none. A first
    // letter searches from the contact after the selection; a further letter from the selected contact
    // itself, which may still match the longer prefix. A search that finds nothing with two or more
    // letters starts again with the last letter alone; one letter that finds nothing empties the
    // letters typed.
    Result Type(char c, const std::vector<const Contact*>& view, int selected);
    void Reset() { m_prefix.clear(); }
    const std::string& Prefix() const { return m_prefix; }

private:
    Result Search(const std::vector<const Contact*>& view, int start) const;

    std::string m_prefix;
};

} // namespace quillon
