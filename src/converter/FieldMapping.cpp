#include "converter/FieldMapping.h"

#include <algorithm>

namespace quillon {

int FieldMapping::LargestColumn() const
{
    return *std::max_element(column.begin(), column.end());
}

} // namespace quillon
