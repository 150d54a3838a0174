/*
 * Drives the contact dialog through its real widgets, looked up by control id, and checks the
 * Contact it hands back. A test either keeps the defaults or loads a contact with setContact, then
 * types or clicks and reads the outcome through contact(). Focus can only be checked in an active
 * window, so tests that depend on it call open() first, while the round trip works on a hidden
 * dialog. The birth date test carries the result on into a phonebook and its list, to see how a
 * missing date is displayed.
 */
#include "phonebook/ContactDialog.h"
#include "WidgetTest.h"
#include "phonebook/ContactListView.h"
#include "phonebook/PhoneBook.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace quillon;

namespace {

using test::control;

class ContactDialogTest : public ::testing::Test
{
protected:
    // Called by the test and not from SetUp, so a contact can be loaded before the window appears.
    // The ASSERT leaves only this helper: a test goes on after a failed activation.
    void open()
    {
        m_dialog.setWindowTitle(QStringLiteral("Aggiungi un contatto"));
        m_dialog.show();
        QApplication::setActiveWindow(&m_dialog);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_dialog));
    }

    QLineEdit* edit(int id) { return control<QLineEdit>(m_dialog, id); }

    ContactDialog m_dialog;
};

Contact full()
{
    Contact c;
    c.nome = "Niccol\xF2"; // Windows-1252
    c.cognome = "Rossi";
    c.descrizione = "ufficio";
    c.intpref = "39";
    c.oppref = "347";
    c.numero = "1234567";
    c.email = "n.rossi@example.org";
    c.dataNascita = OleDate::fromParts(1970, 3, 5);
    // 0 differs from the 1 of a new contact, so getting 0 back proves the value was loaded and not
    // left at its default.
    c.ordine = 0;
    return c;
}

} // namespace

TEST_F(ContactDialogTest, OpensWithTheDefaultsAndTheNameFocused)
{
    open();
    EXPECT_EQ(QApplication::focusWidget(), edit(ContactDialog::kNome));
    EXPECT_EQ(edit(ContactDialog::kIntpref)->text(), "39");
    EXPECT_EQ(edit(ContactDialog::kIntpref)->maxLength(), 3);
    EXPECT_EQ(edit(ContactDialog::kOppref)->maxLength(), 5);
    EXPECT_EQ(edit(ContactDialog::kNumero)->maxLength(), 10);
    EXPECT_TRUE(control<QRadioButton>(m_dialog, ContactDialog::kFirstToLast)->isChecked());
    auto* date = control<QDateTimeEdit>(m_dialog, ContactDialog::kDataNascita);
    // A new contact has no birth date until one is given; ticking the box proposes today.
    EXPECT_FALSE(m_dialog.birthDateSet()->isChecked());
    EXPECT_FALSE(date->isEnabled());
    Contact c = m_dialog.contact();
    EXPECT_EQ(c.ordine, 1u);
    // A date value of 0.0 stands for "no birth date".
    EXPECT_EQ(c.dataNascita.value, 0.0);
    m_dialog.birthDateSet()->click();
    // The clock runs on between the click and this comparison, hence the few seconds of slack.
    EXPECT_LE(std::abs(date->dateTime().secsTo(QDateTime::currentDateTime())), 5);
    c = m_dialog.contact();
    EXPECT_NE(c.dataNascita.value, 0.0);
    m_dialog.birthDateSet()->click();
    test::saveScreenshot(&m_dialog, QStringLiteral("contact_dialog"));
}

TEST_F(ContactDialogTest, FocusMovesOnWhileTheNumberIsTyped)
{
    m_dialog.setContact(full());
    open();
    QLineEdit* intpref = edit(ContactDialog::kIntpref);
    QLineEdit* oppref = edit(ContactDialog::kOppref);
    QLineEdit* numero = edit(ContactDialog::kNumero);
    intpref->setFocus();
    // With "39" selected, the first key replaces it. One digit keeps the focus, the second moves
    // it on, although the field would take three.
    intpref->selectAll();
    QTest::keyClicks(intpref, "3");
    EXPECT_TRUE(intpref->hasFocus());
    QTest::keyClicks(intpref, "9");
    EXPECT_TRUE(oppref->hasFocus());
    EXPECT_EQ(oppref->selectedText(), "347");

    QTest::keyClicks(oppref, "33");
    EXPECT_TRUE(oppref->hasFocus());
    // The third digit moves the focus on, although the field takes five.
    QTest::keyClicks(oppref, "3");
    EXPECT_TRUE(numero->hasFocus());
    EXPECT_EQ(numero->selectedText(), "1234567");
    QTest::keyClicks(numero, "7654321");

    // Deleting back to two characters stays put.
    intpref->setFocus();
    // Backspace turns "391" into "39", the same length that moved the focus when typed. Length
    // alone must therefore not trigger the move, or correcting a prefix would throw the user out
    // of the field.
    intpref->setText("391");
    intpref->end(false);
    QTest::keyClick(intpref, Qt::Key_Backspace);
    EXPECT_EQ(intpref->text(), "39");
    EXPECT_TRUE(intpref->hasFocus());

    const Contact c = m_dialog.contact();
    EXPECT_EQ(c.intpref, "39");
    EXPECT_EQ(c.oppref, "333");
    EXPECT_EQ(c.numero, "7654321");
}

TEST_F(ContactDialogTest, ContactRoundTrip)
{
    const Contact in = full();
    m_dialog.setContact(in);
    // The single byte F2 appears as ò here and must come back as the same byte below, which covers
    // both directions of the conversion.
    EXPECT_EQ(edit(ContactDialog::kNome)->text(), QStringLiteral("Niccolò"));
    EXPECT_TRUE(control<QRadioButton>(m_dialog, ContactDialog::kLastToFirst)->isChecked());
    Contact out = m_dialog.contact();
    EXPECT_EQ(out.nome, in.nome);
    EXPECT_EQ(out.cognome, in.cognome);
    EXPECT_EQ(out.descrizione, in.descrizione);
    EXPECT_EQ(out.intpref, in.intpref);
    EXPECT_EQ(out.oppref, in.oppref);
    EXPECT_EQ(out.numero, in.numero);
    EXPECT_EQ(out.email, in.email);
    EXPECT_EQ(out.dataNascita, in.dataNascita);
    EXPECT_EQ(out.ordine, 0u);

    control<QRadioButton>(m_dialog, ContactDialog::kFirstToLast)->click();
    EXPECT_EQ(m_dialog.contact().ordine, 1u);

    // A stored number longer than the limits is shown and kept whole.
    Contact longer = in;
    // QLineEdit cuts text to its maximum length: with the usual limits of 5 and 10 these would
    // come back as "04711" and "1234567890".
    longer.oppref = "0471123";
    longer.numero = "123456789012";
    m_dialog.setContact(longer);
    out = m_dialog.contact();
    EXPECT_EQ(out.oppref, "0471123");
    EXPECT_EQ(out.numero, "123456789012");
}

TEST_F(ContactDialogTest, AContactWithoutBirthDateKeepsNoneAndShowsAnEmptyCell)
{
    Contact in = full();
    in.dataNascita = OleDate{};
    m_dialog.setContact(in);
    EXPECT_FALSE(m_dialog.birthDateSet()->isChecked());
    EXPECT_EQ(m_dialog.contact().dataNascita.value, 0.0);

    PhoneBook book;
    book.AddContact(m_dialog.contact());
    ContactListView list(book);
    EXPECT_EQ(list.model().index(0, 8).data().toString(), "");

    // Taking a birth date away leaves none.
    m_dialog.setContact(full());
    m_dialog.birthDateSet()->click();
    EXPECT_EQ(m_dialog.contact().dataNascita.value, 0.0);
    // Ticking again brings back 05-03-1970 and not today, so the date survives being switched off.
    m_dialog.birthDateSet()->click();
    book.AddContact(m_dialog.contact());
    EXPECT_EQ(list.model().index(0, 8).data().toString(), "05-03-1970");
}

// Phone number fields keep digits only, typed or pasted; a stored number with other characters (an
// import) is shown as it is.
TEST_F(ContactDialogTest, NumberFieldsTakeDigitsOnlyButShowAStoredNumberAsItIs)
{
    open();
    QLineEdit* numero = edit(ContactDialog::kNumero);
    numero->clear();
    QTest::keyClicks(numero, QStringLiteral("12ab34"));
    EXPECT_EQ(numero->text(), "1234");
    numero->clear();
    // The dash and the space are dropped one by one; the rest of the pasted text is kept.
    numero->insert(QStringLiteral("555-12 34")); // as a paste inserts it
    EXPECT_EQ(numero->text(), "5551234");
    QTest::keyClicks(edit(ContactDialog::kOppref), QStringLiteral("3x4y7"));
    EXPECT_EQ(edit(ContactDialog::kOppref)->text(), "347");

    Contact imported;
    imported.nome = "Importato";
    imported.numero = "12ab34";
    m_dialog.setContact(imported);
    EXPECT_EQ(numero->text(), "12ab34");
    EXPECT_EQ(m_dialog.contact().numero, "12ab34");
}
