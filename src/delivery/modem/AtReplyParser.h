#pragma once

#include "delivery/modem/AtReply.h"

#include <string>
#include <string_view>
#include <vector>

namespace quillon {

// Cuts what a modem sends into lines and tells what each one is: a line of the reply to the command
// in progress, its final result code, the "> " prompt of AT+CMGS, or a line the modem sent on its own.
// No I/O: bytes in, events out, whatever the bytes are and wherever they are cut.
//
// A line is the reply's when a command is in progress and it is not one of the modem's own: those are
// RING, "^..." lines, and "+NAME:" lines whose name the command does not carry (so "+CREG: 1" is a
// registration change, except as the reply to AT+CREG?). Without a command in progress every line is
// the modem's own, and a stray final result code (the late answer to a command given up) is dropped.
class AtReplyParser
{
public:
    struct Event
    {
        enum class Kind { Line, Final, Prompt, Unsolicited };
        Kind kind = Kind::Line;
        // Line, Final: the line. Unsolicited: its first line.
        std::string text;
        // Unsolicited: the second line of a two-line result (+CDS, +CMT, +CBM).
        std::string pdu;
        // Final: which one, and the number of +CME / +CMS ERROR (-1 when not a number).
        AtReply::Status status = AtReply::Status::Ok;
        int code = -1;

        bool operator==(const Event&) const = default;
    };

    // Longer lines are cut to this length; the rest of such a line is dropped.
    static constexpr size_t kLongestLine = 4096;

    // A command line was written (without its CR): its echo is dropped, and it is in progress until
    // its final result code.
    void BeginCommand(std::string_view command);
    // The next ">" at the start of a line is the prompt of AT+CMGS.
    void ExpectPrompt();
    // Text written at the prompt: its echo is dropped.
    void ExpectEcho(std::string_view text);
    // The command in progress is given up (its time-out passed); its late answer will be dropped.
    void Abandon();
    bool CommandPending() const { return m_pending; }

    std::vector<Event> Feed(std::string_view bytes);

private:
    void EndLine(std::vector<Event>& events);
    bool IsAsked(std::string_view line) const;

    std::string m_line;
    std::string m_echo;
    // The "+NAME" / "^NAME" parts of the command in progress, upper case.
    std::vector<std::string> m_asked;
    // The first line of a two-line result, until its second line comes.
    std::string m_header;
    bool m_pending = false;
    bool m_expectPrompt = false;
};

} // namespace quillon
