#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quillon {

// The number that binds stored passwords to this machine: the first 8 hexadecimal digits of
// /etc/machine-id as an unsigned 32-bit value, 0 when they cannot be read.
class MachineId
{
public:
    static uint32_t number();

    // For tests: read another file, or use a fixed value (nothing returns to the file).
    static void setPath(const std::string& path);
    static void setOverride(std::optional<uint32_t> value);
    static const char* defaultPath() { return "/etc/machine-id"; }

    // The number from the text of a machine-id file.
    static uint32_t parse(const std::string& text);
};

} // namespace quillon
