#pragma once

#include <string>

namespace quillon::test {

// The full path of a program found on PATH, or empty.
std::string findProgram(const std::string& name);

} // namespace quillon::test
