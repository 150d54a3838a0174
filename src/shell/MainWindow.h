#pragma once

#include "queue/TrayState.h"
#include "shell/CommandRouter.h"
#include "shell/NewsBox.h"
#include "widgets/CommandTarget.h"

#include <QByteArray>
#include <QMainWindow>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QTabWidget;

namespace quillon {

class SmsRecord;
class ComposePage;
class ConnectionControl;
class PhoneBookPage;
class GatewayProvider;
class HelpCommands;
class MainMenu;
class MainStatusBar;
class MainWindowModel;
class PinPrompt;
class Options;
class PhoneBook;
class PeriodicCheck;
class PhoneBookFileCommands;
class QueuePage;
class QuickSendStrip;
class SoundPlayer;
class StripController;
class TrayIcon;
class WindowPlacement;
struct SmsCounters;

// What start-up hands to the main window.
struct MainWindowStart
{
    std::string programFolder; // Windows-1252 path
    std::string dataFolder;    // Windows-1252 path of the chosen profile
    bool startHidden = false;
    // Whether the machine is online and the dial-up hang-up; unset: NetworkManager on the system bus.
    std::function<std::unique_ptr<ConnectionControl>()> makeConnection;
};

// The program's only top-level window: the three pages in a tabbed sheet, the menus, the status bar
// and the tray icon, with the desktop strip and the periodic check beside it. It owns the options, the
// phonebook and the template message through its model, and saves the user's state when it closes.
class MainWindow : public QMainWindow, public CommandTarget
{
    Q_OBJECT
public:
    static constexpr int kComposePage = 0;
    static constexpr int kQueuePage = 1;
    static constexpr int kPhoneBookPage = 2;

    explicit MainWindow(MainWindowStart start);
    // Saves the user's state (unless start-up ended early), then takes the pages down in order.
    ~MainWindow() override;

    // The start-up sequence: options, phonebook (with its password), provider, engine, tray, pages,
    // status bar, timer, placement. False: the program must end (the phonebook's password was not
    // given); nothing has been saved then.
    bool Initialize();
    // Shows the window, raises it and gives it the focus.
    void BringToFront();
    // A message handed over by another process: kind 1 and five zero-terminated strings. True (answer
    // 1) when it was queued; anything else queues nothing.
    bool HandOver(uint32_t kind, const QByteArray& data);
    // Queued, then routed like a menu command.
    void PostCommand(int id);
    // Routes a command at once: the active page, the sheet, this window, the application, then the
    // active page's controls.
    bool RouteCommand(int id);
    // Ends the program, unless the options dialog is open (then a message says so).
    void RequestExit();
    // The end comes from the system (a signal), with nobody there to answer: the saves at the end ask
    // nothing (a phonebook still waiting for its first password is saved as if none were given).
    void EndWithoutQuestions() { m_unattended = true; }

    // --- What the pages and dialogs use ---

    MainWindowModel& model() { return *m_model; }
    Options& options();
    PhoneBook& phoneBook();
    SmsRecord& templateMessage();
    SmsCounters& counters();
    int protectionKind() const;
    const std::string& password() const;
    void SetOptionsDialogOpen(bool open);
    int ActivePage() const;
    void SetActivePage(int index);
    ComposePage* composePage() const { return m_composePage; }
    QueuePage* queuePage() const { return m_queuePage; }
    PhoneBookPage* phoneBookPage() const { return m_phoneBookPage; }
    MainMenu* mainMenu() const { return m_menu; }
    MainStatusBar* mainStatusBar() const { return m_statusBar; }
    TrayIcon* trayIcon() const { return m_tray; }
    QTabWidget* sheet() const { return m_sheet; }

    void SetTrayState(TrayState state);
    // The counters into panes 1 to 6.
    void RefreshCounters();
    void ShowProviderText(const GatewayProvider& provider);
    // The top-level menus for the active page.
    void EnablePageMenus();
    // Creates or removes the desktop strip as the option "ShowStrip" says.
    void UpdateStrip();
    // "Opzioni": the options dialog; on OK the changes are saved and take effect at once.
    void ShowOptions();
    // The desktop strip while it is shown.
    QuickSendStrip* strip() const;
    // Its TakeDown is the one way the strip goes, also when the program ends.
    StripController& stripController() { return *m_stripControl; }
    // The application's part of the routing (the about box and such); not owned.
    void SetApplicationTarget(CommandTarget* target);

    // Commands of the window itself (menu, tray); false for those it leaves to others.
    bool HandleCommand(int id) override;

    // The state at the end: phonebook, sent count, tray icon, window placement. Runs once.
    void SaveOnExit();
    // The periodic check; null before Initialize.
    PeriodicCheck* periodicCheck() const { return m_checks.get(); }
    // One tick of the periodic check now.
    void CheckTimerTick();
    bool ConnectionProbeRunning() const;

signals:
    // The window accepted to close (the program ends with it).
    void closing();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void createPages();
    void reloadActivePage();
    // "Da cellulare": the phone's contacts go to the end of the phonebook.
    void importFromPhone();
    void createStatusBar();
    void closeWithConfirmation();

    MainWindowStart m_start;
    std::unique_ptr<MainWindowModel> m_model;
    // Before the periodic check, whose news thread shows items through it.
    NewsBox m_newsBox;
    std::unique_ptr<PeriodicCheck> m_checks;
    std::unique_ptr<StripController> m_stripControl;
    std::unique_ptr<HelpCommands> m_help;
    // The SIM's PIN, asked on this window's thread for the modem route.
    std::unique_ptr<PinPrompt> m_pinPrompt;
    MainMenu* m_menu = nullptr;
    MainStatusBar* m_statusBar = nullptr;
    TrayIcon* m_tray = nullptr;
    QTabWidget* m_sheet = nullptr;
    ComposePage* m_composePage = nullptr;
    QueuePage* m_queuePage = nullptr;
    PhoneBookPage* m_phoneBookPage = nullptr;
    // The compose page's beep after queueing.
    std::unique_ptr<SoundPlayer> m_composeSound;
    CommandRouter m_router;
    std::unique_ptr<PhoneBookFileCommands> m_phoneBookFiles;
    std::unique_ptr<WindowPlacement> m_placement;
    bool m_saved = false;
    bool m_unattended = false;
};

} // namespace quillon
