/*
 * Offers a command id to one target after another and stops at the first that takes it, with the
 * page's controls as the last resort.
 */
#include "shell/CommandRouter.h"

#include <QWidget>

namespace quillon {

bool CommandRouter::Route(int id) const
{
    // The page source is asked again on each call; an unset source gives null, which the loop
    // skips.
    CommandTarget* page = m_page ? m_page() : nullptr;
    for (CommandTarget* target : {page, m_sheet, m_window, m_application}) {
        if (target && target->HandleCommand(id))
            return true;
    }
    std::vector<CommandTarget*> controls;
    // An installed source wins even when its list is empty.
    if (m_controls)
        controls = m_controls();
    else if (auto* widget = dynamic_cast<QWidget*>(page))
        controls = ControlsOf(widget);
    bool handled = false;
    for (CommandTarget* control : controls) {
        if (control && control->HandleCommand(id))
            handled = true;
    }
    return handled;
}

std::vector<CommandTarget*> CommandRouter::ControlsOf(QWidget* page)
{
    std::vector<CommandTarget*> controls;
    if (!page)
        return controls;
    for (QWidget* child : page->findChildren<QWidget*>()) {
        if (auto* target = dynamic_cast<CommandTarget*>(child))
            controls.push_back(target);
    }
    return controls;
}

} // namespace quillon
