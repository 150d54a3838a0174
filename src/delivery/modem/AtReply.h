#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

// What a modem answered to one AT command, or why no answer came.
struct AtReply
{
    enum class Status {
        Ok,
        // ERROR, or a final line of the dial family (NO CARRIER, BUSY, ...).
        Error,
        CmeError,
        CmsError,
        // No final result code before the time-out.
        TimedOut,
        // The line closed (cable pulled, modem switched off): every later command gets this too.
        LineGone,
        // Cancel() ended the dialogue before anything was sent.
        Cancelled,
        // Nothing was written: the port is not open or the request was malformed.
        NotSent,
    };

    Status status = Status::TimedOut;
    // The number of +CME ERROR / +CMS ERROR; -1 when the modem gave a text instead, or for other statuses.
    int code = -1;
    // The final line as it came, for errors.
    std::string finalLine;
    // The information lines, in order, without the echo and the unsolicited lines.
    std::vector<std::string> lines;
    // AT+CMGS: the PDU went out after the prompt, so a message may have left without its answer.
    bool pduWritten = false;

    bool IsOk() const { return status == Status::Ok; }
    // The first line "<name>: value" (name such as "+CSCA"), the value with leading blanks removed.
    std::optional<std::string> Value(std::string_view name) const;
};

} // namespace quillon
