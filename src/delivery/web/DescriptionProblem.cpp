#include "delivery/web/DescriptionProblem.h"

#include "common/StringTable.h"

namespace quillon {

namespace {

constexpr int kWithKeyText = 40630;
constexpr int kWithLineText = 40631;
constexpr int kFileText = 40632;

} // namespace

std::string DescriptionProblem::Text() const
{
    const std::string number = std::to_string(line);
    if (line > 0 && !key.empty())
        return StringTable::filled(kWithKeyText, {file, number, key, what});
    if (line > 0)
        return StringTable::filled(kWithLineText, {file, number, what});
    return StringTable::filled(kFileText, {file, what});
}

} // namespace quillon
