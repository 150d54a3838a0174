#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

// The sending journal, "codaSMS.journal" in the data folder: what a run did since the queue and archive
// files were last written, made durable one step at a time, so that a crash or a kill in the middle of a
// long run neither sends an accepted message again nor loses one.
//
// Steps name a queue record by its ordinal in "codaSMS.dat" as it is on disk; the journal lives only as
// long as those files stay as they are. Writing the two files ends it in two phases: both are written
// beside their place ("<file>.new") and flushed, then a commit step goes into the journal, then they are
// renamed into place and the journal is removed. A commit found at start-up finishes the renames; a
// journal without one is replayed onto the files as they are.
//
// Each step is framed (kind, ordinal, length, data, checksum) so that a step cut short by the crash is
// recognised and dropped with everything after it.
class SendJournal
{
public:
    static constexpr const char* kFileName = "codaSMS.journal";

    enum class Kind : uint8_t {
        Sending = 1, // the record is about to go out (written before the request leaves)
        Sent = 2,    // the gateway accepted it: it leaves the queue, data is its archived form
        Failed = 3,  // the gateway refused it
        Commit = 4,  // the files named by the ordinal's bits are complete beside their place
    };
    // The ordinal bits of a commit.
    static constexpr uint32_t kQueueFile = 1;
    static constexpr uint32_t kArchiveFile = 2;

    struct Step
    {
        Kind kind = Kind::Sending;
        uint32_t ordinal = 0;
        std::string data;
    };

    explicit SendJournal(std::string path);
    ~SendJournal();
    SendJournal(const SendJournal&) = delete;
    SendJournal& operator=(const SendJournal&) = delete;

    const std::string& Path() const { return m_path; }
    // The steps of the file, up to the first one that is incomplete or damaged; empty when there is none.
    static std::vector<Step> Read(const std::string& path);

    bool Exists() const;
    enum class Flush { Now, WithNextStep };
    // Appends one step; creates the file on the first step. Flush::Now puts it (and every step before it)
    // on the disk before returning; WithNextStep leaves that to the next step flushed or to Remove, which
    // spares the disk one flush per message when a step only has to be durable before the next request.
    // False when it could not be written (or made durable).
    bool Append(Kind kind, uint32_t ordinal, std::string_view data = {}, Flush flush = Flush::Now);
    // Closes and deletes the file (and makes the deletion durable).
    bool Remove();

    // The bytes of one framed step.
    static std::string Frame(Kind kind, uint32_t ordinal, std::string_view data);

private:
    bool open();

    std::string m_path;
    int m_fd = -1;
};

} // namespace quillon
