#pragma once

#include <string>
#include <vector>

namespace quillon {

// When the script pulls the cable (pull-cable=...): after a part's answer, after a part was taken but
// before its answer, when a command comes, or some time after the first command.
class CablePlan
{
public:
    // The value of a pull-cable line; false with the reason.
    bool Read(const std::string& value, std::string& error);

    // Whether a command (upper case) is one that pulls it.
    bool PulledBy(const std::string& upper) const;

    // The part after whose answer it is pulled, the part taken without an answer; 0 for none.
    int AfterPart() const { return m_afterPart; }
    int DuringPart() const { return m_duringPart; }
    // Milliseconds after the first command; -1 for never.
    int AfterMs() const { return m_afterMs; }

private:
    int m_afterPart = 0;
    int m_duringPart = 0;
    int m_afterMs = -1;
    std::vector<std::string> m_onCommands;
};

} // namespace quillon
