#pragma once

#include "widgets/CommandTarget.h"

#include <functional>
#include <vector>

class QWidget;

namespace quillon {

// Where a command goes: the active page first; then the sheet, the main window and the application;
// when none of them takes it, every control of the active page that is a command target (so the
// compose page's text field receives the edit commands).
class CommandRouter
{
public:
    using TargetSource = std::function<CommandTarget*()>;
    using ControlSource = std::function<std::vector<CommandTarget*>()>;

    void SetActivePage(TargetSource page) { m_page = std::move(page); }
    void SetSheet(CommandTarget* sheet) { m_sheet = sheet; }
    void SetMainWindow(CommandTarget* window) { m_window = window; }
    void SetApplication(CommandTarget* application) { m_application = application; }
    // The controls of the active page; unset: the command targets among the page's child widgets.
    void SetActiveControls(ControlSource controls) { m_controls = std::move(controls); }

    // True when someone handled the command. Every control is offered a command nobody else took.
    bool Route(int id) const;

    // The command targets among a widget's descendants, in creation order.
    static std::vector<CommandTarget*> ControlsOf(QWidget* page);

private:
    TargetSource m_page;
    CommandTarget* m_sheet = nullptr;
    CommandTarget* m_window = nullptr;
    CommandTarget* m_application = nullptr;
    ControlSource m_controls;
};

} // namespace quillon
