/*
 * Stands in for automation where there is none: creating an object fails with one fixed code,
 * while ObjectOf still unpacks values.
 */
#include "platform/Dispatch.h"

namespace quillon {

std::shared_ptr<Dispatch> Dispatch::Create(const std::string& /*progId*/, uint32_t& error)
{
    error = kClassNotRegistered;
    return nullptr;
}

bool Dispatch::Supported()
{
    return false;
}

std::shared_ptr<Dispatch> Dispatch::ObjectOf(const Value& value)
{
    if (const auto* object = std::get_if<std::shared_ptr<Dispatch>>(&value))
        return *object;
    return nullptr;
}

} // namespace quillon
