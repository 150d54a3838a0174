#pragma once

#include "widgets/CommandIds.h"
#include "widgets/CommandMenus.h"

#include <QObject>

#include <array>
#include <map>

class QAction;
class QMenu;
class QMenuBar;

namespace quillon {

// The menu bar of the main window (menu 145): every item carries its command id (QAction data, and
// objectName "m<id>") and reports it through command().
class MainMenu : public QObject, public CommandMenus
{
    Q_OBJECT
public:
    static constexpr int kTopMenuCount = 7;

    // Fills the bar; the actions belong to the bar's menus.
    explicit MainMenu(QMenuBar* bar, QObject* parent = nullptr);

    QAction* action(int id) const override;
    // The top-level menu at a position: 0 "&Principale" to 6 "&?".
    QMenu* topMenu(int position) const override;
    // The template submenus of "M&odelli"; the compose page fills them.
    QMenu* loadTemplatesMenu() const override { return m_loadTemplates; }
    QMenu* deleteTemplatesMenu() const override { return m_deleteTemplates; }

    // Enables the top-level menus by position.
    void SetTopMenusEnabled(const std::array<bool, kTopMenuCount>& enabled);
    // Gives an item its command id and reports it when chosen.
    QAction* AddCommand(QMenu* menu, int id, const QString& text) override;
    // Takes every item out of a menu and forgets their command ids (the template submenus are rebuilt).
    void RemoveCommands(QMenu* menu) override;

signals:
    void command(int id);

private:
    QMenu* addTopMenu(const QString& title);

    QMenuBar* m_bar;
    std::array<QMenu*, kTopMenuCount> m_top{};
    int m_topCount = 0;
    std::map<int, QAction*> m_actions;
    QMenu* m_loadTemplates = nullptr;
    QMenu* m_deleteTemplates = nullptr;
};

} // namespace quillon
