#include "common/Clock.h"

#include <ctime>

namespace quillon {

int32_t nowSeconds()
{
    return static_cast<int32_t>(std::time(nullptr));
}

} // namespace quillon
