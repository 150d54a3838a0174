#pragma once

#include "TempDir.h"

#include <string>
#include <sys/types.h>

namespace quillon::test {

// A desktop of its own for a test suite: an Xvfb server on a free display (1280x800) with openbox
// managing it, both stopped with the object. When either cannot be started, ok() is false and error()
// says why.
class X11Session
{
public:
    X11Session();
    ~X11Session();
    X11Session(const X11Session&) = delete;
    X11Session& operator=(const X11Session&) = delete;

    // Xvfb and openbox are installed (tests skip otherwise).
    static bool Available();

    bool ok() const { return m_error.empty(); }
    const std::string& error() const { return m_error; }
    // The display name, as ":N".
    const std::string& display() const { return m_display; }

private:
    bool startServer();
    bool startWindowManager();
    bool waitForWindowManager();

    TempDir m_dir; // the window manager's home and the logs
    pid_t m_server = -1;
    pid_t m_windowManager = -1;
    std::string m_display;
    std::string m_error;
};

} // namespace quillon::test
