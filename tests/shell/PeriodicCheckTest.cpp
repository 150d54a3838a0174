#include "shell/PeriodicCheck.h"

#include "gateway/HttpEngine.h"
#include "gateway/NewsPresenter.h"
#include "queue/ConnectionControl.h"
#include "settings/Options.h"

#include "FakeNetworkManager.h"
#include "GatewaySim.h"
#include "PrivateBus.h"
#include "TempDir.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace quillon;
using namespace quillon::test;

namespace {

constexpr uint32_t kOnline = 70;  // NM_STATE_CONNECTED_GLOBAL
constexpr uint32_t kOffline = 20; // NM_STATE_DISCONNECTED

class RecordingPresenter : public NewsPresenter
{
public:
    void ShowNews(const std::string& title, const std::string&) override
    {
        std::lock_guard lock(m_mutex);
        m_titles.push_back(title);
    }
    std::vector<std::string> titles() const
    {
        std::lock_guard lock(m_mutex);
        return m_titles;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_titles;
};

// Processes this thread's events until done() holds; false when the time ran out first.
bool waitFor(const std::function<bool()>& done, int timeoutMs = 10000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

sockaddr_in loopback(int port)
{
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    return addr;
}

// A loopback port nothing listens on.
int closedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr = loopback(0);
    socklen_t len = sizeof addr;
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

// A web site that holds every new connection until released: its only place for a waiting
// connection is taken, so the system drops further attempts, which the client repeats a second later.
class HeldSite
{
public:
    HeldSite()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr = loopback(0);
        socklen_t len = sizeof addr;
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        ::listen(m_listener, 0);
        m_filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        addr = loopback(m_port);
        m_ok = ::connect(m_filler, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    }
    ~HeldSite()
    {
        for (int fd : {m_accepted, m_filler, m_listener})
            if (fd >= 0)
                ::close(fd);
    }
    bool ok() const { return m_ok; }
    int port() const { return m_port; }
    // Takes the waiting connection: the next attempt gets in.
    void release() { m_accepted = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC); }
    // Someone is trying to connect and is held: a socket of this machine stays in SYN_SENT towards it.
    bool holdsAnAttempt() const
    {
        std::ifstream table("/proc/net/tcp");
        std::string line;
        std::getline(table, line); // column titles
        char wanted[16];
        std::snprintf(wanted, sizeof wanted, ":%04X", static_cast<unsigned>(m_port));
        while (std::getline(table, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state;
            if (fields >> slot >> local >> remote >> state && remote.ends_with(wanted) && state == "02")
                return true;
        }
        return false;
    }

private:
    int m_listener = -1;
    int m_filler = -1;
    int m_accepted = -1;
    int m_port = 0;
    bool m_ok = false;
};

// A periodic check over a real ConnectionControl: NetworkManager faked on a private bus, the web site
// the gateway simulator on loopback, which also serves the news.
class PeriodicCheckTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!m_bus.ok())
            GTEST_SKIP() << "no private D-Bus: " << m_bus.error();
        m_nm.emplace(m_bus.address());
        ASSERT_TRUE(m_nm->ok());
        std::filesystem::create_directories(m_site.file("marrownews"));
        writeAll(m_site.file("marrownews/010601.nws"), "Novit\xe0\r\nQuillon si aggiorna.\r\n");
        m_sim.setSiteFolder(m_site.path());
        ASSERT_TRUE(m_sim.start());
        ASSERT_TRUE(m_engine.Configure(HttpEngine::kAccessDirect, "", 0, false));
        // One answered request first: the simulator's stop() hangs when it comes before its loop runs.
        HttpFetch home;
        ASSERT_TRUE(m_engine.Fetch(HttpSession{"probe", HttpEngine::kAccessDirect, ""},
                                   "http://127.0.0.1:" + std::to_string(m_sim.port()) + "/", home));
        m_sim.clear();
    }

    std::unique_ptr<ConnectionControl> connection(int webSitePort)
    {
        ConnectionControl::Settings s;
        s.webSiteHost = "127.0.0.1";
        s.webSitePort = webSitePort;
        s.routeTable = "/nonexistent";
        s.probeTimeoutMs = 10000;
        return std::make_unique<ConnectionControl>(m_bus.connect(), s);
    }

    // Options that check for nothing unless a test says so.
    void resetOptions()
    {
        m_options.ResetDefaults();
        m_options.SetFilePath(m_data.file("options.ini"));
        m_options.useTimer = false;
        m_options.sendJustConnected = false;
        m_options.checkForNewVersion = false;
        m_options.lastVersionCheck = 0;
    }

    std::unique_ptr<PeriodicCheck> check(ConnectionControl* control)
    {
        return std::make_unique<PeriodicCheck>(PeriodicCheck::Setup{
            .options = m_options,
            .connection = control,
            .newsEngine = m_engine,
            .newsPresenter = m_presenter,
            .webSiteHost = "127.0.0.1",
            .webSitePort = m_sim.port(),
            .startSending =
                [this](bool knownOnline) {
                    EXPECT_EQ(std::this_thread::get_id(), m_testThread) << "decided on another thread";
                    m_sendings.push_back(knownOnline);
                },
        });
    }

    int newsRequests() const
    {
        int n = 0;
        for (const auto& r : m_sim.requests())
            n += r.path == "/marrownews/010601.nws" ? 1 : 0;
        return n;
    }

    PrivateBus m_bus;
    std::optional<FakeNetworkManager> m_nm;
    TempDir m_site;
    TempDir m_data;
    GatewaySim m_sim;
    HttpEngine m_engine;
    Options m_options;
    RecordingPresenter m_presenter;
    std::vector<bool> m_sendings;
    const std::thread::id m_testThread = std::this_thread::get_id();
};

} // namespace

// What one tick starts follows what the machine answers: asked only when the decision needs it, and the
// decision always made on the check's own thread.
TEST_F(PeriodicCheckTest, ATickStartsWhatTheAnswerAboutTheConnectionAllows)
{
    enum Site { kUp, kDown, kNoControl };
    struct Case
    {
        const char* name;
        bool news, sendJustConnected, useTimer;
        uint32_t networkManager;
        Site site;
        bool asks;
        std::vector<bool> sendings; // knownOnline of each sending run started
        int newsShown;
    };
    const Case cases[] = {
        {"the schedule sends without asking", false, false, true, kOffline, kDown, false, {false}, 0},
        {"nothing to do, nothing asked", false, false, false, kOnline, kUp, false, {}, 0},
        {"online: sends, known to be online", false, true, false, kOnline, kUp, true, {true}, 0},
        {"NetworkManager offline: waits", false, true, true, kOffline, kUp, true, {}, 0},
        {"web site out of reach: waits", false, true, true, kOnline, kDown, true, {}, 0},
        {"no connection control counts as online",
         false,
         true,
         false,
         kOffline,
         kNoControl,
         false,
         {true},
         0},
        {"news due and online: shown once", true, false, false, kOnline, kUp, true, {}, 1},
        {"news due but offline: the schedule still sends",
         true,
         false,
         true,
         kOffline,
         kUp,
         true,
         {false},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetOptions();
        m_options.checkForNewVersion = c.news;
        m_options.sendJustConnected = c.sendJustConnected;
        m_options.useTimer = c.useTimer;
        m_nm->setState(c.networkManager);
        m_sendings.clear();
        m_sim.clear();
        const size_t shownBefore = m_presenter.titles().size();
        std::unique_ptr<ConnectionControl> control;
        if (c.site != kNoControl)
            control = connection(c.site == kUp ? m_sim.port() : closedPort());

        auto periodic = check(control.get());
        periodic->Tick();
        EXPECT_EQ(periodic->ProbeRunning(), c.asks);
        EXPECT_EQ(periodic->ticksFinished(), c.asks ? 0 : 1);
        ASSERT_TRUE(waitFor([&] { return periodic->ticksFinished() == 1; }));
        EXPECT_FALSE(periodic->ProbeRunning());
        // Finished includes the news check it started: its request made, its item shown, its number saved.
        EXPECT_EQ(m_sendings, c.sendings);
        EXPECT_EQ(newsRequests(), c.newsShown);
        EXPECT_EQ(m_presenter.titles().size() - shownBefore, static_cast<size_t>(c.newsShown));
        if (c.newsShown) {
            Options saved;
            saved.SetFilePath(m_data.file("options.ini"));
            saved.LoadAll();
            EXPECT_EQ(saved.lastNews, "010602");
        }
        periodic.reset();
        std::filesystem::remove(m_data.file("options.ini"));
    }
}

// The question runs beside the check's thread, which goes on meanwhile; a tick while it is under way is
// left out, and only the answer that comes decides.
TEST_F(PeriodicCheckTest, ATickWhileTheQuestionIsUnderWayIsLeftOut)
{
    HeldSite site;
    ASSERT_TRUE(site.ok());
    resetOptions();
    m_options.sendJustConnected = true;
    m_nm->setState(kOnline);
    auto control = connection(site.port());
    auto periodic = check(control.get());

    periodic->Tick();
    ASSERT_TRUE(periodic->ProbeRunning());
    // This thread goes on handling its events while the question waits for the site.
    ASSERT_TRUE(waitFor([&] { return site.holdsAnAttempt(); }));
    EXPECT_EQ(periodic->ticksFinished(), 0);
    periodic->Tick();
    EXPECT_EQ(periodic->ticksFinished(), 0);
    site.release();
    ASSERT_TRUE(waitFor([&] { return periodic->ticksFinished() == 1; }));
    EXPECT_EQ(m_sendings, std::vector<bool>{true});

    // Nothing else is under way: a tick that needs no question is decided at once.
    m_options.sendJustConnected = false;
    m_options.useTimer = true;
    periodic->Tick();
    EXPECT_EQ(periodic->ticksFinished(), 2);
    EXPECT_EQ(m_sendings, (std::vector<bool>{true, false}));
}

// Once stopped (the window is going), an answer still to come starts nothing.
TEST_F(PeriodicCheckTest, AnAnswerThatComesAfterStopStartsNothing)
{
    resetOptions();
    m_options.sendJustConnected = true;
    m_nm->setState(kOnline);
    auto control = connection(m_sim.port());
    auto periodic = check(control.get());

    periodic->Tick();
    ASSERT_TRUE(periodic->ProbeRunning());
    // Waits for the question: its answer is already posted when Stop returns.
    periodic->Stop();
    ASSERT_TRUE(waitFor([&] { return !periodic->ProbeRunning(); }));
    EXPECT_TRUE(m_sendings.empty());
    EXPECT_EQ(periodic->ticksFinished(), 0);
}
