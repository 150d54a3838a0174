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
        // A quote that does not close in the line is an ordinary character too.
        {"\"Mario;Rossi;347", ";", {"\"Mario", "Rossi", "347"}},
        {"Mario;\"Rossi \"\"R\"\";347", ";", {"Mario", "\"Rossi \"\"R\"\"", "347"}},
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

// A quote opened at the start of a field and never closed must not take the rest of the file with it.
TEST(DelimitedTextTest, AStrayQuoteIsAPlainCharacterWhenItsLineHasTheFieldsOfTheNamesLine)
{
    test::TempDir dir;
    struct Case
    {
        const char* name;
        const char* bytes;
        size_t namesLine;
        Fields lines;
    } const cases[] = {
        {"never closed",
         "Nome;Cognome;Cellulare\r\n\"Mario;Rossi;3471112222\r\nAnna;Verdi;3335556667\r\n",
         0,
         {"Nome;Cognome;Cellulare", "\"Mario;Rossi;3471112222", "Anna;Verdi;3335556667"}},
        {"closed by another stray quote",
         "Nome;Note\n\"Mario;primo\nAnna;secondo \"\"bis\"\"\nLuca;\"terzo\"\n",
         0,
         {"Nome;Note", "\"Mario;primo", "Anna;secondo \"\"bis\"\"", "Luca;\"terzo\""}},
        // A line break inside a quoted field that closes stays in its line, in the last column too.
        {"a note over two lines",
         "Nome;Note\n\"Mario\";\"prima\nseconda\"\nAnna;x\n",
         0,
         {"Nome;Note", "\"Mario\";\"prima\nseconda\"", "Anna;x"}},
        // The names line need not be the first.
        {"names on the second line",
         "Titolo\nNome;Cognome\n\"Mario;Rossi\nAnna;Verdi\n",
         1,
         {"Titolo", "Nome;Cognome", "\"Mario;Rossi", "Anna;Verdi"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("quote.csv");
        test::writeAll(path, c.bytes);
        std::string error;
        const auto lines = DelimitedText::ReadLines(path, ";", error, c.namesLine);
        ASSERT_TRUE(lines.has_value()) << error;
        EXPECT_THAT(*lines, ElementsAreArray(c.lines));
    }
}

TEST(DelimitedTextTest, AQuoteThatNeverClosesInALineOfOtherFieldsNamesTheLine)
{
    test::TempDir dir;
    const std::string path = dir.file("virgolette.csv");
    struct Case
    {
        const char* bytes;
        const char* line;
    } const cases[] = {
        {"Nome;Cognome;Cellulare\r\nMario;Rossi;347\r\nAnna;\"Verdi 333\r\nLuca;Neri;320\r\n", "3"},
        // Without a names line there is nothing to count against.
        {"\"Nome;Cognome\nMario;Rossi\n", "1"},
    };
    for (const Case& c : cases) {
        test::writeAll(path, c.bytes);
        std::string error;
        EXPECT_FALSE(DelimitedText::ReadLines(path, ";", error).has_value());
        EXPECT_EQ(error, "Nel file \"" + path + "\" le virgolette aperte alla riga " + c.line +
                             " non si chiudono: correggere la riga e riprovare.");
    }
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
