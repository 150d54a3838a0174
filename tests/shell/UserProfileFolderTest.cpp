/*
 * Checks the rules for a user's data folder, first as plain text and then on disk. The check
 * refuses an invalid path with a warning, accepts an existing folder silently, and otherwise asks
 * before creating the missing levels. Tests on disk build their paths under a temporary folder,
 * and the scripted box shows which of these branches was taken.
 */
#include "shell/UserFolderCheck.h"

#include "ScriptedMessageBox.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <vector>

using namespace quillon;
using quillon::test::ScriptedMessageBox;
using quillon::test::TempDir;
using quillon::test::writeAll;
using Answer = MessageBox::Answer;

TEST(UserProfileFolder, PathRules)
{
    struct Case
    {
        // A std::string rather than a char pointer, because one case holds a NUL byte. Its length
        // of 6 is given explicitly; without it the text would end at "/da", which is a valid path.
        std::string path;
        bool valid;
    };
    // Position matters for blanks and dots: a tab inside a name passes, but one at the start or
    // end does not, and "/.dati" passes while "/dati." fails. The byte \xe9 alone is not valid
    // UTF-8, so passing it means the encoding is not checked.
    const Case cases[] = {
        {"/", true}, // the root, as a drive root was
        {"/home/anna/dati", true},
        {"/home/anna maria/d\tati", true}, // blanks inside a name are fine
        {"/home/caf\xe9", true},
        {"", false},
        {"dati", false},          // not absolute
        {"home/anna", false},     //
        {"/dati/", false},        // "/" at the end
        {"//server/dati", false}, // a network path
        {"/home//anna", false},   // an empty name
        {"/.dati", true},         // hidden folders are ordinary here
        {"/home/.", false},
        {"/home/mario/.local/share/quillon", true},
        {"/dati ", false},
        {"/\tdati", false},
        {"/dati\t", false},
        {"/dati.", false},
        {"/home/..", false},
        {"/da?ti", false},
        {"/da*ti", false},
        {"/da<ti", false},
        {"/da>ti", false},
        {"/da:ti", false},
        {"/da\"ti", false},
        {"/da\\ti", false},
        {"/da|ti", false},
        {"/da\nti", false},
        {std::string("/da\0ti", 6), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UserFolderCheck::IsValidPath(c.path), c.valid) << "\"" << c.path << "\"";
}

class UserProfileFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The tests below extend this path, so a temporary folder that breaks the rules would make
        // them fail for a reason outside the code under test. Skipping in SetUp keeps the test
        // body from running.
        if (!UserFolderCheck::IsValidPath(dir.path()))
            GTEST_SKIP() << "the temporary folder " << dir.path() << " does not pass the folder rules";
    }

    TempDir dir;
};

TEST_F(UserProfileFolderTest, InvalidPathIsRefusedWithItsMessage)
{
    // The "/" at the end is the only flaw in this path.
    const std::string path = dir.path() + "/dati/";
    {
        ScriptedMessageBox box;
        box.expect("La cartella\n" + path + "\nè invalida; per favore, riselezionala.");
        EXPECT_FALSE(UserFolderCheck::CheckUserFolder(path));
        ASSERT_EQ(box.shown().size(), 1u);
        EXPECT_EQ(box.shown()[0].title, "Attenzione");
        EXPECT_EQ(box.shown()[0].icon, MessageBox::Icon::Warning);
    }
    // The refused path must not be trimmed and created anyway.
    EXPECT_FALSE(UserFolderCheck::IsFolder(dir.path() + "/dati"));
}

TEST_F(UserProfileFolderTest, ExistingFolderPassesWithoutQuestion)
{
    ScriptedMessageBox box;
    EXPECT_TRUE(UserFolderCheck::CheckUserFolder(dir.path()));
    // The root has no name after its "/" but is both valid and existing, so it passes without a
    // question too.
    EXPECT_TRUE(UserFolderCheck::CheckUserFolder("/"));
}

TEST_F(UserProfileFolderTest, MissingFolderIsCreatedLevelByLevelAfterTheQuestion)
{
    // Three levels are missing, yet one question covers them all.
    const std::string path = dir.path() + "/utenti/anna/dati";
    ScriptedMessageBox box;
    box.expect("La cartella\n" + path + "\nnon esiste. Vuoi che questa cartella sia creata?", Answer::Yes);
    EXPECT_TRUE(UserFolderCheck::CheckUserFolder(path));
    EXPECT_TRUE(UserFolderCheck::IsFolder(path));
    ASSERT_EQ(box.shown().size(), 1u);
    EXPECT_EQ(box.shown()[0].icon, MessageBox::Icon::Question);
    EXPECT_EQ(box.shown()[0].buttons, MessageBox::Buttons::YesNo);

    struct stat st;
    // The assertion has to stop the test on failure, since st would otherwise be read without
    // having been filled.
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // 0077 masks the group and other permission bits: mode 0700 leaves 0, while 0755 would leave
    // 0055 and fail.
    EXPECT_EQ(st.st_mode & 0077, 0u) << "the data folder is its owner's only";
}

TEST_F(UserProfileFolderTest, RefusedQuestionCreatesNothing)
{
    const std::string path = dir.path() + "/utenti/anna";
    ScriptedMessageBox box;
    box.expect("non esiste", Answer::No);
    EXPECT_FALSE(UserFolderCheck::CheckUserFolder(path));
    // The topmost missing level is checked, so a partly created path would be noticed as well.
    EXPECT_FALSE(UserFolderCheck::IsFolder(dir.path() + "/utenti"));
}

TEST_F(UserProfileFolderTest, LevelThatCannotBeCreatedIsReported)
{
    writeAll(dir.file("file"), "x"); // a file where a folder level should be
    const std::string path = dir.path() + "/file/anna";
    ScriptedMessageBox box;
    // The path is well formed and is not a folder, so the question still comes first. The obstacle
    // only appears on creating "anna" below a regular file, hence the second box.
    box.expect("non esiste", Answer::Yes);
    box.expect("La cartella\n" + path + "\nnon può essere creata. per favore, ricontrolla.");
    EXPECT_FALSE(UserFolderCheck::CheckUserFolder(path));
    EXPECT_EQ(box.shown().back().icon, MessageBox::Icon::Warning);
}

TEST_F(UserProfileFolderTest, AccentedFolderIsNamedInTheQuestionAndCreatedUnderItsOwnName)
{
    // UTF-8, as the system and the folder dialog give it.
    const std::string path = dir.path() + "/utenti/Ren\xc3\xa9"
                                          "e";
    ScriptedMessageBox box;
    box.expect("La cartella\n" + path + "\nnon esiste.", Answer::Yes);
    EXPECT_TRUE(UserFolderCheck::CheckUserFolder(path));
    box.verify();
    EXPECT_TRUE(UserFolderCheck::IsFolder(path));
    // Looking the path up again could succeed even if creation and lookup altered the name in the
    // same way. Listing the parent shows the bytes really stored, and that there is just one
    // entry.
    std::vector<std::string> created;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path() + "/utenti"))
        created.push_back(entry.path().filename().string());
    // The literal is split because a hex escape takes in every hex digit that follows: "\xa9e"
    // would be read as one escape, since "e" is a hex digit.
    EXPECT_EQ(created, std::vector<std::string>{"Ren\xc3\xa9"
                                                "e"});
}
