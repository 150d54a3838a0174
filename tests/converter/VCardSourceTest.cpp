/*
 * Checks how vCard files of versions 2.1, 3.0 and 4.0 become contacts, and how the parser
 * underneath splits property parameters. The version tests list their expected cards in a table
 * and leave the work to expectCards, which reads a fixture through VCardSource once per kind of
 * description. The other two tests call VCardSource::Read on a file joined from the fixtures and
 * VCardReader::Parse on a text in memory. Expected texts are Windows-1252 bytes, such as F2 for
 * the last letter of the first name.
 */
#include "converter/ConverterSources.h"
#include "converter/VCardReader.h"

#include "Fixtures.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <vector>

namespace quillon {
namespace {

// One card's expected contact. The note and the organisation are both here because a contact has a
// single descrizione, filled from one or the other according to the choice passed to Read.
struct Expected
{
    const char* nome;
    const char* cognome;
    const char* number; // intpref/oppref/numero
    const char* email;
    const char* birth; // dd/mm/yyyy, empty for none
    const char* note;
    const char* organisation;
};

// Reads the file twice, once per description, and compares the common fields on the first result
// only; the second serves for the organisation. A failed ASSERT leaves this helper but not the
// test that called it.
void expectCards(const std::string& file, const std::vector<Expected>& expected)
{
    const std::string path = test::converterFixture(file);
    const ConversionResult notes = VCardSource::Read(path, VCardSource::Description::Note);
    const ConversionResult orgs = VCardSource::Read(path, VCardSource::Description::Organisation);
    ASSERT_TRUE(notes.ok) << notes.message;
    ASSERT_TRUE(orgs.ok) << orgs.message;
    const std::vector<Contact> a(notes.contacts.begin(), notes.contacts.end());
    const std::vector<Contact> b(orgs.contacts.begin(), orgs.contacts.end());
    // Both sizes are checked before the loop, which indexes the two lists by the position of the
    // expected card.
    ASSERT_EQ(a.size(), expected.size()) << file;
    ASSERT_EQ(b.size(), expected.size()) << file;
    for (size_t i = 0; i < expected.size(); ++i) {
        const Expected& e = expected[i];
        SCOPED_TRACE(file + " card " + std::to_string(i));
        EXPECT_EQ(a[i].nome, e.nome);
        EXPECT_EQ(a[i].cognome, e.cognome);
        EXPECT_EQ(a[i].intpref + "/" + a[i].oppref + "/" + a[i].numero, e.number);
        EXPECT_EQ(a[i].email, e.email);
        // Looks at the first character, so "" means no birthday; the date must then equal that of
        // a fresh Contact.
        if (*e.birth)
            EXPECT_EQ(a[i].dataNascita.format("%d/%m/%Y"), e.birth);
        else
            EXPECT_EQ(a[i].dataNascita, Contact().dataNascita);
        EXPECT_EQ(a[i].descrizione, e.note);
        EXPECT_EQ(b[i].descrizione, e.organisation);
    }
}

TEST(VCardSourceTest, Version21WithQuotedPrintableAndBareParameters)
{
    expectCards("contacts_21.vcf",
                {
                    {"Niccol\xF2", "Rossi", "39/347/1234567", "niccolo.rossi@example.it", "12/03/1980",
                     "Prima riga\r\nSeconda riga, cos\xEC lunga che va a capo", "Caff\xE8 Rossi"},
                    // No mobile: the first number.
                    {"Anna", "Verdi", "39/333/1234567", "", "", "", ""},
                });
}

TEST(VCardSourceTest, Version30WithFoldingGroupsAndEscapes)
{
    expectCards("contacts_30.vcf",
                {
                    {"Jos\xE9", "M\xFCller", "39/320/1112223", "jose@example.org", "04/11/1975",
                     "Cliente dal 2001; paga in contanti.\r\nSecondo rigo con una nota davvero molto lunga e "
                     "piegata, come vuole la norma",
                     "Rossi, Bianchi & C."},
                });
}

TEST(VCardSourceTest, Version40WithQuotedTypeListsAndTelephoneUris)
{
    expectCards(
        "contacts_40.vcf",
        {
            // No N: the formatted name split at its last space. A birthday without a year is none.
            {"Maria Luisa", "Verdi", "39/347/1234567", "", "", "Nota ? fuori codifica", ""},
            {"Lucia", "Bianchi", "39/333/1234567", "lucia@example.it", "01/01/1990", "", "\x80uro S.r.l."},
        });
}

TEST(VCardSourceTest, CardsOfDifferentVersionsInOneFile)
{
    test::TempDir dir;
    const std::string path = dir.file("tutti.vcf");
    // The texts are joined with nothing added between them, in the order 2.1, 4.0, 3.0, so a
    // reader that fixed the version from the first card would be caught.
    test::writeAll(path, test::readAll(test::converterFixture("contacts_21.vcf")) +
                             test::readAll(test::converterFixture("contacts_40.vcf")) +
                             test::readAll(test::converterFixture("contacts_30.vcf")));
    const ConversionResult r = VCardSource::Read(path, VCardSource::Description::Note);
    ASSERT_TRUE(r.ok);
    std::vector<std::string> names;
    for (const Contact& c : r.contacts)
        names.push_back(c.nome);
    // Cards keep their order in the file: two from 2.1, two from 4.0, one from 3.0.
    EXPECT_EQ(names, (std::vector<std::string>{"Niccol\xF2", "Anna", "Maria Luisa", "Lucia", "Jos\xE9"}));

    const ConversionResult missing = VCardSource::Read(dir.file("manca.vcf"), VCardSource::Description::Note);
    EXPECT_FALSE(missing.ok);
    EXPECT_NE(missing.message.find("manca.vcf"), std::string::npos);
}

TEST(VCardSourceTest, ParametersInEveryForm)
{
    // The same types written bare, as a list, as a quoted list and as a repeated TYPE; the last
    // line adds a group prefix and a quoted value holding a colon and a semicolon.
    const auto cards = VCardReader::Parse("BEGIN:VCARD\nVERSION:3.0\n"
                                          "TEL;CELL;VOICE:1\n"
                                          "TEL;TYPE=cell,voice:2\n"
                                          "TEL;type=\"Cell,Voice\":3\n"
                                          "TEL;TYPE=work;TYPE=mobile:4\n"
                                          "grp.TEL;X-LABEL=\"a:b;c\":5\n"
                                          "END:VCARD\n");
    ASSERT_EQ(cards.size(), 1u);
    const auto& p = cards[0].properties;
    // Five telephone lines, five properties: the VERSION line is not among them.
    ASSERT_EQ(p.size(), 5u);
    EXPECT_EQ(p[0].types, (std::vector<std::string>{"CELL", "VOICE"}));
    EXPECT_EQ(p[1].types, (std::vector<std::string>{"CELL", "VOICE"}));
    EXPECT_EQ(p[2].types, (std::vector<std::string>{"CELL", "VOICE"}));
    EXPECT_TRUE(p[3].HasType("MOBILE"));
    EXPECT_EQ(p[4].name, "TEL");
    // The value starts after the colon outside the quotes; cutting at the first colon would give
    // b;c":5 instead.
    EXPECT_EQ(p[4].value, "5");
}

} // namespace
} // namespace quillon
