#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace quillon::test {

// True as soon as the condition holds, false once the time is up; looks again every few milliseconds.
// For waits that need no event loop of this thread (widget tests have waitUntil).
inline bool eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds within = std::chrono::seconds(10))
{
    const auto deadline = std::chrono::steady_clock::now() + within;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

} // namespace quillon::test
