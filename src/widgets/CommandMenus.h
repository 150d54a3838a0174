#pragma once

class QAction;
class QMenu;
class QString;

namespace quillon {

// The main window's menus as a page sees them: menus it borrows or fills, and items it adds with a
// command number (see CommandId). The application's menu bar implements it.
class CommandMenus
{
public:
    // Positions of the top-level menus that pages use.
    static constexpr int kEditMenu = 1;

    virtual ~CommandMenus() = default;

    // A top-level menu by position, null when there is none.
    virtual QMenu* topMenu(int position) const = 0;
    // The item that carries a command, null when none does.
    virtual QAction* action(int id) const = 0;
    // The submenus of "M&odelli" that list the templates.
    virtual QMenu* loadTemplatesMenu() const = 0;
    virtual QMenu* deleteTemplatesMenu() const = 0;
    // Adds an item that reports its command when chosen.
    virtual QAction* AddCommand(QMenu* menu, int id, const QString& text) = 0;
    // Takes every item out of a menu and forgets their commands.
    virtual void RemoveCommands(QMenu* menu) = 0;
};

} // namespace quillon
