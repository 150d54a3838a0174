#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace quillon {

// An automation object reached by dispatch identifiers: methods invoked and properties read by number,
// with loosely typed values. Strings are UTF-8.
class Dispatch
{
public:
    // An OLE date: days since 30 December 1899, the fraction the time of day.
    struct Date
    {
        double value = 0.0;
        bool operator==(const Date&) const = default;
    };
    // Empty also stands for an omitted optional argument.
    using Value = std::variant<std::monostate, std::string, int64_t, Date, std::shared_ptr<Dispatch>>;

    static constexpr uint32_t kClassNotRegistered = 0x80040154;

    virtual ~Dispatch() = default;

    // The result of the method; empty when it has none or the call failed.
    virtual Value Invoke(int32_t dispatchId, const std::vector<Value>& arguments) = 0;
    // The property's value; empty when the object has no such property.
    virtual Value Get(int32_t dispatchId) = 0;

    // The object registered under the program identifier; null with the failure's code in `error`. No
    // automation server runs on this platform: every class is unregistered.
    static std::shared_ptr<Dispatch> Create(const std::string& progId, uint32_t& error);
    // Whether this platform has automation servers at all (Windows has; here none runs).
    static bool Supported();

    // The object a value holds, null for any other value.
    static std::shared_ptr<Dispatch> ObjectOf(const Value& value);
};

} // namespace quillon
