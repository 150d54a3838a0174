#pragma once

#include <QObject>

#include <array>
#include <map>

class QAction;
class QMenu;
class QMenuBar;

namespace quillon {

// The menu bar of the main window (menu 145): every item carries its command id (QAction data, and
// objectName "m<id>") and reports it through command().
class MainMenu : public QObject
{
    Q_OBJECT
public:
    static constexpr int kTopMenuCount = 7;

    // Command ids of the items the main window looks at.
    static constexpr int kSendNow = 32836;
    static constexpr int kExit = 33007;
    static constexpr int kQueueMessage = 32851;
    static constexpr int kSaveTemplates = 33011;
    static constexpr int kFirstLoadTemplate = 33012;
    static constexpr int kLastLoadTemplate = 33112;
    static constexpr int kFirstDeleteTemplate = 33113;
    static constexpr int kLastDeleteTemplate = 33213;
    static constexpr int kAddContact = 32797;
    static constexpr int kSaveAsText = 32818;
    static constexpr int kSaveCopy = 32789;
    static constexpr int kLoadPhoneBook = 32788;
    static constexpr int kImportQuillon = 32790;
    static constexpr int kImportPhone = 32852;
    static constexpr int kProtect = 33001;
    static constexpr int kChangePassword = 33002;
    static constexpr int kLogin = 32900;
    static constexpr int kProfiles = 33006;
    static constexpr int kOptions = 32820;
    static constexpr int kHelp = 57670;
    static constexpr int kAbout = 32773;
    static constexpr int kHomePage = 32816;

    // Fills the bar; the actions belong to the bar's menus.
    explicit MainMenu(QMenuBar* bar, QObject* parent = nullptr);

    QAction* action(int id) const;
    // The top-level menu at a position: 0 "&Principale" to 6 "&?".
    QMenu* topMenu(int position) const;
    // The template submenus of "M&odelli"; the compose page fills them.
    QMenu* loadTemplatesMenu() const { return m_loadTemplates; }
    QMenu* deleteTemplatesMenu() const { return m_deleteTemplates; }

    // Enables the top-level menus by position.
    void SetTopMenusEnabled(const std::array<bool, kTopMenuCount>& enabled);
    // Gives an item its command id and reports it when chosen.
    QAction* AddCommand(QMenu* menu, int id, const QString& text);
    // Takes every item out of a menu and forgets their command ids (the template submenus are rebuilt).
    void RemoveCommands(QMenu* menu);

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
