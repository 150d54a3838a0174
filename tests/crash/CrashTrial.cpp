#include "CrashTrial.h"

#include "common/Cp1252.h"
#include "common/UnreadableFile.h"
#include "queue/LoadReport.h"
#include "queue/SmsQueue.h"

#include "ChildProcess.h"
#include "GatewayPeer.h"
#include "GatewaySim.h"
#include "ModemPeer.h"
#include "RunningProgram.h"
#include "TempDir.h"
#include "TrialFolder.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <poll.h>
#include <random>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace quillon::test {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

int msSince(Clock::time_point t)
{
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}

} // namespace

CrashTrial::CrashTrial(Settings settings) : m_settings(std::move(settings)) {}

TrialRecord CrashTrial::run(uint64_t seed) const
{
    TrialRecord record;
    record.seed = seed;
    record.messageCount = m_settings.messageCount;
    std::mt19937_64 random(seed);
    record.killAfter = std::uniform_int_distribution<int>(1, m_settings.messageCount - 1)(random);
    // From just after the request arrived to past its answer: the kill falls on the wire or between two.
    record.killDelayMs = std::uniform_int_distribution<int>(0, m_settings.answerDelayMs + 5)(random);
    // A modem killed in the middle of a part's dialogue is left waiting for its PDU: half the modem
    // trials make sure of it.
    record.killAtPrompt = m_settings.peer == Peer::Modem && std::bernoulli_distribution(0.5)(random);

    TempDir root;
    // The installation names a gateway whatever the peer: in a modem trial, nothing may reach it.
    GatewaySim sim;
    sim.addAccount(TrialFolder::kLogin, TrialFolder::kPassword);
    sim.setReply(GatewaySim::Reply::slow(m_settings.answerDelayMs));
    if (!sim.start("127.0.0.1", 0)) {
        record.harnessFaults.push_back("the gateway simulator did not start");
        return record;
    }
    GatewayPeer gateway(sim);
    ModemPeer modem;
    std::string error;
    TrialPeer* peer = &gateway;
    if (m_settings.peer == Peer::Modem) {
        if (!modem.start(m_settings.answerDelayMs, error)) {
            record.harnessFaults.push_back("the fake modem did not start: " + error);
            return record;
        }
        peer = &modem;
    }
    record.peer = peer->name();
    TrialFolder folder(root.path(), sim.port(), m_settings.messageCount,
                       m_settings.peer == Peer::Modem ? modem.device() : std::string());
    if (!folder.create(error)) {
        record.harnessFaults.push_back(error);
        return record;
    }
    const std::map<std::string, std::string> environment{
        {"QUILLON_HOME", folder.programFolder()},
        {"QT_QPA_PLATFORM", "offscreen"},
        {"XDG_RUNTIME_DIR", folder.runtimeFolder()},
        {"TMPDIR", folder.tempFolder()},
        {"TZ", "Europe/Rome"},
        {"http_proxy", ""},
        {"HTTP_PROXY", ""},
        {"all_proxy", ""},
        {"ALL_PROXY", ""},
    };
    const std::vector<std::string> arguments{"-u", TrialFolder::kProfile};
    auto keepLog = [&] { record.programLog = logTail(folder.logFile(), 40); };

    // Run 1: killed once enough requests arrived.
    {
        ChildProcess program;
        if (!program.start(m_settings.program, arguments, environment, folder.logFile())) {
            record.harnessFaults.push_back(program.error());
            return record;
        }
        size_t seen = 0;
        Clock::time_point progress = Clock::now();
        while (peer->count() < static_cast<size_t>(record.killAfter)) {
            peer->waitForCount(static_cast<size_t>(record.killAfter), 20);
            const size_t now = peer->count();
            if (now != seen) {
                seen = now;
                progress = Clock::now();
            }
            if (!program.running()) {
                record.harnessFaults.push_back("run 1 ended (" + program.exit().describe() + ") after " +
                                               std::to_string(now) + " requests, before the kill");
                keepLog();
                return record;
            }
            if (msSince(progress) > m_settings.stallMs) {
                record.harnessFaults.push_back("run 1 stuck after " + std::to_string(now) +
                                               " requests (a question on the screen?)");
                keepLog();
                return record;
            }
        }
        if (!record.killAtPrompt)
            std::this_thread::sleep_for(std::chrono::milliseconds(record.killDelayMs));
        else if (!modem.waitForAsk(static_cast<size_t>(record.killAfter) + 1, m_settings.stallMs))
            record.harnessFaults.push_back("run 1 never asked the modem for part " +
                                           std::to_string(record.killAfter + 1));
        program.signal(SIGKILL);
        program.waitFor(5000);
    }
    peer->programKilled();
    // A request written just before the kill still reaches the peer.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const size_t firstCount = peer->count();
    record.leftAtPrompt = peer == &modem && modem.atPrompt();
    record.firstRun = peer->requests(0, folder);
    record.afterKill = folder.readStore(root.path() + "/after-kill");

    bool somethingDue = false;
    for (const StoreState::Pending& p : record.afterKill.queue)
        somethingDue = somethingDue || p.state == SmsRecord::Waiting;

    // Run 2: to its end.
    {
        ChildProcess program;
        if (!program.start(m_settings.program, arguments, environment, folder.logFile())) {
            record.harnessFaults.push_back(program.error());
            return record;
        }
        size_t seen = firstCount;
        Clock::time_point progress = Clock::now();
        Clock::time_point upAt{};
        bool up = false;
        bool terminated = false;
        while (program.running()) {
            peer->waitForCount(seen + 1, 20);
            const size_t now = peer->count();
            if (now != seen) {
                seen = now;
                progress = Clock::now();
            }
            if (!somethingDue && !up && programAnswers(folder.runtimeFolder(), 200)) {
                up = true;
                upAt = Clock::now();
            }
            if (!somethingDue && up && seen == firstCount && msSince(upAt) > m_settings.quietMs) {
                // Nothing to send: the program rightly stays open; ask it to end as a session end would.
                program.signal(SIGTERM);
                terminated = true;
                if (!program.waitFor(10000).ended) {
                    record.harnessFaults.push_back("run 2 did not end within 10 s of SIGTERM");
                    keepLog();
                }
                break;
            }
            if (msSince(progress) > m_settings.stallMs) {
                record.harnessFaults.push_back(
                    "run 2 neither ended nor sent anything for " + std::to_string(m_settings.stallMs / 1000) +
                    " s after " + std::to_string(now - firstCount) + " requests (a question on the screen?)");
                keepLog();
                break;
            }
        }
        const ChildProcess::Exit end = program.exit();
        record.secondRunEndedByItself = end.ended && !terminated;
        if (end.ended && (end.signalled || end.code != 0)) {
            record.harnessFaults.push_back("run 2 ended with " + end.describe());
            keepLog();
        }
        program.signal(SIGKILL);
        record.secondRunEnd = program.waitFor(5000).describe() + (terminated ? " after SIGTERM" : "");
    }
    record.secondRun = peer->requests(firstCount, folder);
    record.refusals = peer->refusals();
    record.promptsCancelled = peer == &modem ? modem.cancels() : 0;
    if (peer != &gateway && gateway.count() > 0)
        record.harnessFaults.push_back(std::to_string(gateway.count()) +
                                       " requests reached the gateway, not the " + peer->name());
    record.afterRestart = folder.readStore(root.path() + "/after-restart");
    if (!record.harnessFaults.empty() && record.programLog.empty())
        keepLog();
    return record;
}

} // namespace quillon::test
