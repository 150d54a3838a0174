/*
 * Appends each message after a separator and leaves the closing separator to a final call, so that
 * messages can be added one at a time.
 */
#include "queue/QueueExport.h"

namespace quillon {

static_assert(QueueExport::kSeparator.size() == 52);

void QueueExport::AppendMessage(std::string& out, const SmsRecord& message)
{
    out += kSeparator;
    out += '\n';
    message.WriteAsText(out);
    out += '\n';
}

void QueueExport::Finish(std::string& out)
{
    out += kSeparator;
}

std::string QueueExport::Text(const std::vector<SmsRecord>& messages)
{
    std::string out;
    for (const SmsRecord& message : messages)
        AppendMessage(out, message);
    // With no messages the text is just this one separator.
    Finish(out);
    return out;
}

} // namespace quillon
