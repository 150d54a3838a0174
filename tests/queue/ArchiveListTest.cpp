#include "queue/ArchiveList.h"

#include <gtest/gtest.h>

#include <string>

using namespace quillon;

namespace {

std::string contents(const ArchiveList& list)
{
    std::string out;
    list.AppendTo(out);
    return out;
}

} // namespace

// Records read from a buffer, added, replaced and removed keep their bytes and their order through
// the buffer's compaction, and every position is still found.
TEST(ArchiveList, KeepsEveryRecordsBytesThroughRemovalsReplacementsAndCompaction)
{
    ArchiveList list;
    std::string file;
    uint64_t pos = 10;
    for (int i = 0; i < 30000; ++i)
        file += std::string(50, static_cast<char>('a' + i % 26));
    ByteArena buffer;
    buffer.append(file);
    list.Adopt(std::move(buffer));
    for (int i = 0; i < 30000; ++i)
        list.AppendAt(pos++, static_cast<uint64_t>(i) * 50, 50);
    list.Append(pos++, "appended");
    EXPECT_EQ(contents(list), file + "appended");

    // Most records go: the buffer is compacted, the rest stay in order.
    const size_t removed = list.RemoveIf([](uint64_t p, std::string_view) { return p % 10 != 0; });
    EXPECT_EQ(removed, 27000u);
    ASSERT_EQ(list.size(), 3001u);
    list.Replace(1, "replaced");
    EXPECT_TRUE(list.Remove(10));
    EXPECT_FALSE(list.Remove(10));
    std::string want = "replaced";
    for (int i = 20; i < 30000; i += 10)
        want += std::string(50, static_cast<char>('a' + i % 26));
    want += "appended"; // at position 30010, kept as a multiple of 10
    EXPECT_EQ(contents(list), want);
    EXPECT_EQ(list.IndexOf(20), 0);
    EXPECT_EQ(list.BytesAt(static_cast<size_t>(list.IndexOf(29990))),
              std::string(50, static_cast<char>('a' + 29980 % 26)));
    EXPECT_EQ(list.IndexOf(25), -1);
}
