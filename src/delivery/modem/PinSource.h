#pragma once

#include <optional>
#include <string>

namespace quillon {

// Where a modem session gets the SIM's PIN when the SIM asks for it: a stored one, the user. The
// session never opens a window itself.
class PinSource
{
public:
    virtual ~PinSource() = default;
    // refusedBefore: the SIM refused the last PIN given in this session, so a stored one must not
    // come again. Nothing: no PIN (the user declined, or none is known).
    virtual std::optional<std::string> Pin(bool refusedBefore) = 0;
};

} // namespace quillon
