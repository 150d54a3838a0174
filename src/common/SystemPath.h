#pragma once

#include <QString>

#include <string>

namespace quillon {

// File and folder paths keep the system's own bytes from where they come in (the environment, a file
// dialog, users.ini, the command line) to the system call; the model's Windows-1252 would give a name in
// UTF-8 outside ASCII ("/home/josé") another spelling. They cross into text only here: into Qt through the
// system's file name decoding, into a message through Qt.
class SystemPath
{
public:
    // A path as Qt names it, from the system's bytes, and back.
    static QString toQt(const std::string& path);
    static std::string fromQt(const QString& path);
    // A path for a message or a title, in the model's Windows-1252 (a character it lacks becomes "?").
    static std::string shown(const std::string& path);
};

} // namespace quillon
