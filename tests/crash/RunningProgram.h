#pragma once

#include <cstddef>
#include <string>

namespace quillon::test {

// The program answers on its single-instance socket (in runtimeFolder) only once its start-up is over
// and its event loop runs: a "come to the front" request that gets its answer says the program is up.
bool programAnswers(const std::string& runtimeFolder, int timeoutMs);

// The last lines of a log file.
std::string logTail(const std::string& path, size_t lines);

} // namespace quillon::test
