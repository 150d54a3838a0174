#pragma once

#include "ReceivedMessage.h"

#include <fstream>
#include <string>

namespace quillon {

// What the fake phone took, appended to a file as JSON lines (one object a line, flushed at once) for
// programs that read it from outside: {"event":"part",...} for every part taken, {"event":"message",
// ...} when a message has all its parts, {"event":"refused",...}, {"event":"report",...} and
// {"event":"cable-pulled"}.
class PhoneRecord
{
public:
    bool Open(const std::string& path, std::string& error);
    bool IsOpen() const { return m_file.is_open(); }

    void Part(const ReceivedPart& part);
    void Message(const ReceivedMessage& message);
    void Refused(int index, const std::string& answer, const std::string& reason);
    void Report(int part, int reference, int status, const std::string& hex, const std::string& route);
    void CablePulled();

    // A JSON string literal of UTF-8 text.
    static std::string Quoted(const std::string& text);

private:
    void Line(const std::string& json);

    std::ofstream m_file;
};

} // namespace quillon
