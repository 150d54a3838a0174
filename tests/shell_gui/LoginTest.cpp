#include "shell/LoginDialog.h"
#include "shell/LoginFlow.h"

#include "common/IniFile.h"
#include "message/SmsRecord.h"
#include "settings/Credentials.h"
#include "widgets/UiText.h"

#include "TempDir.h"
#include "WidgetTest.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace quillon;
using quillon::test::readAll;
using quillon::test::TempDir;

namespace {

template <typename T> T* control(QWidget& dialog, int id)
{
    T* widget = dialog.findChild<T*>(ui::controlName(id));
    EXPECT_NE(widget, nullptr) << "control " << id;
    return widget;
}

// Runs the real dialog without a modal loop: shows it, lets the test act on its controls as a user
// would, and hands back how it ended. Every dialog that was opened is recorded with what it showed.
class ScriptedLoginDialogs
{
public:
    struct Seen
    {
        QString title;
        QString login;
        QString password;
        bool remember;
    };
    using Action = std::function<void(LoginDialog&)>;

    ScriptedLoginDialogs()
    {
        m_previous = SetLoginDialogRunner([this](QWidget* parent, const LoginDialogRequest& request) {
            LoginDialog dialog(parent);
            dialog.setRequest(request);
            dialog.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
            seen.push_back({dialog.windowTitle(), control<QLineEdit>(dialog, LoginDialog::kLoginId)->text(),
                            control<QLineEdit>(dialog, LoginDialog::kPasswordId)->text(),
                            control<QCheckBox>(dialog, LoginDialog::kRememberId)->isChecked()});
            if (m_actions.empty()) {
                ADD_FAILURE() << "login dialog opened unexpectedly";
                dialog.reject();
            } else {
                Action action = std::move(m_actions.front());
                m_actions.erase(m_actions.begin());
                action(dialog);
            }
            EXPECT_FALSE(dialog.isVisible()) << "the dialog was not ended";
            return dialog.loginResult();
        });
    }
    ~ScriptedLoginDialogs()
    {
        SetLoginDialogRunner(std::move(m_previous));
        EXPECT_TRUE(m_actions.empty()) << m_actions.size() << " expected login dialog(s) never opened";
    }

    void expect(Action action) { m_actions.push_back(std::move(action)); }

    std::vector<Seen> seen;

private:
    std::vector<Action> m_actions;
    LoginDialogRunner m_previous;
};

void type(LoginDialog& dialog, int id, const QString& text)
{
    QLineEdit* edit = control<QLineEdit>(dialog, id);
    edit->selectAll();
    // keyClicks knows only ASCII keys; other characters go in as key events carrying their text.
    for (const QChar ch : text) {
        if (ch.unicode() < 0x80)
            QTest::keyClick(edit, ch.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

void click(LoginDialog& dialog, int id)
{
    QTest::mouseClick(control<QWidget>(dialog, id), Qt::LeftButton);
}

// Fills the dialog, sets "Ricorda questa password" and ends it with the given button.
ScriptedLoginDialogs::Action answer(const QString& login, const QString& password, bool remember, int button)
{
    return [=](LoginDialog& dialog) {
        type(dialog, LoginDialog::kLoginId, login);
        type(dialog, LoginDialog::kPasswordId, password);
        if (control<QCheckBox>(dialog, LoginDialog::kRememberId)->isChecked() != remember)
            click(dialog, LoginDialog::kRememberId);
        click(dialog, button);
    };
}

class LoginTest : public ::testing::Test
{
protected:
    bool stored(std::string* login = nullptr, std::string* password = nullptr)
    {
        std::string l, p;
        const bool ok = credentials.LoadCredentials("Marrowby", l, p);
        if (login)
            *login = l;
        if (password)
            *password = p;
        return ok;
    }
    std::string passwdIni() { return readAll(credentials.FilePath()); }

    TempDir dir;
    Credentials credentials{dir.path()};
    ScriptedLoginDialogs dialogs;
};

} // namespace

TEST_F(LoginTest, EditShowsTheStoredLoginAndUntickingRememberForgetsIt)
{
    ASSERT_TRUE(credentials.SaveCredentials("Marrowby", "mario", "segreto"));
    ASSERT_TRUE(credentials.SaveCredentials("Altro", "x", "y"));

    dialogs.expect([](LoginDialog& dialog) {
        click(dialog, LoginDialog::kRememberId);
        click(dialog, LoginDialog::kOkId);
    });
    EditStoredLogin(nullptr, dir.path(), true);

    ASSERT_EQ(dialogs.seen.size(), 1u);
    EXPECT_EQ(dialogs.seen[0].title, QStringLiteral("Imposta Login e Password di Marrowby"));
    EXPECT_EQ(dialogs.seen[0].login, QStringLiteral("mario"));
    EXPECT_EQ(dialogs.seen[0].password, QStringLiteral("segreto"));
    EXPECT_TRUE(dialogs.seen[0].remember);

    EXPECT_FALSE(stored());
    EXPECT_EQ(passwdIni().find("[Marrowby]"), std::string::npos);
    EXPECT_NE(passwdIni().find("[Altro]"), std::string::npos);

    // The next message queued for the gateway asks again.
    dialogs.expect(answer("mario", "segreto", true, LoginDialog::kCancelId));
    SmsRecord record;
    EXPECT_FALSE(EnsureLogin(record, nullptr, dir.path()));
    EXPECT_EQ(dialogs.seen.size(), 2u);
}

TEST_F(LoginTest, EditWithRememberKeepsWhatWasTypedAndFollowsTheSavePasswordOption)
{
    // Nothing stored: empty fields; "Ricorda" as the option says.
    dialogs.expect(answer(QStringLiteral("giulia"), QStringLiteral("pàss"), true, LoginDialog::kOkId));
    EditStoredLogin(nullptr, dir.path(), false);
    ASSERT_EQ(dialogs.seen.size(), 1u);
    EXPECT_TRUE(dialogs.seen[0].login.isEmpty());
    EXPECT_TRUE(dialogs.seen[0].password.isEmpty());
    EXPECT_FALSE(dialogs.seen[0].remember);

    std::string login, password;
    ASSERT_TRUE(stored(&login, &password));
    EXPECT_EQ(login, "giulia");
    EXPECT_EQ(password, "p\xE0ss");
    // The password is never in the file in the clear.
    EXPECT_EQ(passwdIni().find("p\xE0ss"), std::string::npos);
}

TEST_F(LoginTest, EditEliminaForgetsAndAnnullaChangesNothing)
{
    ASSERT_TRUE(credentials.SaveCredentials("Marrowby", "mario", "segreto"));
    const std::string before = passwdIni();

    dialogs.expect(answer("altro", "altra", false, LoginDialog::kCancelId));
    EditStoredLogin(nullptr, dir.path(), true);
    EXPECT_EQ(passwdIni(), before);

    dialogs.expect(answer("altro", "altra", true, LoginDialog::kDeleteId));
    EditStoredLogin(nullptr, dir.path(), true);
    EXPECT_FALSE(stored());
}

TEST_F(LoginTest, EnsureLoginAsksEachTimeUntilRemembered)
{
    SmsRecord record;
    record.provider = "Marrowby";

    dialogs.expect(answer("anna", "uno", false, LoginDialog::kOkId));
    EXPECT_TRUE(EnsureLogin(record, nullptr, dir.path()));
    EXPECT_EQ(record.login, "anna");
    EXPECT_EQ(record.password, "uno");
    EXPECT_FALSE(stored());

    dialogs.expect(answer("anna", "due", true, LoginDialog::kOkId));
    EXPECT_TRUE(EnsureLogin(record, nullptr, dir.path()));
    EXPECT_EQ(record.password, "due");
    std::string login, password;
    ASSERT_TRUE(stored(&login, &password));
    EXPECT_EQ(login, "anna");
    EXPECT_EQ(password, "due");

    // Remembered: no more questions; a fresh record gets the stored login.
    SmsRecord next;
    EXPECT_TRUE(EnsureLogin(next, nullptr, dir.path()));
    EXPECT_EQ(next.login, "anna");
    EXPECT_EQ(next.password, "due");

    ASSERT_EQ(dialogs.seen.size(), 2u);
    for (const auto& seen : dialogs.seen) {
        EXPECT_TRUE(seen.login.isEmpty());
        EXPECT_TRUE(seen.password.isEmpty());
        EXPECT_TRUE(seen.remember);
        EXPECT_EQ(seen.title, QStringLiteral("Imposta Login e Password di Marrowby"));
    }
}

TEST_F(LoginTest, EnsureLoginAnsweredOtherThanOkChangesNothing)
{
    ASSERT_TRUE(credentials.SaveCredentials("Altro", "x", "y"));
    const std::string before = passwdIni();
    SmsRecord record;
    record.provider = "Altro gestore";
    record.login = "prima";
    record.password = "vecchia";

    dialogs.expect(answer("nuovo", "nuova", true, LoginDialog::kCancelId));
    dialogs.expect(answer("nuovo", "nuova", false, LoginDialog::kDeleteId));
    EXPECT_FALSE(EnsureLogin(record, nullptr, dir.path()));
    EXPECT_FALSE(EnsureLogin(record, nullptr, dir.path()));

    EXPECT_EQ(record.login, "prima");
    EXPECT_EQ(record.password, "vecchia");
    EXPECT_EQ(passwdIni(), before);
    // The prompt names the record's provider.
    ASSERT_EQ(dialogs.seen.size(), 2u);
    EXPECT_EQ(dialogs.seen[0].title, QStringLiteral("Imposta Login e Password di Altro gestore"));
}

TEST_F(LoginTest, EachRoutesLoginIsAskedAndKeptInItsOwnSection)
{
    SmsRecord record;
    record.provider = "Servizio JSON";
    dialogs.expect(answer("anna", "chiave", true, LoginDialog::kOkId));
    EXPECT_TRUE(EnsureLogin(record, nullptr, dir.path()));
    std::string login, password;
    ASSERT_TRUE(credentials.LoadCredentials("Servizio JSON", login, password));
    EXPECT_EQ(password, "chiave");
    EXPECT_FALSE(stored()) << "the gateway's login is another one";

    SmsRecord next;
    next.provider = "Servizio JSON";
    EXPECT_TRUE(EnsureLogin(next, nullptr, dir.path())); // no question: it is stored
    EXPECT_EQ(next.password, "chiave");
    SmsRecord gateway; // the built-in gateway's record still asks for its own
    dialogs.expect(answer("mario", "segreta", false, LoginDialog::kOkId));
    EXPECT_TRUE(EnsureLogin(gateway, nullptr, dir.path()));
    EXPECT_EQ(gateway.password, "segreta");
    EXPECT_EQ(dialogs.seen.size(), 2u);
}

TEST(LoginDialogTest, ControlsResultsAndScreenshot)
{
    LoginDialog dialog;
    dialog.setRequest({"Imposta Login e Password di Marrowby", "mario", "segreto", true});
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));

    auto* password = control<QLineEdit>(dialog, LoginDialog::kPasswordId);
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_EQ(control<QCheckBox>(dialog, LoginDialog::kRememberId)->text(),
              QStringLiteral("Ricorda questa password"));
    EXPECT_EQ(control<QPushButton>(dialog, LoginDialog::kDeleteId)->text(), QStringLiteral("Elimina"));
    EXPECT_EQ(control<QPushButton>(dialog, LoginDialog::kCancelId)->text(), QStringLiteral("Annulla"));
    test::saveScreenshot(&dialog, QStringLiteral("login_dialog"));

    click(dialog, LoginDialog::kDeleteId);
    EXPECT_EQ(dialog.result(), LoginDialog::kDeleteResult);
    EXPECT_EQ(dialog.loginResult().button, LoginDialogResult::Button::Delete);

    // Enter in a field accepts, as the default button OK.
    dialog.show();
    QTest::keyClick(control<QLineEdit>(dialog, LoginDialog::kLoginId), Qt::Key_Return);
    EXPECT_EQ(dialog.loginResult().button, LoginDialogResult::Button::Ok);
    EXPECT_EQ(dialog.loginResult().login, "mario");
}
