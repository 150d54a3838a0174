#pragma once

#include <array>
#include <string>
#include <vector>

namespace quillon {

// Which column of a row fills which field of a contact; -1 leaves the field as it is.
struct FieldMapping
{
    enum Field { kNome, kCognome, kDescrizione, kNumero, kEmail, kNascita, kFieldCount };
    std::array<int, kFieldCount> column{-1, -1, -1, -1, -1, -1};

    // The largest column in use, -1 when none is.
    int LargestColumn() const;

    // The columns whose names say which field they hold ("Nome", "Cognome", "Cellulare" or "Telefono",
    // "E-mail", "Data di nascita", and the English names of common exports), ignoring case; the others
    // none. Names in Windows-1252.
    static FieldMapping FromColumnNames(const std::vector<std::string>& names);
};

} // namespace quillon
