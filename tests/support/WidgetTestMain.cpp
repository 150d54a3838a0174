// The main of every widget test program: one QApplication on the platform CTest chose (offscreen).
#include "RunAllTests.h"
#include "widgets/EditableComboAccessible.h"
#include "widgets/ItalianInterface.h"
#include "widgets/QtMessageBox.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    quillon::UseItalianDatesInQtDialogs();
    QApplication app(argc, argv);
    // Tests see what a user sees: the Italian interface.
    quillon::UseItalianInterface(app);
    quillon::EditableComboAccessible::Install();
    testing::InitGoogleTest(&argc, argv);
    return quillon::test::runAllTests();
}
