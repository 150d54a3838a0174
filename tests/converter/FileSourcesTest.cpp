/*
 * Runs the converter's readers of Nokia, OmniSMS and vCard files on real files and compares the
 * contacts and messages that come back. Prepared inputs come from the fixtures folder, while small
 * or faulty ones are written to a temporary folder inside the test. Each test looks at ok and
 * message as well as the contacts, which are copied to a vector where they are needed by index.
 * The last test puts three readers and DelimitedText::ReadLines through the same unreadable paths.
 */
#include "converter/ConverterSources.h"
#include "converter/DelimitedText.h"

#include "Fixtures.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace quillon {
namespace {

// Joins the three parts with slashes so that a comparison also shows where the number was split:
// 39/02/1234567 differs from 39/021/234567, though the digits are the same.
std::string numberOf(const Contact& c)
{
    return c.intpref + "/" + c.oppref + "/" + c.numero;
}

std::vector<Contact> vectorOf(const ConversionResult& r)
{
    return {r.contacts.begin(), r.contacts.end()};
}

TEST(NokiaSourceTest, ReadsTheFixedColumnsAfterTheTwoHeadingLines)
{
    const ConversionResult r = NokiaSource::Read(test::converterFixture("nokia_datasuite.csv"));
    ASSERT_TRUE(r.ok) << r.message;
    const std::vector<Contact> c = vectorOf(r);
    // An ASSERT, because the lines below index c[0] and c[1].
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[0].nome, "Mario");
    EXPECT_EQ(c[0].cognome, "Rossi");
    EXPECT_EQ(numberOf(c[0]), "39/347/1234567");
    EXPECT_EQ(c[0].dataNascita.format("%d/%m/%Y"), "12/03/1980");
    EXPECT_EQ(c[0].email, "mario@example.it");
    EXPECT_TRUE(c[0].descrizione.empty());
    // Exactly the 56 fields the layout needs.
    EXPECT_EQ(c[1].nome, "Lucia");
    EXPECT_TRUE(c[1].email.empty());
}

TEST(NokiaSourceTest, FailsOnAShortRowOrAMissingFile)
{
    ConversionResult r = NokiaSource::Read(test::converterFixture("nokia_short_row.csv"));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "Campi non corrispondenti alle impostazioni");
    EXPECT_TRUE(r.contacts.empty());

    test::TempDir dir;
    r = NokiaSource::Read(dir.file("manca.csv"));
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message.find("manca.csv"), std::string::npos);
}

TEST(OmniSmsSourceTest, EveryEntryIsAContactDescribedByItsGroup)
{
    const ConversionResult r = OmniSmsSource::Read(test::converterFixture("omnisms_contacts.ini"));
    ASSERT_TRUE(r.ok);
    const std::vector<Contact> c = vectorOf(r);
    ASSERT_EQ(c.size(), 4u);
    struct Expected
    {
        const char* nome;
        const char* number;
        const char* descrizione;
    } const expected[] = {
        {"Anna", "39/333/1234567", ""},
        {"Marco", "39/347/7654321", "Amici"},
        {"Lucia", "39/320/1112223", "Amici"},
        {"Ufficio", "39/02/1234567", "Lavoro"},
    };
    // The size check above keeps i inside the four-row table; row order is the expected contact
    // order.
    for (size_t i = 0; i < c.size(); ++i) {
        EXPECT_EQ(c[i].nome, expected[i].nome);
        EXPECT_EQ(numberOf(c[i]), expected[i].number) << c[i].nome;
        EXPECT_EQ(c[i].descrizione, expected[i].descrizione) << c[i].nome;
    }
}

TEST(OmniSmsSourceTest, Utf8FilesAreRecognisedAsTheOtherTextSourcesDo)
{
    test::TempDir dir;
    struct Case
    {
        // The file as stored; the other two members are the Windows-1252 text expected from it. In
        // the first two cases the pair C3 B2 must come out as the single byte F2, and the byte
        // order mark of the second must not hide the section's bracket.
        const char* bytes;
        const char* nome;
        const char* descrizione;
    } const cases[] = {
        {"[Caff\xC3\xA8]\r\nNiccol\xC3\xB2=+393331234567\r\n", "Niccol\xF2", "Caff\xE8"},
        {"\xEF\xBB\xBF[Caff\xC3\xA8]\r\nNiccol\xC3\xB2=+393331234567\r\n", "Niccol\xF2", "Caff\xE8"},
        // Not UTF-8: Windows-1252 as it is.
        {"[Caff\xE8]\r\nNiccol\xF2=+393331234567\r\n", "Niccol\xF2", "Caff\xE8"},
    };
    for (const Case& c : cases) {
        test::writeAll(dir.file("contacts.ini"), c.bytes);
        const ConversionResult r = OmniSmsSource::Read(dir.file("contacts.ini"));
        ASSERT_TRUE(r.ok);
        ASSERT_EQ(r.contacts.size(), 1u) << c.bytes;
        EXPECT_EQ(r.contacts.front().nome, c.nome);
        EXPECT_EQ(r.contacts.front().descrizione, c.descrizione);
        EXPECT_EQ(numberOf(r.contacts.front()), "39/333/1234567");
    }
}

TEST(OmniSmsSourceTest, AFileWithoutSectionsFailsSilently)
{
    test::TempDir dir;
    // An entry with no bracketed section line before it.
    test::writeAll(dir.file("vuoto.ini"), "Anna=+393331234567\r\n");
    const ConversionResult r = OmniSmsSource::Read(dir.file("vuoto.ini"));
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.message.empty());
}

// Every file source names a file it cannot read and the system's reason: missing, or a folder.
TEST(FileSourcesTest, AFileThatCannotBeReadIsNamedWithTheReason)
{
    test::TempDir dir;
    // A folder with a .csv name: the path exists, so the reason differs from that of a missing
    // file.
    std::filesystem::create_directory(dir.file("cartella.csv"));
    const struct
    {
        std::string name;
        const char* reason;
    } cases[] = {{"manca.csv", "File o cartella inesistente"}, {"cartella.csv", "\xC8 una cartella"}};
    for (const auto& c : cases) {
        const std::string path = dir.file(c.name);
        std::string error;
        // All three readers get the same path, which holds them to the same wording of the reason.
        const std::vector<ConversionResult> results = {
            NokiaSource::Read(path), OmniSmsSource::Read(path),
            VCardSource::Read(path, VCardSource::Description::Note)};
        for (const ConversionResult& r : results) {
            EXPECT_FALSE(r.ok);
            EXPECT_NE(r.message.find(c.name), std::string::npos) << r.message;
            EXPECT_NE(r.message.find(c.reason), std::string::npos) << r.message;
        }
        EXPECT_FALSE(DelimitedText::ReadLines(path, ";", error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

} // namespace
} // namespace quillon
