// The store's start-up: the queue file, the archive file and, when a sending run was cut short, the
// journal, all as a crash or a damaged disk may have left them. The input holds the three files: a
// 16-bit length and the queue file, a 16-bit length and the archive file, then (when the first byte is
// odd) the journal.
#include "FuzzSupport.h"

#include "queue/SendJournal.h"
#include "queue/SmsQueue.h"

#include <utility>

using namespace quillon;

namespace {

std::string_view TakeFile(std::string_view& rest)
{
    if (rest.size() < 2)
        return std::exchange(rest, {});
    const size_t length = static_cast<uint8_t>(rest[0]) | static_cast<size_t>(static_cast<uint8_t>(rest[1]))
                                                              << 8;
    rest.remove_prefix(2);
    const std::string_view file = rest.substr(0, length);
    rest.remove_prefix(file.size());
    return file;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::SilentMessageBox::Install();
    fuzz::Input input(data, size);
    std::string_view rest = input.rest;
    fuzz::ScratchFolder::Clear();
    fuzz::ScratchFolder::Write(SmsQueue::kQueueFile, TakeFile(rest));
    fuzz::ScratchFolder::Write(SmsQueue::kArchiveFile, TakeFile(rest));
    if (input.mode & 1)
        fuzz::ScratchFolder::Write(SendJournal::kFileName, rest);

    SmsQueue queue(fuzz::ScratchFolder::Path());
    queue.Load();
    for (SmsQueue::List list : {SmsQueue::List::Queue, SmsQueue::List::Archive}) {
        size_t seen = 0;
        queue.ForEach(list, [&](SmsQueue::Position, const SmsRecord& record) {
            ++seen;
            (void)record.Body();
        });
        fuzz::Require(seen == queue.Count(list), "every loaded record is reachable");
    }
    return 0;
}
