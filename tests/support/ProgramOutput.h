#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace quillon::test {

// Runs a program without a shell (looked up on PATH), its standard output collected in out; with
// quietErrors its standard error goes nowhere. Its exit status, or -1 when it could not start or
// outlived the limit (it is then killed).
int runForOutput(std::vector<std::string> args, std::string& out, bool quietErrors = false,
                 std::chrono::seconds limit = std::chrono::seconds(60));

// The Python interpreter that can import module: the one on PATH, else the system's (Debian installs
// modules such as gammu for /usr/bin/python3 only); empty when neither can.
std::string pythonWithModule(const std::string& module);

} // namespace quillon::test
