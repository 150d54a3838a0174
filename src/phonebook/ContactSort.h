#pragma once

#include "contact/Contact.h"

#include <string>
#include <vector>

namespace quillon {

// The orders of the phonebook list, one per column. Descending order is never sorted for: a view shows
// the ascending order backwards, so that ties come exactly reversed too.
class ContactSort
{
public:
    static constexpr int kColumns = 9;

    // Negative, zero or positive as a comes before, ties with or comes after b in the order of the
    // column (0 to 8; any other column ties everything).
    static int Compare(const Contact& a, const Contact& b, int column);
    static void Sort(std::vector<const Contact*>& view, int column);

    // Windows-1252 byte strings compared with accented capitals folded too (searches and type-ahead; the
    // names of the lists sort by NameOrder).
    static unsigned char FoldCase(unsigned char c);
    static int CompareNoCase(const std::string& a, const std::string& b);
    static int CompareExact(const std::string& a, const std::string& b);
    static std::string Folded(const std::string& text);

    // The birth date as a day count that grows with time before 1899 too (the stored value counts
    // whole days backwards there while its fraction runs forwards).
    static double LinearDate(const OleDate& date);
};

} // namespace quillon
