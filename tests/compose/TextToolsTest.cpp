#include "TempDir.h"

#include "common/Cp1252.h"
#include "common/FileIo.h"
#include "compose/TemplateStore.h"
#include "compose/TextCompressor.h"
#include "compose/TextLinesFile.h"

#include <gtest/gtest.h>

using namespace quillon;
using quillon::test::readAll;
using quillon::test::TempDir;
using quillon::test::writeAll;

namespace {

std::string cp(const char* utf8)
{
    return Cp1252::fromUtf8(utf8);
}

} // namespace

TEST(TextCompressorTest, RemoveSpacesRaisesTheCharacterAfterEachSpace)
{
    const struct
    {
        const char* in;
        const char* out;
    } cases[] = {
        {"Ciao Mario, come stai", "CiaoMario,ComeStai"},
        {"ciao a tutti", "CiaoATutti"},
        {"TUTTO MAIUSCOLO", "TuttoMaiuscolo"},
        {"  due  spazi ", "DueSpazi"},
        // Only code 32 goes: tabs and line breaks stay, and the letter after them is not raised.
        {"uno\tdue\r\ntre quattro", "Uno\tdue\r\ntreQuattro"},
        {"\nriga", "\nriga"},
        // Windows-1252 letters change case too.
        {"è già così ÀNCORA", "ÈGiàCosìÀncora"},
        {"œuvre šal žeta ÿ", "ŒuvreŠalŽetaŸ"},
        {"", ""},
        {"   ", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Cp1252::toUtf8(TextCompressor::RemoveSpaces(cp(c.in))), c.out) << c.in;
}

TEST(TextCompressorTest, SubstitutionsIgnoreCaseAndWordBoundaries)
{
    const std::vector<std::string> perX{"per,x"};
    EXPECT_EQ(TextCompressor::SubstituteAbbreviations("superbo", perX), "suxbo");
    EXPECT_EQ(TextCompressor::SubstituteAbbreviations("PER", perX), "x");
    EXPECT_EQ(TextCompressor::SubstituteAbbreviations("Per te, per lui", perX), "x te, x lui");

    // Later lines work on the result of earlier ones.
    EXPECT_EQ(TextCompressor::SubstituteAbbreviations("ciao", {"ciao,cia", "cia,c"}), "c");
    EXPECT_EQ(TextCompressor::SubstituteAbbreviations("ciao", {"cia,c", "ciao,cia"}), "co");

    // Only the first comma splits; the rest of the line, spaces included, is the replacement.
    EXPECT_EQ(TextCompressor::SubstituteAbbreviations("a b", {" ,_, "}), "a_, b");
    EXPECT_EQ(TextCompressor::SubstituteAbbreviations(cp("perché"), {cp("perché,xké")}), cp("xké"));
    // Lines without a comma or with nothing before it change nothing; a replacement is never searched
    // again by the same line.
    EXPECT_EQ(TextCompressor::SubstituteAbbreviations("abc", {"abc", ",x", "b,bb"}), "abbc");
    // Case folding is A-Z only: an accented capital is another character.
    EXPECT_EQ(TextCompressor::SubstituteAbbreviations(cp("PERCHÉ"), {cp("perché,xké")}), cp("PERCHÉ"));
}

TEST(TextLinesFileTest, LinesWithoutTheirEnds)
{
    TempDir dir;
    writeAll(dir.file("a.txt"), "uno\r\ndue\n\r\ntre\rx\nquattro");
    EXPECT_EQ(TextLinesFile::Read(dir.file("a.txt")),
              (std::vector<std::string>{"uno", "due", "", "tre\rx", "quattro"}));
    writeAll(dir.file("b.txt"), "solo\r\n");
    EXPECT_EQ(TextLinesFile::Read(dir.file("b.txt")), std::vector<std::string>{"solo"});
    writeAll(dir.file("c.txt"), " con spazi \n\xE8\n");
    EXPECT_EQ(TextLinesFile::Read(dir.file("c.txt")), (std::vector<std::string>{" con spazi ", "\xE8"}));
    writeAll(dir.file("empty.txt"), "");
    EXPECT_TRUE(TextLinesFile::Read(dir.file("empty.txt")).empty());
    EXPECT_TRUE(TextLinesFile::Read(dir.file("missing.txt")).empty());
}

TEST(TextLinesFileTest, ListsSavedInUtf8ReadAsTheSameCharacters)
{
    // An editor that saves UTF-8, with or without a byte order mark: the lines come out in the model's
    // code page, and a mark never sticks to the first line.
    TempDir dir;
    for (const std::string& mark : {std::string(), std::string("\xEF\xBB\xBF")}) {
        SCOPED_TRACE(mark.size());
        writeAll(dir.file("substs.txt"), mark + "perch\xC3\xA9,xk\xC3\xA9\r\neuro,\xE2\x82\xAC\r\n");
        const std::vector<std::string> substs = TextLinesFile::Read(dir.file("substs.txt"));
        EXPECT_EQ(substs, (std::vector<std::string>{cp("perché,xké"), cp("euro,€")}));
        EXPECT_EQ(TextCompressor::SubstituteAbbreviations(cp("perché 5 euro?"), substs), cp("xké 5 €?"));
    }
}

TEST(TextLinesFileTest, ShippedFilesAreWindows1252WithCrLf)
{
    // The files ship from the source tree's resources folder, two levels above this file.
    std::string resources = __FILE__;
    resources = resources.substr(0, resources.find_last_of('/') + 1) + "../../resources/";
    if (!FileIo::exists(resources))
        GTEST_SKIP() << "no resources folder at " << resources;
    for (const char* name : {"subjects.txt", "signs.txt", "substs.txt"}) {
        const std::string data = readAll(resources + name);
        ASSERT_FALSE(data.empty()) << name;
        // Accented letters are single bytes, never UTF-8 sequences; every line ends in CR LF.
        EXPECT_EQ(Cp1252::fromUtf8(Cp1252::toUtf8(data)), data) << name;
        EXPECT_EQ(data.find("\xC3"), std::string::npos) << name;
        size_t lf = 0, crlf = 0;
        for (size_t i = 0; i < data.size(); ++i)
            if (data[i] == '\n') {
                ++lf;
                crlf += i > 0 && data[i - 1] == '\r';
            }
        EXPECT_EQ(lf, crlf) << name;
        EXPECT_EQ(data.back(), '\n') << name;
    }

    // The shipped abbreviations shorten a text and keep longer words out of the short ones' way.
    const std::vector<std::string> substs = TextLinesFile::Read(resources + "substs.txt");
    for (const std::string& line : substs) {
        // A word, a comma and its short form: neither side empty.
        const size_t comma = line.find(',');
        ASSERT_NE(comma, std::string::npos) << line;
        EXPECT_GT(comma, 0u) << line;
        EXPECT_LT(comma + 1, line.size()) << line;
    }
    EXPECT_EQ(Cp1252::toUtf8(TextCompressor::SubstituteAbbreviations(
                  cp("Ciao, perché non vieni domani per la cena? Comunque ti voglio bene"), substs)),
              "Ciao, xké nn vieni dmn x la cena? cmq tvb");
    EXPECT_EQ(TextCompressor::SubstituteAbbreviations("superbo conveniente", substs), "superbo conveniente");
}

class TemplateStoreTest : public ::testing::Test
{
protected:
    TempDir m_dir;
    TemplateStore m_store{m_dir.path()};
};

TEST_F(TemplateStoreTest, SaveAndLoadRoundTrip)
{
    EXPECT_EQ(m_store.Count(), 0);
    EXPECT_TRUE(m_store.Names().empty());

    const MessageTemplate tmpl{"  Auguri! ", "Prima riga\nseconda riga\r\nterza \"citata\"",
                               cp(" Ciao, Niccolò")};
    ASSERT_TRUE(m_store.Save("Compleanno", tmpl));
    const std::string file = readAll(m_dir.file("templates.ini"));
    EXPECT_EQ(file, "[Compleanno]\r\n"
                    "intestazione=\"  Auguri! \"\r\n"
                    "testo=\"Prima riga\\nseconda riga\\r\\nterza \"citata\"\"\r\n"
                    "firma=\" Ciao, Niccol\xF2\"\r\n");

    const MessageTemplate back = m_store.Load("compleanno");
    EXPECT_EQ(back.header, tmpl.header);
    EXPECT_EQ(back.text, tmpl.text);
    EXPECT_EQ(back.signature, tmpl.signature);
}

TEST_F(TemplateStoreTest, EscapesAreReadBackAsLineBreaksAndValuesAreCutTo255)
{
    // A backslash followed by n in the text itself comes back as a line feed.
    ASSERT_TRUE(m_store.Save("barra", {"", "C:\\nuovi\\rami", ""}));
    EXPECT_EQ(m_store.Load("barra").text, "C:\nuovi\rami");

    // 300 characters come back as their first 255.
    std::string longText;
    for (int i = 0; i < 300; ++i)
        longText += static_cast<char>('a' + i % 26);
    ASSERT_TRUE(m_store.Save("lungo", {"", longText, ""}));
    EXPECT_EQ(m_store.Load("lungo").text, longText.substr(0, 255));

    // Each stored line break counts as two characters of the 255.
    const std::string withBreaks = std::string(100, 'x') + "\n" + std::string(200, 'y');
    ASSERT_TRUE(m_store.Save("righe", {"", withBreaks, ""}));
    EXPECT_EQ(m_store.Load("righe").text, std::string(100, 'x') + "\n" + std::string(153, 'y'));

    // A missing key or template gives empty values.
    writeAll(m_dir.file("templates.ini"), "[solo testo]\r\ntesto=ciao\r\n");
    const MessageTemplate partial = m_store.Load("solo testo");
    EXPECT_EQ(partial.text, "ciao");
    EXPECT_EQ(partial.header, "");
    EXPECT_EQ(m_store.Load("nessuno").text, "");
}

TEST_F(TemplateStoreTest, SavingOverwritesAndKeepsTheRestOfTheFile)
{
    writeAll(m_dir.file("templates.ini"),
             "; commento\r\n[Uno]\r\ntesto=\"1\"\r\naltro=x\r\n\r\n[Due]\r\ntesto=\"2\"\r\n");
    ASSERT_TRUE(m_store.Save("uno", {"h", "nuovo", "f"}));
    EXPECT_EQ(readAll(m_dir.file("templates.ini")),
              "; commento\r\n[Uno]\r\ntesto=\"nuovo\"\r\naltro=x\r\n"
              "intestazione=\"h\"\r\nfirma=\"f\"\r\n\r\n[Due]\r\ntesto=\"2\"\r\n");
    EXPECT_EQ(m_store.Names(), (std::vector<std::string>{"Uno", "Due"}));
    EXPECT_EQ(m_store.Load("Due").text, "2");

    ASSERT_TRUE(m_store.Remove("UNO"));
    EXPECT_EQ(m_store.Names(), std::vector<std::string>{"Due"});
    EXPECT_EQ(m_store.Load("Uno").text, "");
    EXPECT_EQ(m_store.Load("Due").text, "2");
    ASSERT_TRUE(m_store.Remove("Due"));
    EXPECT_EQ(m_store.Count(), 0);
}

TEST_F(TemplateStoreTest, NamesCannotChangeTheFileStructure)
{
    EXPECT_EQ(TemplateStore::CleanName("  nome \t"), "nome");
    EXPECT_EQ(TemplateStore::CleanName("due\r\n[righe]\nx=1"), "due  [righe] x=1");
    EXPECT_EQ(TemplateStore::CleanName(" \t\r\n"), "");
    EXPECT_FALSE(m_store.Save("  ", {"", "testo", ""}));
    EXPECT_FALSE(FileIo::exists(m_dir.file("templates.ini")));

    for (const char* name : {"a]b", "[x]", "c=d", "due\n[righe]\ntesto=1", ";punto"}) {
        ASSERT_TRUE(m_store.Save(name, {"", name, ""})) << name;
        const std::string clean = TemplateStore::CleanName(name);
        EXPECT_EQ(m_store.Load(clean).text, name) << name;
    }
    EXPECT_EQ(m_store.Names(),
              (std::vector<std::string>{"a]b", "[x]", "c=d", "due [righe] testo=1", ";punto"}));
    ASSERT_TRUE(m_store.Remove("[x]"));
    EXPECT_EQ(m_store.Names(), (std::vector<std::string>{"a]b", "c=d", "due [righe] testo=1", ";punto"}));
}

TEST_F(TemplateStoreTest, CountsSectionsInFileOrder)
{
    for (int i = 0; i < 99; ++i)
        ASSERT_TRUE(m_store.Save("t" + std::to_string(98 - i), {"", "x", ""}));
    EXPECT_EQ(m_store.Count(), 99);
    const std::vector<std::string> names = m_store.Names();
    ASSERT_EQ(names.size(), 99u);
    EXPECT_EQ(names.front(), "t98");
    EXPECT_EQ(names.back(), "t0");
}
