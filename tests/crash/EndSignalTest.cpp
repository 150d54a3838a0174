// The end the system asks for (SIGTERM at logout or from systemd, SIGINT, SIGHUP), sent at any moment to
// the real program on a desktop of its own with the quick-send strip shown: during the start, with the
// strip docked, with it auto-hidden, in the middle of a sending run, with the options dialog open. Every time
// the program ends by itself within 5 s with exit code 0 and leaves its files as "Esci" does: the queue and
// archive hold every message once, the strip is still on for the next start, and what the end saves (the
// window's size, the sent count) is there once the start had got that far. By hand:
//   QUILLON_END_SIGNAL_TRIALS=100 build/tests/crash/end_signal_tests
#include "ChildProcess.h"
#include "GatewaySim.h"
#include "RunningProgram.h"
#include "TempDir.h"
#include "TrialFolder.h"
#include "X11Session.h"

#include "common/IniFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace quillon::test {
namespace {

using Clock = std::chrono::steady_clock;

enum class Moment { StartUp, Docked, AutoHidden, DuringRun, OptionsOpen };

const char* nameOf(Moment moment)
{
    switch (moment) {
    case Moment::StartUp:
        return "during the start";
    case Moment::Docked:
        return "strip docked";
    case Moment::AutoHidden:
        return "strip auto-hidden";
    case Moment::DuringRun:
        return "during a run";
    case Moment::OptionsOpen:
        return "the options dialog open";
    }
    return "?";
}

int trialCount()
{
    const char* value = std::getenv("QUILLON_END_SIGNAL_TRIALS");
    return value && *value ? std::atoi(value) : 20;
}

// xdotool on the test's desktop; true when it succeeded.
bool xdotool(const std::string& display, const std::string& arguments)
{
    const std::string command = "DISPLAY=" + display + " xdotool " + arguments + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

int msSince(Clock::time_point t)
{
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}

class EndSignalTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (X11Session::Available())
            s_session = new X11Session;
    }
    static void TearDownTestSuite()
    {
        delete s_session;
        s_session = nullptr;
    }
    void SetUp() override
    {
        if (!s_session)
            GTEST_SKIP() << "Xvfb or openbox is not installed: no desktop for the strip";
        if (!s_session->ok())
            GTEST_SKIP() << "the test desktop did not start: " << s_session->error();
        if (std::system("command -v xdotool >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "xdotool is not installed: nothing can open the options dialog as a user does";
    }

    // One start, one signal at the moment asked for; failures name the trial.
    void runTrial(Moment moment, int signal, std::mt19937& random);

    static X11Session* s_session;
    std::vector<int> m_endMs; // from the signal to the end, per trial
};

X11Session* EndSignalTest::s_session = nullptr;

void EndSignalTest::runTrial(Moment moment, int signal, std::mt19937& random)
{
    const int messageCount = moment == Moment::DuringRun || moment == Moment::StartUp ? 6 : 0;
    TempDir root;
    GatewaySim sim;
    sim.addAccount(TrialFolder::kLogin, TrialFolder::kPassword);
    sim.setReply(GatewaySim::Reply::slow(300));
    ASSERT_TRUE(sim.start("127.0.0.1", 0));
    TrialFolder folder(root.path(), sim.port(), messageCount);
    folder.showStrip(moment == Moment::AutoHidden);
    std::string error;
    ASSERT_TRUE(folder.create(error)) << error;

    const std::map<std::string, std::string> environment{
        {"QUILLON_HOME", folder.programFolder()},
        {"QT_QPA_PLATFORM", "xcb"},
        {"DISPLAY", s_session->display()},
        {"XDG_RUNTIME_DIR", folder.runtimeFolder()},
        {"TMPDIR", folder.tempFolder()},
        {"TZ", "Europe/Rome"},
        {"http_proxy", ""},
        {"HTTP_PROXY", ""},
        {"all_proxy", ""},
        {"ALL_PROXY", ""},
    };
    ChildProcess program;
    ASSERT_TRUE(program.start(QUILLON_PROGRAM, {"-u", TrialFolder::kProfile}, environment, folder.logFile()))
        << program.error();
    const auto up = [&] {
        const Clock::time_point start = Clock::now();
        while (msSince(start) < 20000 && program.running())
            if (programAnswers(folder.runtimeFolder(), 200))
                return true;
        return false;
    };
    // How long after the moment the signal comes is what varies between trials.
    const auto pause = [&](int fromMs, int toMs) {
        std::this_thread::sleep_for(
            std::chrono::milliseconds(std::uniform_int_distribution(fromMs, toMs)(random)));
    };
    switch (moment) {
    case Moment::StartUp:
        pause(0, 700);
        break;
    case Moment::Docked:
        ASSERT_TRUE(up()) << logTail(folder.logFile(), 20);
        pause(0, 1000);
        break;
    case Moment::AutoHidden:
        // The bar looks every 400 ms whether the pointer left it, then slides away in 400 ms.
        ASSERT_TRUE(up()) << logTail(folder.logFile(), 20);
        pause(1500, 2500);
        break;
    case Moment::OptionsOpen: {
        // As a user opens it: "Configura", "Opzioni" from the keyboard in the main window. The end the
        // user asks for is refused while it is open; the system's is not.
        ASSERT_TRUE(up()) << logTail(folder.logFile(), 20);
        const std::string pid = std::to_string(program.pid());
        ASSERT_TRUE(
            xdotool(s_session->display(), "search --sync --onlyvisible --pid " + pid +
                                              " --name '^Quillon' windowactivate --sync %1 key alt+c o"));
        const Clock::time_point asked = Clock::now();
        bool open = false;
        while (!open && msSince(asked) < 10000)
            open = xdotool(s_session->display(),
                           "search --onlyvisible --pid " + pid + " --name '^Configurazione$'");
        ASSERT_TRUE(open) << "the options dialog did not open";
        pause(0, 500);
        break;
    }
    case Moment::DuringRun:
        ASSERT_TRUE(sim.waitForRequestsStarted(std::uniform_int_distribution(1, 3)(random), 20000))
            << logTail(folder.logFile(), 20);
        pause(0, 350);
        break;
    }
    ASSERT_TRUE(program.running()) << "the program ended before the signal: " << program.exit().describe()
                                   << "\n"
                                   << logTail(folder.logFile(), 20);

    const Clock::time_point sent = Clock::now();
    program.signal(signal);
    const ChildProcess::Exit& end = program.waitFor(5000);
    ASSERT_TRUE(end.ended) << "still running 5 s after the signal\n" << logTail(folder.logFile(), 20);
    EXPECT_FALSE(end.signalled) << end.describe();
    EXPECT_EQ(end.code, 0) << end.describe() << "\n" << logTail(folder.logFile(), 20);
    m_endMs.push_back(msSince(sent));

    // Every message once, in the queue or the archive; none sent twice, none archived unsent.
    const StoreState store = folder.readStore(root.path() + "/after");
    EXPECT_TRUE(store.boxes.empty()) << store.boxes.front();
    EXPECT_TRUE(store.leftovers.empty()) << store.leftovers.front();
    std::multiset<int> held(store.archive.begin(), store.archive.end());
    for (const StoreState::Pending& p : store.queue)
        held.insert(p.message);
    for (int i = 0; i < messageCount; ++i)
        EXPECT_EQ(held.count(i), 1u) << "message " << i;
    EXPECT_EQ(static_cast<int>(held.size()), messageCount);
    std::map<std::string, int> requests;
    for (const GatewaySim::Message& m : sim.messages())
        ++requests[m.field("rcpt")];
    for (const auto& [rcpt, count] : requests)
        EXPECT_EQ(count, 1) << rcpt << " sent more than once";
    for (int i : store.archive)
        EXPECT_EQ(requests.count(TrialFolder::recipientField(i)), 1u)
            << "message " << i << " archived unsent";

    // As "Esci" leaves them: the strip still on; the window's size and the sent count saved at the end,
    // once the start had opened the window.
    const std::string options = readAll(folder.dataFolder() + "/options.ini");
    EXPECT_EQ(IniFile::StringFrom(options, "DEDEravu", "ShowStrip", ""), "1");
    const bool windowSaved = !IniFile::StringFrom(options, "General", "WindowXSize", "").empty();
    if (moment != Moment::StartUp)
        EXPECT_TRUE(windowSaved) << "the end did not save the window's size";
    if (windowSaved)
        EXPECT_EQ(IniFile::StringFrom(options, "Stats", "HowMany", "0"),
                  std::to_string(store.archive.size()));
    else
        EXPECT_TRUE(store.archive.empty()) << "sent before the window was up, but the end saved nothing";
}

TEST_F(EndSignalTest, EveryEndSignalEndsTheProgramAsEsciDoesAtAnyMoment)
{
    const Moment moments[] = {Moment::StartUp, Moment::Docked, Moment::AutoHidden, Moment::DuringRun,
                              Moment::OptionsOpen};
    const int signals[] = {SIGTERM, SIGTERM, SIGINT, SIGHUP};
    std::mt19937 random(20270103);
    for (int i = 0; i < trialCount(); ++i) {
        const Moment moment = moments[i % std::size(moments)];
        const int signal = signals[std::uniform_int_distribution(0, 3)(random)];
        SCOPED_TRACE("trial " + std::to_string(i) + ": signal " + std::to_string(signal) + ", " +
                     nameOf(moment));
        runTrial(moment, signal, random);
        if (HasFatalFailure())
            return;
    }
    if (!m_endMs.empty()) {
        std::vector<int> sorted = m_endMs;
        std::sort(sorted.begin(), sorted.end());
        std::printf("[end signal] %zu trials: from the signal to the end median %d ms, slowest %d ms\n",
                    sorted.size(), sorted[sorted.size() / 2], sorted.back());
    }
}

} // namespace
} // namespace quillon::test
