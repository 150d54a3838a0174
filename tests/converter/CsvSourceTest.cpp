/*
 * Checks how delimited lines become contacts, first with rows written in the tests and then with
 * exported address books. ReadLines turns a file into logical lines, PreviewOf splits off column
 * names and an example row, FromColumnNames derives a mapping from the names, and Read fills the
 * contacts through a mapping. Columns count from 0, and -1 leaves a field unmapped. Contact texts
 * are Windows-1252, hence escapes such as \xF2 in the expected values.
 */
#include "converter/ConverterSources.h"
#include "converter/DelimitedText.h"

#include "Fixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace quillon {
namespace {

using ::testing::ElementsAre;

// The parameters follow the order of the column array, which the expected arrays further down
// share. All six are plain ints, so two swapped arguments compile and map the wrong fields.
FieldMapping mappingOf(int nome, int cognome, int descrizione, int numero, int email, int nascita)
{
    FieldMapping m;
    m.column = {nome, cognome, descrizione, numero, email, nascita};
    return m;
}

// Gives access by position through pointers into r.contacts. They are valid only while r exists
// and its contacts stay unchanged, so do not pass a temporary result.
std::vector<const Contact*> listOf(const ConversionResult& r)
{
    std::vector<const Contact*> out;
    for (const Contact& c : r.contacts)
        out.push_back(&c);
    return out;
}

TEST(CsvSourceTest, ReadsRowsThroughTheMapping)
{
    const FieldMapping m = mappingOf(0, 1, -1, 2, -1, -1);
    struct Case
    {
        std::vector<std::string> lines;
        bool header;
        // A row of two strings checks the names only; a row of five also checks the three parts of
        // the number.
        std::vector<std::vector<std::string>> expected; // nome, cognome[, intpref, oppref, numero]
    } const cases[] = {
        {{"Nome;Cognome;Numero", "Mario;Rossi;+39 347 1234567"},
         true,
         {{"Mario", "Rossi", "39", "347", "1234567"}}},
        // Mobile numbers written the national way are Italian.
        {{"Nome;Cognome;Numero", "Anna;Verdi;3471234567", "Luca;Neri;347 5556667"},
         true,
         {{"Anna", "Verdi", "39", "347", "1234567"}, {"Luca", "Neri", "39", "347", "5556667"}}},
        // Without the header option the names row is a contact too.
        {{"Nome;Cognome;Numero", "Mario;Rossi;+39 347 1234567"},
         false,
         {{"Nome", "Cognome"}, {"Mario", "Rossi", "39", "347", "1234567"}}},
        // Blank lines at the end are not rows.
        {{"Mario;Rossi;+39 347 1234567", "", ""}, false, {{"Mario", "Rossi", "39", "347", "1234567"}}},
    };
    for (const auto& c : cases) {
        const ConversionResult r = CsvSource::Read(c.lines, ";", c.header, m);
        ASSERT_TRUE(r.ok) << r.message;
        // Also keeps the index into c.expected within bounds in the loop below.
        ASSERT_EQ(r.contacts.size(), c.expected.size());
        size_t i = 0;
        for (const Contact& contact : r.contacts) {
            const auto& e = c.expected[i++];
            EXPECT_EQ(contact.nome, e[0]);
            EXPECT_EQ(contact.cognome, e[1]);
            // The mapping has -1 for the description, so nothing may be put there.
            EXPECT_TRUE(contact.descrizione.empty());
            if (e.size() == 2)
                continue; // the names row: what its number column makes is of no interest
            // The slashes keep the parts apart: "347 5556667" must give 39/347/5556667, and a
            // digit that slipped from one part to the next would show.
            EXPECT_EQ(contact.intpref + "/" + contact.oppref + "/" + contact.numero,
                      e[2] + "/" + e[3] + "/" + e[4]);
        }
    }
}

TEST(CsvSourceTest, ARowShorterThanTheMappingFailsTheWholeFile)
{
    // The mapping reaches column 2 and so needs three fields, but the second row has two.
    const std::vector<std::string> lines = {"Mario;Rossi;+39 347 1234567", "Anna;Verdi",
                                            "Luca;Neri;333 1234567"};
    // No line contains a comma, so with that delimiter the rows have no fields at all. A wrongly
    // chosen delimiter therefore fails in the same way as a short row.
    for (const std::string& delimiter : {std::string(";"), std::string(",")}) {
        const ConversionResult r = CsvSource::Read(lines, delimiter, false, mappingOf(0, 1, -1, 2, -1, -1));
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, "Campi non corrispondenti alle impostazioni");
        // The first row is good when split at semicolons, yet its contact is not handed out
        // either: the result is all or nothing.
        EXPECT_TRUE(r.contacts.empty());
    }
    // The column count is against the largest column in use, whatever field it fills.
    EXPECT_TRUE(CsvSource::Read({"a;b"}, ";", false, mappingOf(-1, -1, -1, -1, 1, -1)).ok);
    // Two fields make 1 the last usable column, so the mapping above passes and this one, which
    // asks for column 2, fails.
    EXPECT_FALSE(CsvSource::Read({"a;b"}, ";", false, mappingOf(-1, -1, -1, -1, -1, 2)).ok);
}

TEST(CsvSourceTest, PreviewShowsColumnsAndExamples)
{
    const std::vector<std::string> lines = {"Nome,Cognome", "Mario,Rossi"};
    // With a header the first line gives the names and the example comes from the line after it.
    CsvSource::Preview p = CsvSource::PreviewOf(lines, ",", true);
    EXPECT_THAT(p.columns, ElementsAre("Nome", "Cognome"));
    EXPECT_THAT(p.examples, ElementsAre("Mario", "Rossi"));
    // Without a header the first line is data, so it is its own example.
    p = CsvSource::PreviewOf(lines, ",", false);
    EXPECT_THAT(p.examples, ElementsAre("Nome", "Cognome"));
    // A header with no row below it gives no examples and does not fail.
    EXPECT_TRUE(CsvSource::PreviewOf({"Nome,Cognome"}, ",", true).examples.empty());
}

TEST(CsvSourceTest, ColumnsNamedForAFieldAreMappedToIt)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> columns;
        // Holds the column for each field, or -1 when no name fits. In "written loosely" the
        // number is 4, from "cellulare ", although " telefono" stands earlier at 1, and "Note" is
        // not taken for the description.
        std::array<int, FieldMapping::kFieldCount>
            mapping; // nome, cognome, descrizione, numero, email, nascita
    } const cases[] = {
        {"ours",
         {"Nome", "Cognome", "Descrizione", "Cellulare", "E-mail", "Data di nascita"},
         {0, 1, 2, 3, 4, 5}},
        // Case and spaces around the name do not count; a mobile column is taken before a phone column.
        {"written loosely", {"", " telefono", "NOME", "Note", "cellulare ", "email"}, {2, -1, -1, 4, 5, -1}},
        {"only a phone", {"Nome", "Telefono"}, {0, -1, -1, 1, -1, -1}},
        {"Outlook",
         {"First Name", "Last Name", "Mobile Phone", "E-mail Address", "Birthday"},
         {0, 1, -1, 2, 3, 4}},
        {"Outlook in Italian",
         {"Titolo", "Nome", "Cognome", "Cellulare", "Indirizzo posta elettronica", "Compleanno"},
         {1, 2, -1, 3, 4, 5}},
        {"nothing known", {"a", "b"}, {-1, -1, -1, -1, -1, -1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FieldMapping::FromColumnNames(c.columns).column, c.mapping) << c.name;

    // The exports of the fixtures.
    std::string error;
    auto lines = DelimitedText::ReadLines(test::converterFixture("thunderbird.csv"), ",", error);
    ASSERT_TRUE(lines) << error;
    EXPECT_EQ(FieldMapping::FromColumnNames(CsvSource::PreviewOf(*lines, ",", true).columns).column,
              (std::array<int, FieldMapping::kFieldCount>{0, 1, -1, 11, 4, -1}));
    lines = DelimitedText::ReadLines(test::converterFixture("google_contacts.csv"), ",", error);
    ASSERT_TRUE(lines) << error;
    // The description stays -1 although this export has a "Notes" column at 25: that name is not
    // recognised, and the import test below maps it by hand.
    EXPECT_EQ(FieldMapping::FromColumnNames(CsvSource::PreviewOf(*lines, ",", true).columns).column,
              (std::array<int, FieldMapping::kFieldCount>{1, 3, -1, 32, 30, 14}));
}

TEST(CsvSourceTest, BirthDatesAsAddressBooksWriteThem)
{
    struct Case
    {
        const char* text;
        // Dates with slashes or dots are read day first, so "1/2/75" is 1 February 1975. Two-digit
        // years can fall in either century: 75 gives 1975 and 07 gives 2007.
        int year, month, day; // year 0: no birth date
    } const cases[] = {
        {"12/03/1980", 1980, 3, 12},
        {"1/2/75", 1975, 2, 1},
        {"5/6/07", 2007, 6, 5},
        {"1980-03-12", 1980, 3, 12},
        {"12.03.1980", 1980, 3, 12},
        {"12/03/1980 10:30:00", 1980, 3, 12},
        {"1980-03-12T08:00:00Z", 1980, 3, 12},
        {"--05-12", 0, 0, 0},
        {"31/02/1980", 0, 0, 0},
        {"compleanno", 0, 0, 0},
        {"", 0, 0, 0},
        {"12/03", 0, 0, 0},
    };
    for (const Case& c : cases) {
        // A new contact for each case, so that a date from the case before cannot remain.
        Contact contact;
        // Fill succeeds for unreadable dates as well: "31/02/1980" costs the contact its birth
        // date, not the whole row.
        ASSERT_TRUE(ContactRows::Fill({"x", c.text}, mappingOf(0, -1, -1, -1, -1, 1), contact));
        if (c.year == 0) {
            // Compared with a new Contact, so the test need not know how a missing date is stored.
            EXPECT_EQ(contact.dataNascita, Contact().dataNascita) << c.text;
            continue;
        }
        int y, mo, d, h, mi, s;
        ASSERT_TRUE(contact.dataNascita.toParts(y, mo, d, h, mi, s)) << c.text;
        // Hour and minute must be 0 even for "12/03/1980 10:30:00": a time after the date is
        // accepted but dropped.
        EXPECT_EQ(std::vector<int>({y, mo, d, h, mi}), std::vector<int>({c.year, c.month, c.day, 0, 0}))
            << c.text;
    }
}

TEST(CsvSourceTest, GoogleContactsExport)
{
    std::string error;
    const auto lines = DelimitedText::ReadLines(test::converterFixture("google_contacts.csv"), ",", error);
    ASSERT_TRUE(lines) << error;
    const CsvSource::Preview p = CsvSource::PreviewOf(*lines, ",", true);
    // Stops the test if columns are missing, since the lines below index up to 25 and the mapping
    // uses 32, the last of the 33.
    ASSERT_EQ(p.columns.size(), 33u);
    EXPECT_EQ(p.columns[25], "Notes");
    EXPECT_EQ(p.examples[0], "Rossi, Mario");
    // The quoted note keeps its line break and comma, and its doubled quotes become single ones,
    // so the contact still takes one row.
    EXPECT_EQ(p.examples[25], "Prima riga\r\nSeconda, con \"virgolette\"");

    const ConversionResult r = CsvSource::Read(*lines, ",", true, mappingOf(1, 3, 25, 32, 30, 14));
    ASSERT_TRUE(r.ok) << r.message;
    const auto contacts = listOf(r);
    ASSERT_EQ(contacts.size(), 2u);
    EXPECT_EQ(contacts[0]->nome, "Mario");
    EXPECT_EQ(contacts[0]->cognome, "Rossi");
    EXPECT_EQ(contacts[0]->descrizione, "Prima riga\r\nSeconda, con \"virgolette\"");
    EXPECT_EQ(contacts[0]->email, "mario.rossi@example.it");
    EXPECT_EQ(contacts[0]->oppref + "/" + contacts[0]->numero, "347/1234567");
    EXPECT_EQ(contacts[0]->dataNascita.format("%d/%m/%Y"), "12/03/1980");
    EXPECT_EQ(contacts[1]->nome, "Niccol\xF2");
    // A contact with no birth date keeps the value of a new Contact.
    EXPECT_EQ(contacts[1]->dataNascita, Contact().dataNascita);
}

TEST(CsvSourceTest, ThunderbirdExportInWindows1252)
{
    std::string error;
    const auto lines = DelimitedText::ReadLines(test::converterFixture("thunderbird.csv"), ",", error);
    ASSERT_TRUE(lines) << error;
    // Thunderbird ends every line with a comma: one empty column more than its names.
    const ConversionResult r = CsvSource::Read(*lines, ",", true, mappingOf(0, 1, 26, 11, 4, -1));
    ASSERT_TRUE(r.ok) << r.message;
    const auto contacts = listOf(r);
    // Has to hold before contacts[0] and contacts[1] are used, as operator[] does not check its
    // index.
    ASSERT_EQ(contacts.size(), 2u);
    EXPECT_EQ(contacts[0]->nome, "Jos\xE9");
    EXPECT_EQ(contacts[0]->cognome, "M\xFCller");
    EXPECT_EQ(contacts[0]->descrizione, "M\xFCller & S\xF6hne, S.p.A.");
    EXPECT_EQ(contacts[0]->intpref + "/" + contacts[0]->oppref + "/" + contacts[0]->numero, "39/320/1112223");
    EXPECT_EQ(contacts[1]->descrizione, "Caff\xE8 Verdi");
    EXPECT_TRUE(contacts[1]->email.empty());
}

} // namespace
} // namespace quillon
