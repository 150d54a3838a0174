#include "phonebook/PhoneBookFileCommands.h"

#include "ScriptedChoosers.h"
#include "ScriptedMessageBox.h"
#include "ScriptedPasswords.h"
#include "TempDir.h"
#include "WidgetTest.h"
#include "common/Cp1252.h"
#include "common/FileIo.h"
#include "contact/Contact.h"
#include "phonebook/ChangePasswordDialog.h"
#include "phonebook/PasswordDialog.h"
#include "phonebook/PhoneBook.h"
#include "phonebook/PhoneBookFile.h"
#include "phonebook/PhoneBookWorkingCopy.h"
#include "widgets/Choosers.h"
#include "widgets/UiText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

using namespace quillon;
using quillon::test::readAll;
using quillon::test::saveScreenshot;
using quillon::test::ScriptedMessageBox;
using quillon::test::TempDir;
using quillon::test::writeAll;

namespace {

using test::ScriptedPasswords;

using Format = PhoneBookFileCommands::Format;

using test::ScriptedChoosers;

// Dialog 232 opened for real each time it is asked for: a step fills it through its fields and presses
// a button, as a person would.
class ScriptedChangePassword
{
public:
    using Step = std::function<void(ChangePasswordDialog&)>;

    ScriptedChangePassword()
    {
        m_previous = ChangePasswordDialog::SetRunner([this](QWidget* parent, const std::string& current) {
            currentPasswords.push_back(current);
            if (m_steps.empty()) {
                ADD_FAILURE() << "unexpected dialog 232";
                return std::optional<std::string>();
            }
            ChangePasswordDialog dialog(current, parent);
            dialog.show();
            Step step = std::move(m_steps.front());
            m_steps.pop_front();
            step(dialog);
            if (dialog.result() != QDialog::Accepted)
                return std::optional<std::string>();
            return std::optional(dialog.newPassword());
        });
    }
    ~ScriptedChangePassword()
    {
        ChangePasswordDialog::SetRunner(std::move(m_previous));
        EXPECT_TRUE(m_steps.empty()) << "dialog 232 was asked for less often than expected";
    }

    void then(Step step) { m_steps.push_back(std::move(step)); }

    std::vector<std::string> currentPasswords;

private:
    std::deque<Step> m_steps;
    ChangePasswordDialog::Runner m_previous;
};

void fill(ChangePasswordDialog& dialog, const QString& oldPassword, const QString& newPassword,
          const QString& confirmation)
{
    if (dialog.oldPasswordEdit()->isEnabled())
        QTest::keyClicks(dialog.oldPasswordEdit(), oldPassword);
    QTest::keyClicks(dialog.newPasswordEdit(), newPassword);
    QTest::keyClicks(dialog.confirmPasswordEdit(), confirmation);
}

void press(QDialog& dialog, int button)
{
    auto* b = dialog.findChild<QPushButton*>(ui::controlName(button));
    ASSERT_NE(b, nullptr) << button;
    QTest::mouseClick(b, Qt::LeftButton);
}

Contact contact(const std::string& nome, const std::string& cognome, const std::string& descrizione,
                const std::string& numero, uint32_t ordine, OleDate birth)
{
    Contact c;
    c.nome = nome;
    c.cognome = cognome;
    c.descrizione = descrizione;
    c.oppref = "347";
    c.numero = numero;
    c.ordine = ordine;
    c.email = nome + "@example.org";
    c.dataNascita = birth;
    return c;
}

// One line per contact with every field the files keep.
std::vector<std::string> rows(const PhoneBook& book)
{
    std::vector<std::string> out;
    for (const Contact& c : book.Contacts()) {
        std::string row;
        c.WriteAsText(row, Contact::TabRow);
        out.push_back(row + "\t" + std::to_string(c.ordine));
    }
    return out;
}

class PhoneBookFileCommandsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // "Nicolò" keeps its Windows-1252 byte through every phonebook file; Carla has no birth date.
        m_book.AddContact(contact("Carla", "Bianchi", "lavoro", "3333333", 1, OleDate{}));
        m_book.AddContact(contact("Nicol\xF2", "Verdi", "", "2222222", 3, OleDate::fromParts(1955, 1, 2)));
        m_book.AddContact(contact("Anna", "Rossi", "casa", "1111111", 2, OleDate::fromParts(1980, 5, 17)));
        m_original = rows(m_book);
        m_book.SetModified(false);
    }

    std::string file(const std::string& name) const { return m_dir.file(name); }

    TempDir m_dir;
    PhoneBook m_book;
    PhoneBookWorkingCopy m_copy{m_book, m_dir.path()};
    QWidget m_parent;
    bool m_mark = false;
    int m_markCalls = 0;
    PhoneBookFileCommands m_commands{m_book, m_copy, &m_parent, [this](bool checked) {
                                         m_mark = checked;
                                         ++m_markCalls;
                                     }};
    ScriptedMessageBox m_boxes;
    ScriptedChoosers m_choosers;
    ScriptedPasswords m_passwords;
    std::vector<std::string> m_original;
};

} // namespace

TEST_F(PhoneBookFileCommandsTest, ProtectedCopyReopensWithItsPasswordAndAWrongOneLeavesTheList)
{
    m_choosers.answer(file("copia.qlx"), true);
    m_passwords.answer("segreto");
    m_commands.SaveCopy();

    ASSERT_EQ(m_choosers.requests.size(), 1u);
    const FileDialogRequest save = m_choosers.requests[0].request;
    EXPECT_TRUE(m_choosers.requests[0].save);
    EXPECT_EQ(save.filter,
              "Quillon Data (*.qlx);;File di rubrica ver 2 (*.sm2);;File di rubrica ver 1 (*.sms *.dat)");
    EXPECT_EQ(save.defaultSuffix, "qlx");
    EXPECT_TRUE(save.overwritePrompt);
    EXPECT_EQ(save.optionText, "Proteggi il file con password");
    EXPECT_FALSE(save.optionChecked);

    EXPECT_EQ(PhoneBookFile::DetectKindOfFile(file("copia.qlx")), PhoneBookFile::Protected);
    EXPECT_EQ(readAll(file("copia.qlx")).find("Anna"), std::string::npos);
    // A copy is not the working copy: neither the session's protection nor the flag change.
    EXPECT_FALSE(m_book.IsModified());
    EXPECT_EQ(m_copy.ProtectionKind(), PhoneBookFile::Plain);
    EXPECT_EQ(m_markCalls, 0);

    // Another list; a wrong password leaves it as it is.
    m_book.RemoveAll();
    m_book.AddContact(contact("Zeno", "", "", "9999999", 1, OleDate::null()));
    const std::vector<std::string> zeno = rows(m_book);
    m_choosers.answer(file("copia.qlx"));
    m_passwords.answer("sbagliata");
    m_boxes.expect("La rubrica contiene 1 contatto", MessageBox::Answer::Yes);
    m_boxes.expect("Impossibile caricare il file di rubrica");
    m_commands.Open(false);
    EXPECT_EQ(rows(m_book), zeno);
    ASSERT_EQ(m_boxes.shown().size(), 2u);
    EXPECT_EQ(m_boxes.shown()[1].title, "Errore");
    EXPECT_EQ(m_boxes.shown()[1].icon, MessageBox::Icon::Error);

    const FileDialogRequest open = m_choosers.requests[1].request;
    EXPECT_FALSE(m_choosers.requests[1].save);
    EXPECT_TRUE(open.fileMustExist);
    EXPECT_EQ(open.defaultSuffix, "qlx");
    EXPECT_EQ(open.filter, save.filter);
    EXPECT_TRUE(open.optionText.isEmpty());

    // The right password replaces the list with the contacts saved, every field intact.
    m_choosers.answer(file("copia.qlx"));
    m_passwords.answer("segreto");
    m_boxes.expect("La rubrica contiene 1 contatto", MessageBox::Answer::Yes);
    m_commands.Open(false);
    EXPECT_EQ(rows(m_book), m_original);
    EXPECT_TRUE(m_book.IsModified());

    // Appending keeps what is there; cancelling the password ends the command quietly.
    m_choosers.answer(file("copia.qlx"));
    m_passwords.answer("segreto");
    m_commands.Open(true);
    EXPECT_EQ(m_book.Count(), 6u);
    m_choosers.answer(file("copia.qlx"));
    m_passwords.answer(std::nullopt);
    m_boxes.expect("La rubrica contiene 6 contatti", MessageBox::Answer::Yes);
    m_commands.Open(false);
    EXPECT_EQ(m_book.Count(), 6u);
    EXPECT_EQ(m_passwords.asked, 5);

    // Opening a protected file never makes the session protected.
    EXPECT_EQ(m_copy.ProtectionKind(), PhoneBookFile::Plain);
    EXPECT_EQ(m_copy.Password(), "");
    EXPECT_EQ(m_markCalls, 0);
}

TEST_F(PhoneBookFileCommandsTest, PlainCopyInUpperCaseExtensionOpensWithoutPassword)
{
    m_choosers.answer(file("COPIA.QLX"), false);
    m_commands.SaveCopy();
    EXPECT_EQ(PhoneBookFile::DetectKindOfFile(file("COPIA.QLX")), PhoneBookFile::Plain);

    m_book.RemoveAll();
    m_choosers.answer(file("COPIA.QLX"));
    m_commands.Open(false);
    EXPECT_EQ(rows(m_book), m_original);
    EXPECT_EQ(m_passwords.asked, 0);
}

TEST_F(PhoneBookFileCommandsTest, OldFormatsRefuseAPasswordAndKeepNameNumberAndDescription)
{
    m_choosers.answer(file("vecchia.sm2"), true);
    m_boxes.expect("Il formato specificato non supporta il salvataggio con password.");
    m_commands.SaveCopy();
    EXPECT_FALSE(FileIo::exists(file("vecchia.sm2")));
    EXPECT_EQ(m_passwords.asked, 0);
    ASSERT_EQ(m_boxes.shown().size(), 1u);
    EXPECT_EQ(m_boxes.shown()[0].title, "Errore");

    // Version 2 (any case of "sm2") keeps the description; version 1 does not.
    m_choosers.answer(file("vecchia.SM2"), false);
    m_commands.SaveCopy();
    m_choosers.answer(file("vecchia.sms"), false);
    m_commands.SaveCopy();
    EXPECT_FALSE(m_book.IsModified());

    m_choosers.answer(file("vecchia.SM2"));
    m_boxes.expect("La rubrica contiene 3 contatti", MessageBox::Answer::Yes);
    m_commands.Open(false);
    m_choosers.answer(file("vecchia.sms"));
    m_commands.Open(true);
    ASSERT_EQ(m_book.Count(), 6u);
    const std::vector<Contact> read(m_book.Contacts().begin(), m_book.Contacts().end());
    const char* names[] = {"Anna", "Nicol\xF2", "Carla"};
    const char* descriptions[] = {"casa", "", "lavoro"};
    for (size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const Contact& c = read[i];
        EXPECT_EQ(c.nome, names[i % 3]);
        EXPECT_EQ(c.oppref, "347");
        EXPECT_EQ(c.descrizione, i < 3 ? descriptions[i] : "");
        EXPECT_EQ(c.ordine, 1u);
        EXPECT_EQ(c.cognome, "");
        EXPECT_EQ(c.email, "");
        EXPECT_EQ(c.dataNascita.status, OleDate::Status::Null);
    }
    EXPECT_EQ(m_passwords.asked, 0);
}

TEST_F(PhoneBookFileCommandsTest, UnknownExtensionsAndContentsAreRefused)
{
    writeAll(file("elenco.txt"), "Nome\tCognome\r\n");
    writeAll(file("strano.qlx"), "QLX9Zqualcosa");
    writeAll(file("corto.qlx"), "QLX");

    m_choosers.answer(file("rubrica.csv"), false);
    m_boxes.expect("Non è stato possibile riconoscere il formato del file.");
    m_commands.SaveCopy();
    EXPECT_FALSE(FileIo::exists(file("rubrica.csv")));

    for (const char* name : {"elenco.txt", "strano.qlx", "corto.qlx"}) {
        m_choosers.answer(file(name));
        m_boxes.expect("Non è stato possibile riconoscere il formato del file.");
        m_commands.Open(false);
    }
    // An old file that is not one leaves the list too.
    writeAll(file("rotta.sm2"), std::string("\x05\x00\x02", 3));
    m_choosers.answer(file("rotta.sm2"));
    m_boxes.expect("La rubrica contiene 3 contatti", MessageBox::Answer::Yes);
    m_boxes.expect("Impossibile caricare il file di rubrica");
    m_commands.Open(false);

    EXPECT_EQ(rows(m_book), m_original);
    EXPECT_FALSE(m_book.IsModified());
    for (const auto& box : m_boxes.shown()) {
        if (box.buttons == MessageBox::Buttons::YesNo)
            continue; // the question before replacing
        EXPECT_EQ(box.title, "Errore");
        EXPECT_EQ(box.icon, MessageBox::Icon::Error);
    }

    // Cancelled dialogs do nothing at all.
    m_choosers.answer(std::nullopt);
    m_commands.Open(false);
    m_choosers.answer(std::nullopt);
    m_commands.SaveCopy();
    m_choosers.answer(std::nullopt);
    m_commands.SaveAsText();
    EXPECT_EQ(rows(m_book), m_original);
}

TEST_F(PhoneBookFileCommandsTest, ReplacingAListThatHoldsContactsAsksFirstNamingHowMany)
{
    m_choosers.answer(file("altra.qlx"), false);
    m_commands.SaveCopy();
    m_book.AddContact(contact("Zeno", "Neri", "", "9999999", 1, OleDate::null()));
    m_book.AddContact(contact("Ugo", "Gialli", "", "8888888", 1, OleDate::null()));
    const std::vector<std::string> five = rows(m_book);
    m_book.SetModified(false);

    // No: the five contacts stay, untouched.
    m_choosers.answer(file("altra.qlx"));
    m_boxes.expect("La rubrica contiene 5 contatti, che verranno sostituiti da quelli del file "
                   "\"altra.qlx\".\nVuoi caricare la rubrica?",
                   MessageBox::Answer::No);
    m_commands.Open(false);
    m_boxes.verify();
    EXPECT_EQ(rows(m_book), five);
    EXPECT_FALSE(m_book.IsModified());
    ASSERT_EQ(m_boxes.shown().size(), 1u);
    EXPECT_EQ(m_boxes.shown()[0].title, "Attenzione");
    EXPECT_EQ(m_boxes.shown()[0].icon, MessageBox::Icon::Question);
    EXPECT_EQ(m_boxes.shown()[0].buttons, MessageBox::Buttons::YesNo);

    // Appending takes nothing away, so it asks nothing.
    m_choosers.answer(file("altra.qlx"));
    m_commands.Open(true);
    EXPECT_EQ(m_book.Count(), 8u);

    // Yes: the file's contacts replace them.
    m_choosers.answer(file("altra.qlx"));
    m_boxes.expect("La rubrica contiene 8 contatti", MessageBox::Answer::Yes);
    m_commands.Open(false);
    EXPECT_EQ(rows(m_book), m_original);

    // One contact is named as one; an empty list is replaced without a question.
    m_book.RemoveAll();
    m_book.AddContact(contact("Zeno", "Neri", "", "9999999", 1, OleDate::null()));
    m_choosers.answer(file("altra.qlx"));
    m_boxes.expect("La rubrica contiene 1 contatto, che verrà sostituito da quelli del file \"altra.qlx\".",
                   MessageBox::Answer::No);
    m_commands.Open(false);
    EXPECT_EQ(m_book.Count(), 1u);
    m_book.RemoveAll();
    m_choosers.answer(file("altra.qlx"));
    m_commands.Open(false);
    EXPECT_EQ(rows(m_book), m_original);
    EXPECT_EQ(m_boxes.shown().size(), 3u);
}

// The question as a person sees it, answered No by a click.
TEST_F(PhoneBookFileCommandsTest, TheReplaceQuestionOnScreen)
{
    m_choosers.answer(file("altra.qlx"), false);
    m_commands.SaveCopy();
    m_choosers.answer(file("altra.qlx"));
    EXPECT_TRUE(test::screenshotMessageBox([&] { m_commands.Open(false); },
                                           QStringLiteral("phonebook_replace_question"), QMessageBox::No));
    EXPECT_EQ(rows(m_book), m_original);
}

TEST_F(PhoneBookFileCommandsTest, CopyThatCannotBeWrittenIsReported)
{
    const std::string missing = file("manca/copia");
    m_choosers.answer(missing + ".qlx", false);
    m_boxes.expect("Impossibile salvare il file rubrica");
    m_commands.SaveCopy();
    m_choosers.answer(missing + ".sm2", false);
    m_boxes.expect("Impossibile salvare il file rubrica");
    m_commands.SaveCopy();
    EXPECT_EQ(m_boxes.shown().size(), 2u);
}

TEST_F(PhoneBookFileCommandsTest, SaveAsTextWritesTheTabExportOverAnExistingFile)
{
    writeAll(file("elenco.txt"), std::string(500, 'x'));
    m_choosers.answer(file("elenco.txt"));
    m_commands.SaveAsText();

    ASSERT_EQ(m_choosers.requests.size(), 1u);
    const FileDialogRequest& request = m_choosers.requests[0].request;
    EXPECT_TRUE(m_choosers.requests[0].save);
    EXPECT_EQ(request.filter, "File di testo (*.txt)");
    EXPECT_EQ(request.defaultSuffix, "txt");
    EXPECT_FALSE(request.overwritePrompt);
    EXPECT_TRUE(request.optionText.isEmpty());

    std::string expected = "Nome\tCognome\tDescrizione\tPrefisso Internazionale\tPrefisso Operatore\tNumero\t"
                           "E-mail\tData di Nascita\r\n";
    for (const Contact& c : m_book.Contacts()) {
        c.WriteAsText(expected, Contact::TabRow);
        expected += "\r\n";
    }
    // In UTF-8, the text of the editors people open it with.
    const std::string written = readAll(file("elenco.txt"));
    EXPECT_EQ(written, Cp1252::toUtf8(expected));
    EXPECT_NE(written.find("\r\nNicol\xC3\xB2\tVerdi\t\t39\t347\t2222222\t"), std::string::npos);
    EXPECT_NE(written.find("Anna\tRossi\tcasa\t39\t347\t1111111\tAnna@example.org\t17-05-1980\r\n"),
              std::string::npos);
    EXPECT_FALSE(m_book.IsModified());
}

TEST_F(PhoneBookFileCommandsTest, ProtectionWithoutPasswordAsksForOneAndCancelSavesPlain)
{
    const std::string working = m_copy.Path();
    ScriptedChangePassword dialog;

    // On, no password yet: dialog 232 with nothing to confirm; cancelled, the copy goes out plain.
    dialog.then([](ChangePasswordDialog& d) {
        EXPECT_FALSE(d.oldPasswordEdit()->isEnabled());
        press(d, ChangePasswordDialog::kCancelButton);
    });
    m_boxes.expect("La password non può essere vuota.\nIl file verrà salvato senza password.");
    m_commands.ToggleProtection();
    ASSERT_EQ(m_boxes.shown().size(), 1u);
    EXPECT_EQ(m_boxes.shown()[0].title, "Errore");
    EXPECT_EQ(m_boxes.shown()[0].icon, MessageBox::Icon::Warning);
    EXPECT_EQ(PhoneBookFile::DetectKindOfFile(working), PhoneBookFile::Plain);
    EXPECT_EQ(m_copy.ProtectionKind(), PhoneBookFile::Plain);
    EXPECT_FALSE(m_mark);
    EXPECT_FALSE(m_book.IsModified());

    // On again, and this time a password is given.
    dialog.then([](ChangePasswordDialog& d) {
        fill(d, "", "chiave", "chiave");
        press(d, ChangePasswordDialog::kOkButton);
    });
    m_commands.ToggleProtection();
    EXPECT_EQ(dialog.currentPasswords, (std::vector<std::string>{"", ""}));
    EXPECT_TRUE(m_mark);
    EXPECT_EQ(m_copy.Password(), "chiave");
    EXPECT_FALSE(m_book.IsModified());
    PhoneBook reread;
    EXPECT_EQ(reread.Load(working, PhoneBookFile::Protected, "chiave", false), PhoneBookFile::kOk);
    EXPECT_EQ(rows(reread), m_original);

    // Off: saved plain at once, nothing asked.
    m_commands.ToggleProtection();
    EXPECT_FALSE(m_mark);
    EXPECT_EQ(PhoneBookFile::DetectKindOfFile(working), PhoneBookFile::Plain);
    // On once more: the password of the session is used again without a question.
    m_commands.ToggleProtection();
    EXPECT_TRUE(m_mark);
    EXPECT_EQ(PhoneBookFile::DetectKindOfFile(working), PhoneBookFile::Protected);
    EXPECT_EQ(dialog.currentPasswords.size(), 2u);
}

TEST_F(PhoneBookFileCommandsTest, ChangePasswordSavesTheWorkingCopyEvenWhenCancelled)
{
    const std::string working = m_copy.Path();
    m_copy.SetProtectionKind(PhoneBookFile::Protected);
    m_copy.SetPassword("vecchia");
    ScriptedChangePassword dialog;

    dialog.then([](ChangePasswordDialog& d) {
        EXPECT_TRUE(d.oldPasswordEdit()->isEnabled());
        fill(d, "vecchia", "nuova", "nuova");
        press(d, ChangePasswordDialog::kOkButton);
    });
    m_commands.ChangePassword();
    EXPECT_EQ(dialog.currentPasswords, std::vector<std::string>{"vecchia"});
    EXPECT_EQ(m_copy.Password(), "nuova");
    EXPECT_TRUE(m_mark);
    EXPECT_FALSE(m_book.IsModified());
    PhoneBook reread;
    EXPECT_EQ(reread.Load(working, PhoneBookFile::Protected, "nuova", false), PhoneBookFile::kOk);
    EXPECT_EQ(rows(reread), m_original);

    // A change waiting to be saved goes out even when the dialog is cancelled.
    m_book.AddContact(contact("Dario", "", "", "4444444", 1, OleDate::null()));
    dialog.then([](ChangePasswordDialog& d) { press(d, ChangePasswordDialog::kCancelButton); });
    m_commands.ChangePassword();
    EXPECT_EQ(m_copy.Password(), "nuova");
    EXPECT_FALSE(m_book.IsModified());
    EXPECT_EQ(reread.Load(working, PhoneBookFile::Protected, "nuova", false), PhoneBookFile::kOk);
    EXPECT_EQ(reread.Count(), 4u);
}

TEST(ChangePasswordDialogTest, ChecksTheOldPasswordThenTheTwoNewOnesThenEmptiness)
{
    struct Case
    {
        const char* oldPassword;
        const char* newPassword;
        const char* confirmation;
        const char* message; // nullptr: accepted
    };
    const Case cases[] = {
        // The old password is looked at first, whatever the new fields hold.
        {"sbagliata", "a", "b", "La vecchia password inserita non corrisponde"},
        {"", "", "", "La vecchia password inserita non corrisponde"},
        {"Segreto", "nuova", "nuova", "La vecchia password inserita non corrisponde"},
        {"segreto", "nuova", "Nuova", "La nuova password inserita non è uguale nei due campi"},
        {"segreto", "", "x", "La nuova password inserita non è uguale nei due campi"},
        {"segreto", "", "", "La password non può essere vuota!"},
        {"segreto", "nuova", "nuova", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.oldPassword) + "/" + c.newPassword + "/" + c.confirmation);
        ScriptedMessageBox boxes;
        ChangePasswordDialog dialog("segreto");
        dialog.show();
        EXPECT_TRUE(dialog.oldPasswordEdit()->isEnabled());
        EXPECT_EQ(dialog.oldPasswordEdit()->echoMode(), QLineEdit::Password);
        EXPECT_EQ(dialog.newPasswordEdit()->echoMode(), QLineEdit::Password);
        EXPECT_EQ(dialog.confirmPasswordEdit()->echoMode(), QLineEdit::Password);
        fill(dialog, c.oldPassword, c.newPassword, c.confirmation);
        if (c.message)
            boxes.expect(c.message);
        press(dialog, ChangePasswordDialog::kOkButton);
        if (c.message) {
            EXPECT_TRUE(dialog.isVisible());
            EXPECT_NE(dialog.result(), QDialog::Accepted);
            ASSERT_EQ(boxes.shown().size(), 1u);
            EXPECT_EQ(boxes.shown()[0].title, "Attenzione");
            EXPECT_EQ(boxes.shown()[0].icon, MessageBox::Icon::Warning);
        } else {
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
            EXPECT_EQ(dialog.newPassword(), "nuova");
        }
    }
}

TEST(ChangePasswordDialogTest, WithoutACurrentPasswordOnlyTheNewOneIsAsked)
{
    ScriptedMessageBox boxes;
    ChangePasswordDialog dialog("");
    dialog.show();
    EXPECT_FALSE(dialog.oldPasswordEdit()->isEnabled());
    // Windows-1252 through and through (typed as text: key clicks know only ASCII).
    dialog.newPasswordEdit()->setText(QString::fromUtf8("perché"));
    dialog.confirmPasswordEdit()->setText(QString::fromUtf8("perché"));
    press(dialog, ChangePasswordDialog::kOkButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.newPassword(), "perch\xE9");
}

TEST(ChangePasswordDialogTest, Screenshots)
{
    ChangePasswordDialog withPassword("segreto");
    withPassword.show();
    QTest::keyClicks(withPassword.oldPasswordEdit(), "segreto");
    QTest::keyClicks(withPassword.newPasswordEdit(), "nuova");
    saveScreenshot(&withPassword, "dialog232_change_password");

    ChangePasswordDialog withoutPassword("");
    withoutPassword.show();
    saveScreenshot(&withoutPassword, "dialog232_new_password");
    // Nothing is cut: every label fits beside its field.
    for (auto* label : withoutPassword.findChildren<QLabel*>())
        EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
}

TEST(FileDialogTest, SaveDialogCarriesTheProtectionBoxBelowTheFileTypes)
{
    TempDir dir;
    writeAll(dir.file("Rubrica.qlx"), "QLX1P\0\0");
    FileDialogRequest request;
    request.caption = "Salva con nome";
    request.dir = QString::fromStdString(dir.path());
    request.filter = PhoneBookFileCommands::kPhoneBookFilter;
    request.defaultSuffix = "qlx";
    request.optionText = PhoneBookFileCommands::kProtectOption;
    std::unique_ptr<QFileDialog> dialog(Choosers::createFileDialog(nullptr, request, true));
    dialog->resize(640, 420);
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));

    auto* box = dialog->findChild<QCheckBox*>("fileOptionBox");
    auto* types = dialog->findChild<QComboBox*>("fileTypeCombo");
    ASSERT_NE(box, nullptr);
    ASSERT_NE(types, nullptr);
    EXPECT_EQ(box->text(), "Proteggi il file con password");
    EXPECT_FALSE(box->isChecked());
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(types->count(), 3);
    EXPECT_EQ(types->itemText(2), "File di rubrica ver 1 (*.sms *.dat)");
    // One row below the file types, lined up with them.
    EXPECT_GE(box->geometry().top(), types->geometry().bottom());
    EXPECT_EQ(box->geometry().left(), types->geometry().left());
    EXPECT_FALSE(dialog->testOption(QFileDialog::DontConfirmOverwrite));
    saveScreenshot(dialog.get(), "save_phonebook_copy");

    // The box is read when the dialog closes; a name without extension gets the default one.
    box->setChecked(true);
    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    QTest::keyClicks(name, "copia");
    const FileDialogChoice choice = Choosers::choiceOf(*dialog);
    EXPECT_TRUE(choice.option);
    EXPECT_EQ(choice.path, QString::fromStdString(dir.file("copia.qlx")));
}

TEST(FileDialogTest, DefaultSuffixGoesOnlyOnNamesWithoutExtension)
{
    EXPECT_EQ(Choosers::withDefaultSuffix("/tmp/a/rubrica", "qlx"), "/tmp/a/rubrica.qlx");
    EXPECT_EQ(Choosers::withDefaultSuffix("/tmp/a.b/rubrica", "qlx"), "/tmp/a.b/rubrica.qlx");
    EXPECT_EQ(Choosers::withDefaultSuffix("/tmp/a/rubrica.SM2", "qlx"), "/tmp/a/rubrica.SM2");
    EXPECT_EQ(Choosers::withDefaultSuffix("/tmp/a/rubrica", ""), "/tmp/a/rubrica");
    EXPECT_EQ(PhoneBookFileCommands::FormatOf("/x/a.QlX"), Format::Quillon);
    EXPECT_EQ(PhoneBookFileCommands::FormatOf("/x/a.Dat"), Format::Old);
    EXPECT_EQ(PhoneBookFileCommands::FormatOf("/x.qlx/a"), Format::Unknown);
    EXPECT_EQ(PhoneBookFileCommands::FormatOf("/x/a.qlx.txt"), Format::Unknown);
}
