#include "widgets/Choosers.h"

#include "TempDir.h"
#include "WidgetTest.h"

#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

using namespace quillon;

// File dialogs open where a person keeps files, not in the program's folder; then where the last file
// was chosen.
TEST(ChoosersTest, FileDialogsStartInTheDocumentsThenInTheLastFolderUsed)
{
    test::TempDir home;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    Choosers::ForgetLastFolder();
    const QString first = Choosers::StartFolder(QString());
    EXPECT_TRUE(first == documents || (!QDir(documents).exists() && first == QDir::homePath()))
        << first.toStdString();
    EXPECT_EQ(Choosers::StartFolder(QStringLiteral("/tmp")), QStringLiteral("/tmp"))
        << "a folder asked for is kept";

    Choosers::RememberFolderOf(QString::fromStdString(home.file("rubrica.qlx")));
    EXPECT_EQ(Choosers::StartFolder(QString()), QString::fromStdString(home.path()));
    Choosers::ForgetLastFolder();
}

TEST(ChoosersTest, Screenshot)
{
    FileDialogRequest request;
    request.caption = QStringLiteral("Apri");
    request.filter = QStringLiteral("Quillon Data (*.qlx);;File di testo (*.txt)");
    request.optionText = QStringLiteral("Aggiungi alla rubrica");
    QFileDialog* dialog = Choosers::createFileDialog(nullptr, request, false);
    dialog->setDirectory(QDir::rootPath());
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    test::saveScreenshot(dialog, QStringLiteral("file_dialog"));
    delete dialog;
}
