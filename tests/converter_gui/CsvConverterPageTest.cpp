/*
 * Tests the CSV page on its own and then the dialog that maps columns to contact fields. The
 * fixture prepares a page ready to convert, and each test changes one thing and calls Convert(). A
 * full run goes through the path and delimiter, the mapping dialog, the reading of the rows, the
 * choice of the target file and, for a protected phonebook, the password. The failure tests check
 * at which step the run stops, by looking at which of the later dialogs were asked for. Files that
 * were written are loaded back through PhoneBook.
 */
#include "converter/CsvConverterPage.h"

#include "ConverterGuiSupport.h"
#include "ScriptedChoosers.h"
#include "ScriptedMessageBox.h"
#include "ScriptedPasswords.h"
#include "TempDir.h"
#include "WidgetTest.h"
#include "converter/FieldMappingDialog.h"
#include "phonebook/PhoneBook.h"
#include "phonebook/PhoneBookFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

using namespace quillon;
using namespace quillon::test;

namespace {

// The scripted dialogs come before m_page in member order, so they are in place when the page is
// built and still there when it is destroyed.
class CsvConverterPageTest : public ::testing::Test
{
protected:
    // Leaves the page with a readable file and the right separator, so a test that calls Convert()
    // without further changes gets as far as the mapping dialog.
    void SetUp() override
    {
        m_page.show();
        m_page.pathEdit()->setText(QString::fromStdString(converterGuiFixture("rubrica.csv")));
        m_page.delimiterButton(2)->click(); // "punto e virgola"
    }

    // The contacts of a phonebook file written by the page.
    PhoneBook::ContactList loaded(const std::string& path, int kind, const std::string& password = {})
    {
        PhoneBook book;
        // The kind is checked from the file itself before loading with it. These are EXPECTs
        // because an ASSERT cannot be used in a function that returns a value; after a failure the
        // list is whatever the book holds.
        EXPECT_EQ(PhoneBookFile::DetectKindOfFile(path), kind);
        EXPECT_EQ(book.Load(path, kind, password, false), PhoneBookFile::kOk);
        return book.Contacts();
    }

    TempDir m_dir;
    ScriptedMessageBox m_boxes;
    ScriptedChoosers m_choosers;
    ScriptedPasswords m_passwords;
    ScriptedMapping m_mapping;
    CsvConverterPage m_page;
};

TEST_F(CsvConverterPageTest, StartsWithHeaderOnCommaAndTheOtherFieldOnlyWithOther)
{
    // A new page, because SetUp has already changed the path and the delimiter of m_page.
    CsvConverterPage fresh;
    EXPECT_EQ(fresh.title(), "File CSV");
    EXPECT_TRUE(fresh.pathEdit()->text().isEmpty());
    EXPECT_EQ(fresh.headerBox()->text(), "Considera la prima riga come intesazione dei campi.");
    EXPECT_TRUE(fresh.headerBox()->isChecked());
    const QString names[] = {"tabulazione", "virgola", "punto e virgola", "altro"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(fresh.delimiterButton(i)->text(), names[i]);
        // Index 1 is "virgola", the one delimiter marked at the start.
        EXPECT_EQ(fresh.delimiterButton(i)->isChecked(), i == 1) << i;
    }
    EXPECT_FALSE(fresh.otherDelimiterEdit()->isEnabled());
    fresh.delimiterButton(3)->click();
    EXPECT_TRUE(fresh.otherDelimiterEdit()->isEnabled());
    // Leaving "altro" must turn the field off again, which the check at the start alone would not
    // show.
    fresh.delimiterButton(0)->click();
    EXPECT_FALSE(fresh.otherDelimiterEdit()->isEnabled());
}

TEST_F(CsvConverterPageTest, ConvertsToAPlainAndToAProtectedPhoneBook)
{
    struct Case
    {
        bool protect;
        std::string password;
    };
    // Both conversions run on the same page, so the second also shows that a page can convert
    // again after a success.
    for (const Case& c : {Case{false, ""}, Case{true, "segreto"}}) {
        SCOPED_TRACE(c.protect);
        const std::string target = m_dir.file(c.protect ? "protetta.qlx" : "rubrica.qlx");
        m_mapping.then([](FieldMappingDialog& dialog) { chooseNameSurnameNumber(dialog); });
        // The second argument answers the option offered in the save dialog, so the password is
        // queued only where the option is on.
        m_choosers.answer(target, c.protect);
        if (c.protect)
            m_passwords.answer(c.password);

        EXPECT_TRUE(m_page.Convert());

        ASSERT_EQ(m_choosers.requests.size(), 1u);
        EXPECT_TRUE(m_choosers.requests[0].save);
        EXPECT_EQ(m_choosers.requests[0].request.optionText, "Proteggi il file con password");
        // Emptied so that the next pass again finds exactly one request, at index 0.
        m_choosers.requests.clear();
        // The expected kind follows the option: a file saved with it on must be recognised as
        // Protected, not merely load with the password.
        const PhoneBook::ContactList contacts =
            loaded(target, c.protect ? PhoneBookFile::Protected : PhoneBookFile::Plain, c.password);
        ASSERT_EQ(contacts.size(), 1u);
        const Contact& mario = contacts.front();
        EXPECT_EQ(mario.nome, "Mario");
        EXPECT_EQ(mario.cognome, "Rossi");
        // The number comes back in three parts, as in 39, 347 and 1234567.
        EXPECT_EQ(mario.intpref, "39");
        EXPECT_EQ(mario.oppref, "347");
        EXPECT_EQ(mario.numero, "1234567");
    }
    // Two conversions but one password request: the plain one must not ask.
    EXPECT_EQ(m_passwords.asked, 1);
}

TEST_F(CsvConverterPageTest, TheDelimiterAndTheHeaderChoiceReachTheReader)
{
    // Header off: the examples come from the first line as well; "altro" with ";" typed splits as
    // "punto e virgola" does.
    m_page.delimiterButton(3)->click();
    // The fixture also uses semicolons, so the columns can be found by name only if the typed
    // character is used for splitting.
    m_page.otherDelimiterEdit()->setText(";");
    m_page.headerBox()->setChecked(false);
    m_mapping.then([](FieldMappingDialog& dialog) {
        // With the header on, the example would be a contact's name. With it off, the first line
        // supplies both the column names and the examples, so "Nome" stands beside "Nome".
        EXPECT_EQ(dialog.example(FieldMapping::kNome)->text(), "Nome");
        // A column not named for the surname, so that its example can come only from this choice.
        choose(dialog, FieldMapping::kCognome, QStringLiteral("Cellulare"));
        EXPECT_EQ(dialog.example(FieldMapping::kCognome)->text(), "Cellulare");
        // Rejecting ends the run here, since the test is interested just in what the dialog shows;
        // Convert() therefore returns false.
        dialog.reject();
    });
    EXPECT_FALSE(m_page.Convert());
}

TEST_F(CsvConverterPageTest, MissingFileOrDelimiterIsToldAndNothingIsRead)
{
    struct Case
    {
        const char* path;
        const char* other; // nullptr: keep "punto e virgola"
        const char* message;
    };
    // The second case gives a path but an empty delimiter, and the message is about the delimiter:
    // that check comes before any attempt to read x.csv.
    for (const Case& c : {Case{"", nullptr, "Manca il nome del file da convertire"},
                          Case{"x.csv", "", "Manca il delimitatore"}}) {
        SCOPED_TRACE(c.message);
        m_page.pathEdit()->setText(QString::fromUtf8(c.path));
        if (c.other) {
            m_page.delimiterButton(3)->click();
            m_page.otherDelimiterEdit()->setText(QString::fromUtf8(c.other));
        }
        m_boxes.expect(c.message);
        EXPECT_FALSE(m_page.Convert());
        m_boxes.verify();
        // An ASSERT, because back() needs at least one box.
        ASSERT_FALSE(m_boxes.shown().empty());
        EXPECT_EQ(m_boxes.shown().back().title, "Attenzione");
    }
    // Neither case got as far as the mapping dialog.
    EXPECT_EQ(m_mapping.asked, 0);
}

TEST_F(CsvConverterPageTest, AFileThatCannotBeReadShowsTheReadersReason)
{
    m_page.pathEdit()->setText(QString::fromStdString(m_dir.file("manca.csv")));
    m_boxes.expect("manca.csv");
    EXPECT_FALSE(m_page.Convert());
    // The file is read before the dialog opens, as the dialog needs its columns, so a failed read
    // must leave the dialog unasked.
    EXPECT_EQ(m_mapping.asked, 0);
}

TEST_F(CsvConverterPageTest, ARowThatDoesNotMatchTheMappingIsToldAndNothingIsSaved)
{
    // The heading has three columns but the row two. The mapping can still be made from the
    // heading, with the number at column 2, and the mismatch shows when the row is read.
    writeAll(m_dir.file("corta.csv"), "Nome;Cognome;Cellulare\r\nMario;Rossi\r\n");
    m_page.pathEdit()->setText(QString::fromStdString(m_dir.file("corta.csv")));
    m_mapping.then([](FieldMappingDialog& dialog) { chooseNameSurnameNumber(dialog); });
    m_boxes.expect("Campi non corrispondenti alle impostazioni");
    EXPECT_FALSE(m_page.Convert());
    m_boxes.verify();
    EXPECT_EQ(m_boxes.shown().back().title, "Attenzione");
    // The rows are checked before a target is asked for, so no file can be left half done.
    EXPECT_TRUE(m_choosers.requests.empty());
}

TEST_F(CsvConverterPageTest, CancelInTheMappingWritesNothingAndSaysNothing)
{
    m_mapping.then([](FieldMappingDialog& dialog) { dialog.reject(); });
    EXPECT_FALSE(m_page.Convert());
    // The dialog was asked for once; cancelling is a choice of the user and not an error, hence no
    // message either.
    EXPECT_EQ(m_mapping.asked, 1);
    EXPECT_TRUE(m_choosers.requests.empty());
    EXPECT_TRUE(m_boxes.shown().empty());
}

TEST_F(CsvConverterPageTest, BrowseOpensOnTheCurrentPathWithTheCsvTypes)
{
    // Just a name: the chooser is scripted, so no such file has to be created.
    const std::string chosen = m_dir.file("altra.csv");
    m_choosers.answer(chosen);
    QPushButton* browse = m_page.findChild<QPushButton*>(QStringLiteral("browseButton"));
    ASSERT_NE(browse, nullptr);
    EXPECT_EQ(browse->text(), "Sfoglia...");
    // Kept before the click, because the chosen path replaces the text of the field.
    const QString before = m_page.pathEdit()->text();
    browse->click();

    ASSERT_EQ(m_choosers.requests.size(), 1u);
    const FileDialogRequest& request = m_choosers.requests[0].request;
    EXPECT_FALSE(m_choosers.requests[0].save);
    EXPECT_TRUE(request.fileMustExist);
    EXPECT_EQ(request.dir, before);
    EXPECT_EQ(request.filter, "Campi delimitati da virgole(*.csv);;Campi delimitati da tabulazione (*.txt);;"
                              "Tutti i file(*.*)");
    EXPECT_EQ(request.defaultSuffix, "csv");
    EXPECT_EQ(m_page.pathEdit()->text().toStdString(), chosen);
}

TEST(FieldMappingDialogTest, OffersTheNamedColumnsInFileOrderAfterTheEmptyEntryWithTheirExamples)
{
    CsvSource::Preview preview;
    // The second column has no name but does have an example; it must not be offered, yet it still
    // counts in the numbering of the columns after it.
    preview.columns = {"Nota", "", "Nome", "Cellulare", "Posta"};
    preview.examples = {"collega", "x", "Mario", "+39 347 1234567", "mario@example.it"};
    FieldMappingDialog dialog(preview);
    dialog.show();

    EXPECT_EQ(dialog.windowTitle(), "Corrispondenza campi");
    QStringList labels;
    for (QLabel* label : dialog.findChildren<QLabel*>())
        labels << label->text();
    for (const char* text :
         {"Nome:", "Cognome:", "Descrizione:", "Numero di cellulare:", "Indirizzo e-mail",
          "Data di nascita:", "NB. Selezionare il \"vuoto\" per non associare nessun campo"})
        EXPECT_TRUE(labels.contains(QString::fromUtf8(text))) << text;
    for (int field = 0; field < FieldMapping::kFieldCount; ++field) {
        SCOPED_TRACE(field);
        QComboBox* box = dialog.choice(field);
        // The empty entry and four named columns.
        ASSERT_EQ(box->count(), 5);
        const QString texts[] = {"", "Nota", "Nome", "Cellulare", "Posta"};
        // Each entry carries its column number in the file and not its position in the list:
        // "Nota" is entry 1 but column 0, and "Nome" is entry 2 and column 2 because the unnamed
        // column 1 is skipped. The empty entry carries -1.
        const int columns[] = {-1, 0, 2, 3, 4};
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(box->itemText(i), texts[i]);
            EXPECT_EQ(box->itemData(i).toInt(), columns[i]);
        }
        EXPECT_TRUE(dialog.example(field)->isReadOnly());
    }
    // The columns named for a field are chosen with their examples; the others wait for the user.
    FieldMapping expected;
    expected.column[FieldMapping::kNome] = 2;
    expected.column[FieldMapping::kNumero] = 3;
    EXPECT_EQ(dialog.mapping().column, expected.column);
    EXPECT_EQ(dialog.example(FieldMapping::kNome)->text(), "Mario");
    EXPECT_EQ(dialog.example(FieldMapping::kNumero)->text(), "+39 347 1234567");
    EXPECT_TRUE(dialog.example(FieldMapping::kEmail)->text().isEmpty());

    choose(dialog, FieldMapping::kDescrizione, QStringLiteral("Nota"));
    choose(dialog, FieldMapping::kEmail, QStringLiteral("Posta"));
    EXPECT_EQ(dialog.example(FieldMapping::kDescrizione)->text(), "collega");
    EXPECT_EQ(dialog.example(FieldMapping::kEmail)->text(), "mario@example.it");
    // A copy taken after the two choices; the change to the number field further down does not
    // touch it.
    const FieldMapping mapping = dialog.mapping();
    EXPECT_EQ(mapping.column[FieldMapping::kDescrizione], 0);
    // "Posta" is the fourth named column but column 4 of the file, counting from 0 with the
    // unnamed one.
    EXPECT_EQ(mapping.column[FieldMapping::kEmail], 4);
    EXPECT_EQ(mapping.column[FieldMapping::kCognome], -1);
    // Works because the dialog was shown above; on a hidden dialog every widget would be skipped
    // and nothing checked.
    expectNothingClipped(dialog);
    saveScreenshot(&dialog, QStringLiteral("converter_field_mapping"));

    // Back to the empty entry: no column, no example.
    dialog.choice(FieldMapping::kNumero)->setCurrentIndex(0);
    EXPECT_TRUE(dialog.example(FieldMapping::kNumero)->text().isEmpty());
    EXPECT_EQ(dialog.mapping().column[FieldMapping::kNumero], -1);
}

} // namespace
