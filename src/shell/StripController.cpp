#include "shell/StripController.h"

#include "common/Clock.h"
#include "common/MessageBox.h"
#include "phonebook/PhoneBook.h"
#include "queue/QueuePage.h"
#include "settings/Options.h"
#include "shell/LoginFlow.h"
#include "shell/MainWindowModel.h"
#include "strip/QuickSendStrip.h"
#include "widgets/CommandIds.h"

#include <QWidget>

namespace quillon {

StripController::StripController(Setup setup)
    : m_model(setup.model), m_window(setup.window), m_queuePage(std::move(setup.queuePage)),
      m_postCommand(std::move(setup.postCommand))
{
}

StripController::~StripController()
{
    TakeDown();
}

void StripController::Update()
{
    if (!m_model.options().showStrip) {
        TakeDown();
        return;
    }
    if (!m_strip) {
        try {
            m_strip = new QuickSendStrip(*this, m_model.phoneBook());
        } catch (const std::exception&) {
            // The program goes on without its strip.
            MessageBox::ask(MainWindowModel::kCannotCreateStripText, 0, MessageBox::Icon::Warning,
                            MessageBox::Buttons::Ok);
            return;
        }
        m_strip->CreateBar();
    }
    m_strip->SetStripState(m_model.options());
    m_strip->ArrangeControls();
    m_strip->show();
    m_model.phoneBook().AddObserver(m_strip); // once: a second registration has no effect
    m_strip->OnPhoneBookChanged();
}

void StripController::TakeDown()
{
    if (!m_strip)
        return;
    m_model.phoneBook().RemoveObserver(m_strip);
    delete m_strip;
    m_strip = nullptr;
}

bool StripController::HandleCommand(int id)
{
    switch (id) {
    case CommandId::kStripAlwaysOnTop:
    case CommandId::kStripAutoHide: {
        // In memory only: the options file gets them with the next save of the options.
        if (!m_strip)
            return true;
        Options& options = m_model.options();
        m_strip->GetStripState(options);
        if (id == CommandId::kStripAlwaysOnTop)
            options.alwaysOnTop = !options.alwaysOnTop;
        else
            options.autoHide = !options.autoHide;
        m_strip->SetStripState(options);
        return true;
    }
    case CommandId::kCloseStrip:
        m_model.options().showStrip = false;
        Update();
        return true;
    default:
        return false;
    }
}

bool StripController::QueueQuickMessage(const std::string& text, const MobileNumber& number,
                                        const std::string& signature)
{
    QueuePage* queue = m_queuePage ? m_queuePage() : nullptr;
    if (!queue)
        return false;
    // The login goes into the template first, so that the message built from it carries it.
    if (m_model.currentCapabilities().needsLogin &&
        !EnsureLogin(m_model.templateMessage, &m_window, m_model.DataFolder()))
        return false;
    return queue->AddMessage(m_model.BuildQuickMessage(text, number, signature, nowSeconds()));
}

bool StripController::MainWindowVisible() const
{
    return m_window.isVisible();
}

const SmsRecord& StripController::TemplateMessage()
{
    return m_model.templateMessage;
}

RouteCapabilities StripController::RouteCapabilitiesNow() const
{
    return m_model.currentCapabilities();
}

bool StripController::DifferentColours() const
{
    return m_model.options().differentColors;
}

void StripController::Execute(int commandId)
{
    // Later, so that closing the strip never deletes it under its own menu.
    if (m_postCommand)
        m_postCommand(commandId);
}

void StripController::StripEdgeChanged(int edge)
{
    // Where the strip was dragged to stays for the options page and the next start.
    Options& options = m_model.options();
    if (options.defPos == edge)
        return;
    options.defPos = edge;
    options.SaveStripEdge();
}

std::string StripController::ProgramAddress() const
{
    return m_model.installation().programAddress;
}

} // namespace quillon
