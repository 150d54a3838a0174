#pragma once

#include "GatewaySim.h"
#include "TempDir.h"
#include "shell/MainWindow.h"

#include <string>

namespace quillon::test {

// The options of a user who sends only when asked: no timer, no news check, no sounds, a direct
// connection; the sender is set so that copies to the sender can be queued.
inline constexpr const char* kQuietOptions = "[General]\nUseTimer=0\nSendJustConnected=0\nPlayMode=0\n"
                                             "CheckForNewVersion=0\n[Connection]\nUseDefault=0\nUseProxy=0\n"
                                             "[Defaults]\nmittente_nome=\"Mario\"\nmittente_intpref=39\n"
                                             "mittente_oppref=333\nmittente_numero=7654321\n";

// A program folder whose gateway and web site are the simulator on this machine.
inline void writeInstallation(const TempDir& program, const GatewaySim& sim)
{
    const std::string port = std::to_string(sim.port());
    writeAll(program.file("installation.ini"), "[Installation]\nGatewayHost=127.0.0.1\nGatewayPort=" + port +
                                                   "\nWebSiteHost=127.0.0.1\nWebSitePort=" + port + "\n");
}

inline MainWindowStart startIn(const TempDir& program, const TempDir& data)
{
    MainWindowStart start;
    start.programFolder = program.path();
    start.dataFolder = data.path();
    return start;
}

} // namespace quillon::test
