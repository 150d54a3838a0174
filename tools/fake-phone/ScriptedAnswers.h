#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quillon {

// Answers written out byte for byte (answer=COMMAND -> BYTES): each one answers the next coming of its
// command, in the order given, in place of the phone's own answer, so that a script can play a phone
// that answers in ways of its own: a strange reply, an echo or an unsolicited line in the middle of
// an answer, no answer at all.
class ScriptedAnswers
{
public:
    // The value of an answer line: the command, "->", the bytes with \r, \n, \t, \\ and \xHH (none:
    // silence). False with the reason.
    bool Read(const std::string& value, std::string& error);
    // Commands are matched ignoring case, as the phone reads them.
    void Add(const std::string& command, std::string bytes);
    // The bytes for this command (upper case), used up; nothing when no answer is left for it.
    std::optional<std::string> Take(const std::string& upper);

private:
    struct Answer
    {
        std::string command; // upper case
        std::string bytes;
    };
    std::vector<Answer> m_answers;
};

} // namespace quillon
