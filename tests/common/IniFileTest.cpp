#include "common/IniFile.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace quillon;
using quillon::test::readAll;
using quillon::test::TempDir;
using quillon::test::writeAll;

TEST(IniFile, ReadsTrimUnquoteAndMatchNamesIgnoringCase)
{
    const std::string text = "top=ignored\r\n"
                             "[Defaults]\r\n"
                             "firma = \"  ciao  \"  \r\n"
                             "argomento=  plain  \r\n"
                             "single='x y'\r\n"
                             "lonequote=\"\r\n"
                             "mixed=\"abc'\r\n"
                             "empty=\r\n"
                             "Dup=first\r\n"
                             "DUP=second\r\n"
                             "[defaults]\n"
                             "late=hidden\n"
                             "dup=third\n";
    struct Case
    {
        const char* section;
        const char* key;
        const char* expected;
    };
    const Case cases[] =
        {
            {"Defaults", "firma", "  ciao  "},  // quotes keep the spaces inside
            {"DEFAULTS", "ARGOMENTO", "plain"}, // unquoted values lose them
            {"defaults", "single", "x y"},      {"Defaults", "lonequote", "\""},
            {"Defaults", "mixed", "\"abc'"},    {"Defaults", "empty", ""},
            {"Defaults", "dup", "first"},      // first key of the first section wins
            {"Defaults", "late", "<default>"}, // a later section of the same name is never searched
            {"Defaults", "top", "<default>"},  // lines before any section belong to none
            {"Missing", "firma", "<default>"},
        };
    for (const Case& c : cases)
        EXPECT_EQ(IniFile::StringFrom(text, c.section, c.key, "<default>"), c.expected) << c.key;
}

TEST(IniFile, StringReadsAreCutTo255Characters)
{
    const std::string longValue(300, 'a');
    const std::string text = "[s]\nk=" + longValue + "\nq=\"" + std::string(254, 'b') + "  \"\n";
    EXPECT_EQ(IniFile::StringFrom(text, "s", "k"), std::string(255, 'a'));
    EXPECT_EQ(IniFile::StringFrom(text, "s", "q"), std::string(254, 'b') + " ");
    // The raw value is not cut: long struct values stay readable.
    EXPECT_EQ(IniFile::FindValue(text, "s", "k"), longValue);
}

TEST(IniFile, IntegersParseTheLeadingDecimalNumber)
{
    const std::string text = "[s]\na=42abc\nb=-7\nc=abc\nd=\ne= \"12\"\nf=+3\n";
    EXPECT_EQ(IniFile::IntFrom(text, "s", "a", 5), 42);
    EXPECT_EQ(IniFile::IntFrom(text, "s", "b", 5), -7);
    EXPECT_EQ(IniFile::IntFrom(text, "s", "c", 5), 0);
    EXPECT_EQ(IniFile::IntFrom(text, "s", "d", 5), 5);
    EXPECT_EQ(IniFile::IntFrom(text, "s", "e", 5), 12);
    EXPECT_EQ(IniFile::IntFrom(text, "s", "f", 5), 3);
    EXPECT_EQ(IniFile::IntFrom(text, "s", "missing", 5), 5);
}

TEST(IniFile, WriteReplacesInPlaceOrAppendsAtTheEndOfItsSection)
{
    std::string text = "; comment\r\n[A]\r\nk1=old\r\nk2=2\r\n\r\n[B]\nx=1\n";
    IniFile::SetString(text, "a", "K1", "new"); // the key keeps its spelling in the file
    EXPECT_EQ(text, "; comment\r\n[A]\r\nk1=new\r\nk2=2\r\n\r\n[B]\nx=1\n");
    IniFile::SetString(text, "A", "k3", "three"); // after the last entry, before the blank line
    EXPECT_EQ(text, "; comment\r\n[A]\r\nk1=new\r\nk2=2\r\nk3=three\r\n\r\n[B]\nx=1\n");
    IniFile::SetInt(text, "C", "n", -12); // missing section goes at the end of the file
    EXPECT_EQ(text, "; comment\r\n[A]\r\nk1=new\r\nk2=2\r\nk3=three\r\n\r\n[B]\nx=1\n[C]\r\nn=-12\r\n");

    std::string unterminated = "[A]\nk=1";
    IniFile::SetString(unterminated, "A", "j", "2");
    EXPECT_EQ(unterminated, "[A]\nk=1\r\nj=2\r\n");
    std::string headerOnly = "[A]";
    IniFile::SetString(headerOnly, "B", "j", "2");
    EXPECT_EQ(headerOnly, "[A]\r\n[B]\r\nj=2\r\n");

    // A line break in a value would add lines (and sections) to the file.
    std::string injected;
    IniFile::SetString(injected, "A", "firma", "x\r\n[Stats]\r\nhowmany=99");
    EXPECT_EQ(IniFile::SectionNamesFrom(injected), std::vector<std::string>{"A"});
    EXPECT_EQ(IniFile::StringFrom(injected, "A", "firma"), "x  [Stats]  howmany=99");
}

TEST(IniFile, StructValuesCarryAChecksum)
{
    const uint8_t bytes[] = {0x00, 0x00, 0xFF, 0x00};
    EXPECT_EQ(IniFile::EncodeStruct(bytes, 4), "0000FF00FF");
    const uint8_t wrap[] = {0x80, 0x81, 0x0A};
    EXPECT_EQ(IniFile::EncodeStruct(wrap, 3), "80810A0B");

    std::vector<uint8_t> out;
    ASSERT_TRUE(IniFile::DecodeStruct("80810A0B", out, 3));
    EXPECT_EQ(out, (std::vector<uint8_t>{0x80, 0x81, 0x0A}));
    EXPECT_TRUE(IniFile::DecodeStruct("80810a0b", out, 3));
    out = {1};
    EXPECT_FALSE(IniFile::DecodeStruct("80810A0C", out, 3)); // wrong checksum
    EXPECT_FALSE(IniFile::DecodeStruct("80810A0B", out, 2)); // digit count not 2 * size + 2
    EXPECT_FALSE(IniFile::DecodeStruct("80810A0B", out, 4));
    EXPECT_FALSE(IniFile::DecodeStruct("80810A0", out, 3));
    EXPECT_FALSE(IniFile::DecodeStruct("8G810A0B", out, 3));
    EXPECT_EQ(out, std::vector<uint8_t>{1}); // failures leave the output alone
}

TEST(IniFile, FileWritesCreateAndUpdateTheFile)
{
    TempDir dir;
    IniFile ini(dir.file("t.ini"));
    EXPECT_EQ(ini.CountSections(), 0);
    EXPECT_EQ(ini.GetString("s", "k", "def"), "def");
    EXPECT_FALSE(ini.RemoveSection("s")); // no file to read

    ASSERT_TRUE(ini.WriteString("Uno", "k", "v"));
    ASSERT_TRUE(ini.WriteInt("Due", "n", 7));
    const uint8_t colour[] = {1, 2, 3, 4};
    ASSERT_TRUE(ini.WriteStruct("Uno", "c", colour, 4));
    EXPECT_EQ(readAll(dir.file("t.ini")), "[Uno]\r\nk=v\r\nc=010203040A\r\n[Due]\r\nn=7\r\n");

    uint8_t back[4] = {};
    EXPECT_TRUE(ini.GetStruct("uno", "C", back, 4));
    EXPECT_EQ(back[3], 4);
    EXPECT_EQ(ini.GetInt("DUE", "N", 0), 7);
    std::vector<std::string> names;
    EXPECT_TRUE(ini.GetSectionNames(names));
    EXPECT_EQ(names, (std::vector<std::string>{"Uno", "Due"}));
    EXPECT_EQ(ini.CountSections(), 2);
    EXPECT_TRUE(ini.SectionExists("dUE"));
    EXPECT_FALSE(ini.SectionExists("Tre"));
    EXPECT_EQ(ini.GetSection("UNO"), (IniFile::Entries{{"k", "v"}, {"c", "010203040A"}}));

    IniFile owner(dir.file("p.ini"), FileIo::Access::OwnerOnly);
    ASSERT_TRUE(owner.WriteString("s", "k", "v"));
    struct stat st
    {
    };
    ASSERT_EQ(::stat(dir.file("p.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(IniFile, RemoveSectionRewritesTheFileLineByLine)
{
    struct Case
    {
        const char* before;
        const char* name;
        const char* after;
    };
    const Case cases[] = {
        {"[Solo]\r\nk=v\r\n", "Solo", ""},
        {"[MARIO]\nk=v\n[Luigi]\nk=w", "mario", "[Luigi]\r\nk=w\r\n"},
        {"[A]\nk=1\n[B]\nk=2\n[a]\nk=3\n", "a", "[B]\r\nk=2\r\n"}, // every section of that name goes
        {"x=0\n[A]\nk=1\n[B ]\n", "B", "x=0\r\n[A]\r\nk=1\r\n[B ]\r\n"},
        // The header test is on the raw line: an indented header is an ordinary line.
        {"[A]\n [B]\nk=1\n[C]\n", "A", "[C]\r\n"},
        {"", "A", ""},
    };
    TempDir dir;
    for (const Case& c : cases) {
        writeAll(dir.file("r.ini"), c.before);
        IniFile ini(dir.file("r.ini"));
        EXPECT_TRUE(ini.RemoveSection(c.name)) << c.before;
        EXPECT_EQ(readAll(dir.file("r.ini")), c.after) << c.before;
    }
}

TEST(IniFile, RenameSectionMovesEntriesToTheEnd)
{
    TempDir dir;
    writeAll(dir.file("u.ini"),
             "[Anna]\r\ndatafolder=/home/anna\r\nimagefile=\"a b.bmp\"\r\n[Bruno]\r\nx=1\r\n");
    IniFile ini(dir.file("u.ini"));
    ASSERT_TRUE(ini.RenameSection("anna", "Annalisa"));
    EXPECT_EQ(readAll(dir.file("u.ini")),
              "[Bruno]\r\nx=1\r\n[Annalisa]\r\ndatafolder=/home/anna\r\nimagefile=\"a b.bmp\"\r\n");
    EXPECT_EQ(ini.GetString("Annalisa", "imagefile"), "a b.bmp");

    // Replacing the entries of an existing section keeps the rest of the file.
    ASSERT_TRUE(ini.WriteSection("BRUNO", {{"y", "2"}, {"z", "3"}}));
    EXPECT_EQ(readAll(dir.file("u.ini")),
              "[Bruno]\r\ny=2\r\nz=3\r\n[Annalisa]\r\ndatafolder=/home/anna\r\nimagefile=\"a b.bmp\"\r\n");

    IniFile missing(dir.file("none.ini"));
    EXPECT_FALSE(missing.RenameSection("a", "b"));
}

TEST(IniFile, ScannedLinesKeepTheirNumbersSectionsAndWholeValues)
{
    const std::string longValue(400, 'x');
    const std::string text = "; note\r\n[service]\r\n\r\nname = \"Prova\"\r\n# other note\r\nurl=" + longValue +
                             "\nstray line\n[answer]\nid_json=id";
    const auto lines = IniFile::ScanLines(text);
    using Kind = IniFile::ScannedLine::Kind;
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0].kind, Kind::Comment);
    EXPECT_EQ(lines[1].kind, Kind::Header);
    EXPECT_EQ(lines[1].section, "service");
    EXPECT_EQ(lines[2].number, 4); // the blank line counts
    EXPECT_EQ(lines[2].name, "name");
    EXPECT_EQ(lines[2].value, "Prova");
    EXPECT_EQ(lines[3].kind, Kind::Comment);
    EXPECT_EQ(lines[4].value, longValue); // not cut at 255
    EXPECT_EQ(lines[5].kind, Kind::Other);
    EXPECT_EQ(lines[5].number, 7);
    EXPECT_EQ(lines[7].section, "answer");
    EXPECT_EQ(lines[7].number, 9);
}
