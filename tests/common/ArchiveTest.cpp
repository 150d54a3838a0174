/*
 * Pins down the archive's byte format and the Windows-1252 conversions. Expected bytes are spelled
 * out, so a writer and reader that changed together would still fail. Damaged input must end in a
 * failed reader, not in partial values.
 */
#include "common/ArchiveReader.h"
#include "common/ArchiveWriter.h"
#include "common/Cp1252.h"

#include <gtest/gtest.h>

using namespace std::string_literals;

using namespace quillon;

// The lengths sit on both sides of each change of prefix: one byte up to 254, then FF and 16 bits
// up to 65533, then FF FFFF and 32 bits. 65534 already needs the long form, as FFFE after FF marks
// a wide string.
TEST(Archive, StringLengthPrefixesRoundTrip)
{
    struct Case
    {
        size_t length;
        std::string prefix;
    };
    // Prefixes with zero bytes need the s suffix or an explicit length; a plain literal would end
    // at the first zero.
    const Case cases[] = {
        {0, std::string("\x00", 1)},
        {254, "\xFE"},
        {255, "\xFF\xFF\x00"s},
        {65533, "\xFF\xFD\xFF"},
        {65534, "\xFF\xFF\xFF\xFE\xFF\x00\x00"s},
        {70000, "\xFF\xFF\xFF\x70\x11\x01\x00"s},
    };
    for (const Case& c : cases) {
        ArchiveWriter w;
        const std::string s(c.length, 'x');
        w.writeString(s);
        EXPECT_EQ(w.bytes().substr(0, c.prefix.size()), c.prefix) << c.length;
        EXPECT_EQ(w.bytes().size(), c.prefix.size() + c.length);
        ArchiveReader r(w.bytes());
        EXPECT_EQ(r.readString(), s);
        EXPECT_TRUE(r.ok());
        EXPECT_TRUE(r.atEnd());
    }
}

TEST(Archive, ValuesAreLittleEndianAndCountsEscape)
{
    ArchiveWriter w;
    w.writeU32(0x01020304);
    w.writeCount(3);
    w.writeCount(0x12345);
    // The count 3 takes 16 bits; 0x12345 does not fit, so FFFF comes first and 32 bits follow.
    EXPECT_EQ(w.bytes(), "\x04\x03\x02\x01\x03\x00\xFF\xFF\x45\x23\x01\x00"s);
    ArchiveReader r(w.bytes());
    EXPECT_EQ(r.readU32(), 0x01020304u);
    EXPECT_EQ(r.readCount(), 3u);
    EXPECT_EQ(r.readCount(), 0x12345u);
    EXPECT_TRUE(r.ok());
}

TEST(Archive, WideStringIsConvertedToWindows1252)
{
    // 0xFF 0xFFFE, then a length of 3 characters: "é€☃" (the snowman has no Windows-1252 byte).
    const std::string bytes = "\xFF\xFE\xFF\x03\xE9\x00\xAC\x20\x03\x26"s;
    ArchiveReader r(bytes);
    EXPECT_EQ(r.readString(), "\xE9\x80?");
    EXPECT_TRUE(r.ok());
}

TEST(Archive, ShortOrDamagedStreamsFailWithoutReadingPastTheEnd)
{
    // The first literal is split because "abc" would otherwise be read as more hex digits of the
    // escape.
    const std::string cases[] = {
        "\x05" "abc",                 // string shorter than its prefix says
        "\xFF\x10",                   // 16-bit length cut
        "\xFF\xFF\xFF\xFF\xFF\xFF\x7F", // 32-bit length far beyond the data
        "\xFF\xFE\xFF\xFF\xFE\xFF",   // two wide markers
        "\xFF\xFE\xFF\x04\x41\x00",   // wide string cut
    };
    for (const std::string& c : cases) {
        ArchiveReader r(c);
        EXPECT_EQ(r.readString(), "");
        EXPECT_FALSE(r.ok()) << testing::PrintToString(c);
        // Failure sticks: later reads give zero and nothing remains, even where unread bytes were
        // left.
        EXPECT_EQ(r.readU32(), 0u);
        EXPECT_EQ(r.remaining(), 0u);
    }
    // Two bytes are too few for a 32-bit value, and the result is 0, not 0x0201.
    ArchiveReader r("\x01\x02"s);
    EXPECT_EQ(r.readU32(), 0u);
    EXPECT_FALSE(r.ok());
}

TEST(Cp1252, ConvertsTheHighTableAndReplacesWhatItCannotHold)
{
    EXPECT_EQ(Cp1252::toUtf8("\x80\xE8\x93"), "€è“");
    // The emoji takes four UTF-8 bytes but gives a single question mark, one per character.
    EXPECT_EQ(Cp1252::fromUtf8("€è“ ☃ 😀"), "\x80\xE8\x93 ? ?");
    EXPECT_EQ(Cp1252::fromUtf8("\xC3"), "?"); // truncated sequence
    const std::u16string u = Cp1252::toUtf16("\x9F");
    EXPECT_EQ(u, std::u16string(1, char16_t(0x0178)));
}
