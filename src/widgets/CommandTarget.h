#pragma once

namespace quillon {

// Something a menu command can be offered to: a page, the main window, or a control of a page.
class CommandTarget
{
public:
    virtual ~CommandTarget() = default;
    // True when the command was handled; false passes it on.
    virtual bool HandleCommand(int id) = 0;
};

} // namespace quillon
