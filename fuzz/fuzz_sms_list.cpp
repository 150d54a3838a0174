// The queue and archive files' layout: a count, then the records. The whole-memory readers, the windowed
// reader (with a small window, so that records straddle reads) and the archive's own record decoding
// must all agree on what the bytes hold.
#include "FuzzSupport.h"

#include "queue/ArchiveList.h"
#include "queue/SmsListFile.h"

#include <cstring>
#include <vector>

using namespace quillon;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fuzz::Input input(data, size);
    const std::string_view file = input.rest;

    std::vector<std::string_view> whole;
    const SmsListFile::Result all =
        SmsListFile::ReadAll(file, [&](SmsRecord&& record, std::string_view bytes) {
            whole.push_back(bytes);
            SmsRecord decoded;
            if (ArchiveList::Decode(bytes, decoded))
                (void)ArchiveList::InCurrentLayout(bytes);
            (void)record.Body();
        });

    size_t scanned = 0;
    const SmsListFile::Result scan = SmsListFile::ScanAll(file, [&](std::string_view bytes, uint8_t,
                                                                    std::string_view, SmsRecord*) {
        fuzz::Require(scanned < whole.size() && bytes == whole[scanned], "ScanAll sees ReadAll's records");
        ++scanned;
    });
    fuzz::Require(scan == all && scanned == whole.size(), "ScanAll and ReadAll agree");

    // The windowed reader, a window of 1 to 256 bytes, over the same data.
    size_t offset = 0;
    const SmsListFile::Source source = [&](char* buf, size_t n) -> ssize_t {
        const size_t take = std::min(n, file.size() - offset);
        if (take == 0)
            return 0;
        std::memcpy(buf, file.data() + offset, take);
        offset += take;
        return static_cast<ssize_t>(take);
    };
    size_t windowed = 0;
    const size_t window = 1 + input.mode;
    const SmsListFile::Result raw = SmsListFile::ReadRaw(
        source,
        [&](SmsRecord&&, std::string_view bytes) {
            fuzz::Require(windowed < whole.size() && bytes == whole[windowed],
                          "the windowed reader sees the same records");
            ++windowed;
        },
        window);
    fuzz::Require(raw == all && windowed == whole.size(), "the windowed reader and ReadAll agree");
    return 0;
}
