#pragma once

#include "message/SmsRecord.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace quillon {

class ArchiveWriter;

// The layout of the queue and archive files: a list count, then the records one after the other.
class SmsListFile
{
public:
    enum class Result { Complete, Damaged, ReadError };
    // Puts up to n bytes into buf; returns how many, 0 at the end of the data, -1 on a read error.
    using Source = std::function<ssize_t(char* buf, size_t n)>;
    using Sink = std::function<void(SmsRecord&&)>;
    // Also given the bytes the record was read from.
    using RawSink = std::function<void(SmsRecord&&, std::string_view bytes)>;

    // Hands each whole record to sink in file order, reading the data a window at a time so that a big
    // file never sits in memory whole. Damaged: the data ended early or held a damaged record (also one
    // of a version no reader knows); the records before it have been handed over.
    static Result Read(const Source& source, const Sink& sink, size_t window = 1 << 20);
    static Result ReadRaw(const Source& source, const RawSink& sink, size_t window = 1 << 20);
    // The same over a whole file in memory, without copying it: the bytes given are views into data.
    static Result ReadAll(std::string_view data, const RawSink& sink);
    // Over a whole file in memory, building as little as it can: a record of the current layout is passed
    // over (decoded is null; its state and stored password as written are given), any other is read
    // whole (decoded points to it).
    using ScanSink = std::function<void(std::string_view bytes, uint8_t state,
                                        std::string_view storedPassword, SmsRecord* decoded)>;
    static Result ScanAll(std::string_view data, const ScanSink& sink);
    // The same over data in memory; true when the list was whole.
    static bool Read(std::string_view data, const Sink& sink);

    // Writes a record as the files hold it: the current layout, its password sealed, never in the clear
    // (a message queued with a password the user chose not to remember still needs it after a restart).
    static void WriteRecord(const SmsRecord& sms, ArchiveWriter& out);

    // Keeps a damaged file under "<path>.danneggiato-YYYYMMDD-HHMMSS" (local time of now, with "-2",
    // "-3"... when that name is taken), never over an existing file. The file itself stays where it is.
    // Returns the new path, or empty when no copy could be made.
    static std::string KeepAside(const std::string& path, int32_t now);
};

} // namespace quillon
