#include "shell/HelpCommands.h"

#include "common/MessageBox.h"
#include "common/SystemPath.h"
#include "settings/Options.h"
#include "shell/AboutBox.h"
#include "shell/MainStatusBar.h"
#include "shell/MainWindowModel.h"
#include "widgets/CommandIds.h"
#include "widgets/HelpWindow.h"
#include "widgets/UiText.h"

#include <QApplication>
#include <QUrl>

namespace quillon {

HelpCommands::HelpCommands(MainWindowModel& model, QWidget& window, std::function<QWidget*()> activePage)
    : m_model(model), m_window(window), m_activePage(std::move(activePage))
{
}

bool HelpCommands::HandleCommand(int id)
{
    switch (id) {
    case CommandId::kHelp:
        showHelp();
        return true;
    case CommandId::kAbout: // also the tray's "Informazioni su Quillon"
        showAbout();
        return true;
    case CommandId::kHomePage:
        openHomePage();
        return true;
    default:
        return false;
    }
}

void HelpCommands::showHelp()
{
    // The help of the window in front (a dialog names its own page), else of the active page.
    const QString index = QString::fromLatin1(HelpWindow::kIndexPage);
    const QWidget* page = m_activePage ? m_activePage() : nullptr;
    const QString fallback = page ? HelpWindow::PageFor(page, index) : index;
    // A dialog that runs modally is in front even when the keyboard focus is elsewhere.
    QWidget* front = QApplication::activeModalWidget();
    if (!front || front == HelpWindow::Current())
        front = QApplication::focusWidget();
    if (front && front->window() == HelpWindow::Current())
        front = nullptr;
    HelpWindow::Open(SystemPath::toQt(m_model.ProgramFile(MainWindowModel::kHelpFolder)),
                     HelpWindow::PageFor(front, fallback));
}

void HelpCommands::openHomePage()
{
    const unsigned error = MainStatusBar::OpenUrl(QUrl(ui::toQt(m_model.installation().makerAddress)));
    if (error != 0)
        MessageBox::ask(MainWindowModel::CannotConnectText(error), kTitleAttenzione,
                        MessageBox::Icon::Warning, MessageBox::Buttons::Ok);
}

void HelpCommands::showAbout()
{
    auto* box = new AboutBox(m_model.installation().makerAddress, m_model.installation().programAddress,
                             m_model.options().howMany, &m_window);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

} // namespace quillon
