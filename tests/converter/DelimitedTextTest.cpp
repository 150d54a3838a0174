#include "converter/DelimitedText.h"

#include "TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quillon {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using Fields = std::vector<std::string>;

struct SplitCase
{
    const char* line;
    const char* delimiter;
    Fields fields;
};

TEST(DelimitedTextTest, SplitsLinesIntoFields)
{
    const SplitCase cases[] = {
        // Without the delimiter a line has no fields, not one.
        {"Mario Rossi", ",", {}},
        {"", ",", {}},
        {"Mario;Rossi;+39 347 1234567", ";", {"Mario", "Rossi", "+39 347 1234567"}},
        {";a;;", ";", {"", "a", "", ""}},
        {"a<>b<>c", "<>", {"a", "b", "c"}},
        {"a\tb", "\t", {"a", "b"}},
        // Quoted fields keep delimiters and line breaks; a doubled quote is one quote.
        {"\"Rossi, Mario\",Mario", ",", {"Rossi, Mario", "Mario"}},
        {"x,\"riga 1\r\nriga \"\"2\"\"\",y", ",", {"x", "riga 1\r\nriga \"2\"", "y"}},
        {"\"\",\"\"", ",", {"", ""}},
        // A quote inside an unquoted field is an ordinary character.
        {"5\" floppy,b", ",", {"5\" floppy", "b"}},
        {"a,\"b;c\";d", ";", {"a,\"b", "c\"", "d"}},
    };
    for (const SplitCase& c : cases)
        EXPECT_THAT(DelimitedText::Split(c.line, c.delimiter), ElementsAreArray(c.fields))
            << "line: " << c.line;
}

TEST(DelimitedTextTest, ReadsUtf8AsWindows1252AndOtherFilesAsTheyAre)
{
    test::TempDir dir;
    struct Case
    {
        const char* bytes;
        Fields lines;
    } const cases[] = {
        {"Niccol\xC3\xB2,Caff\xC3\xA8\r\n\xE2\x82\xAC,\xE4\xB8\xAD\n", {"Niccol\xF2,Caff\xE8", "\x80,?"}},
        {"\xEF\xBB\xBFNome,Cognome\nMario,Rossi", {"Nome,Cognome", "Mario,Rossi"}},
        // Not UTF-8: the bytes are Windows-1252 already.
        {"Niccol\xF2,Caff\xE8\rM\xFCller,x\r", {"Niccol\xF2,Caff\xE8", "M\xFCller,x"}},
        {"a,b\n\nc,d\n", {"a,b", "", "c,d"}},
    };
    for (const Case& c : cases) {
        const std::string path = dir.file("lines.csv");
        test::writeAll(path, c.bytes);
        std::string error;
        const auto lines = DelimitedText::ReadLines(path, ",", error);
        ASSERT_TRUE(lines.has_value());
        EXPECT_THAT(*lines, ElementsAreArray(c.lines)) << c.bytes;
    }
}

TEST(DelimitedTextTest, KeepsLineBreaksOfQuotedFieldsInTheirLine)
{
    test::TempDir dir;
    const std::string path = dir.file("notes.csv");
    test::writeAll(path, "Nome;Note\r\nMario;\"prima\r\nseconda; \"\"terza\"\"\r\n\"\r\nAnna;\"\"\r\n");
    std::string error;
    const auto lines = DelimitedText::ReadLines(path, ";", error);
    ASSERT_TRUE(lines.has_value());
    ASSERT_THAT(*lines,
                ElementsAre("Nome;Note", "Mario;\"prima\r\nseconda; \"\"terza\"\"\r\n\"", "Anna;\"\""));
    EXPECT_THAT(DelimitedText::Split((*lines)[1], ";"),
                ElementsAre("Mario", "prima\r\nseconda; \"terza\"\r\n"));
}

TEST(DelimitedTextTest, AFileThatCannotBeOpenedIsNamedWithTheReason)
{
    test::TempDir dir;
    const std::string path = dir.file("manca.csv");
    std::string error;
    EXPECT_FALSE(DelimitedText::ReadLines(path, ",", error).has_value());
    EXPECT_EQ(error, "Impossibile aprire il file \"" + path + "\": File o cartella inesistente");
}

} // namespace
} // namespace quillon
