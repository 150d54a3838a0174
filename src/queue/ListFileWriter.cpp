#include "queue/ListFileWriter.h"

#include "queue/SmsListFile.h"

#include <utility>

namespace quillon {

ListFileWriter::ListFileWriter(std::string& out, size_t sizeHint, uint32_t count) : m_out(out)
{
    m_out.clear();
    m_out.reserve(sizeHint); // growing a buffer of tens of megabytes step by step costs more
    m_chunk.writeCount(count);
    m_order.reserve(count);
}

void ListFileWriter::Add(uint64_t pos, const SmsRecord& sms, bool interrupted)
{
    m_order.push_back(pos);
    // A message cut short stays "sending" on disk until the user switches it, so that every start
    // brings it back disabled and marked, not only the first.
    if (interrupted && sms.state == SmsRecord::Disabled) {
        SmsRecord copy = sms;
        copy.state = SmsRecord::Sending;
        SmsListFile::WriteRecord(copy, m_chunk);
    } else {
        SmsListFile::WriteRecord(sms, m_chunk);
    }
    if (m_chunk.bytes().size() >= 128 * 1024) {
        m_out += m_chunk.bytes();
        m_chunk = ArchiveWriter();
    }
}

std::vector<uint64_t> ListFileWriter::Finish()
{
    m_out += m_chunk.bytes();
    m_chunk = ArchiveWriter();
    return std::move(m_order);
}

void ListFileWriter::WriteArchive(const ArchiveList& archive, std::string& out, size_t sizeHint)
{
    out.clear();
    out.reserve(sizeHint);
    ArchiveWriter count;
    count.writeCount(static_cast<uint32_t>(archive.size()));
    out += count.bytes();
    archive.AppendTo(out);
}

} // namespace quillon
