// fake-kdeconnect: serves a fake KDE Connect daemon with one paired phone on a bus, and prints each
// message the phone takes as one line: the addresses, a tab, the text (UTF-8).
//
// Usage: fake-kdeconnect [--address BUS] [--form old|new] [--id ID] [--name NAME]
// BUS defaults to $DBUS_SESSION_BUS_ADDRESS; old is sendSms(s, s), new (default) the list form.

#include "FakeKdeConnect.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const char* env = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    std::string address = env ? env : "";
    quillon::FakeKdeConnect::Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--help") {
            std::printf("usage: fake-kdeconnect [--address BUS] [--form old|new] [--id ID] [--name NAME]\n");
            return 0;
        }
        if (arg == "--address" && hasValue)
            address = argv[++i];
        else if (arg == "--form" && hasValue) {
            const std::string form = argv[++i];
            if (form != "old" && form != "new") {
                std::fprintf(stderr, "fake-kdeconnect: --form is old or new\n");
                return 2;
            }
            options.form = form == "old" ? quillon::FakeKdeConnect::SmsForm::TwoStrings
                                         : quillon::FakeKdeConnect::SmsForm::AddressList;
        } else if (arg == "--id" && hasValue)
            options.deviceId = argv[++i];
        else if (arg == "--name" && hasValue)
            options.deviceName = argv[++i];
        else {
            std::fprintf(stderr,
                         "usage: fake-kdeconnect [--address BUS] [--form old|new] [--id ID] [--name NAME]\n");
            return 2;
        }
    }
    if (address.empty()) {
        std::fprintf(stderr, "fake-kdeconnect: no bus (--address or DBUS_SESSION_BUS_ADDRESS)\n");
        return 2;
    }
    quillon::FakeKdeConnect fake(address, options);
    if (!fake.ok()) {
        std::fprintf(stderr, "fake-kdeconnect: cannot take org.kde.kdeconnect on %s\n", address.c_str());
        return 1;
    }
    size_t printed = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const auto received = fake.received();
        for (; printed < received.size(); ++printed) {
            std::string to;
            for (const auto& a : received[printed].addresses)
                to += (to.empty() ? "" : ",") + a;
            std::printf("%s\t%s\n", to.c_str(), received[printed].text.c_str());
            std::fflush(stdout);
        }
    });
    timer.start(200);
    return app.exec();
}
