#pragma once

#include "message/SmsRecord.h"

#include <string>
#include <string_view>
#include <vector>

namespace quillon {

// The text file the queue page exports messages to: each message's text form between lines of 52
// asterisks, "\n" line ends, the last line of asterisks without one. The text is the model's; the file
// holds it as PeopleText writes it.
class QueueExport
{
public:
    static constexpr std::string_view kSeparator = "****************************************************";

    // The separator line, the message's text form and an empty line.
    static void AppendMessage(std::string& out, const SmsRecord& message);
    // Closes the file after the last message: the separator without a line end.
    static void Finish(std::string& out);
    // The whole file for these messages, in order.
    static std::string Text(const std::vector<SmsRecord>& messages);
};

} // namespace quillon
