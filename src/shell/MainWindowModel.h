#pragma once

#include "delivery/RouteRegistry.h"
#include "delivery/web/DescriptionProblem.h"
#include "gateway/HttpEngine.h"
#include "gateway/InstallationSettings.h"
#include "gateway/SendSmartProvider.h"
#include "message/SmsCounters.h"
#include "message/SmsRecord.h"
#include "phonebook/PhoneBook.h"
#include "phonebook/PhoneBookWorkingCopy.h"
#include "queue/TrayState.h"
#include "settings/Options.h"

#include <QRect>
#include <QSize>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace quillon {

class MobileNumber;
class ConnectionControl;
class GatewayRoute;
class ModemRoute;
class WebServiceRoute;
struct OptionsForm;

// The main window's state and decisions, without any widget: options, phonebook and its protection,
// the gateway provider, the template message and the rules of the periodic check, the tray texts, the
// menus by page, exiting and saving at the end.
class MainWindowModel
{
public:
    static constexpr const char* kOptionsFile = "options.ini";
    // The help pages, a folder of the program folder.
    static constexpr const char* kHelpFolder = "help";
    static constexpr int kCheckTimerMs = 5000;
    static constexpr int kTrayTipLength = 63;
    static constexpr int kPageCount = 3;
    static constexpr int kTopMenuCount = 7;
    // What the status bar shows before the composer has counted anything.
    static constexpr SmsCounters kStartCounters{.maxLength = 120, .charsLeft = 120};

    enum Page { ComposePage = 0, QueuePage = 1, PhoneBookPage = 2 };

    // Texts (string table).
    static constexpr int kTraySendingText = 31410;
    static constexpr int kTrayFailedText = 31411;
    static constexpr int kOneFailedText = 31417;
    static constexpr int kOneQueuedText = 31419;
    static constexpr int kSomeQueuedText = 31420;
    static constexpr int kSomeFailedText = 31418;
    static constexpr int kCloseOptionsFirstText = 31412;
    static constexpr int kConfirmCloseText = 31413;
    static constexpr int kConfirmCloseTitle = 31414;
    static constexpr int kCannotConnectText = 31415;
    static constexpr int kCannotCreateStripText = 31416;
    // %s: the faults found, one a line.
    static constexpr int kRouteProblemsText = 40633;

    // Paths are Windows-1252, without a trailing "/".
    MainWindowModel(std::string programFolder, std::string dataFolder);
    ~MainWindowModel();
    MainWindowModel(const MainWindowModel&) = delete;
    MainWindowModel& operator=(const MainWindowModel&) = delete;

    const std::string& ProgramFolder() const { return m_programFolder; }
    const std::string& DataFolder() const { return m_dataFolder; }
    std::string ProgramFile(const std::string& name) const;

    Options& options() { return m_options; }
    const Options& options() const { return m_options; }
    PhoneBook& phoneBook() { return m_phoneBook; }
    PhoneBookWorkingCopy& workingCopy() { return m_workingCopy; }
    const InstallationSettings& installation() const { return m_installation; }
    // The built-in gateway's form rules (before BuildRoutes: a provider that sends nothing).
    const SendSmartProvider& provider() const;
    const RouteRegistry& routes() const { return m_routes; }
    // A route beside the built-in gateway, after BuildRoutes. False when its name is taken.
    bool AddRoute(std::unique_ptr<DeliveryRoute> route) { return m_routes.Add(std::move(route)); }
    // The route new messages go through: the one the option "provider" names, else the built-in gateway.
    // nullptr before BuildRoutes.
    const DeliveryRoute* currentRoute() const;
    RouteCapabilities currentCapabilities() const;
    // The built-in gateway's route; nullptr before BuildRoutes.
    GatewayRoute* gatewayRoute() const { return m_gateway; }
    // The user's own modem's route, after BuildRoutes.
    ModemRoute* modemRoute() const { return m_modem; }
    // The web services described in the folders "gestori", after BuildRoutes.
    const std::vector<WebServiceRoute*>& webServiceRoutes() const { return m_webServices; }
    // What is wrong in the descriptions that were not taken, after BuildRoutes.
    const std::vector<DescriptionProblem>& routeProblems() const { return m_routeProblems; }
    // The message naming them, empty when there are none.
    std::string RouteProblemsText() const;
    // The news check's own HTTP engine.
    HttpEngine& newsEngine() { return m_newsEngine; }
    ConnectionControl* connection() const { return m_connection.get(); }

    // --- Start-up steps that need no window, in the order they run ---

    // The program's identity: the installation's servers (the maker's and the program's addresses).
    void LoadIdentity();
    // Options back to their defaults, file in the data folder.
    void ResetOptions();
    // Looks for the dial-up support. Without a connection control given, one on the system bus is made.
    void LoadConnection(std::unique_ptr<ConnectionControl> control = {});
    // Old phonebook import and the working copy's load; EndProgram when its password was not given.
    PhoneBookWorkingCopy::StartResult LoadPhoneBook(const PhoneBookWorkingCopy::PasswordPrompt& askPassword);
    void LoadOptions();
    // The registry of routes: the built-in gateway first, then the described web services.
    void BuildRoutes();
    void TakeTemplate();
    // "AutoDisconnect" goes off when the dial-up support is missing (after its message).
    void CheckAutoDisconnect();
    // Every HTTP engine (the news check's and the routes') takes the connection options.
    void ConfigureEngines();
    // Cancels what the routes are sending and closes every HTTP connection (the program ends).
    void CloseConnections();

    // OK of the options dialog: the form into the options and the template (automatic disconnection
    // only with dial-up support, after its message), the options file written, the engine configured
    // anew. False when the options file could not be written; the changes hold for this run then.
    bool ApplyOptions(const OptionsForm& form);

    // --- State the pages share ---

    // The composer's counters, shown in the status bar.
    SmsCounters counters = kStartCounters;
    // The record new messages start from; the compose page keeps it up to date.
    SmsRecord templateMessage;
    // Set while the options dialog is open: the program cannot end meanwhile.
    bool optionsDialogOpen = false;

    int protectionKind() const { return m_workingCopy.ProtectionKind(); }
    const std::string& password() const { return m_workingCopy.Password(); }
    bool ProtectionChecked() const { return protectionKind() == 5; }

    // --- Rules ---

    // 0 the system's settings, 1 direct, 3 through the proxy.
    static int AccessTypeFor(bool useDefault, int useProxy);

    // The periodic check: whether the machine must be asked if it is online before deciding.
    static bool TickNeedsConnection(bool newsDue, bool sendJustConnected);
    struct TickDecision
    {
        bool startNews = false;
        bool startSending = false;
        // The sending may start without asking about the connection again.
        bool knownOnline = false;
    };
    static TickDecision DecideTick(bool newsDue, bool sendJustConnected, bool useTimer, bool connected);

    // The tray icon's tooltip for a state, cut to 63 characters.
    static std::string TrayTip(TrayState state);
    // The status bar's line after messages were queued, and how long it stays.
    static std::string QueuedText(size_t count);
    static constexpr int kQueuedTextMs = 4000;
    // The tray's notification after a run with messages not sent.
    static std::string FailuresText(int count);
    static std::string CutTrayTip(const std::string& tip);

    // Which top-level menus are enabled while a page is active, by menu position.
    static std::array<bool, kTopMenuCount> MenusEnabledFor(int activePage);

    // A status bar number: the value followed by 17 spaces.
    static std::string CounterText(int32_t value);
    // An address opened by the status bar link: "http://" in front unless it starts so (any case).
    static std::string LinkAddress(const std::string& address);
    // "Impossibile collegarsi. Errore " with the code in lower-case hexadecimal.
    static std::string CannotConnectText(unsigned code);

    // Whether the program may end now; false while the options dialog is open.
    bool CanExit() const { return !optionsDialogOpen; }

    // The quick-send strip's message: the template with the text, signature and recipient's number,
    // sent now (or, when the gateway keeps the times, with no due time).
    SmsRecord BuildQuickMessage(const std::string& text, const MobileNumber& number,
                                const std::string& signature, int32_t now) const;

    // Window placement as saved: the show state (1 normal, 3 maximised) and the normal size.
    // Where the window opens: the saved size, made to fit the screen's free area (another monitor,
    // resolution or scale may have been in use when it was saved), centred in that area. The smallest
    // size gives way too on a screen smaller than it.
    static QRect FitOnScreen(QSize wanted, QSize smallest, QRect available);

    struct Placement
    {
        int state = 1;
        int width = 0;
        int height = 0;
    };
    // The steps of saving at the end, in order: the working phonebook, the number of messages sent,
    // removeTray, the window placement. Without a start-up that loaded the phonebook nothing is saved.
    void SaveOnExit(const Placement& placement, const PhoneBookWorkingCopy::NewPasswordPrompt& askNewPassword,
                    const std::function<void()>& removeTray);
    // Start-up went far enough for saving at the end to make sense.
    void SetStarted(bool started) { m_started = started; }
    bool Started() const { return m_started; }

private:
    void ConfigureEngine(HttpEngine& engine) const;

    std::string m_programFolder;
    std::string m_dataFolder;
    Options m_options;
    PhoneBook m_phoneBook;
    PhoneBookWorkingCopy m_workingCopy;
    InstallationSettings m_installation;
    HttpEngine m_newsEngine;
    RouteRegistry m_routes;
    GatewayRoute* m_gateway = nullptr;
    ModemRoute* m_modem = nullptr;
    std::vector<WebServiceRoute*> m_webServices;
    std::vector<DescriptionProblem> m_routeProblems;
    std::unique_ptr<ConnectionControl> m_connection;
    bool m_started = false;
};

} // namespace quillon
