#pragma once

#include "queue/TrayState.h"
#include "widgets/CommandIds.h"

#include <QObject>
#include <QString>
#include <QSystemTrayIcon>

class QAction;
class QMenu;

namespace quillon {

// The notification-area icon (3084) with its three looks and its menu (176). It knows whether the
// window is shown and says what the user asked for through signals; without a system tray it keeps
// its state but shows nothing.
class TrayIcon : public QObject
{
    Q_OBJECT
public:
    explicit TrayIcon(QObject* parent = nullptr);
    ~TrayIcon() override;

    // Puts the icon in the notification area with the current tooltip and the idle look.
    void Add();
    void Remove();
    bool IsAdded() const { return m_added; }
    // The look and tooltip of a state.
    void SetState(TrayState state);
    TrayState State() const { return m_state; }
    // Tooltip text, cut to 63 characters.
    QString ToolTip() const { return m_tip; }
    // Windows-1252; cut to 63 characters.
    void SetToolTip(const std::string& tip);
    // Whether the system shows tray icons at all.
    static bool Available();
    // The icon's look in a state.
    static QIcon IconFor(TrayState state);

    // A notification beside the icon (when the icon is shown); the last text is kept for tests.
    void ShowBalloon(const QString& text);
    QString LastBalloon() const { return m_lastBalloon; }

    // The window's visibility, which the click rules and the menu follow.
    void SetWindowShown(bool shown);
    bool WindowShown() const { return m_windowShown; }

    // The menu as it would pop up now (items removed and default item by visibility).
    QMenu* Menu() const { return m_menu; }
    void PrepareMenu();
    QAction* MenuAction(int id) const;

    // The icon's events: a left click, a double click (either button), a right click.
    void OnActivated(QSystemTrayIcon::ActivationReason reason);

signals:
    void showRequested();
    void hideRequested();
    void bringToFrontRequested();
    // The menu's commands; they take the same way as the menu bar's.
    void command(int id);

private:
    QAction* addItem(int id, const QString& text);

    QSystemTrayIcon* m_icon;
    QMenu* m_menu;
    TrayState m_state = TrayState::Idle;
    QString m_tip;
    bool m_added = false;
    bool m_windowShown = false;
    QString m_lastBalloon;
};

} // namespace quillon
