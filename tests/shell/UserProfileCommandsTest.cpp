/*
 * Drives the profile commands against a real user list and real folders, with dialogs answered
 * from a script. Each test queues the expected message and its answer before the command that
 * shows it, then checks the result, the list and the files. Mario has data on disk and is not the
 * current user; Luca's data folder is the one handed to the commands as current, which is why
 * touching Luca's data brings an extra question.
 */
#include "shell/ProfileCommands.h"
#include "shell/UserData.h"

#include "ScriptedMessageBox.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace quillon;
using quillon::test::readAll;
using quillon::test::ScriptedMessageBox;
using quillon::test::TempDir;
using quillon::test::writeAll;
using Answer = MessageBox::Answer;
using Result = ProfileCommands::ModifyResult;
namespace fs = std::filesystem;

namespace {

class UserProfileCommandsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Creating this folder also creates its parent "dati", which later targets such as
        // "dati/rossi" rely on. Luca's own folder is not created here.
        fs::create_directories(mario.dataFolder);
        writeAll(mario.dataFolder + "/Rubrica.qlx", "rubrica di mario");
        // The order of saving matters: Names() is later expected to give Mario first, then Luca.
        ASSERT_TRUE(list.Save(mario));
        ASSERT_TRUE(list.Save(luca));
    }
    UserProfile profile(const std::string& name)
    {
        return {name, dir.file("dati/" + name), dir.file("Icons/" + name + ".bmp")};
    }

    // Members are initialised in this order: profile() and the list need dir, and commands needs
    // both the list and Luca's folder. Moving dir or luca further down would use them before they
    // exist.
    TempDir dir;
    UserList list{dir.path()};
    UserProfile mario = profile("Mario");
    UserProfile luca = profile("Luca");
    // Luca runs the program.
    ProfileCommands commands{list, luca.dataFolder};
};

} // namespace

TEST_F(UserProfileCommandsTest, NamesAreUniqueIgnoringCase)
{
    ScriptedMessageBox box;
    box.expect("L'utente \"MARIO\" esiste già; impossibile\ncrearne uno con lo stesso nome");
    EXPECT_FALSE(commands.Create(profile("MARIO")));

    // The profile being modified is not exempt from the uniqueness rule: "mario" collides with its
    // own entry "Mario", so changing only the case gives NameTaken and leaves the list as it was.
    UserProfile renamed = mario;
    renamed.name = "mario";
    box.expect("L'utente \"mario\" esiste già; impossibile\nassegnare lo stesso nome ad un altro");
    EXPECT_EQ(commands.Modify("Mario", renamed), Result::NameTaken);
    EXPECT_EQ(list.Names(), (std::vector<std::string>{"Mario", "Luca"}));

    box.verify();
    ASSERT_TRUE(commands.Create(profile("Anna")));
    EXPECT_TRUE(fs::is_directory(dir.file("dati/Anna")));
    // Lookup ignores case as well: "anna" finds the entry saved as "Anna".
    EXPECT_EQ(list.Load("anna").imageFile, dir.file("Icons/Anna.bmp"));
}

TEST_F(UserProfileCommandsTest, ModifyRenamesAndMovesTheData)
{
    UserProfile edited = mario;
    edited.name = "Mario Rossi";
    edited.dataFolder = dir.file("dati/rossi");
    // No message is queued, because Mario is not the current user and a move that succeeds asks
    // nothing.
    ScriptedMessageBox box;
    EXPECT_EQ(commands.Modify("Mario", edited), Result::Changed);
    EXPECT_FALSE(list.Exists("Mario"));
    EXPECT_EQ(list.Load("Mario Rossi").dataFolder, edited.dataFolder);
    EXPECT_EQ(readAll(edited.dataFolder + "/Rubrica.qlx"), "rubrica di mario");
}

TEST_F(UserProfileCommandsTest, MovingTheCurrentUsersDataAsksFirst)
{
    // This folder equals the one given to commands as current, and that is what triggers the
    // question. After No, neither the entry nor the folder may change.
    UserProfile edited = luca;
    edited.dataFolder = dir.file("altrove");
    ScriptedMessageBox box;
    box.expect("Si stanno per modificare i dati dell'utente corrente", Answer::No);
    EXPECT_EQ(commands.Modify("Luca", edited), Result::Cancelled);
    EXPECT_EQ(list.Load("Luca").dataFolder, luca.dataFolder);

    box.expect("Si stanno per modificare i dati dell'utente corrente", Answer::Yes);
    // Luca has no folder on disk at this point, so Changed does not depend on there being files to
    // move.
    EXPECT_EQ(commands.Modify("Luca", edited), Result::Changed);
    EXPECT_EQ(list.Load("Luca").dataFolder, edited.dataFolder);
}

TEST_F(UserProfileCommandsTest, FailedMoveIsReportedAndKeepsTheNewEntries)
{
    UserProfile edited = mario;
    edited.dataFolder = dir.file("manca/mario"); // its parent does not exist
    ScriptedMessageBox box;
    box.expect("Impossibile spostare i dati dell'utente");
    EXPECT_EQ(commands.Modify("Mario", edited), Result::MoveFailed);
    // MoveFailed does not mean nothing changed: the entry already names the new folder while the
    // files are still in the old one. A caller has to treat the list as modified.
    EXPECT_EQ(list.Load("Mario").dataFolder, edited.dataFolder);
    EXPECT_EQ(readAll(mario.dataFolder + "/Rubrica.qlx"), "rubrica di mario");
}

TEST_F(UserProfileCommandsTest, DeleteFollowsTheAnswers)
{
    ScriptedMessageBox box;
    // The three answers differ: Cancel keeps the profile, No takes it off the list but leaves its
    // data, and Yes deletes the data too.
    box.expect("Hai clickato per cancellare l'utente \"Mario\"", Answer::Cancel);
    EXPECT_FALSE(commands.Delete("Mario"));
    EXPECT_TRUE(list.Exists("Mario"));

    // The current user's data: the second question can still stop everything.
    fs::create_directories(luca.dataFolder);
    writeAll(luca.dataFolder + "/options.ini", "x");
    box.expect("cancellare l'utente \"Luca\"", Answer::Yes);
    box.expect("Si stanno per cancellare i dati dell'utente corrente", Answer::No);
    EXPECT_FALSE(commands.Delete("Luca"));
    EXPECT_TRUE(list.Exists("Luca"));
    EXPECT_TRUE(fs::exists(luca.dataFolder + "/options.ini"));

    // No: off the list, the data stay.
    box.expect("cancellare l'utente \"Luca\"", Answer::No);
    // Only one message is queued, since the question about the current user's data belongs to the
    // Yes path and No leaves the data alone.
    EXPECT_TRUE(commands.Delete("Luca"));
    EXPECT_FALSE(list.Exists("Luca"));
    EXPECT_TRUE(fs::exists(luca.dataFolder + "/options.ini"));

    // Yes: the data go too.
    box.expect("cancellare l'utente \"Mario\"", Answer::Yes);
    EXPECT_TRUE(commands.Delete("Mario"));
    EXPECT_TRUE(list.Names().empty());
    EXPECT_FALSE(fs::exists(mario.dataFolder));
    // The first box shown is the question about Mario; it needs three buttons because all three
    // answers have their own meaning.
    EXPECT_EQ(box.shown().at(0).buttons, MessageBox::Buttons::YesNoCancel);
}

TEST_F(UserProfileCommandsTest, ChoiceAndEditNeedTheirInputs)
{
    ScriptedMessageBox box;
    box.expect("E' necessario selezionare\nun utente prima di continuare");
    EXPECT_EQ(commands.Choose(std::nullopt), std::nullopt);
    // The result is the profile's data folder, not its name, and the match ignores case. With no
    // selection the call above shows a message and gives nullopt.
    EXPECT_EQ(commands.Choose("mario"), mario.dataFolder);

    box.expect("Il nome dell'utente non può essere vuoto!");
    EXPECT_FALSE(ProfileCommands::AcceptEdit({"", mario.dataFolder, ""}));
    EXPECT_EQ(box.shown().back().title, "");
}

TEST(UserProfileEdit, FolderFollowsTheName)
{
    // The arguments are the base folder, the folder now in the edit field and the name. A folder
    // equal to the base or directly under it is rebuilt from the name, so "/srv/quillon/Ann"
    // becomes "/srv/quillon/Anna" as typing goes on.
    EXPECT_EQ(UserProfile::ProposedFolder("/srv/quillon", "/srv/quillon", "Anna"), "/srv/quillon/Anna");
    EXPECT_EQ(UserProfile::ProposedFolder("/srv/quillon", "/srv/quillon/Ann", "Anna"), "/srv/quillon/Anna");
    // A folder outside the base was chosen separately and stays untouched, whatever the name.
    EXPECT_EQ(UserProfile::ProposedFolder("/srv/quillon", "/home/Anna", "Anna"), "/home/Anna");
    EXPECT_EQ(UserProfile::ProposedFolder("/srv/quillon", "/srv/quillon/Anna", ""), "/srv/quillon/");
    // A base that already ends in "/" gets no second one: "/" and "Anna" give "/Anna", not
    // "//Anna", which the folder rules would refuse.
    EXPECT_EQ(UserProfile::ProposedFolder("/", "/", "Anna"), "/Anna");
}
