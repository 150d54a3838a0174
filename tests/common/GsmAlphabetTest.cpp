#include "common/GsmAlphabet.h"

#include <gtest/gtest.h>

#include <string>

using namespace quillon;

namespace {

std::string Gsm(std::initializer_list<int> codes)
{
    std::string text;
    for (int code : codes)
        text.push_back(static_cast<char>(code));
    return text;
}

} // namespace

// Codes from the standard's table, each with the Windows-1252 byte it reads as.
TEST(GsmAlphabet, CodesReadAsWindows1252)
{
    struct Case
    {
        std::string gsm;
        std::string cp1252;
        const char* what;
    };
    const Case cases[] = {
        {Gsm({0x00}), "@", "at sign"},
        {Gsm({0x01}), "\xA3", "pound"},
        {Gsm({0x02}), "$", "dollar"},
        {Gsm({0x03}), "\xA5", "yen"},
        {Gsm({0x04, 0x05, 0x06, 0x07, 0x08}), "\xE8\xE9\xF9\xEC\xF2", "accented small letters"},
        {Gsm({0x09}), "\xC7", "capital C cedilla"},
        {Gsm({0x0B, 0x0C, 0x0E, 0x0F}), "\xD8\xF8\xC5\xE5", "O and A of the north"},
        {Gsm({0x10}), "?", "Delta has no Windows-1252 byte"},
        {Gsm({0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A}), "?????????", "Greek capitals"},
        {Gsm({0x11}), "_", "low line"},
        {Gsm({0x1C, 0x1D, 0x1E, 0x1F}), "\xC6\xE6\xDF\xC9", "ligatures, sharp s, capital E acute"},
        {Gsm({0x24}), "\xA4", "currency sign where ASCII has the dollar"},
        {Gsm({0x40}), "\xA1", "inverted exclamation where ASCII has the at sign"},
        {Gsm({0x5B, 0x5C, 0x5D, 0x5E, 0x5F}), "\xC4\xD6\xD1\xDC\xA7", "capitals where ASCII has brackets"},
        {Gsm({0x60}), "\xBF", "inverted question mark"},
        {Gsm({0x7B, 0x7C, 0x7D, 0x7E, 0x7F}), "\xE4\xF6\xF1\xFC\xE0", "small letters where ASCII has braces"},
        {"Fede CAFE 1234 Abba", "Fede CAFE 1234 Abba", "letters, digits and space as in ASCII"},
        {Gsm({0x1B, 0x65}), "\x80", "euro"},
        {Gsm({0x1B, 0x3C, 0x1B, 0x3E}), "[]", "square brackets"},
        {Gsm({0x1B, 0x28, 0x1B, 0x29}), "{}", "curly brackets"},
        {Gsm({0x1B, 0x2F, 0x1B, 0x14, 0x1B, 0x3D, 0x1B, 0x40}), "\\^~|", "backslash, caret, tilde, bar"},
        {Gsm({0x1B, 0x0A}), "\f", "page break"},
        {Gsm({'a', 0x1B, 0x41}), "aA", "an escaped code the extension lacks reads as its own character"},
        {Gsm({'a', 0x1B, 0x1B, 'b'}), "a b", "a second escape reads as a space"},
        {Gsm({'a', 0x1B}), "a ", "an escape at the end reads as a space"},
        {Gsm({'a', 0x80, 0xC3}), "a??", "bytes above 0x7F are no codes"},
        {"", "", "empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(GsmAlphabet::toCp1252(c.gsm), c.cp1252);
    }
}

TEST(GsmAlphabet, CodePointsOfBothTables)
{
    EXPECT_EQ(GsmAlphabet::toCodePoint(0x10), U'\u0394');
    EXPECT_EQ(GsmAlphabet::toCodePoint(0x0A), U'\n');
    EXPECT_EQ(GsmAlphabet::toCodePoint(0x0D), U'\r');
    EXPECT_EQ(GsmAlphabet::toCodePoint(GsmAlphabet::kEscape), U' ');
    EXPECT_EQ(GsmAlphabet::extensionCodePoint(0x65), U'\u20AC');
    EXPECT_EQ(GsmAlphabet::extensionCodePoint(0x41), 0u);
}
