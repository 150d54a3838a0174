#pragma once

namespace quillon::test {

// The exit code CTest reads as "skipped" (SKIP_RETURN_CODE of every GoogleTest program).
inline constexpr int kSkippedExitCode = 77;

// Runs every test; a program whose cases all passed but some skipped exits with kSkippedExitCode, so
// CTest shows it skipped, while any failure still exits as a failure.
int runAllTests();

} // namespace quillon::test
