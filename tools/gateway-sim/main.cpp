// gateway-sim: the SMS gateway, three web SMS services and the program's web site on one local HTTP or
// HTTPS server.

#include "GatewaySim.h"
#include "TestCertificates.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void usage()
{
    std::puts("Usage: gateway-sim [options]\n"
              "  --host HOST            address to listen on (default 127.0.0.1)\n"
              "  --port PORT            port to listen on, 0 for any free one (default 8080)\n"
              "  --accounts FILE        accounts file, one \"login=password\" a line\n"
              "  --account LOGIN=PASSWORD  one more account (repeatable)\n"
              "  --record FILE          append every gateway request to FILE as a JSON line\n"
              "  --site DIR             web site folder: marrownews/NNNNNN.nws, index.html\n"
              "  --tls-cert FILE        serve HTTPS with this certificate chain (PEM)...\n"
              "  --tls-key FILE         ...and this key (PEM)\n"
              "  --make-cert DIR        write ca.pem, server.pem and server.key (for 127.0.0.1 and\n"
              "                         localhost, signed by ca.pem) into DIR and serve HTTPS with them\n"
              "  --refuse N|all         refuse the N-th gateway request (or every one)\n"
              "  --error N|all[:STATUS] answer with STATUS (default 500) and an error page\n"
              "  --close N|all          close the connection in the middle of the answer\n"
              "  --slow N|all:MS        answer after MS milliseconds of silence\n"
              "  --garbage N|all        answer with random bytes instead of HTTP\n"
              "  --status-only N|all    answer with a status line and nothing after it\n"
              "  --endless N|all        answer with a body that never ends\n"
              "  --later N|all:SECONDS[:STATUS]  answer STATUS (default 429) with Retry-After: SECONDS\n"
              "  --proxy-auth USER:PASSWORD  act as a proxy asking for these credentials (407)\n"
              "Requests are numbered from 1 in the order they reach the gateway page or a service's page\n"
              "(/api/form/send, /api/json/messages, /api/query/send); a fault given for request N\n"
              "replaces the one given for all.");
}

// An HTTP status from 100 to 599; 0 for anything else.
int parseStatus(const std::string& text)
{
    char* end = nullptr;
    const long n = std::strtol(text.c_str(), &end, 10);
    return end != text.c_str() && !*end && n >= 100 && n <= 599 ? static_cast<int>(n) : 0;
}

bool parseTarget(const std::string& text, int& number)
{
    if (text == "all") {
        number = 0;
        return true;
    }
    char* end = nullptr;
    long n = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || *end || n <= 0)
        return false;
    number = static_cast<int>(n);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    using quillon::GatewaySim;
    GatewaySim sim;
    std::string host = "127.0.0.1";
    int port = 8080;
    std::string certFile, keyFile, certFolder;

    auto setReply = [&](int number, const GatewaySim::Reply& reply) {
        if (number == 0)
            sim.setReply(reply);
        else
            sim.setReply(number, reply);
    };

    for (int i = 1; i < argc; ++i) {
        std::string opt = argv[i];
        if (opt == "--help" || opt == "-h") {
            usage();
            return 0;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "gateway-sim: %s needs a value\n", opt.c_str());
            return 2;
        }
        std::string value = argv[++i];
        int number = 0;
        std::string target = value.substr(0, value.find(':'));
        std::string extra = value.find(':') == std::string::npos ? "" : value.substr(value.find(':') + 1);
        if (opt == "--host") {
            host = value;
        } else if (opt == "--port") {
            port = std::atoi(value.c_str());
        } else if (opt == "--accounts") {
            if (!sim.loadAccounts(value)) {
                std::fprintf(stderr, "gateway-sim: cannot read %s\n", value.c_str());
                return 1;
            }
        } else if (opt == "--account") {
            size_t eq = value.find('=');
            if (eq == std::string::npos || eq == 0) {
                std::fprintf(stderr, "gateway-sim: --account wants LOGIN=PASSWORD\n");
                return 2;
            }
            sim.addAccount(value.substr(0, eq), value.substr(eq + 1));
        } else if (opt == "--record") {
            sim.setRecordFile(value);
        } else if (opt == "--site") {
            sim.setSiteFolder(value);
        } else if (opt == "--tls-cert") {
            certFile = value;
        } else if (opt == "--tls-key") {
            keyFile = value;
        } else if (opt == "--make-cert") {
            certFolder = value;
        } else if (opt == "--proxy-auth") {
            size_t colon = value.find(':');
            if (colon == std::string::npos) {
                std::fprintf(stderr, "gateway-sim: --proxy-auth wants USER:PASSWORD\n");
                return 2;
            }
            sim.requireProxyCredentials(value.substr(0, colon), value.substr(colon + 1));
        } else if ((opt == "--refuse" || opt == "--close") && parseTarget(value, number)) {
            setReply(number,
                     opt == "--refuse" ? GatewaySim::Reply::refuse() : GatewaySim::Reply::closeMidAnswer());
        } else if ((opt == "--garbage" || opt == "--status-only" || opt == "--endless") &&
                   parseTarget(value, number)) {
            setReply(number, opt == "--garbage"       ? GatewaySim::Reply::notHttp()
                             : opt == "--status-only" ? GatewaySim::Reply::statusLineOnly()
                                                      : GatewaySim::Reply::endless());
        } else if (opt == "--error" && parseTarget(target, number) && (extra.empty() || parseStatus(extra))) {
            setReply(number, GatewaySim::Reply::error(extra.empty() ? 500 : parseStatus(extra)));
        } else if (opt == "--later" && parseTarget(target, number) && !extra.empty()) {
            const std::string seconds = extra.substr(0, extra.find(':'));
            const std::string status =
                extra.find(':') == std::string::npos ? "429" : extra.substr(extra.find(':') + 1);
            char* end = nullptr;
            const long s = std::strtol(seconds.c_str(), &end, 10);
            if (end == seconds.c_str() || *end || s < 0 || !parseStatus(status)) {
                std::fprintf(stderr, "gateway-sim: --later wants N|all:SECONDS[:STATUS]\n");
                return 2;
            }
            setReply(number, GatewaySim::Reply::later(static_cast<int>(s), parseStatus(status)));
        } else if (opt == "--slow" && parseTarget(target, number) && !extra.empty()) {
            setReply(number, GatewaySim::Reply::slow(std::atoi(extra.c_str())));
        } else {
            std::fprintf(stderr, "gateway-sim: bad option %s %s\n", opt.c_str(), value.c_str());
            usage();
            return 2;
        }
    }

    // Wait for the end signal on this thread, whatever thread the server runs on.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    if (!certFolder.empty()) {
        if (!certFile.empty() || !keyFile.empty()) {
            std::fprintf(stderr, "gateway-sim: --make-cert goes without --tls-cert and --tls-key\n");
            return 2;
        }
        std::string error;
        if (!quillon::TestCertificates::Make(certFolder, quillon::TestCertificates::Kind::Good, &error)) {
            std::fprintf(stderr, "gateway-sim: %s\n", error.c_str());
            return 1;
        }
        certFile = certFolder + "/" + quillon::TestCertificates::kServerCertFile;
        keyFile = certFolder + "/" + quillon::TestCertificates::kServerKeyFile;
    } else if (certFile.empty() != keyFile.empty()) {
        std::fprintf(stderr, "gateway-sim: HTTPS needs both --tls-cert and --tls-key\n");
        return 2;
    }

    const bool started =
        certFile.empty() ? sim.start(host, port) : sim.startTls(certFile, keyFile, host, port);
    if (!started) {
        std::fprintf(stderr, "gateway-sim: %s\n", sim.startError().c_str());
        return 1;
    }
    std::printf("gateway-sim listening on %s (gateway page %s; services %s, %s, %s)\n", sim.baseUrl().c_str(),
                GatewaySim::kGatewayPage, GatewaySim::kFormPage, GatewaySim::kJsonPage,
                GatewaySim::kQueryPage);
    if (!certFolder.empty())
        std::printf("gateway-sim: certificate authority for the clients: %s/%s\n", certFolder.c_str(),
                    quillon::TestCertificates::kCaFile);
    std::fflush(stdout);

    int received = 0;
    sigwait(&signals, &received);
    sim.stop();
    return 0;
}
