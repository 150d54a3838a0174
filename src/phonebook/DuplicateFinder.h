#pragma once

#include "contact/Contact.h"

#include <vector>

namespace quillon {

class PhoneBook;

// Groups of contacts that share one number (IsSameNumber), and what the user keeps of each.
class DuplicateFinder
{
public:
    using Group = std::vector<const Contact*>;

    // What the user chose for one group.
    enum Choice {
        RemoveSelected, // "Rimuovi i contatti selezionati"
        KeepSelected,   // "Mantieni i contatti selezionati"
        KeepAll         // "Mantieni tutti i contatti", or the dialog closed
    };

    // Every group of two or more contacts of `contacts` with the same number ignoring case. Members come
    // in number order (international prefix, operator prefix, number, exact; ties in the given order),
    // and the groups in the order of their first members. Linear in the number of contacts apart from
    // sorting the duplicates themselves.
    static std::vector<Group> Find(const std::vector<const Contact*>& contacts);

    // Removes from the phonebook what the choice drops from the group; `selected` holds one flag per
    // member. Returns how many contacts were removed. The caller suspends notifications around the walk.
    static int Resolve(PhoneBook& phoneBook, const Group& group, Choice choice,
                       const std::vector<char>& selected);
};

} // namespace quillon
