#pragma once

#include <string>

namespace quillon::test {

// The desktop the whole program runs on, started before the application: empty when none could be
// started (the tests skip, saying why in x11SkipReason()).
const std::string& x11Display();
const std::string& x11SkipReason();

} // namespace quillon::test

// Skips a test when there is no desktop to dock at.
#define REQUIRE_X11_DESKTOP()                                                                                \
    do {                                                                                                     \
        if (quillon::test::x11Display().empty())                                                             \
            GTEST_SKIP() << quillon::test::x11SkipReason();                                                  \
    } while (false)
