#include "converter/ConverterWindow.h"

#include "ConverterGuiSupport.h"
#include "ScriptedChoosers.h"
#include "ScriptedMessageBox.h"
#include "TempDir.h"
#include "WidgetTest.h"
#include "converter/ConverterPage.h"
#include "converter/CsvConverterPage.h"
#include "converter/OutlookExpressConverterPage.h"
#include "widgets/HelpWindow.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>
#include <gtest/gtest.h>

using namespace quillon;
using namespace quillon::test;

namespace {

enum Page { kCsv, kOmniSms, kOutlook, kNokia, kOutlookExpress, kVCard };

class ConverterWindowTest : public ::testing::Test
{
protected:
    void SetUp() override { m_window.show(); }

    TempDir m_dir;
    ScriptedMessageBox m_boxes;
    ScriptedChoosers m_choosers;
    ScriptedMapping m_mapping;
    ConverterWindow m_window;
};

TEST_F(ConverterWindowTest, ShowsTheSixPagesInOrderWithConvertAndCloseOnly)
{
    EXPECT_EQ(m_window.windowTitle(), "Quillon Importer ver 0.7");
    const QStringList titles = {"File CSV",         "File OmniSMS 3",  "Outlook",
                                "Nokia Data Suite", "Outlook Express", "vCard"};
    ASSERT_EQ(m_window.tabs()->count(), titles.size());
    for (int i = 0; i < titles.size(); ++i)
        EXPECT_EQ(m_window.tabs()->tabText(i), titles[i]);
    EXPECT_EQ(m_window.tabs()->currentIndex(), kCsv);

    QStringList buttons;
    for (QPushButton* button : m_window.findChildren<QPushButton*>(Qt::FindDirectChildrenOnly))
        buttons << button->text();
    EXPECT_EQ(buttons, (QStringList{"Converti", "Chiudi"}));
}

TEST_F(ConverterWindowTest, ConvertActsOnAnActivatedPageAndTheWindowStaysOpenAfterASuccess)
{
    // The first page is activated with the window.
    EXPECT_TRUE(m_window.convertButton()->isEnabled());

    auto* csv = static_cast<CsvConverterPage*>(m_window.page(kCsv));
    csv->pathEdit()->setText(QString::fromStdString(converterGuiFixture("rubrica.csv")));
    csv->delimiterButton(2)->click();
    m_mapping.then([](FieldMappingDialog& dialog) { chooseNameSurnameNumber(dialog); });
    m_choosers.answer(m_dir.file("rubrica.qlx"));
    m_boxes.expect("Rubrica importata correttamente");
    m_window.convertButton()->click();

    m_boxes.verify();
    ASSERT_EQ(m_boxes.shown().size(), 1u);
    // How many contacts went to which file.
    EXPECT_EQ(m_boxes.shown()[0].text, "Rubrica importata correttamente: 1 contatto salvato in \"" +
                                           m_dir.file("rubrica.qlx") + "\".");
    EXPECT_EQ(m_boxes.shown()[0].title, "");
    EXPECT_TRUE(m_window.isVisible());
    // Converted: the page waits to be activated or changed again.
    EXPECT_FALSE(m_window.convertButton()->isEnabled());
    m_window.tabs()->setCurrentIndex(kOmniSms);
    EXPECT_TRUE(m_window.convertButton()->isEnabled());
    m_window.tabs()->setCurrentIndex(kCsv);
    EXPECT_TRUE(m_window.convertButton()->isEnabled());

    // A failure says only what went wrong, and the page stays ready.
    csv->pathEdit()->clear();
    m_boxes.expect("Manca il nome del file da convertire");
    m_window.convertButton()->click();
    m_boxes.verify();
    EXPECT_EQ(m_boxes.shown().size(), 2u);
    EXPECT_TRUE(m_window.convertButton()->isEnabled());

    m_window.closeButton()->click();
    EXPECT_FALSE(m_window.isVisible());
}

TEST_F(ConverterWindowTest, TheSuccessCountsTheContactsSaved)
{
    writeAll(m_dir.file("tre.csv"), "Nome;Cognome;Cellulare\nMario;Rossi;3471112222\nAnna;Verdi;333 1234567\n"
                                    "Luca;Neri;+39 320 1112223\n");
    auto* csv = static_cast<CsvConverterPage*>(m_window.page(kCsv));
    csv->pathEdit()->setText(QString::fromStdString(m_dir.file("tre.csv")));
    csv->delimiterButton(2)->click();
    // The columns named for their fields are mapped already.
    m_mapping.then([](FieldMappingDialog& dialog) { dialog.accept(); });
    m_choosers.answer(m_dir.file("tre.qlx"));
    m_boxes.expect("Rubrica importata correttamente: 3 contatti salvati in \"" + m_dir.file("tre.qlx") +
                   "\".");
    m_window.convertButton()->click();
    m_boxes.verify();
}

TEST_F(ConverterWindowTest, OutlookHereTellsHowToBringItsContactsAndCannotConvert)
{
    m_window.tabs()->setCurrentIndex(kOutlook);
    ConverterPage* page = m_window.page(kOutlook);
    QStringList labels;
    for (QLabel* label : page->findChildren<QLabel*>())
        labels << label->text();
    EXPECT_TRUE(labels.join(QLatin1Char(' ')).contains(QStringLiteral("si legge solo su Windows")))
        << labels.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(labels.join(QLatin1Char(' ')).contains(QStringLiteral("\"File CSV\" o \"vCard\"")));
    const QString choices[] = {"Secondo nome", "Titolo", "Indirizzo di casa", "Società"};
    for (int i = 0; i < 4; ++i) {
        auto* option = page->findChild<QRadioButton*>(QStringLiteral("option%1").arg(i));
        ASSERT_NE(option, nullptr);
        EXPECT_EQ(option->text(), choices[i]);
        EXPECT_EQ(option->isChecked(), i == 0);
        EXPECT_FALSE(option->isEnabled());
    }
    // "Converti" stays off, coming back to the page as well: no CreateDispatch error to meet.
    EXPECT_FALSE(m_window.convertButton()->isEnabled());
    m_window.tabs()->setCurrentIndex(kCsv);
    EXPECT_TRUE(m_window.convertButton()->isEnabled());
    m_window.tabs()->setCurrentIndex(kOutlook);
    EXPECT_FALSE(m_window.convertButton()->isEnabled());
    m_window.Convert();
    EXPECT_TRUE(m_boxes.shown().empty());
    EXPECT_TRUE(m_choosers.requests.empty());
}

TEST_F(ConverterWindowTest, OutlookExpressShowsTheExportStepsAndOnlyRemindsOfThem)
{
    auto* page = static_cast<OutlookExpressConverterPage*>(m_window.page(kOutlookExpress));
    m_window.tabs()->setCurrentIndex(kOutlookExpress);
    const QString steps = page->stepsText()->toPlainText();
    const QStringList lines = steps.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 18);
    EXPECT_EQ(lines[0], "1.  Esegui Outlook Express (se non già in esecuzione)");
    EXPECT_EQ(lines[1], "2.  Apri la rubrica di OE (sulla barra superire premere l'icona \"Outlook\")");
    EXPECT_EQ(lines[5], "    RICORDANDOTI di mettere l'estensione .csv, premere OK");
    EXPECT_EQ(lines[6],
              "6.  Seleziona i campi desiderati. Quillon può memorizzare nome, cognome, email, data di "
              "nascita, descrizione e numero di cellulare.");
    EXPECT_EQ(lines[8], "8.  Seleziona nell'utilità di conversione rubrica il pannello \"File CSV\" ");
    EXPECT_EQ(lines[11], "11. Seleziona la casella \"Considera la prima riga come intesazione dei campi.\"");
    EXPECT_EQ(lines[13],
              "13. Apparirà una finestra: impostate le corripsondenze tra i campi di Quillon e quelli "
              "di Outlook");
    EXPECT_EQ(lines[17], "17. seleziona il file creato ai punto 12, premere OK");
    EXPECT_TRUE(page->stepsText()->isReadOnly());

    m_boxes.expect("Leggere le istruzioni su come importare le rubriche di Outlook Express");
    m_window.convertButton()->click();
    m_boxes.verify();
    ASSERT_EQ(m_boxes.shown().size(), 1u);
    EXPECT_EQ(m_boxes.shown()[0].title, "");
    EXPECT_TRUE(m_choosers.requests.empty());
}

TEST_F(ConverterWindowTest, EveryPageShowsItsTextsWhole)
{
    const char* names[] = {"csv", "omnisms", "outlook", "nokia", "outlook_express", "vcard"};
    for (int i = 0; i < m_window.tabs()->count(); ++i) {
        m_window.tabs()->setCurrentIndex(i);
        SCOPED_TRACE(names[i]);
        expectNothingClipped(m_window);
        const QString path = saveScreenshot(&m_window, QStringLiteral("converter_%1").arg(names[i]));
        ASSERT_FALSE(path.isEmpty());
        // The file shows the page as drawn: the window's size, and more than a blank background.
        const QImage shot(path);
        EXPECT_EQ(shot.size(), m_window.grab().size());
        const QRgb background = shot.pixel(0, 0);
        bool drawn = false;
        for (int y = 0; y < shot.height() && !drawn; ++y)
            for (int x = 0; x < shot.width() && !drawn; ++x)
                drawn = shot.pixel(x, y) != background;
        EXPECT_TRUE(drawn);
    }
}

} // namespace

TEST_F(ConverterWindowTest, F1OpensTheConvertersHelpPage)
{
    TempDir help;
    test::writeAll(help.file("converter.html"),
                   "<html><head><title>Quillon Importer</title></head><body>Le schede</body></html>");
    m_window.SetHelpFolder(QString::fromStdString(help.path()));
    QTest::keyClick(m_window.tabs()->currentWidget(), Qt::Key_F1);
    ASSERT_NE(HelpWindow::Current(), nullptr);
    EXPECT_EQ(HelpWindow::Current()->browser()->documentTitle(), QStringLiteral("Quillon Importer"));
    delete HelpWindow::Current();
}
