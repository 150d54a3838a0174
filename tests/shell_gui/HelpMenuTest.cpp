#include "contact/Contact.h"
#include "phonebook/PhoneBook.h"
#include "settings/Options.h"
#include "shell/MainWindow.h"
#include "shell/options/OptionsDialog.h"
#include "shell/options/OptionsForm.h"
#include "widgets/CommandIds.h"
#include "widgets/HelpWindow.h"

#include "GatewaySim.h"
#include "ScriptedMessageBox.h"
#include "TempDir.h"
#include "TestInstallation.h"
#include "WidgetTest.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>

using namespace quillon;

namespace {

// The program with the help pages it ships, in its program folder.
class HelpMenuTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim.start());
        test::writeInstallation(program, sim);
        test::writeAll(data.file("options.ini"), test::kQuietOptions);
    }
    void TearDown() override
    {
        delete HelpWindow::Current();
        window.reset();
        sim.stop();
    }

    void start(bool withHelp)
    {
        if (withHelp)
            std::filesystem::copy(QUILLON_HELP_SOURCE, program.file("help"),
                                  std::filesystem::copy_options::recursive);
        window = std::make_unique<MainWindow>(test::startIn(program, data));
        ASSERT_TRUE(window->Initialize());
        window->show();
    }

    GatewaySim sim;
    test::TempDir program;
    test::TempDir data;
    std::unique_ptr<MainWindow> window;
};

} // namespace

TEST_F(HelpMenuTest, HelpOpensAtThePageOfTheActivePage)
{
    start(true);
    const struct
    {
        int page;
        const char* title;
    } cases[] = {{MainWindow::kQueuePage, "Controllo messaggi"},
                 {MainWindow::kPhoneBookPage, "Rubrica"},
                 {MainWindow::kComposePage, "Composizione messaggi"}};
    for (const auto& c : cases) {
        window->SetActivePage(c.page);
        ASSERT_TRUE(window->HandleCommand(CommandId::kHelp));
        HelpWindow* help = HelpWindow::Current();
        ASSERT_NE(help, nullptr);
        EXPECT_EQ(help->browser()->documentTitle(), QString::fromUtf8(c.title));
    }
    HelpWindow::Current()->resize(760, 560);
    test::saveScreenshot(HelpWindow::Current(), QStringLiteral("help_compose"));
}

TEST_F(HelpMenuTest, HelpInTheOptionsDialogOpensItsPageAndTakesInput)
{
    start(true);
    QString title;
    bool owned = false;
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        window->HandleCommand(CommandId::kHelp);
        if (HelpWindow* help = HelpWindow::Current()) {
            title = help->browser()->documentTitle();
            owned = help->parentWidget() == dialog;
            test::saveScreenshot(help, QStringLiteral("help_options"));
        }
        if (auto* d = qobject_cast<QDialog*>(dialog))
            d->reject();
    });
    window->HandleCommand(CommandId::kOptions);
    EXPECT_EQ(title, QStringLiteral("Opzioni"));
    EXPECT_TRUE(owned) << "while the dialog runs, the help is its window";
}

// Every tab of the options dialog has its section in the help, and every box is named there as the
// dialog words it.
TEST_F(HelpMenuTest, TheOptionsPageDescribesEveryTabAndBox)
{
    QTextDocument page;
    page.setHtml(QString::fromStdString(test::readAll(std::string(QUILLON_HELP_SOURCE) + "/options.html")));
    QStringList headings;
    for (QTextBlock block = page.begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().headingLevel() == 2)
            headings << block.text();
    }
    const QString text = page.toPlainText().simplified();

    PhoneBook book;
    const Options options;
    OptionsDialog dialog(OptionsForm::From(options), program.path(), book, Contact());
    QTabWidget* tabs = dialog.tabs();
    ASSERT_GT(tabs->count(), 0);
    for (int i = 0; i < tabs->count(); ++i) {
        EXPECT_TRUE(headings.contains(tabs->tabText(i).remove(QLatin1Char('&'))))
            << tabs->tabText(i).toStdString();
        for (QCheckBox* box : tabs->widget(i)->findChildren<QCheckBox*>()) {
            const QString label = box->text().remove(QLatin1Char('&')).simplified();
            EXPECT_TRUE(text.contains(label)) << label.toStdString();
        }
    }
}

TEST_F(HelpMenuTest, WithoutItsPagesTheHelpSaysWhichFileIsMissing)
{
    start(false);
    test::ScriptedMessageBox boxes;
    boxes.expect("manca il file");
    window->HandleCommand(CommandId::kHelp);
    boxes.verify();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_NE(boxes.shown()[0].text.find("help/compose.html"), std::string::npos) << boxes.shown()[0].text;
    EXPECT_EQ(HelpWindow::Current(), nullptr);
}
