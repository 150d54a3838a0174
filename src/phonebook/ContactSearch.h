#pragma once

#include "common/OleDate.h"
#include "contact/Contact.h"

#include <string>
#include <vector>

namespace quillon {

// The contact search of the phonebook list: one condition on one field, its result combined with the
// current selection of the list's rows.
class ContactSearch
{
public:
    enum Field { NoField = -1, Nome = 0, Cognome = 1, Descrizione = 2, DataNascita = 3 };
    enum Condition {
        NoCondition = -1,
        Equal = 0,
        Greater = 1,
        GreaterOrEqual = 2,
        Less = 3,
        LessOrEqual = 4,
        Different = 5, // text fields only
        Contains = 6,  // text fields only
        BeginsWith = 7 // text fields only
    };
    enum Mode {
        IgnoreSelection = 0,     // "Ignora la selezione corrente"
        AddToSelection = 1,      // "Aggiungi i contatti trovati alle selezioni correnti"
        WithinSelection = 2,     // "Cerca solo tra i contatti già selezionati"
        RemoveFromSelection = 3, // "Rimuovi dai contatti selezionati"
    };

    int field = NoField;
    int condition = NoCondition;
    std::string text;
    OleDate date;
    int mode = IgnoreSelection;

    // How many conditions the field offers: 8 for the text fields, 5 for the birth date, 0 otherwise.
    static int ConditionCount(int field);

    // False when no field or condition is chosen, or the condition does not exist for the field. A
    // contact without a birth date counts as born on 30 December 1899.
    bool Matches(const Contact& contact) const;

    // Applies the search to the rows of a list showing `view` (row = position when ascending, reversed
    // otherwise); `selected` holds one flag per row and is updated in place. Returns the last row that
    // matched and was selected, for the focus; -1 when none.
    int Apply(const std::vector<const Contact*>& view, bool ascending, std::vector<char>& selected) const;
};

} // namespace quillon
