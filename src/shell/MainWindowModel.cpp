#include "shell/MainWindowModel.h"
#include "shell/options/OptionsForm.h"

#include "common/ProgramVersion.h"
#include "common/StringTable.h"
#include "contact/MobileNumber.h"
#include "delivery/kdeconnect/KdeConnectRoute.h"
#include "delivery/mm/ModemManagerRoute.h"
#include "delivery/modem/ModemRoute.h"
#include "delivery/web/GatewayRoute.h"
#include "delivery/web/WebServiceCatalog.h"
#include "delivery/web/WebServiceRoute.h"
#include "gateway/HttpEngine.h"
#include "queue/ConnectionControl.h"
#include "settings/Credentials.h"
#include "shell/GatewayLogin.h"

#include <algorithm>
#include <cstdio>

namespace quillon {

namespace {

std::string withoutTrailingSlash(std::string folder)
{
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

bool startsWithHttp(const std::string& address)
{
    static constexpr char kHttp[] = "http://";
    if (address.size() < sizeof(kHttp) - 1)
        return false;
    for (size_t i = 0; i < sizeof(kHttp) - 1; ++i) {
        char c = address[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != kHttp[i])
            return false;
    }
    return true;
}

} // namespace

MainWindowModel::MainWindowModel(std::string programFolder, std::string dataFolder)
    : m_programFolder(withoutTrailingSlash(std::move(programFolder))),
      m_dataFolder(withoutTrailingSlash(std::move(dataFolder))), m_workingCopy(m_phoneBook, m_dataFolder)
{
}

MainWindowModel::~MainWindowModel() = default;

std::string MainWindowModel::ProgramFile(const std::string& name) const
{
    return m_programFolder.empty() ? name : m_programFolder + "/" + name;
}

void MainWindowModel::LoadIdentity()
{
    m_installation.Load(m_programFolder);
}

void MainWindowModel::ResetOptions()
{
    m_options.ResetDefaults();
    m_options.SetFilePath(m_dataFolder + "/" + kOptionsFile);
}

void MainWindowModel::LoadConnection(std::unique_ptr<ConnectionControl> control)
{
    if (!control) {
        ConnectionControl::Settings settings;
        settings.webSiteHost = m_installation.webSiteHost;
        settings.webSitePort = m_installation.webSitePort;
        control = std::make_unique<ConnectionControl>(std::move(settings));
    }
    m_connection = std::move(control);
    m_connection->LoadConnectionLibraries();
}

PhoneBookWorkingCopy::StartResult
MainWindowModel::LoadPhoneBook(const PhoneBookWorkingCopy::PasswordPrompt& askPassword)
{
    return m_workingCopy.LoadAtStartup(askPassword);
}

void MainWindowModel::LoadOptions()
{
    m_options.LoadAll();
    if (m_options.IsOffLimits())
        m_options.OffLimits().TellAtLoad();
}

void MainWindowModel::BuildRoutes()
{
    m_routes = RouteRegistry();
    auto gateway = std::make_unique<GatewayRoute>(SendSmartProvider::BuiltIn(m_installation));
    m_gateway = gateway.get();
    m_routes.Add(std::move(gateway));
    auto modem = std::make_unique<ModemRoute>(m_dataFolder);
    m_modem = modem.get();
    m_routes.Add(std::move(modem));
    m_routes.Add(std::make_unique<ModemManagerRoute>(m_dataFolder));
    m_routes.Add(std::make_unique<KdeConnectRoute>(m_dataFolder));

    m_webServices.clear();
    WebServiceCatalog::Result catalog = WebServiceCatalog::Load(
        m_programFolder, m_dataFolder,
        {m_gateway->Name(), m_modem->Name(), ModemManagerRoute::kName, KdeConnectRoute::kName});
    m_routeProblems = std::move(catalog.problems);
    for (WebServiceDescription& service : catalog.services) {
        auto route = std::make_unique<WebServiceRoute>(std::move(service));
        WebServiceRoute* added = route.get();
        if (m_routes.Add(std::move(route)))
            m_webServices.push_back(added);
    }
}

std::string MainWindowModel::RouteProblemsText() const
{
    if (m_routeProblems.empty())
        return {};
    std::string lines;
    for (const DescriptionProblem& problem : m_routeProblems)
        lines += (lines.empty() ? "" : "\n") + problem.Text();
    return StringTable::filled(kRouteProblemsText, {lines});
}

const SendSmartProvider& MainWindowModel::provider() const
{
    static const SendSmartProvider none;
    return m_gateway ? m_gateway->Provider() : none;
}

const DeliveryRoute* MainWindowModel::currentRoute() const
{
    return m_routes.FindOrDefault(m_options.defaultMessage.provider);
}

RouteCapabilities MainWindowModel::currentCapabilities() const
{
    const DeliveryRoute* route = currentRoute();
    return route ? route->Capabilities() : GatewayRoute::CapabilitiesOf(provider());
}

void MainWindowModel::ConfigureEngines()
{
    ConfigureEngine(m_newsEngine);
    if (m_gateway)
        ConfigureEngine(m_gateway->Engine());
    HttpSession session;
    session.agent = std::string("Quillon/") + ProgramVersion::Number();
    session.accessType = AccessTypeFor(m_options.useDefault, m_options.useProxy);
    if (session.accessType == HttpEngine::kAccessProxy)
        session.proxy = m_options.proxyAddress + ":" + std::to_string(m_options.proxyPort);
    for (WebServiceRoute* route : m_webServices)
        route->SetSession(session);
}

void MainWindowModel::CloseConnections()
{
    m_routes.CancelAll();
    m_newsEngine.CloseAll();
    if (m_gateway)
        m_gateway->Engine().CloseAll();
}

void MainWindowModel::TakeTemplate()
{
    templateMessage = m_options.defaultMessage;
}

void MainWindowModel::CheckAutoDisconnect()
{
    if (m_options.autoDisconnect && m_connection && !m_connection->EnsureDialUp(false))
        m_options.autoDisconnect = false;
}

void MainWindowModel::ConfigureEngine(HttpEngine& engine) const
{
    HttpEngineSettings settings;
    const Options* options = &m_options;
    settings.debugLevel = [options] { return options->debugLevel.load(); };
    settings.gatewayDomainMarker = m_installation.gatewayDomain;
    const std::string dataFolder = m_dataFolder;
    // The stored gateway password never reaches the request log.
    settings.secretValues = [dataFolder] {
        std::vector<std::string> secrets;
        std::string login, password;
        if (Credentials(dataFolder).LoadCredentials(GatewayLogin::kProvider, login, password) &&
            !password.empty())
            secrets.push_back(password);
        return secrets;
    };
    engine.setSettings(std::move(settings));
    engine.Configure(AccessTypeFor(m_options.useDefault, m_options.useProxy), m_options.proxyAddress,
                     m_options.proxyPort, m_options.noBeep);
}

bool MainWindowModel::ApplyOptions(const OptionsForm& form)
{
    ConnectionControl* connection = m_connection.get();
    form.ApplyTo(m_options, templateMessage,
                 [connection] { return !connection || connection->EnsureDialUp(false); });
    const bool saved = m_options.SaveAll();
    if (!saved && m_options.IsOffLimits())
        m_options.OffLimits().TellSaveRefused();
    ConfigureEngines();
    return saved;
}

int MainWindowModel::AccessTypeFor(bool useDefault, int useProxy)
{
    if (useDefault)
        return HttpEngine::kAccessPreconfig;
    return useProxy > 0 ? HttpEngine::kAccessProxy : HttpEngine::kAccessDirect;
}

bool MainWindowModel::TickNeedsConnection(bool newsDue, bool sendJustConnected)
{
    return newsDue || sendJustConnected;
}

MainWindowModel::TickDecision MainWindowModel::DecideTick(bool newsDue, bool sendJustConnected, bool useTimer,
                                                          bool connected)
{
    TickDecision d;
    d.startNews = newsDue && connected;
    if (sendJustConnected) {
        d.startSending = connected;
        d.knownOnline = connected;
    } else {
        d.startSending = useTimer;
    }
    return d;
}

std::string MainWindowModel::TrayTip(TrayState state)
{
    switch (state) {
    case TrayState::Sending:
        return CutTrayTip(StringTable::text(kTraySendingText));
    case TrayState::Failed:
        return CutTrayTip(StringTable::text(kTrayFailedText));
    case TrayState::Idle:
        break;
    }
    return CutTrayTip(ProgramVersion::ProgramName());
}

QRect MainWindowModel::FitOnScreen(QSize wanted, QSize smallest, QRect available)
{
    QSize size = wanted.expandedTo(smallest).boundedTo(available.size());
    size = size.expandedTo(QSize(1, 1));
    QRect frame(QPoint(0, 0), size);
    frame.moveCenter(available.center());
    // An odd leftover pixel must not push the title bar above the area.
    frame.moveTopLeft(
        QPoint(std::max(frame.left(), available.left()), std::max(frame.top(), available.top())));
    return frame;
}

std::string MainWindowModel::QueuedText(size_t count)
{
    if (count == 1)
        return StringTable::text(kOneQueuedText);
    return StringTable::filled(kSomeQueuedText, {std::to_string(count)});
}

std::string MainWindowModel::FailuresText(int count)
{
    if (count == 1)
        return StringTable::text(kOneFailedText);
    return StringTable::filled(kSomeFailedText, {std::to_string(count)});
}

std::string MainWindowModel::CutTrayTip(const std::string& tip)
{
    // Windows-1252: one byte is one character.
    return tip.size() > static_cast<size_t>(kTrayTipLength) ? tip.substr(0, kTrayTipLength) : tip;
}

std::array<bool, MainWindowModel::kTopMenuCount> MainWindowModel::MenusEnabledFor(int activePage)
{
    const bool compose = activePage == ComposePage;
    const bool queue = activePage == QueuePage;
    const bool phoneBook = activePage == PhoneBookPage;
    // "&Principale", "&Modifica", "M&odelli", "&Rubrica", "C&oda messaggi", "&Configura", "&?"
    return {true, compose, compose, compose || phoneBook, queue, true, true};
}

std::string MainWindowModel::CounterText(int32_t value)
{
    return std::to_string(value) + std::string(17, ' ');
}

std::string MainWindowModel::LinkAddress(const std::string& address)
{
    return startsWithHttp(address) ? address : "http://" + address;
}

std::string MainWindowModel::CannotConnectText(unsigned code)
{
    char hex[16];
    std::snprintf(hex, sizeof hex, "%x", code);
    return StringTable::text(kCannotConnectText) + hex;
}

SmsRecord MainWindowModel::BuildQuickMessage(const std::string& text, const MobileNumber& number,
                                             const std::string& signature, int32_t now) const
{
    SmsRecord record = templateMessage;
    record.text = text;
    record.signature = signature;
    record.recipient.AssignFrom(number);
    record.time = now;
    if (const DeliveryRoute* route = currentRoute())
        record.provider = route->Name();
    record.dueTime = currentCapabilities().timerOnRoute ? 0 : now;
    return record;
}

void MainWindowModel::SaveOnExit(const Placement& placement,
                                 const PhoneBookWorkingCopy::NewPasswordPrompt& askNewPassword,
                                 const std::function<void()>& removeTray)
{
    if (!m_started) {
        if (removeTray)
            removeTray();
        return;
    }
    m_workingCopy.Save(askNewPassword);
    m_options.SaveSentCount();
    if (removeTray)
        removeTray();
    if (placement.width > 0 && placement.height > 0)
        m_options.SaveWindowPlacement(placement.state, placement.width, placement.height);
}

} // namespace quillon
