#pragma once

#include <functional>
#include <optional>
#include <string>

namespace quillon {

// Asked when the modem's SIM wants its PIN and none is stored (or the stored one was refused). The
// program installs one that shows a dialog on the user-interface thread; tests install a scripted one.
// Without a prompt the route cannot open and says why.
class PinPrompt
{
public:
    struct Answer
    {
        std::string pin;
        bool remember = false; // kept sealed in passwd.ini
    };

    virtual ~PinPrompt() = default;
    // Called on the send worker's thread, which waits. Nothing when the user declines, or when cancelled
    // turns true first (the run was stopped).
    virtual std::optional<Answer> Ask(const std::string& routeName, bool refusedBefore,
                                      const std::function<bool()>& cancelled) = 0;
};

} // namespace quillon
