#include "platform/SerialPortList.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace quillon;
using quillon::test::TempDir;
using quillon::test::writeAll;

// A stand-in for the kernel's terminal list: built-in ports with their type (0: no hardware), USB and
// Bluetooth devices, and the terminals that are not serial lines at all.
TEST(SerialPortListTest, RealBuiltInPortsThenUsbModemsCablesAndBluetoothByNumber)
{
    TempDir sys;
    const auto port = [&](const std::string& name, const char* type = nullptr) {
        std::filesystem::create_directories(sys.file(name));
        if (type)
            writeAll(sys.file(name + "/type"), type);
    };
    port("ttyS0", "4\n");
    port("ttyS1", "0\n");
    port("ttyS2");
    port("ttyS3", "4\n");
    port("ttyS4", "4\n"); // only the first four built-in ports
    for (const char* name :
         {"ttyUSB10", "ttyUSB2", "rfcomm0", "ttyACM0", "tty1", "console", "ttyUSBx", "ptmx"})
        port(name);

    const std::vector<std::string> expected = {"/dev/ttyS0",   "/dev/ttyS3",    "/dev/ttyACM0",
                                               "/dev/ttyUSB2", "/dev/ttyUSB10", "/dev/rfcomm0"};
    EXPECT_EQ(SerialPortList::Present(sys.path(), "/dev"), expected);

    // The user's own list replaces the search: the console port hears nothing from us.
    EXPECT_EQ(SerialPortList::ToProbe({"/dev/ttyUSB2"}, sys.path(), "/dev"),
              (std::vector<std::string>{"/dev/ttyUSB2"}));
    EXPECT_EQ(SerialPortList::ToProbe({}, sys.path(), "/dev"), expected);
    EXPECT_TRUE(SerialPortList::Present(sys.file("missing"), "/dev").empty());
}
