#pragma once

#include <string>

namespace quillon::test {

// The exit code CTest reads as "skipped" (SKIP_RETURN_CODE of every GoogleTest program).
inline constexpr int kSkippedExitCode = 77;

// Runs every test; a program whose cases all passed but some skipped, or left out a part (noteLeftOut),
// exits with kSkippedExitCode, so CTest shows it skipped, while any failure still exits as a failure.
int runAllTests();

// Notes that the running case leaves out a part that cannot run here; what: the part and why. The
// program names it at the end and ends as skipped, since the case did not run in full.
void noteLeftOut(const std::string& what);

} // namespace quillon::test
