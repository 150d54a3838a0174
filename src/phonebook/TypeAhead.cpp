/*
 * Finds a contact by the first letters of its name, ignoring case. Type adds each letter to a
 * prefix kept between calls and chooses the starting row; Search then goes once round the view
 * from there.
 */
#include "phonebook/TypeAhead.h"

#include "phonebook/ContactSort.h"

#include <algorithm>

namespace quillon {

namespace {

bool beginsWith(const std::string& name, const std::string& prefix)
{
    if (name.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (ContactSort::FoldCase(static_cast<unsigned char>(name[i])) !=
            ContactSort::FoldCase(static_cast<unsigned char>(prefix[i])))
            return false;
    }
    return true;
}

} // namespace

TypeAhead::Result TypeAhead::Type(char c, const std::vector<const Contact*>& view, int selected)
{
    if (c < 'a' || c > 'z') {
        m_prefix.clear();
        return Result{};
    }
    m_prefix.push_back(c);
    const int count = static_cast<int>(view.size());
    // A stale selection, outside the current view, counts as none, so the search begins at row 0.
    if (selected < 0 || selected >= count)
        selected = -1;
    const int after = selected + 1;
    // With row 4 selected, a first "a" starts at row 5; "n" typed next looks for "an" from row 4
    // itself.
    Result result = Search(view, m_prefix.size() > 1 ? std::max(selected, 0) : after);
    if (result.position < 0 && m_prefix.size() > 1) {
        m_prefix.assign(1, c);
        result = Search(view, after);
    }
    if (result.position < 0)
        m_prefix.clear();
    result.handled = true;
    return result;
}

TypeAhead::Result TypeAhead::Search(const std::vector<const Contact*>& view, int start) const
{
    Result result;
    const int count = static_cast<int>(view.size());
    for (int p = start; p < count; ++p) {
        if (beginsWith(view[p]->nome, m_prefix)) {
            result.position = p;
            return result;
        }
    }
    // When the last row was selected, start equals count: the loop above does nothing and this one
    // covers the whole view.
    for (int p = 0; p < start; ++p) {
        if (beginsWith(view[p]->nome, m_prefix)) {
            result.position = p;
            result.wrapped = true;
            return result;
        }
    }
    return result;
}

} // namespace quillon
