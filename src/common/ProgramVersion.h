#pragma once

#include <string>

// The one version of the programs, the package and the windows: the project's version in CMake.
namespace quillon::ProgramVersion {

// "1.6.2": what --version prints.
const char* Number();
// The program's name and version: the main window's title and the tray's first tooltip.
const std::string& ProgramName();

} // namespace quillon::ProgramVersion
