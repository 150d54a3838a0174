#pragma once

#include <cstdlib>
#include <string>

namespace quillon::test {

// A file of tests/converter/fixtures, written from the layouts the other programs document.
inline std::string converterFixture(const std::string& name)
{
    const char* folder = std::getenv("QUILLON_FIXTURES");
    return std::string(folder ? folder : "fixtures") + "/" + name;
}

} // namespace quillon::test
