/*
 * Switches phone book protection on and off through a main window and compares three things: the
 * menu's check mark, the protection kind held in memory and the kind of file on disk. Each test
 * starts its window on temporary folders, with the password dialog's runner replaced so that no
 * one has to type. The replacement must be in place before a command or the closing of the window
 * asks for a password.
 */
#include "shell/MainWindow.h"
#include "widgets/CommandIds.h"

#include "ScriptedMessageBox.h"
#include "TempDir.h"
#include "contact/Contact.h"
#include "phonebook/ChangePasswordDialog.h"
#include "phonebook/PhoneBook.h"
#include "phonebook/PhoneBookFile.h"
#include "shell/MainMenu.h"
#include "shell/MainWindowModel.h"

#include <QAction>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace quillon;
using quillon::test::ScriptedMessageBox;
using quillon::test::TempDir;
using quillon::test::writeAll;

namespace {

// Dialog 232 answers with one password and remembers the current passwords it was given.
class NewPasswordAnswer
{
public:
    explicit NewPasswordAnswer(std::string password)
    {
        // The runner holds `this`, so the object must stay where it is until the destructor puts
        // the previous runner back. The password is captured by copy because the parameter ends
        // with the constructor.
        m_previous = ChangePasswordDialog::SetRunner([this, password](QWidget*, const std::string& current) {
            currentPasswords.push_back(current);
            return std::optional(password);
        });
    }
    ~NewPasswordAnswer() { ChangePasswordDialog::SetRunner(std::move(m_previous)); }

    std::vector<std::string> currentPasswords;

private:
    ChangePasswordDialog::Runner m_previous;
};

class PhoneBookMenuTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        writeAll(m_data.file("options.ini"), "[General]\nUseTimer=0\nSendJustConnected=0\nPlayMode=0\n"
                                             "CheckForNewVersion=0\n");
    }

    std::unique_ptr<MainWindow> startWindow()
    {
        MainWindowStart start;
        start.programFolder = m_program.path();
        start.dataFolder = m_data.path();
        auto window = std::make_unique<MainWindow>(std::move(start));
        // EXPECT rather than ASSERT: gtest's fatal checks need a function returning void. After a
        // failure the window is still returned.
        EXPECT_TRUE(window->Initialize());
        return window;
    }

    // Looks at the file anew on each call, so it tells what was saved, not what the window
    // believes.
    int savedKind() const { return PhoneBookFile::DetectKindOfFile(m_data.file("Rubrica.qlx")); }

    TempDir m_program;
    TempDir m_data;
    ScriptedMessageBox m_boxes;
};

} // namespace

TEST_F(PhoneBookMenuTest, ProtectionCommandKeepsTheCheckMarkWithTheSavedFile)
{
    auto window = startWindow();
    QAction* protect = window->mainMenu()->action(CommandId::kProtect);
    ASSERT_FALSE(protect->isChecked());
    NewPasswordAnswer answer("chiave");

    // Routed like a key or the tray: the command itself sets the mark.
    EXPECT_TRUE(window->RouteCommand(CommandId::kProtect));
    EXPECT_TRUE(protect->isChecked());
    EXPECT_EQ(answer.currentPasswords, std::vector<std::string>{""});
    // In this test kind 5 goes with a Protected file and kind 1 with a Plain one.
    EXPECT_EQ(window->protectionKind(), 5);
    EXPECT_EQ(savedKind(), PhoneBookFile::Protected);

    // From the menu, where the click flips the mark before the command arrives.
    protect->trigger();
    EXPECT_FALSE(protect->isChecked());
    EXPECT_EQ(window->protectionKind(), 1);
    EXPECT_EQ(savedKind(), PhoneBookFile::Plain);
    protect->trigger();
    EXPECT_TRUE(protect->isChecked());
    EXPECT_EQ(savedKind(), PhoneBookFile::Protected);
    // The password of the session was kept: nothing more was asked.
    EXPECT_EQ(answer.currentPasswords.size(), 1u);
}

TEST_F(PhoneBookMenuTest, SaveOnExitAsksForThePasswordAProtectedPhoneBookLacks)
{
    NewPasswordAnswer answer("uscita");
    {
        // The inner scope destroys the window before the file is loaded below, while `answer`
        // outlives it and can still reply during close().
        auto window = startWindow();
        // Set on the working copy directly, bypassing the command, so the runner is first called
        // after this point.
        window->model().workingCopy().SetProtectionKind(5);
        Contact c;
        c.nome = "Bruno";
        c.numero = "5556667";
        window->phoneBook().AddContact(c);
        ASSERT_TRUE(window->close());
    }
    EXPECT_EQ(answer.currentPasswords, std::vector<std::string>{""});
    PhoneBook saved;
    ASSERT_EQ(saved.Load(m_data.file("Rubrica.qlx"), PhoneBookFile::Protected, "uscita", false),
              PhoneBookFile::kOk);
    ASSERT_EQ(saved.Count(), 1u);
    EXPECT_EQ(saved.Contacts().front().nome, "Bruno");
}
