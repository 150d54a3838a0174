/*
 * Turns one row of fields into a Contact, taking each value from the column the mapping names and
 * leaving the default where that column is negative; numbers and dates go through their own
 * parsers.
 */
#include "converter/ConverterSources.h"

#include "converter/BirthDateText.h"

namespace quillon {

bool ContactRows::Fill(const std::vector<std::string>& fields, const FieldMapping& mapping, Contact& contact)
{
    contact = Contact();
    // Checked once here, so the lookup below can index freely: a largest column of 4 needs five
    // fields.
    if (static_cast<long>(fields.size()) <= mapping.LargestColumn())
        return false;
    const auto column = [&](FieldMapping::Field field) -> const std::string* {
        const int index = mapping.column[field];
        return index < 0 ? nullptr : &fields[static_cast<size_t>(index)];
    };
    if (const std::string* text = column(FieldMapping::kNome))
        contact.nome = *text;
    if (const std::string* text = column(FieldMapping::kCognome))
        contact.cognome = *text;
    if (const std::string* text = column(FieldMapping::kDescrizione))
        contact.descrizione = *text;
    if (const std::string* text = column(FieldMapping::kEmail))
        contact.email = *text;
    if (const std::string* text = column(FieldMapping::kNumero)) {
        std::string number = *text;
        contact.ParseNumber(number);
    }
    if (const std::string* text = column(FieldMapping::kNascita)) {
        // A date that cannot be read leaves the default, and the row still counts.
        if (const std::optional<OleDate> date = BirthDateText::Parse(*text))
            contact.dataNascita = *date;
    }
    return true;
}

} // namespace quillon
