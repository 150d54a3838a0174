#pragma once

#include <cstdint>

namespace quillon {

// Seconds since 1970 UTC as the signed 32-bit count that message times use.
int32_t nowSeconds();

} // namespace quillon
