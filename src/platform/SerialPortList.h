#pragma once

#include <string>
#include <vector>

namespace quillon {

// The serial devices a phone or modem may be on, in a stable order: the first four built-in ports when
// the machine really has them, then USB modems (/dev/ttyACM*), USB serial cables (/dev/ttyUSB*) and
// Bluetooth serial links (/dev/rfcomm*), each by number.
class SerialPortList
{
public:
    // sysTty: the kernel's list of terminals; dev: where their device files are. Both are parameters so
    // that tests can stand in for them.
    static std::vector<std::string> Present(const std::string& sysTty = "/sys/class/tty",
                                            const std::string& dev = "/dev");
    // The user's own list when there is one (the machine's console port then never hears from us),
    // else the ports present.
    static std::vector<std::string> ToProbe(const std::vector<std::string>& configured,
                                            const std::string& sysTty = "/sys/class/tty",
                                            const std::string& dev = "/dev");
};

} // namespace quillon
