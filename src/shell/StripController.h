#pragma once

#include "strip/QuickSendHost.h"
#include "widgets/CommandTarget.h"

#include <functional>

class QWidget;

namespace quillon {

class MainWindowModel;
class QueuePage;
class QuickSendStrip;

// The main window's side of the desktop strip: makes, updates and takes down the strip as the option
// "ShowStrip" says, carries out the strip's own commands, keeps the edge it is moved to, and answers
// what the strip asks of the window.
class StripController : public QuickSendHost, public CommandTarget
{
public:
    struct Setup
    {
        MainWindowModel& model;
        // The main window: whether it shows, and the owner of the login question.
        QWidget& window;
        // The queue page; null while there is none.
        std::function<QueuePage*()> queuePage;
        // Carries out a command later, as a menu does.
        std::function<void(int id)> postCommand;
    };

    explicit StripController(Setup setup);
    ~StripController() override;
    StripController(const StripController&) = delete;
    StripController& operator=(const StripController&) = delete;

    // Creates, updates or takes down the strip as "ShowStrip" says.
    void Update();
    // The only way a strip goes: it stops watching the phonebook and its window is deleted. Nothing
    // happens when none is shown.
    void TakeDown();
    // The desktop strip while it is shown; a window of its own (no parent).
    QuickSendStrip* strip() const { return m_strip; }

    // "Sempre in primo piano", "Nascondi automaticamente", "Chiudi DEDEravu"; false for other commands.
    bool HandleCommand(int id) override;

    // What the strip asks of the window.
    bool QueueQuickMessage(const std::string& text, const MobileNumber& number,
                           const std::string& signature) override;
    bool MainWindowVisible() const override;
    const SmsRecord& TemplateMessage() override;
    RouteCapabilities RouteCapabilitiesNow() const override;
    bool DifferentColours() const override;
    void Execute(int commandId) override;
    void StripEdgeChanged(int edge) override;
    std::string ProgramAddress() const override;

private:
    MainWindowModel& m_model;
    QWidget& m_window;
    std::function<QueuePage*()> m_queuePage;
    std::function<void(int)> m_postCommand;
    QuickSendStrip* m_strip = nullptr;
};

} // namespace quillon
