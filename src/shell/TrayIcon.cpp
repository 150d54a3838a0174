#include "shell/TrayIcon.h"

#include "common/ProgramVersion.h"
#include "shell/MainWindowModel.h"
#include "widgets/AppIcons.h"
#include "widgets/CommandIds.h"
#include "widgets/UiText.h"

#include <QAction>
#include <QCursor>
#include <QMenu>

namespace quillon {

TrayIcon::TrayIcon(QObject* parent) : QObject(parent), m_icon(new QSystemTrayIcon(this)), m_menu(new QMenu)
{
    m_icon->setObjectName(QStringLiteral("trayIcon"));
    m_menu->setObjectName(QStringLiteral("trayMenu"));
    m_menu->setTitle(QStringLiteral("TMRB"));
    addItem(CommandId::kShowWindow, QStringLiteral("Mostra (Doppio Click)"));
    addItem(CommandId::kHideWindow, QStringLiteral("Nascondi (Doppio Click)"));
    addItem(CommandId::kBringToFront, QStringLiteral("Porta in primo piano (Click)"));
    addItem(CommandId::kAbout, QStringLiteral("Informazioni su Quillon"));
    m_menu->addSeparator();
    addItem(CommandId::kCloseProgram, QStringLiteral("Chiudi Quillon"));
    connect(m_menu, &QMenu::aboutToShow, this, &TrayIcon::PrepareMenu);
    m_icon->setContextMenu(m_menu);
    connect(m_icon, &QSystemTrayIcon::activated, this, &TrayIcon::OnActivated);

    SetToolTip(ProgramVersion::ProgramName());
    m_icon->setIcon(IconFor(TrayState::Idle));
    PrepareMenu();
}

TrayIcon::~TrayIcon()
{
    m_icon->hide();
    delete m_menu;
}

bool TrayIcon::Available()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

QAction* TrayIcon::addItem(int id, const QString& text)
{
    QAction* action = m_menu->addAction(text);
    action->setData(id);
    action->setObjectName(QStringLiteral("m%1").arg(id));
    connect(action, &QAction::triggered, this, [this, id] { emit command(id); });
    return action;
}

QAction* TrayIcon::MenuAction(int id) const
{
    for (QAction* action : m_menu->actions()) {
        if (action->data().toInt() == id && !action->isSeparator())
            return action;
    }
    return nullptr;
}

void TrayIcon::Add()
{
    m_state = TrayState::Idle;
    m_icon->setIcon(IconFor(TrayState::Idle));
    m_icon->setToolTip(m_tip);
    m_added = true;
    if (Available())
        m_icon->show();
}

void TrayIcon::Remove()
{
    m_added = false;
    m_icon->hide();
}

QIcon TrayIcon::IconFor(TrayState state)
{
    switch (state) {
    case TrayState::Sending:
        return AppIcons::icon(QStringLiteral("tray-sending.svg"));
    case TrayState::Failed:
        return AppIcons::icon(QStringLiteral("tray-failed.svg"));
    case TrayState::Idle:
        break;
    }
    return AppIcons::icon(QStringLiteral("tray-idle.svg"));
}

void TrayIcon::SetState(TrayState state)
{
    m_state = state;
    SetToolTip(MainWindowModel::TrayTip(state));
    m_icon->setIcon(IconFor(state));
}

void TrayIcon::ShowBalloon(const QString& text)
{
    m_lastBalloon = text;
    if (m_added && Available())
        m_icon->showMessage(QString::fromLatin1(ProgramVersion::ProgramName().c_str()), text,
                            QSystemTrayIcon::Warning, 10000);
}

void TrayIcon::SetToolTip(const std::string& tip)
{
    m_tip = ui::toQt(MainWindowModel::CutTrayTip(tip));
    m_icon->setToolTip(m_tip);
}

void TrayIcon::SetWindowShown(bool shown)
{
    m_windowShown = shown;
}

void TrayIcon::PrepareMenu()
{
    // Shown: no "Mostra", and "Nascondi" is the default; hidden: only "Mostra" of the three.
    QAction* show = MenuAction(CommandId::kShowWindow);
    QAction* hide = MenuAction(CommandId::kHideWindow);
    QAction* front = MenuAction(CommandId::kBringToFront);
    show->setVisible(!m_windowShown);
    hide->setVisible(m_windowShown);
    front->setVisible(m_windowShown);
    m_menu->setDefaultAction(m_windowShown ? hide : show);
}

void TrayIcon::OnActivated(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        if (m_windowShown)
            emit bringToFrontRequested();
        break;
    case QSystemTrayIcon::DoubleClick:
        if (m_windowShown)
            emit hideRequested();
        else
            emit showRequested();
        break;
    case QSystemTrayIcon::Context:
        // The system tray pops the menu up itself; it is prepared on aboutToShow.
        break;
    default:
        break;
    }
}

} // namespace quillon
