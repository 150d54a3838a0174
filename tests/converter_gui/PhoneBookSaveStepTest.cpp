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

// The real password question, typed into as a person would once it has the focus.
TEST(PhoneBookSaveStepTest, TheProtectedCopyAsksThePasswordWithTheFocusInItsField)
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
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(
            waitUntil([] { return qobject_cast<PasswordDialog*>(QApplication::activeModalWidget()); }));
        auto* dialog = qobject_cast<PasswordDialog*>(QApplication::activeModalWidget());
        focused = waitUntil([dialog] { return dialog->focusWidget() == dialog->passwordEdit(); }, 2000);
        QTest::keyClicks(dialog->passwordEdit(), QStringLiteral("segreto"));
        dialog->accept();
    });
    choosers.answer(dir.file("copia.qlx"), true);
    EXPECT_TRUE(PhoneBookSaveStep::Run(nullptr, book));
    EXPECT_TRUE(focused);

    PhoneBook back;
    ASSERT_EQ(back.Load(dir.file("copia.qlx"), PhoneBookFile::Protected, "segreto", false),
              PhoneBookFile::kOk);
    ASSERT_EQ(back.Count(), 1u);
    EXPECT_EQ(back.Contacts().front().nome, "Anna");

    // A cancelled chooser writes nothing.
    choosers.answer(std::nullopt);
    EXPECT_FALSE(PhoneBookSaveStep::Run(nullptr, book));
}

} // namespace
