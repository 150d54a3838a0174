// The send worker against the gateway simulator on loopback, next to a plain libcurl loop making the
// same requests with a new connection each (what the protocol allows: one connection per message).
//
// The worker flushes its journal to the disk once per message (the accepted message is durable before
// the next goes out), so on a disk its pace is bound by the disk's flush time. QUILLON_BENCH_DIR chooses
// the data folder: a folder on /dev/shm measures the worker's own work, a folder on the disk adds the
// flushes. Default: /tmp.

#include "delivery/RouteRegistry.h"
#include "delivery/web/GatewayRoute.h"
#include "gateway/HttpEngine.h"
#include "gateway/InstallationSettings.h"
#include "gateway/SendSmartProvider.h"
#include "message/SmsRecord.h"
#include "platform/SoundPlayer.h"
#include "queue/SendWorker.h"
#include "queue/SendWorkerObserver.h"
#include "queue/SmsQueue.h"
#include "settings/Credentials.h"
#include "settings/Options.h"

#include "GatewaySim.h"

#include "BenchData.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace quillon;
using Clock = std::chrono::steady_clock;

constexpr int kMessages = 1000;

class QuietObserver : public SendWorkerObserver
{
public:
    void RecordChanged(SmsQueue::Position, QueuePicture) override {}
    void MovedToArchive(SmsQueue::Position, SmsQueue::Position) override {}
    void SetTrayState(TrayState) override {}
    void DisableSendNow() override {}
    void UpdateButtons() override {}
    void RedrawTree() override {}
    void ScheduleTimer(std::optional<int>) override {}
    void RequestExit() override {}
};

class SilentSound : public SoundPlayer
{
public:
    void PlayFile(const std::string&) override {}
    void PlayBeep(Beep) override {}
};

size_t collect(char* data, size_t size, size_t count, void* out)
{
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

// Where the data folder goes: QUILLON_BENCH_DIR, else the system's temporary folder.
const char* benchFolderBase()
{
    const char* base = std::getenv("QUILLON_BENCH_DIR");
    return base && *base ? base : nullptr;
}

// One simulator, one data folder with the stored login, and the messages to send.
class Bench
{
public:
    Bench()
    {
        m_sim.addAccount("mario", "segreta");
        if (!m_sim.start())
            throw std::runtime_error("the simulator did not start");
        InstallationSettings settings;
        settings.gatewayHost = "127.0.0.1";
        settings.gatewayPort = m_sim.port();
        auto route = std::make_unique<GatewayRoute>(SendSmartProvider::BuiltIn(settings));
        m_route = route.get();
        m_routes.Add(std::move(route));
        m_route->Engine().Configure(HttpEngine::kAccessDirect, "", 0, true);
        Credentials(m_dir).SaveCredentials("Marrowby", "mario", "segreta");
        m_options.useTimer = false;
        m_options.sendJustConnected = false;
        m_options.playMode = 0;
    }
    ~Bench() { m_sim.stop(); }

    static SmsRecord message(int i)
    {
        SmsRecord sms;
        sms.time = 0;
        sms.dueTime = 1700000000;
        sms.recipient.intpref = "39";
        sms.recipient.oppref = "347";
        sms.recipient.numero = std::to_string(1000000 + i);
        sms.sender.nome = "Mario";
        sms.text = "Messaggio di prova numero " + std::to_string(i);
        sms.header.clear();
        sms.signature.clear();
        return sms;
    }

    // A queue of count one-part messages, all due, in a fresh pair of files.
    std::unique_ptr<SmsQueue> freshQueue(const std::vector<SmsRecord>& records)
    {
        std::filesystem::remove(m_dir + "/" + SmsQueue::kQueueFile);
        std::filesystem::remove(m_dir + "/" + SmsQueue::kArchiveFile);
        auto queue = std::make_unique<SmsQueue>(m_dir);
        queue->Load();
        for (const SmsRecord& sms : records)
            queue->Add(sms);
        return queue;
    }

    // Seconds for one worker run over the queue.
    double runWorker(SmsQueue& queue)
    {
        QuietObserver observer;
        SilentSound sound;
        SendWorker worker(queue, m_routes, m_options, sound, observer);
        worker.SetClock([] { return 1700000000; });
        const auto start = Clock::now();
        if (!worker.StartSending(true))
            throw std::runtime_error("the worker did not start");
        worker.Wait();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (queue.Count(SmsQueue::List::Queue) != 0)
            throw std::runtime_error("messages left in the queue");
        return seconds;
    }

    // The same requests the worker makes, each on a new connection.
    std::vector<std::string> requestBodies(int count = kMessages) const
    {
        std::vector<std::string> bodies;
        for (int i = 0; i < count; ++i) {
            SmsRecord sms = message(i);
            sms.login = "mario";
            sms.password = "segreta";
            const std::string body = sms.Body();
            const std::string text =
                m_route->Provider().PartText(sms, body, 1, 1, 0, static_cast<uint32_t>(body.size()));
            bodies.push_back(m_route->Provider().RequestBody(
                sms, "TEXT", text, 1, 1, m_route->Provider().maxChars - static_cast<int>(body.size())));
        }
        return bodies;
    }

    double runCurl(const std::vector<std::string>& bodies)
    {
        const std::string url = "http://127.0.0.1:" + std::to_string(m_sim.port()) + m_route->Provider().page;
        const auto start = Clock::now();
        for (const std::string& body : bodies) {
            CURL* curl = curl_easy_init();
            std::string answer;
            curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
            curl_easy_setopt(curl, CURLOPT_USERAGENT, HttpEngine::kOwnAgent);
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
            curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
            curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
            curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
            const CURLcode rc = curl_easy_perform(curl);
            curl_easy_cleanup(curl);
            if (rc != CURLE_OK || answer.find("OK") == std::string::npos)
                throw std::runtime_error("the plain loop was refused");
        }
        return std::chrono::duration<double>(Clock::now() - start).count();
    }

    // The provider's Send over the same engine, without the worker around it.
    double runProvider(const std::vector<SmsRecord>& records)
    {
        const auto start = Clock::now();
        for (SmsRecord sms : records) {
            sms.login = "mario";
            sms.password = "segreta";
            if (!m_route->Provider().Send(m_route->Engine(), sms, 0))
                throw std::runtime_error("the provider was refused");
        }
        return std::chrono::duration<double>(Clock::now() - start).count();
    }

    std::vector<SmsRecord> oneMessagePerRecipient(int count = kMessages) const
    {
        std::vector<SmsRecord> records;
        for (int i = 0; i < count; ++i)
            records.push_back(message(i));
        return records;
    }

    GatewaySim& sim() { return m_sim; }

private:
    quillon::bench::Folder m_folder{benchFolderBase()};
    const std::string m_dir = m_folder.path();
    GatewaySim m_sim;
    RouteRegistry m_routes;
    GatewayRoute* m_route = nullptr;
    Options m_options;
};

Bench& bench()
{
    static Bench b;
    return b;
}

void BM_SendWorker1000(benchmark::State& state)
{
    const std::vector<SmsRecord> records = bench().oneMessagePerRecipient();
    double seconds = 0;
    for (auto _ : state) {
        auto queue = bench().freshQueue(records);
        bench().sim().clear();
        const double s = bench().runWorker(*queue);
        state.SetIterationTime(s);
        seconds += s;
    }
    state.counters["msgs_per_s"] = benchmark::Counter(double(kMessages) * state.iterations() / seconds);
}
BENCHMARK(BM_SendWorker1000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_CurlLoop1000(benchmark::State& state)
{
    const std::vector<std::string> bodies = bench().requestBodies();
    double seconds = 0;
    for (auto _ : state) {
        bench().sim().clear();
        const double s = bench().runCurl(bodies);
        state.SetIterationTime(s);
        seconds += s;
    }
    state.counters["msgs_per_s"] = benchmark::Counter(double(kMessages) * state.iterations() / seconds);
}
BENCHMARK(BM_CurlLoop1000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The worker and the plain loop, taken in turn (the order changes every round) so that the machine's
// load falls on both alike; the ratio is the median of the rounds' ratios. Argument: messages queued.
void BM_WorkerVsCurlLoop(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const std::vector<SmsRecord> records = bench().oneMessagePerRecipient(count);
    const std::vector<std::string> bodies = bench().requestBodies(count);
    std::vector<double> worker, curl, ratio;
    for (auto _ : state) {
        double w = 0, c = 0;
        auto queue = bench().freshQueue(records);
        for (int step = 0; step < 2; ++step) {
            bench().sim().clear();
            if ((step == 0) == (worker.size() % 2 == 0))
                w = bench().runWorker(*queue);
            else
                c = bench().runCurl(bodies);
        }
        state.SetIterationTime(w + c);
        worker.push_back(w);
        curl.push_back(c);
        ratio.push_back(c / w);
    }
    state.counters["worker_msgs_per_s"] = benchmark::Counter(count / median(worker));
    state.counters["curl_msgs_per_s"] = benchmark::Counter(count / median(curl));
    state.counters["ratio_median"] = benchmark::Counter(median(ratio));
}
BENCHMARK(BM_WorkerVsCurlLoop)
    ->Arg(1000)
    ->Arg(20000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// A message of ten parts goes over one connection: distinct client ports seen per message.
void BM_TenPartMessage(benchmark::State& state)
{
    SmsRecord sms = Bench::message(0);
    sms.text.clear();
    for (char c = 'a'; c < 'a' + 10; ++c)
        sms.text += std::string(160, c);
    double connections = 0;
    for (auto _ : state) {
        auto queue = bench().freshQueue({sms});
        bench().sim().clear();
        state.SetIterationTime(bench().runWorker(*queue));
        std::set<int> ports;
        for (const auto& m : bench().sim().messages())
            ports.insert(m.remotePort);
        if (bench().sim().messages().size() != 10)
            state.SkipWithError("not ten parts");
        connections += double(ports.size());
    }
    state.counters["connections_per_message"] = benchmark::Counter(connections / state.iterations());
}
BENCHMARK(BM_TenPartMessage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
