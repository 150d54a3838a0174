/*
 * Checks how a user's data files are moved and deleted on a real disk. Both operations work from
 * the fixed list of names in UserData::kFileNames, so a file with another name must survive, and
 * the folder goes only once it is empty. Moving reports through its return value, while deleting
 * reports through message boxes, which the tests script beforehand.
 */
#include "shell/UserData.h"
#include "shell/UserFolderCheck.h"

#include "ScriptedMessageBox.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace quillon;
using quillon::test::readAll;
using quillon::test::ScriptedMessageBox;
using quillon::test::TempDir;
using quillon::test::writeAll;
namespace fs = std::filesystem;

namespace {

class UserProfileDataTest : public ::testing::Test
{
protected:
    // An existing folder is accepted too, so a test can call this without checking first.
    std::string folder(const std::string& name)
    {
        const std::string path = dir.file(name);
        fs::create_directories(path);
        return path;
    }
    // Each data file holds its own name, so a mix-up shows.
    void fill(const std::string& path)
    {
        for (const char* name : UserData::kFileNames)
            writeAll(path + "/" + name, name);
    }

    TempDir dir;
};

} // namespace

TEST_F(UserProfileDataTest, MoveTakesOnlyTheDataFilesAndNeverReplaces)
{
    const std::string from = folder("anna");
    fill(from);
    // This name is not in kFileNames, so the move must leave it behind, and the old folder with
    // it.
    writeAll(from + "/lettera.txt", "mia");
    const std::string to = dir.file("nuova");
    fs::create_directory(to);
    writeAll(to + "/options.ini", "gia' qui");

    // True although options.ini could not be moved: the result does not promise that every file
    // went across. A file already at the target wins, and the source copy is kept so that neither
    // text is lost.
    ASSERT_TRUE(UserData::MoveUserData(from, to));
    for (const char* name : UserData::kFileNames) {
        if (std::string(name) == "options.ini")
            continue;
        EXPECT_EQ(readAll(to + "/" + name), name);
        EXPECT_FALSE(fs::exists(from + "/" + name)) << name;
    }
    EXPECT_EQ(readAll(to + "/options.ini"), "gia' qui");
    EXPECT_EQ(readAll(from + "/options.ini"), "options.ini") << "a file that cannot be moved stays";
    EXPECT_EQ(readAll(from + "/lettera.txt"), "mia");
    EXPECT_FALSE(fs::exists(to + "/lettera.txt"));
}

TEST_F(UserProfileDataTest, MoveRemovesTheOldFolderWhenEmptyAndCreatesTheNewOne)
{
    const std::string from = folder("anna");
    // Just one of the listed files exists; the absent ones must not make the move fail or keep the
    // old folder alive.
    writeAll(from + "/Rubrica.qlx", "rubrica");
    const std::string to = dir.file("anna2");

    ASSERT_TRUE(UserData::MoveUserData(from, to));
    EXPECT_EQ(readAll(to + "/Rubrica.qlx"), "rubrica");
    EXPECT_FALSE(fs::exists(from));
}

TEST_F(UserProfileDataTest, MoveFailsWhenTheNewFolderCannotBeHad)
{
    const std::string from = folder("anna");
    fill(from);
    writeAll(dir.file("file"), "x");

    // All three attempts use the same source, so the loop at the end proves that none of them
    // moved a file before failing.
    EXPECT_FALSE(UserData::MoveUserData(from, dir.file("mancante/anna"))); // one level only
    EXPECT_FALSE(UserData::MoveUserData(from, dir.file("file")));          // not a folder
    EXPECT_FALSE(UserData::MoveUserData(from, "relativa"));
    for (const char* name : UserData::kFileNames)
        EXPECT_EQ(readAll(from + "/" + name), name);
}

TEST_F(UserProfileDataTest, MoveToTheSameFolderUnderAnotherNameKeepsIt)
{
    const std::string data = folder("dati");
    fs::create_directory_symlink(data, dir.file("link"));

    // Both paths lead to one folder, and it is empty. That is the state in which a move removes
    // the old folder, so comparing the path texts would not be enough: the data folder itself
    // would disappear.
    ASSERT_TRUE(UserData::MoveUserData(data, dir.file("link")));
    EXPECT_TRUE(UserFolderCheck::IsFolder(data));
}

TEST_F(UserProfileDataTest, DeleteKeepsOtherFilesAndTheFolderThatHoldsThem)
{
    const std::string data = folder("anna");
    fill(data);
    writeAll(data + "/lettera.txt", "mia");

    ScriptedMessageBox box;
    // The one message concerns the folder, which lettera.txt keeps from being empty. The listed
    // files go without a word.
    box.expect("La cartella \"" + data + "\" non puo' essere rimossa");
    UserData::DeleteUserData(data);
    for (const char* name : UserData::kFileNames)
        EXPECT_FALSE(fs::exists(data + "/" + name)) << name;
    EXPECT_EQ(readAll(data + "/lettera.txt"), "mia");
    EXPECT_EQ(box.shown().at(0).icon, MessageBox::Icon::Warning);
    EXPECT_EQ(box.shown().at(0).title, "Attenzione");
}

TEST_F(UserProfileDataTest, DeleteReportsEachFileThatStaysAndRemovesNothingElse)
{
    const std::string data = folder("anna");
    writeAll(data + "/Rubrica.qlx", "r"); // only some of the files exist: the missing ones say nothing
    // A non-empty folder bearing a data file's name cannot be removed as a file. A recursive
    // delete would destroy "dentro", so the entry has to stay and be reported.
    fs::create_directory(data + "/options.ini");
    writeAll(data + "/options.ini/dentro", "d");

    ScriptedMessageBox box;
    box.expect("Il file \"" + data + "/options.ini\" non puo' essere rimosso");
    // The folder message comes second, after the files have been tried, because what remained
    // inside keeps the folder from going.
    box.expect("non puo' essere rimossa");
    UserData::DeleteUserData(data);
    EXPECT_FALSE(fs::exists(data + "/Rubrica.qlx"));
    EXPECT_EQ(readAll(data + "/options.ini/dentro"), "d");
}

TEST_F(UserProfileDataTest, DeleteRemovesTheEmptiedFolderSilently)
{
    const std::string data = folder("anna");
    fill(data);
    // Nothing is queued: neither the full deletion nor the repeat on a missing folder has anything
    // to report.
    ScriptedMessageBox box;
    UserData::DeleteUserData(data);
    EXPECT_FALSE(fs::exists(data));
    UserData::DeleteUserData(data); // gone already: nothing to say
}

TEST_F(UserProfileDataTest, DeleteActsOnlyOnAPlainAbsoluteFolder)
{
    fill(dir.path());
    // "sub" must exist for "sub/.." to resolve. The first path then leads to the folder just
    // filled, where following it would delete the listed files.
    folder("sub");
    for (const std::string& path : {dir.path() + "/sub/..", std::string("sub/.."), std::string()}) {
        // A new box for each path ties one refusal message to each of the three: a path with "..",
        // a relative one and an empty one.
        ScriptedMessageBox box;
        box.expect("non puo' essere rimossa");
        UserData::DeleteUserData(path);
    }
    for (const char* name : UserData::kFileNames)
        EXPECT_TRUE(fs::exists(dir.file(name))) << name;
}
