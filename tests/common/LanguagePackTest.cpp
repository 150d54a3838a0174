#include "common/LanguagePack.h"
#include "common/StringTable.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_map>

using namespace quillon;
using quillon::test::TempDir;
using quillon::test::writeAll;

namespace {

TEST(LanguagePackParse, LinesEscapesAndCodePage)
{
    const std::string text = "\xEF\xBB\xBF"
                             "# translated texts\r\n"
                             "\r\n"
                             "; another comment\n"
                             "30001=Warning\r\n"
                             " 30002 =Error\n"
                             "31301=Select a user\\nbefore going on\n"
                             "31302=Tab\\there, backslash \\\\ and =equals\n"
                             "100=  leading and trailing spaces  \n"
                             "101=perché è così\n"
                             "102=";
    const auto entries = LanguagePack::Parse(text);
    ASSERT_TRUE(entries.has_value());
    const std::unordered_map<int, std::string> expected = {
        {30001, "Warning"},
        {30002, "Error"},
        {31301, "Select a user\nbefore going on"},
        {31302, "Tab\there, backslash \\ and =equals"},
        {100, "  leading and trailing spaces  "},
        {101, "perch\xE9 \xE8 cos\xEC"}, // Windows-1252, like every text of the table
        {102, ""},
    };
    EXPECT_EQ(*entries, expected);
}

TEST(LanguagePackParse, DamagedFileIsNotUsed)
{
    for (const char* text :
         {"30001 Attenzione\n", "x30001=Attenzione\n", "=Attenzione\n", "30001a=Attenzione\n",
          "30001=bad escape \\q\n", "30001=ends in a backslash \\\n", "99999999999=too big\n"}) {
        EXPECT_FALSE(LanguagePack::Parse(text).has_value()) << text;
    }
}

class LanguagePackTest : public ::testing::Test
{
protected:
    LanguagePackTest()
    {
        for (int id : StringTable::ids())
            builtIn.emplace(id, StringTable::text(id));
    }
    ~LanguagePackTest() override { StringTable::replaceWith(builtIn); }

    // A pack with every entry of the built-in table, each text given by the function.
    template <typename F> std::string pack(F textOf, int leaveOut = 0) const
    {
        std::string out = "# pack\n";
        for (const auto& [id, text] : builtIn)
            if (id != leaveOut)
                out += std::to_string(id) + "=" + textOf(id) + "\n";
        return out;
    }

    std::unordered_map<int, std::string> builtIn;
    TempDir programFolder;
    TempDir executableFolder;
};

TEST_F(LanguagePackTest, CompletePackReplacesTheTable)
{
    ASSERT_FALSE(builtIn.empty());
    writeAll(programFolder.file(LanguagePack::kFileName),
             pack([](int id) { return "EN " + std::to_string(id) + " caf\xC3\xA9\\n"; }) +
                 "123456789=not ours\n");
    ASSERT_TRUE(LanguagePack::Load({programFolder.path(), executableFolder.path()}));
    for (const auto& [id, text] : builtIn)
        EXPECT_EQ(StringTable::text(id), "EN " + std::to_string(id) + " caf\xE9\n");
    // Entries the program does not know are left out; the table keeps its numbers.
    EXPECT_FALSE(StringTable::has(123456789));
    EXPECT_EQ(StringTable::ids().size(), builtIn.size());
}

TEST_F(LanguagePackTest, IncompleteOrDamagedPackIsIgnored)
{
    const int missing = builtIn.begin()->first;
    const std::string incomplete = pack([](int) { return std::string("EN"); }, missing);
    const std::string damaged = pack([](int) { return std::string("EN"); }) + "no equals sign\n";
    for (const std::string& text : {incomplete, damaged}) {
        writeAll(programFolder.file(LanguagePack::kFileName), text);
        EXPECT_FALSE(LanguagePack::Load({programFolder.path()}));
        for (const auto& [id, builtInText] : builtIn)
            ASSERT_EQ(StringTable::text(id), builtInText) << id;
    }
    const auto entries = LanguagePack::Parse(incomplete);
    ASSERT_TRUE(entries.has_value());
    EXPECT_EQ(LanguagePack::Missing(*entries), std::vector<int>{missing});
}

TEST_F(LanguagePackTest, ProgramFolderComesFirstAndNoPackKeepsTheBuiltInTexts)
{
    EXPECT_FALSE(LanguagePack::Load({programFolder.path(), executableFolder.path()}));
    EXPECT_EQ(StringTable::text(30001), builtIn.at(30001));

    writeAll(executableFolder.file(LanguagePack::kFileName), pack([](int) { return std::string("exe"); }));
    writeAll(programFolder.file(LanguagePack::kFileName), pack([](int) { return std::string("home"); }));
    ASSERT_TRUE(LanguagePack::Load({programFolder.path(), executableFolder.path()}));
    EXPECT_EQ(StringTable::text(30001), "home");
}

} // namespace
