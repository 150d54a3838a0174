// 1,000 one-part messages through a described JSON service over HTTPS on loopback (the simulator's JSON
// page), against two plain libcurl loops posting the same bodies: one reusing one connection (the floor
// the route must meet), one making a new TLS connection per message. The three run interleaved, in a
// rotating order, for several rounds; the medians of the paired ratios are printed.
//
//   build/bench/bench_web_service [rounds] [messages]

#include "delivery/web/WebServiceDescriptionReader.h"
#include "delivery/web/WebServiceRoute.h"
#include "message/SmsRecord.h"

#include "GatewaySim.h"
#include "TestCertificates.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace quillon;

namespace {

using Clock = std::chrono::steady_clock;

size_t ignore(char*, size_t size, size_t count, void*)
{
    return size * count;
}

std::string bodyFor(int i)
{
    return "{\"to\":\"+393471234567\",\"text\":\"Messaggio di prova numero " + std::to_string(i) +
           "\",\"sender\":\"Anna\"}";
}

// The plain loop: the same requests with libcurl alone.
double curlLoop(const std::string& url, const std::string& ca, int messages, bool reuse)
{
    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, "Content-Type: application/json");
    headers = curl_slist_append(headers, "Authorization: Bearer segreto");
    headers = curl_slist_append(headers, "Expect:");
    CURL* easy = nullptr;
    const auto start = Clock::now();
    for (int i = 0; i < messages; ++i) {
        if (!easy) {
            easy = curl_easy_init();
            curl_easy_setopt(easy, CURLOPT_CAINFO, ca.c_str());
            curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
            curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &ignore);
            curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        }
        const std::string body = bodyFor(i);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.c_str());
        if (curl_easy_perform(easy) != CURLE_OK) {
            std::fprintf(stderr, "curl loop: request %d failed\n", i);
            std::exit(1);
        }
        if (!reuse) {
            curl_easy_cleanup(easy);
            easy = nullptr;
        }
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (easy)
        curl_easy_cleanup(easy);
    curl_slist_free_all(headers);
    return seconds;
}

double routeRun(WebServiceRoute& route, int messages)
{
    SmsRecord sms;
    sms.recipient.intpref = "39";
    sms.recipient.oppref = "347";
    sms.recipient.numero = "1234567";
    sms.sender.nome = "Anna";
    sms.password = "segreto";
    sms.header.clear();
    sms.signature.clear();
    const auto start = Clock::now();
    route.BeginRun();
    for (int i = 0; i < messages; ++i) {
        sms.text = "Messaggio di prova numero " + std::to_string(i);
        if (!route.Send(sms, SendSettings{}).IsSent()) {
            std::fprintf(stderr, "route: message %d not sent\n", i);
            std::exit(1);
        }
    }
    route.EndRun();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 7;
    const int messages = argc > 2 ? std::atoi(argv[2]) : 1000;
    curl_global_init(CURL_GLOBAL_DEFAULT);

    const std::string folder = (std::filesystem::temp_directory_path() / "quillon-bench-web").string();
    std::string error;
    if (!TestCertificates::Make(folder, TestCertificates::Kind::Good, &error)) {
        std::fprintf(stderr, "certificates: %s\n", error.c_str());
        return 1;
    }
    const std::string ca = folder + "/" + TestCertificates::kCaFile;
    GatewaySim sim;
    sim.addAccount("mario", "segreto");
    if (!sim.startTls(folder + "/" + TestCertificates::kServerCertFile,
                      folder + "/" + TestCertificates::kServerKeyFile)) {
        std::fprintf(stderr, "simulator: %s\n", sim.startError().c_str());
        return 1;
    }
    const std::string url = "https://127.0.0.1:" + std::to_string(sim.port()) + GatewaySim::kJsonPage;
    const std::string description =
        "[service]\nname=Bench\nurl=" + url + "\nca_file=" + ca +
        "\njson={\"to\":\"<recipient>\",\"text\":\"<text>\",\"sender\":\"<sender>\"}\n"
        "joins=1\n[headers]\nAuthorization=Bearer <password>\n[answer]\n"
        "success_status=201\nid_json=id\n";
    auto read = WebServiceDescriptionReader::Read(description, folder + "/bench.ini");
    if (!read.description) {
        std::fprintf(stderr, "description: %s\n", read.problems.front().Text().c_str());
        return 1;
    }
    WebServiceRoute route(std::move(*read.description));

    std::vector<double> vsReuse, vsFresh, routeTimes, reuseTimes, freshTimes;
    for (int r = 0; r < rounds; ++r) {
        double t[3] = {};
        const std::function<void()> runs[3] = {[&] { t[0] = routeRun(route, messages); },
                                               [&] { t[1] = curlLoop(url, ca, messages, true); },
                                               [&] { t[2] = curlLoop(url, ca, messages, false); }};
        for (int k = 0; k < 3; ++k)
            runs[(r + k) % 3]();
        sim.clear();
        routeTimes.push_back(t[0]);
        reuseTimes.push_back(t[1]);
        freshTimes.push_back(t[2]);
        vsReuse.push_back(t[1] / t[0]);
        vsFresh.push_back(t[2] / t[0]);
        std::printf("round %d: route %.3f s, curl reusing %.3f s, curl new connection each %.3f s\n", r + 1,
                    t[0], t[1], t[2]);
    }
    std::printf("median of %d rounds, %d messages each:\n", rounds, messages);
    std::printf("  route %.0f messages/s, curl reusing %.0f/s, curl new connection each %.0f/s\n",
                messages / median(routeTimes), messages / median(reuseTimes), messages / median(freshTimes));
    std::printf("  route speed / curl reusing one connection: %.2f (target: at least 1.0)\n",
                median(vsReuse));
    std::printf("  route speed / curl with a new TLS connection each: %.2f\n", median(vsFresh));
    sim.stop();
    return 0;
}
