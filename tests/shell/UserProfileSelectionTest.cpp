/*
 * Checks how the start of the program settles on a user profile. The command line yields a
 * multi-user flag and an optional name; ProfileSelection::Open combines them with the stored
 * profiles and the mode, and answers either with a profile to use or with a request for the
 * dialog. With no stored profile it first writes a default one, then decides as if that had been
 * there. The remaining tests cover one profile and several, where the switches weigh differently.
 */
#include "shell/CommandLine.h"
#include "shell/ProfileSelection.h"
#include "shell/UserList.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <optional>

using namespace quillon;
using quillon::test::TempDir;
using quillon::test::writeAll;
using Action = ProfileSelection::Action;
using Mode = ProfileSelection::Mode;

TEST(UserProfileCommandLine, SwitchesAreSubstringsIgnoringCase)
{
    struct Case
    {
        const char* line;
        bool multiUser;
        // nullopt means that no user was named; an empty name is not reported as a name.
        std::optional<std::string> name;
    };
    // The name runs from one character after the switch up to the next blank. In "-uMario" the
    // skipped character is "M", leaving "ario". In "-u  luca" the first blank is skipped and the
    // second ends the name at once, so it is empty and counts as none.
    const Case cases[] = {
        {"", false, std::nullopt},
        {"-m", true, std::nullopt},
        {"--tray -M", true, std::nullopt},
        {"-u mario", false, "mario"},
        {"-U Mario -m", true, "Mario"},
        {"-u mario rossi", false, "mario"},
        // The "-M" inside the name switches the dialog on as well.
        {"-u Anna-Maria", true, "Anna-Maria"},
        {"--tray -u luca", false, "luca"},
        // The name starts one character after the switch, whatever that character is.
        {"-uMario", false, "ario"},
        // "-u" at the end, or with nothing after its separator, names nobody.
        {"-m -u", true, std::nullopt},
        {"-m -u ", true, std::nullopt},
        {"-u  luca", false, std::nullopt},
    };
    for (const Case& c : cases) {
        const CommandLine line(c.line);
        EXPECT_EQ(line.MultiUser(), c.multiUser) << c.line;
        EXPECT_EQ(line.UserName(), c.name) << c.line;
    }
    // Separate arguments give the same result as a single line, and the name keeps the case it was
    // typed in.
    EXPECT_EQ(CommandLine::FromArguments({"--tray", "-u", "Luca"}).UserName(),
              std::optional<std::string>("Luca"));
}

class UserProfileSelectionTest : public ::testing::Test
{
protected:
    void writeUsers(const std::string& text) { writeAll(dir.file("users.ini"), text); }
    ProfileSelection::Outcome open(const char* line, Mode mode = Mode::Startup)
    {
        return ProfileSelection::Open(list, CommandLine(line), mode);
    }

    TempDir dir;
    // The list is built before a test writes users.ini, so these tests depend on the file being
    // read when the list is used, not when it is constructed.
    UserList list{dir.path()};
};

TEST_F(UserProfileSelectionTest, FirstRunWritesDefaultAndUsesIt)
{
    // The profile just written is the only one: the first start goes on with it, as every later one.
    const auto outcome = open("");
    EXPECT_EQ(outcome.action, Action::UseProfile);
    EXPECT_EQ(outcome.name, "default");
    // The default profile keeps its data in the very folder that holds the list.
    EXPECT_EQ(outcome.dataFolder, dir.path());
    EXPECT_EQ(outcome.names, std::vector<std::string>{"default"});
    const UserProfile written = list.Load("default");
    EXPECT_EQ(written.dataFolder, dir.path());
    EXPECT_EQ(written.imageFile, dir.path() + "/Icons");

    // The second start finds the profile that the first one wrote, and must come to the same
    // choice.
    const auto next = open("");
    EXPECT_EQ(next.action, Action::UseProfile);
    EXPECT_EQ(next.dataFolder, dir.path());
}

TEST_F(UserProfileSelectionTest, FirstRunWithMultiUserSwitchShowsTheDialog)
{
    const auto outcome = open("-m");
    EXPECT_EQ(outcome.action, Action::ShowDialog);
    EXPECT_EQ(outcome.names, std::vector<std::string>{"default"});
    // The default is written even though the dialog is shown, so the dialog has an entry to offer.
    EXPECT_EQ(list.Load("default").dataFolder, dir.path());
}

TEST_F(UserProfileSelectionTest, FirstRunStillHonoursUserSwitch)
{
    writeUsers(""); // an empty file counts as no profile
    const auto outcome = open("-u DEFAULT");
    EXPECT_EQ(outcome.action, Action::UseProfile);
    // The outcome carries the name as stored, not "DEFAULT" as typed.
    EXPECT_EQ(outcome.name, "default");
    EXPECT_EQ(outcome.dataFolder, dir.path());
}

TEST_F(UserProfileSelectionTest, SingleProfile)
{
    writeUsers("[Bruno]\r\ndatafolder=/home/bruno\r\nimagefile=\r\n");
    struct Case
    {
        const char* line;
        Mode mode;
        Action action;
    };
    // With one profile "-u" has no say, so even an unknown name leads to Bruno. The dialog appears
    // only for the multi-user switch, including one hidden inside a name, or in Manage mode.
    const Case cases[] = {
        {"", Mode::Startup, Action::UseProfile},
        {"-u nessuno", Mode::Startup, Action::UseProfile}, // an unknown "-u" name does not matter here
        {"-m", Mode::Startup, Action::ShowDialog},
        {"-u Anna-Maria", Mode::Startup, Action::ShowDialog}, // the "-M" inside the name
        {"", Mode::Manage, Action::ShowDialog},
    };
    for (const Case& c : cases) {
        const auto outcome = open(c.line, c.mode);
        EXPECT_EQ(outcome.action, c.action) << c.line;
        // The folder is checked only when a profile was chosen; the names are expected either way,
        // since the dialog needs them.
        if (c.action == Action::UseProfile) {
            EXPECT_EQ(outcome.dataFolder, "/home/bruno") << c.line;
        }
        EXPECT_EQ(outcome.names, std::vector<std::string>{"Bruno"}) << c.line;
    }
}

TEST_F(UserProfileSelectionTest, UserSwitchAmongSeveralProfiles)
{
    writeUsers("[Anna-Maria]\r\ndatafolder=/dati/am\r\n"
               "[Mario]\r\ndatafolder=/dati/mario\r\n"
               "[Luca]\r\ndatafolder=/dati/luca\r\n");
    struct Case
    {
        const char* line;
        Mode mode;
        const char* chosen; // nullptr: the dialog is shown
    };
    // Among several profiles a matching "-u" outranks "-m": "-m -U LUCA" opens Luca, and
    // "Anna-Maria" opens despite the "-M" in it. The whole name must match, so "anna" leads to the
    // dialog. Manage mode shows the dialog even for a known name.
    const Case cases[] = {
        {"-u mario", Mode::Startup, "Mario"},
        {"-m -U LUCA", Mode::Startup, "Luca"},
        {"-u Anna-Maria", Mode::Startup, "Anna-Maria"},
        {"-u anna", Mode::Startup, nullptr},
        {"-u", Mode::Startup, nullptr},
        {"", Mode::Startup, nullptr},
        {"-u mario", Mode::Manage, nullptr},
    };
    for (const Case& c : cases) {
        const auto outcome = open(c.line, c.mode);
        if (c.chosen) {
            // The name and folder mean something only for UseProfile, so a wrong action ends the
            // test here.
            ASSERT_EQ(outcome.action, Action::UseProfile) << c.line;
            EXPECT_EQ(outcome.name, c.chosen) << c.line;
            EXPECT_EQ(outcome.dataFolder, list.Load(c.chosen).dataFolder) << c.line;
        } else {
            EXPECT_EQ(outcome.action, Action::ShowDialog) << c.line;
        }
        EXPECT_EQ(outcome.names.size(), 3u);
    }
}
