#include "ConverterGuiSupport.h"
#include "ScopedEnv.h"
#include "ScriptedChoosers.h"
#include "ScriptedMessageBox.h"
#include "TempDir.h"
#include "WidgetTest.h"
#include "converter/NokiaConverterPage.h"
#include "converter/OmniSmsConverterPage.h"
#include "converter/VCardConverterPage.h"
#include "phonebook/PhoneBook.h"
#include "phonebook/PhoneBookFile.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace quillon;
using namespace quillon::test;

namespace {

struct FilePage
{
    const char* title;
    std::function<std::unique_ptr<ConverterPage>()> make;
    const char* filter;
    const char* defaultSuffix;
};

const FilePage kFilePages[] = {
    {"File OmniSMS 3", [] { return std::make_unique<OmniSmsConverterPage>(); },
     "Rubrica di OmniSMS (contacts.ini);;Tutti i file(*.*)", ""},
    {"Nokia Data Suite", [] { return std::make_unique<NokiaConverterPage>(); },
     "Campi delimitati da virgole(*.csv);;Campi delimitati da tabulazione (*.txt);;Tutti i file(*.*)", "csv"},
    {"vCard", [] { return std::make_unique<VCardConverterPage>(); },
     "Biglietti da visita vCard (*.vcf *.vcard);;Tutti i file(*.*)", "vcf"},
};

TEST(FileConverterPagesTest, AMissingFileNameIsToldAndAChosenFileFillsThePath)
{
    TempDir dir;
    for (const FilePage& p : kFilePages) {
        SCOPED_TRACE(p.title);
        ScriptedMessageBox boxes;
        ScriptedChoosers choosers;
        std::unique_ptr<ConverterPage> page = p.make();
        EXPECT_EQ(page->title(), p.title);
        auto* path = page->findChild<QLineEdit*>(QStringLiteral("pathEdit"));
        ASSERT_NE(path, nullptr);
        path->clear();
        boxes.expect("Manca il nome del file da convertire");
        EXPECT_FALSE(page->Convert());
        boxes.verify();

        choosers.answer(dir.file("scelto"));
        page->findChild<QPushButton*>(QStringLiteral("browseButton"))->click();
        ASSERT_EQ(choosers.requests.size(), 1u);
        EXPECT_EQ(choosers.requests[0].request.filter, p.filter);
        EXPECT_EQ(choosers.requests[0].request.defaultSuffix, p.defaultSuffix);
        EXPECT_TRUE(choosers.requests[0].request.fileMustExist);
        EXPECT_EQ(path->text().toStdString(), dir.file("scelto"));
    }
}

TEST(FileConverterPagesTest, OmniSmsStartsOnItsFileUnderWineOnlyWhenItIsThere)
{
    TempDir home;
    const test::ScopedEnv homeHere("HOME", home.path());
    EXPECT_TRUE(OmniSmsConverterPage().pathEdit()->text().isEmpty());

    const std::string folder = home.path() + "/.wine/drive_c/programmi/omnisms3";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
    writeAll(folder + "/contacts.ini", "[{-none-}]\r\n");
    EXPECT_EQ(OmniSmsConverterPage().pathEdit()->text().toStdString(), folder + "/contacts.ini");
}

TEST(FileConverterPagesTest, EachPageSavesTheContactsItReads)
{
    struct Case
    {
        const char* name;
        std::function<std::unique_ptr<ConverterPage>()> make;
        const char* fixture;
        int option; // the description chosen, -1 for a page without one
        const char* cognome;
        const char* descrizione;
    };
    const Case cases[] = {
        {"omnisms", [] { return std::make_unique<OmniSmsConverterPage>(); }, "contacts.ini", -1, "",
         "Colleghi"},
        {"nokia", [] { return std::make_unique<NokiaConverterPage>(); }, "nokia.csv", -1, "Rossi", ""},
        {"vcard-nota", [] { return std::make_unique<VCardConverterPage>(); }, "rubrica.vcf", 0, "Rossi",
         "Collega"},
        {"vcard-org", [] { return std::make_unique<VCardConverterPage>(); }, "rubrica.vcf", 1, "Rossi",
         "Rossi Srl"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedMessageBox boxes;
        ScriptedChoosers choosers;
        std::unique_ptr<ConverterPage> page = c.make();
        if (c.option >= 0)
            page->findChild<QRadioButton*>(QStringLiteral("option%1").arg(c.option))->click();
        page->findChild<QLineEdit*>(QStringLiteral("pathEdit"))
            ->setText(QString::fromStdString(converterGuiFixture(c.fixture)));
        const std::string target = dir.file(std::string(c.name) + ".qlx");
        choosers.answer(target);
        EXPECT_TRUE(page->Convert());

        PhoneBook book;
        ASSERT_EQ(book.Load(target, PhoneBookFile::Plain, {}, false), PhoneBookFile::kOk);
        ASSERT_EQ(book.Count(), 1u);
        const Contact& mario = book.Contacts().front();
        EXPECT_EQ(mario.nome, "Mario");
        EXPECT_EQ(mario.cognome, c.cognome);
        EXPECT_EQ(mario.intpref + "/" + mario.oppref + "/" + mario.numero, "39/347/1234567");
        EXPECT_EQ(mario.descrizione, c.descrizione);
    }
}

TEST(FileConverterPagesTest, TheDescriptionChoicesOfTheVCardPage)
{
    VCardConverterPage page;
    EXPECT_EQ(page.findChild<QRadioButton*>(QStringLiteral("option0"))->text(), "Nota");
    EXPECT_EQ(page.findChild<QRadioButton*>(QStringLiteral("option1"))->text(), "Organizzazione");
    EXPECT_TRUE(page.findChild<QRadioButton*>(QStringLiteral("option0"))->isChecked());
}

} // namespace
