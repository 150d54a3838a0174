/*
 * Gives the version string set at build time, and the program name built from it once, on the
 * first call.
 */
#include "common/ProgramVersion.h"

#ifndef QUILLON_VERSION
#error "QUILLON_VERSION comes from the project's version in CMake"
#endif

namespace quillon::ProgramVersion {

const char* Number()
{
    return QUILLON_VERSION;
}

const std::string& ProgramName()
{
    static const std::string name = std::string("MarrowbyQuillon ") + QUILLON_VERSION;
    return name;
}

} // namespace quillon::ProgramVersion
