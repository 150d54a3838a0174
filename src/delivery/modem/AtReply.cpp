#include "AtReply.h"

namespace quillon {

std::optional<std::string> AtReply::Value(std::string_view name) const
{
    for (const std::string& line : lines) {
        if (line.size() > name.size() && line.starts_with(name) && line[name.size()] == ':') {
            const size_t start = line.find_first_not_of(' ', name.size() + 1);
            return start == std::string::npos ? std::string() : line.substr(start);
        }
    }
    return std::nullopt;
}

} // namespace quillon
