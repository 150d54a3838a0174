/*
 * Runs the save step on a one-contact phone book and answers its password dialog from inside the
 * dialog's own event loop. A queued callback types a wrong repetition, checks the refusal,
 * corrects it and accepts; its findings reach the test body through captured flags. The saved file
 * is then loaded with the typed password, and a second run covers the cancelled chooser.
 */
#include "phonebook/PhoneBookSaveStep.h"

#include "ScriptedChoosers.h"
#include "ScriptedMessageBox.h"
#include "TempDir.h"
#include "WidgetTest.h"
#include "phonebook/PasswordDialog.h"
#include "phonebook/PhoneBook.h"
#include "phonebook/PhoneBookFile.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace quillon;
using namespace quillon::test;

namespace {

// The real password question, typed into as a person would once it has the focus: twice, since a
// mistyped password would lock the new file for good.
TEST(PhoneBookSaveStepTest, TheProtectedCopyAsksThePasswordTwiceWithTheFocusInItsField)
{
    TempDir dir;
    ScriptedMessageBox boxes;
    ScriptedChoosers choosers;
    PhoneBook book;
    Contact anna;
    anna.nome = "Anna";
    anna.numero = "1234567";
    anna.oppref = "347";
    book.AddContact(anna);

    bool focused = false;
    bool refused = false;
    // Has to be queued before Run(), which does not return while the dialog is open. The callback
    // fires once events are processed, and capturing by reference works because the locals outlive
    // Run().
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(
            waitUntil([] { return qobject_cast<PasswordDialog*>(QApplication::activeModalWidget()); }));
        auto* dialog = qobject_cast<PasswordDialog*>(QApplication::activeModalWidget());
        focused = waitUntil([dialog] { return dialog->focusWidget() == dialog->passwordEdit(); }, 2000);
        // Without a second field the script cannot go on. Rejecting the dialog lets Run() return,
        // so the test fails instead of hanging.
        if (!dialog->repeatEdit()) {
            ADD_FAILURE() << "the password is asked once";
            dialog->reject();
            return;
        }
        saveScreenshot(dialog, QStringLiteral("converter_new_password"));
        QTest::keyClicks(dialog->passwordEdit(), QStringLiteral("segreto"));
        QTest::keyClicks(dialog->repeatEdit(), QStringLiteral("segretto"));
        // Two different passwords are refused, and the second is there to type again.
        dialog->accept();
        refused = dialog->isVisible() && dialog->focusWidget() == dialog->repeatEdit() &&
                  dialog->repeatEdit()->selectedText() == QStringLiteral("segretto");
        // The refused text is still selected, so typing replaces it: the field ends as "segreto",
        // not "segrettosegreto".
        QTest::keyClicks(dialog->repeatEdit(), QStringLiteral("segreto"));
        dialog->accept();
        if (dialog->isVisible()) {
            ADD_FAILURE() << "the same password twice is refused";
            dialog->reject();
        }
    });
    boxes.expect("La nuova password inserita non è uguale nei due campi");
    choosers.answer(dir.file("copia.qlx"), true);
    QString written;
    EXPECT_TRUE(PhoneBookSaveStep::Run(nullptr, book, &written));
    boxes.verify();
    EXPECT_TRUE(focused);
    EXPECT_TRUE(refused);
    EXPECT_EQ(written.toStdString(), dir.file("copia.qlx"));

    PhoneBook back;
    // Loading with "segreto" shows that the file was locked with the corrected password and not
    // with the refused one.
    ASSERT_EQ(back.Load(dir.file("copia.qlx"), PhoneBookFile::Protected, "segreto", false),
              PhoneBookFile::kOk);
    ASSERT_EQ(back.Count(), 1u);
    EXPECT_EQ(back.Contacts().front().nome, "Anna");

    // A cancelled chooser writes nothing.
    choosers.answer(std::nullopt);
    EXPECT_FALSE(PhoneBookSaveStep::Run(nullptr, book));
}

} // namespace
