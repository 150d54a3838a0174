// fake-modem-manager: a stand-in for ModemManager with one modem, on the session bus by default, for
// trying the route "ModemManager" without a modem.

#include "ModemManagerSim.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void usage()
{
    std::puts("Usage: fake-modem-manager [options]\n"
              "  --bus session|system|ADDRESS  the bus to serve on (default session)\n"
              "  --imei ID              the modem's EquipmentIdentifier\n"
              "  --state N              the modem's MMModemState (default 8, registered)\n"
              "  --deliver CODE         every sent message asking for a report gets this DeliveryState\n"
              "  --refuse N|all         refuse the next N sends (or every one) with an error\n"
              "  --leave-after N        leave the bus once N messages are sent\n"
              "Stops on SIGINT or SIGTERM.");
}

void quit(int)
{
    QCoreApplication::quit();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::string bus = "session";
    quillon::ModemManagerSim::ModemSpec spec;
    long deliver = -1;
    int refuse = 0;
    int leaveAfter = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (arg == "--help" || arg == "-h") {
            usage();
            return 0;
        }
        if (!value) {
            usage();
            return 2;
        }
        ++i;
        if (arg == "--bus")
            bus = value;
        else if (arg == "--imei")
            spec.equipmentIdentifier = value;
        else if (arg == "--state")
            spec.state = std::atoi(value);
        else if (arg == "--deliver")
            deliver = std::strtol(value, nullptr, 0);
        else if (arg == "--refuse")
            refuse = std::strcmp(value, "all") == 0 ? -1 : std::atoi(value);
        else if (arg == "--leave-after")
            leaveAfter = std::atoi(value);
        else {
            usage();
            return 2;
        }
    }
    quillon::ModemManagerSim sim(bus);
    if (!sim.ok()) {
        std::fprintf(stderr, "fake-modem-manager: cannot take the name %s on the %s bus\n",
                     quillon::ModemManagerSim::kService, bus.c_str());
        return 1;
    }
    const std::string modem = sim.addModem(spec);
    if (deliver >= 0)
        sim.deliverOnSend(static_cast<unsigned>(deliver));
    if (refuse != 0)
        sim.refuseSends(refuse, "org.freedesktop.ModemManager1.Error.MessageError.NetworkFailure",
                        "Network failure");
    if (leaveAfter > 0)
        sim.leaveAfterSends(leaveAfter);
    std::printf("fake-modem-manager: %s on the %s bus\n", modem.c_str(), bus.c_str());
    std::fflush(stdout);
    std::signal(SIGINT, quit);
    std::signal(SIGTERM, quit);
    return app.exec();
}
