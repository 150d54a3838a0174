#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillon {

// A member of a JSON answer named by a path: names joined by dots, array items by [index]
// ("error.message", "messages[0].id", "[0].status").
class JsonMember
{
public:
    static bool IsValidPath(std::string_view path);
    // The member's value as text (UTF-8): a string as it is, a number or a boolean written out; nothing
    // when the body is not JSON, the member is missing, or it is an object, an array or null.
    static std::optional<std::string> Find(std::string_view body, std::string_view path);
};

} // namespace quillon
