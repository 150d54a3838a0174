/*
 * Tests contacts against one condition on one field and merges the matches into a list's row
 * selection. Apply walks the view and asks Matches about each row the mode leaves open. Matches
 * reduces dates and text alike to a negative, zero or positive comparison that holds turns into a
 * yes or no; Contains and BeginsWith are decided apart. Text is compared through ContactSort's
 * case folding.
 */
#include "phonebook/ContactSearch.h"

#include "phonebook/ContactSort.h"

#include <algorithm>

namespace quillon {

namespace {

struct Day
{
    int year = 1899;
    int month = 12;
    int day = 30;
};

// Only the calendar day counts; an empty or unreadable birth date is the day the count starts from.
Day dayOf(const OleDate& date)
{
    Day d;
    int hour = 0, minute = 0, second = 0;
    // A failed conversion returns a fresh Day, so nothing toParts may have left in d is used.
    if (date.value == 0.0 || !date.toParts(d.year, d.month, d.day, hour, minute, second))
        return Day{};
    return d;
}

int compareDays(const Day& a, const Day& b)
{
    if (a.year != b.year)
        return a.year < b.year ? -1 : 1;
    if (a.month != b.month)
        return a.month < b.month ? -1 : 1;
    if (a.day != b.day)
        return a.day < b.day ? -1 : 1;
    return 0;
}

bool holds(int condition, int comparison)
{
    switch (condition) {
    case ContactSearch::Equal:
        return comparison == 0;
    case ContactSearch::Greater:
        return comparison > 0;
    case ContactSearch::GreaterOrEqual:
        return comparison >= 0;
    case ContactSearch::Less:
        return comparison < 0;
    case ContactSearch::LessOrEqual:
        return comparison <= 0;
    case ContactSearch::Different:
        return comparison != 0;
    default:
        return false;
    }
}

} // namespace

int ContactSearch::ConditionCount(int field)
{
    // The counts work as upper bounds because the text-only conditions are numbered last: for a
    // birth date, Different (5) is already out of range.
    switch (field) {
    case Nome:
    case Cognome:
    case Descrizione:
        return 8;
    case DataNascita:
        return 5;
    default:
        return 0;
    }
}

bool ContactSearch::Matches(const Contact& contact) const
{
    if (condition < 0 || condition >= ConditionCount(field))
        return false;
    if (field == DataNascita)
        return holds(condition, compareDays(dayOf(contact.dataNascita), dayOf(date)));

    // The check above leaves just the three text fields here, so the last branch can only mean
    // Descrizione.
    const std::string& value = field == Nome      ? contact.nome
                               : field == Cognome ? contact.cognome
                                                  : contact.descrizione;
    switch (condition) {
    case Contains:
        return ContactSort::Folded(value).find(ContactSort::Folded(text)) != std::string::npos;
    case BeginsWith:
        return value.size() >= text.size() &&
               ContactSort::CompareNoCase(value.substr(0, text.size()), text) == 0;
    default:
        return holds(condition, ContactSort::CompareNoCase(value, text));
    }
}

int ContactSearch::Apply(const std::vector<const Contact*>& view, bool ascending,
                         std::vector<char>& selected) const
{
    const size_t count = view.size();
    selected.resize(count, 0);
    if (mode == IgnoreSelection)
        std::fill(selected.begin(), selected.end(), 0);

    // Searching among the selected rows narrows the selection to those that match: a search that
    // left every selected row selected would show no result at all.
    std::vector<char> matchedWithin;
    if (mode == WithinSelection)
        matchedWithin.assign(count, 0);

    int focus = -1;
    for (size_t p = 0; p < count; ++p) {
        // Maps a view position to its row: with 5 contacts in descending order, position 0 is row
        // 4. The walk follows the view, so in descending order the focus ends on the topmost
        // match.
        const size_t r = ascending ? p : count - 1 - p;
        // Rows already selected are skipped, so they never take the focus; if nothing new matches,
        // the result is -1.
        if (mode == AddToSelection && selected[r])
            continue;
        if ((mode == WithinSelection || mode == RemoveFromSelection) && !selected[r])
            continue;
        if (!Matches(*view[p]))
            continue;
        if (mode == RemoveFromSelection) {
            selected[r] = 0;
        } else {
            selected[r] = 1;
            focus = static_cast<int>(r);
            if (mode == WithinSelection)
                matchedWithin[r] = 1;
        }
    }
    // The old flags had to stay intact during the walk, as they decide which rows are tested.
    if (mode == WithinSelection)
        selected.swap(matchedWithin);
    return focus;
}

} // namespace quillon
