/*
 * Guesses from a file's column names which column fills which contact field. FromColumnNames walks
 * kNames, whose rows are indexed by FieldMapping::Field and so must stay in the enum's order. A
 * field without a matching column keeps -1, and LargestColumn relies on that value being below
 * every real index.
 */
#include "converter/FieldMapping.h"

#include "common/Cp1252.h"
#include "converter/ImportedText.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>

namespace quillon {

namespace {

// Column names that say which field a column holds: our own, then those of common exports (Outlook,
// Thunderbird, Google), the more specific first.
const std::initializer_list<std::string_view> kNames[FieldMapping::kFieldCount] = {
    {"Nome", "First Name", "Given Name"},
    {"Cognome", "Last Name", "Family Name", "Surname"},
    {"Descrizione", "Description"},
    {"Cellulare", "Numero di cellulare", "Telefono cellulare", "Mobile Phone", "Mobile Number", "Mobile",
     "Cell Phone", "Telefono", "Phone", "Phone 1 - Value"},
    {"E-mail", "Email", "Indirizzo e-mail", "Indirizzo posta elettronica", "E-mail Address", "Email Address",
     "Primary Email", "E-mail 1 - Value"},
    {"Data di nascita", "Compleanno", "Birthday", "Birth Date", "Date of Birth"},
};

} // namespace

// With columns {1, 3, -1, 40, 55, 52} this gives 55; with all six at -1 it gives -1. The array has
// a fixed, non-zero size, so max_element has an element to point at.
int FieldMapping::LargestColumn() const
{
    return *std::max_element(column.begin(), column.end());
}

FieldMapping FieldMapping::FromColumnNames(const std::vector<std::string>& names)
{
    FieldMapping mapping;
    for (int field = 0; field < kFieldCount; ++field) {
        // The order of the known names decides, not the file's: with columns "Telefono",
        // "Cellulare" the number comes from column 1. If a name occurs twice, the leftmost column
        // is taken.
        for (std::string_view known : kNames[field]) {
            const auto found = std::find_if(names.begin(), names.end(), [known](const std::string& name) {
                return Cp1252::equalsIgnoringCase(ImportedText::Trimmed(name), known);
            });
            if (found != names.end()) {
                mapping.column[field] = static_cast<int>(found - names.begin());
                break;
            }
        }
    }
    return mapping;
}

} // namespace quillon
