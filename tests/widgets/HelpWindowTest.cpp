#include "widgets/HelpWindow.h"

#include "ScriptedMessageBox.h"
#include "TempDir.h"
#include "WidgetTest.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <gtest/gtest.h>

using namespace quillon;

namespace {

// A help folder of two pages that lead to each other.
class HelpWindowTest : public testing::Test
{
protected:
    void SetUp() override
    {
        test::writeAll(folder.file("index.html"),
                       "<html><head><title>Indice della guida</title></head><body>"
                       "<h1>Indice</h1><a href=\"coda.html\">La coda</a></body></html>");
        test::writeAll(folder.file("coda.html"),
                       "<html><head><title>Controllo messaggi</title></head><body>"
                       "<h1>Controllo messaggi</h1><a href=\"index.html\">Indice</a>"
                       "</body></html>");
    }
    void TearDown() override { delete HelpWindow::Current(); }

    QString path() const { return QString::fromStdString(folder.path()); }
    test::TempDir folder;
};

} // namespace

TEST_F(HelpWindowTest, OpensAtThePageAskedForAndGoesBackForwardAndToTheIndex)
{
    ASSERT_TRUE(HelpWindow::Open(path(), QStringLiteral("coda.html")));
    HelpWindow* help = HelpWindow::Current();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->browser()->documentTitle(), QStringLiteral("Controllo messaggi"));
    EXPECT_TRUE(help->windowTitle().endsWith(QStringLiteral("Controllo messaggi")));
    EXPECT_FALSE(help->backButton()->isEnabled());

    QTest::mouseClick(help->indexButton(), Qt::LeftButton);
    EXPECT_EQ(help->browser()->documentTitle(), QStringLiteral("Indice della guida"));
    ASSERT_TRUE(help->backButton()->isEnabled());
    QTest::mouseClick(help->backButton(), Qt::LeftButton);
    EXPECT_EQ(help->browser()->documentTitle(), QStringLiteral("Controllo messaggi"));
    ASSERT_TRUE(help->forwardButton()->isEnabled());
    QTest::mouseClick(help->forwardButton(), Qt::LeftButton);
    EXPECT_EQ(help->browser()->documentTitle(), QStringLiteral("Indice della guida"));

    // A second F1 brings the same window to another page.
    ASSERT_TRUE(HelpWindow::Open(path(), QStringLiteral("coda.html")));
    EXPECT_EQ(HelpWindow::Current(), help);
    EXPECT_EQ(help->browser()->documentTitle(), QStringLiteral("Controllo messaggi"));
}

TEST_F(HelpWindowTest, ThePageTitledAsTheHelpNamesItOnce)
{
    test::writeAll(folder.file("index.html"), "<html><head><title>Guida di Quillon</title></head><body>"
                                              "<h1>Guida di Quillon</h1></body></html>");
    ASSERT_TRUE(HelpWindow::Open(path(), QStringLiteral("index.html")));
    EXPECT_EQ(HelpWindow::Current()->windowTitle(), QStringLiteral("Guida di Quillon"));
    ASSERT_TRUE(HelpWindow::Open(path(), QStringLiteral("coda.html")));
    EXPECT_EQ(HelpWindow::Current()->windowTitle(), QStringLiteral("Guida di Quillon - Controllo messaggi"));
    HelpWindow::Current()->resize(560, 300);
    test::saveScreenshot(HelpWindow::Current(), QStringLiteral("help_window"));
}

TEST_F(HelpWindowTest, AMissingPageNamesTheFileAndOpensNothing)
{
    test::ScriptedMessageBox boxes;
    boxes.expect("Impossibile aprire la guida: manca il file");
    EXPECT_FALSE(HelpWindow::Open(path(), QStringLiteral("opzioni.html")));
    boxes.verify();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_NE(boxes.shown()[0].text.find("opzioni.html"), std::string::npos);
    EXPECT_EQ(HelpWindow::Current(), nullptr);
}

TEST(HelpPageTest, AWindowsPageIsItsOwnOrItsNearestParents)
{
    QWidget window;
    window.setProperty(HelpWindow::kPageProperty, QStringLiteral("options.html"));
    QWidget page(&window);
    QWidget field(&page);
    EXPECT_EQ(HelpWindow::PageFor(&field, QStringLiteral("index.html")), QStringLiteral("options.html"));
    page.setProperty(HelpWindow::kPageProperty, QStringLiteral("strip.html"));
    EXPECT_EQ(HelpWindow::PageFor(&field, QStringLiteral("index.html")), QStringLiteral("strip.html"));
    EXPECT_EQ(HelpWindow::PageFor(nullptr, QStringLiteral("index.html")), QStringLiteral("index.html"));
}

TEST_F(HelpWindowTest, WhileAModalDialogRunsTheHelpBelongsToItAndTakesInput)
{
    QDialog options;
    options.setModal(true);
    options.show();
    ASSERT_TRUE(test::waitUntil([&] { return QApplication::activeModalWidget() == &options; }));
    ASSERT_TRUE(HelpWindow::Open(path(), QStringLiteral("index.html")));
    HelpWindow* help = HelpWindow::Current();
    EXPECT_EQ(help->parentWidget(), &options);
    EXPECT_TRUE(help->isWindow());
    options.close();
}
