#include "platform/ModemManagerPorts.h"

#include "ModemManagerSim.h"
#include "PrivateBus.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

// The modem route asks whether ModemManager owns a device before it talks AT on it.
TEST(ModemManagerPorts, AnswersForTheDevicesOfItsModemsOnly)
{
    test::PrivateBus bus;
    if (!bus.ok())
        GTEST_SKIP() << "no private D-Bus: " << bus.error();
    QDBusConnection client = bus.connect();
    EXPECT_FALSE(ModemManagerPorts(client).Holds("/dev/ttyUSB2")) << "no ModemManager on the bus";

    ModemManagerSim manager(bus.address());
    ASSERT_TRUE(manager.ok());
    EXPECT_FALSE(ModemManagerPorts(client).Holds("/dev/ttyUSB2")) << "no modem yet";
    ModemManagerSim::ModemSpec modem;
    modem.ports = {{"cdc-wdm0", 6}, {"ttyUSB2", 3}, {"wwan0", 2}};
    manager.addModem(modem);
    EXPECT_TRUE(ModemManagerPorts(client).Holds("/dev/ttyUSB2"));
    EXPECT_TRUE(ModemManagerPorts(client).Holds("ttyUSB2"));
    EXPECT_FALSE(ModemManagerPorts(client).Holds("/dev/ttyUSB3"));
    EXPECT_FALSE(ModemManagerPorts(client).Holds("/dev/pts/4"));
}

} // namespace
} // namespace quillon
