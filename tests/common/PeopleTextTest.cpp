#include "common/PeopleText.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <string>

using namespace quillon;
using namespace std::string_literals;
using quillon::test::readAll;
using quillon::test::TempDir;
using quillon::test::writeAll;

namespace {

TEST(PeopleText, ReadsValidUtf8AsUtf8AndAnythingElseAsWindows1252)
{
    const struct
    {
        const char* what;
        std::string file;
        std::string text; // Windows-1252
    } cases[] = {
        {"empty", "", ""},
        {"plain ASCII", "Ciao a tutti!\r\n", "Ciao a tutti!\r\n"},
        {"UTF-8 accents and euro", "\xC3\xA8 \xC3\xA0 \xC3\xB9 \xE2\x82\xAC", "\xE8 \xE0 \xF9 \x80"},
        {"UTF-8 typographic quotes",
         "\xE2\x80\x9C"
         "caff\xC3\xA8\xE2\x80\x9D",
         "\x93"
         "caff\xE8\x94"},
        {"byte order mark",
         "\xEF\xBB\xBF"
         "Novit\xC3\xA0\r\n",
         "Novit\xE0\r\n"},
        {"byte order mark alone", "\xEF\xBB\xBF", ""},
        {"byte order mark before Windows-1252", "\xEF\xBB\xBF\xE8", "\xE8"},
        {"Windows-1252 letter", "\xE8", "\xE8"},
        {"Windows-1252 line", "perch\xE9 \x80 5\r\n", "perch\xE9 \x80 5\r\n"},
        {"Windows-1252 that looks like a lead byte", "\xC3 ", "\xC3 "},
        // One stray byte makes the whole file Windows-1252, the valid sequences too.
        {"UTF-8 then a Windows-1252 letter", "\xC3\xA8\xE9", "\xC3\xA8\xE9"},
        {"sequence cut at the end", "caff\xC3", "caff\xC3"},
        {"sequence cut by a line end", "\xE2\x82\n", "\xE2\x82\n"},
        {"overlong slash", "\xC0\xAF", "\xC0\xAF"},
        {"overlong three bytes", "\xE0\x80\xAF", "\xE0\x80\xAF"},
        {"surrogate", "\xED\xA0\x80", "\xED\xA0\x80"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", "\xF4\x90\x80\x80"},
        {"continuation without a lead", "\xA0x", "\xA0x"},
        // Valid UTF-8 with characters the code page lacks: they become '?'.
        {"emoji", "ok \xF0\x9F\x98\x80", "ok ?"},
        {"Greek omega", "\xCE\xA9", "?"},
        // The code page's unassigned bytes travel as the C1 controls of the same value.
        {"C1 control", "\xC2\x81", "\x81"},
        {"zero byte", "a\0b"s, "a\0b"s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PeopleText::FromFile(c.file), c.text);
    }
}

TEST(PeopleText, WritesUtf8ThatReadsBackAsEveryByteOfTheCodePage)
{
    EXPECT_EQ(PeopleText::ToFile("Ciao\r\n"), "Ciao\r\n");
    EXPECT_EQ(PeopleText::ToFile("caff\xE8 \x80 \x93x\x94"),
              "caff\xC3\xA8 \xE2\x82\xAC \xE2\x80\x9Cx\xE2\x80\x9D");

    std::string every;
    for (int b = 0; b < 256; ++b)
        every += static_cast<char>(b);
    TempDir dir;
    writeAll(dir.file("all.txt"), PeopleText::ToFile(every));
    const std::string bytes = readAll(dir.file("all.txt"));
    EXPECT_TRUE(PeopleText::IsUtf8(bytes));
    EXPECT_EQ(PeopleText::FromFile(bytes), every);
}

} // namespace
