#pragma once

#include <array>

namespace quillon {

// Which column of a row fills which field of a contact; -1 leaves the field as it is.
struct FieldMapping
{
    enum Field { kNome, kCognome, kDescrizione, kNumero, kEmail, kNascita, kFieldCount };
    std::array<int, kFieldCount> column{-1, -1, -1, -1, -1, -1};

    // The largest column in use, -1 when none is.
    int LargestColumn() const;
};

} // namespace quillon
