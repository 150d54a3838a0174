#pragma once

#include "widgets/CommandTarget.h"

#include <functional>

class QWidget;

namespace quillon {

class MainWindowModel;

// The commands of the menu "?": the help at the page of the window in front, the maker's web site and
// the about box.
class HelpCommands : public CommandTarget
{
public:
    // activePage: the main window's page in front, whose help page is the fallback; may give null.
    HelpCommands(MainWindowModel& model, QWidget& window, std::function<QWidget*()> activePage);

    // kHelp, kHomePage and kAbout; false for other commands.
    bool HandleCommand(int id) override;

private:
    void showHelp();
    void openHomePage();
    void showAbout();

    MainWindowModel& m_model;
    QWidget& m_window;
    std::function<QWidget*()> m_activePage;
};

} // namespace quillon
