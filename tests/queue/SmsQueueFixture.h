#pragma once

#include "TempDir.h"

#include "common/ArchiveWriter.h"
#include "message/SmsRecord.h"
#include "queue/SmsQueue.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

// Records and list files for the store's tests.
namespace quillon::test {

using List = SmsQueue::List;
using Position = SmsQueue::Position;

inline SmsRecord makeSms(const std::string& name, int32_t dueTime, uint8_t state = SmsRecord::Waiting)
{
    SmsRecord s;
    s.recipient.nome = name;
    s.recipient.intpref = "39";
    s.recipient.oppref = "347";
    s.recipient.numero = "1234567";
    s.sender.nome = "Mario";
    s.text = "Ciao " + name + ", ci vediamo alle otto davanti al cinema.";
    s.time = dueTime;
    s.dueTime = dueTime;
    s.state = state;
    return s;
}

// A list file written record by record, bypassing the store.
inline std::string fileOf(const std::vector<SmsRecord>& records)
{
    ArchiveWriter w;
    w.writeCount(static_cast<uint32_t>(records.size()));
    for (const SmsRecord& r : records)
        r.Write(w);
    return w.take();
}

inline std::string recordBytes(const SmsRecord& r)
{
    ArchiveWriter w;
    r.Write(w);
    return w.take();
}

inline std::vector<SmsRecord> records(const SmsQueue& q, List list)
{
    std::vector<SmsRecord> out;
    q.ForEach(list, [&](Position, const SmsRecord& s) { out.push_back(s); });
    return out;
}

inline std::vector<std::string> names(const SmsQueue& q, List list)
{
    std::vector<std::string> out;
    for (const SmsRecord& s : records(q, list))
        out.push_back(s.recipient.nome);
    return out;
}

inline std::vector<SmsRecord> threeRecords()
{
    std::vector<SmsRecord> recs = {makeSms("Anna", 10, SmsRecord::Sent),
                                   makeSms("Bruno", 20, SmsRecord::Sent),
                                   makeSms("Carla", 30, SmsRecord::Sent)};
    recs[1].text = std::string(300, 'x'); // a 3-byte length prefix
    return recs;
}

// Where each record of fileOf(recs) ends.
inline std::vector<size_t> recordEnds(const std::vector<SmsRecord>& recs)
{
    std::vector<size_t> ends;
    size_t at = 2;
    for (const SmsRecord& r : recs)
        ends.push_back(at += recordBytes(r).size());
    return ends;
}

// How many records of the file end at or before the cut.
inline size_t wholeRecordsBefore(const std::vector<size_t>& ends, size_t cut)
{
    size_t n = 0;
    while (n < ends.size() && ends[n] <= cut)
        ++n;
    return n;
}

// A fresh data folder for each case.
class SmsQueueTest : public ::testing::Test
{
protected:
    TempDir dir;
    std::string queuePath() const { return dir.file("codaSMS.dat"); }
    std::string archivePath() const { return dir.file("sentSMS.dat"); }
};

} // namespace quillon::test
