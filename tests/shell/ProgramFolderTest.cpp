#include "shell/ProgramFolder.h"

#include "ScopedEnv.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>

using namespace quillon;
using quillon::test::readAll;
using quillon::test::TempDir;
using quillon::test::writeAll;
namespace fs = std::filesystem;

namespace {

class ProgramFolderTest : public ::testing::Test
{
protected:
    ProgramFolderTest()
    {
        fs::create_directories(exe());
        fs::create_directories(home());
        fs::create_directories(installed());
        writeAll(installed() + "/subjects.txt", "Auguri\r\n");
        writeAll(installed() + "/signs.txt", "Ciao\r\n");
        fs::permissions(installed() + "/signs.txt",
                        fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        fs::create_directories(installed() + "/waves");
        writeAll(installed() + "/waves/success.wav", "RIFF-success");
        writeAll(installed() + "/waves/failed.wav", "RIFF-failed");
        // Not a shared file: the program's own pictures stay out of the user's folder.
        fs::create_directories(installed() + "/icons");
        writeAll(installed() + "/icons/quillon.svg", "<svg/>");
        writeAll(installed() + "/CMakeLists.txt", "# build");
    }

    std::string exe() const { return dir.path() + "/bin"; }
    std::string home() const { return dir.path() + "/home"; }
    std::string installed() const { return dir.path() + "/share/quillon"; }
    std::string userFolder() const { return home() + "/.local/share/quillon"; }

    ProgramFolder::Environment env() const
    {
        ProgramFolder::Environment e;
        e.executableFolder = exe();
        e.home = home();
        e.installedDataFolders = {dir.path() + "/not-installed", installed()};
        return e;
    }

    TempDir dir;
};

TEST_F(ProgramFolderTest, QuillonHomeComesFirstAndIsCreatedButNotSeeded)
{
    writeAll(exe() + "/portable", "");
    auto e = env();
    e.quillonHome = dir.path() + "/demo/folder";
    const ProgramFolder::Result r = ProgramFolder::Prepare(e);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.kind, ProgramFolder::Kind::Home);
    EXPECT_EQ(r.folder, dir.path() + "/demo/folder");
    EXPECT_TRUE(fs::is_directory(r.folder));
    // The folder is the user's own choice: nothing is put into it.
    EXPECT_TRUE(fs::is_empty(r.folder));
    EXPECT_FALSE(fs::exists(userFolder()));
}

TEST_F(ProgramFolderTest, ExecutableFolderWithPortableMarkerOrUserList)
{
    for (const char* marker : {"portable", "users.ini"}) {
        SCOPED_TRACE(marker);
        writeAll(exe() + "/" + marker, "");
        const ProgramFolder::Result r = ProgramFolder::Prepare(env());
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.kind, ProgramFolder::Kind::Portable);
        EXPECT_EQ(r.folder, exe());
        EXPECT_FALSE(fs::exists(userFolder()));
        fs::remove(exe() + "/" + marker);
    }
    // Any other file beside the program does not make it portable.
    writeAll(exe() + "/options.ini", "");
    EXPECT_EQ(ProgramFolder::Prepare(env()).kind, ProgramFolder::Kind::UserData);
}

TEST_F(ProgramFolderTest, UserDataFolderFollowsXdgDataHome)
{
    auto e = env();
    e.xdgDataHome = dir.path() + "/xdg";
    ProgramFolder::Result r = ProgramFolder::Prepare(e);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.kind, ProgramFolder::Kind::UserData);
    EXPECT_EQ(r.folder, dir.path() + "/xdg/quillon");

    // A relative value is ignored, as the base directory rules say; so is an empty one.
    for (const char* xdg : {"relative/xdg", ""}) {
        e.xdgDataHome = xdg;
        r = ProgramFolder::Prepare(e);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.folder, userFolder()) << xdg;
    }

    e.home.clear();
    r = ProgramFolder::Prepare(e);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.empty());
}

TEST_F(ProgramFolderTest, AccentedHomeAndDataFolderKeepTheirOwnBytes)
{
    // UTF-8, as the environment gives them.
    const std::string jose = dir.path() + "/jos\xc3\xa9";
    for (const bool xdg : {false, true}) {
        SCOPED_TRACE(xdg ? "XDG_DATA_HOME" : "HOME");
        auto e = env();
        e.home = jose;
        e.xdgDataHome = xdg ? jose + "/dati \xc3\xa8" : std::string();
        const ProgramFolder::Result r = ProgramFolder::Prepare(e);
        ASSERT_TRUE(r.ok) << r.error;
        const std::string expected = (xdg ? jose + "/dati \xc3\xa8" : jose + "/.local/share") + "/quillon";
        EXPECT_EQ(r.folder, expected);
        EXPECT_EQ(readAll(expected + "/subjects.txt"), "Auguri\r\n");
    }
    // Nothing was made under another spelling.
    std::vector<std::string> top;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir.path()))
        top.push_back(entry.path().filename().string());
    std::sort(top.begin(), top.end());
    EXPECT_EQ(top, (std::vector<std::string>{"bin", "home", "jos\xc3\xa9", "share"}));
}

TEST_F(ProgramFolderTest, FirstStartCopiesTheSharedFilesOfTheInstallation)
{
    const ProgramFolder::Result r = ProgramFolder::Prepare(env());
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(r.error.empty()) << r.error;
    EXPECT_EQ(r.seededFrom, installed());
    EXPECT_EQ(readAll(userFolder() + "/subjects.txt"), "Auguri\r\n");
    EXPECT_EQ(readAll(userFolder() + "/signs.txt"), "Ciao\r\n");
    EXPECT_EQ(readAll(userFolder() + "/waves/success.wav"), "RIFF-success");
    EXPECT_EQ(readAll(userFolder() + "/waves/failed.wav"), "RIFF-failed");
    EXPECT_FALSE(fs::exists(userFolder() + "/icons"));
    EXPECT_FALSE(fs::exists(userFolder() + "/CMakeLists.txt"));
    EXPECT_FALSE(fs::exists(userFolder() + "/users.ini"));
    // The copies are the user's to change, even when the installation's files are read-only.
    const fs::perms perms = fs::status(userFolder() + "/signs.txt").permissions();
    EXPECT_NE(perms & fs::perms::owner_write, fs::perms::none);
}

TEST_F(ProgramFolderTest, LaterStartsAddWhatIsMissingAndNeverReplaceTheUsersFiles)
{
    ASSERT_TRUE(ProgramFolder::Prepare(env()).ok);
    writeAll(userFolder() + "/subjects.txt", "my own subjects");
    writeAll(userFolder() + "/waves/success.wav", "my own sound");
    fs::remove(userFolder() + "/signs.txt");
    fs::remove(userFolder() + "/waves/failed.wav");
    // A newer installation brings a file more and changes one the user has.
    writeAll(installed() + "/substs.txt", "xke=perché\r\n");
    writeAll(installed() + "/subjects.txt", "Auguri di nuovo\r\n");
    // Something of the user's own where the installation has a folder stays as it is.
    fs::create_directories(installed() + "/Icons");
    writeAll(installed() + "/Icons/anna.bmp", "BM");
    writeAll(userFolder() + "/Icons", "not a folder");

    const ProgramFolder::Result r = ProgramFolder::Prepare(env());
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(readAll(userFolder() + "/subjects.txt"), "my own subjects");
    EXPECT_EQ(readAll(userFolder() + "/waves/success.wav"), "my own sound");
    EXPECT_EQ(readAll(userFolder() + "/signs.txt"), "Ciao\r\n");
    EXPECT_EQ(readAll(userFolder() + "/waves/failed.wav"), "RIFF-failed");
    EXPECT_EQ(readAll(userFolder() + "/substs.txt"), "xke=perché\r\n");
    EXPECT_EQ(readAll(userFolder() + "/Icons"), "not a folder");

    // Nothing left to copy: the seeding is idempotent.
    EXPECT_EQ(ProgramFolder::Seed(installed(), userFolder()), 0);
}

TEST_F(ProgramFolderTest, ACopyCutShortByACrashLeavesNoTemporaryAfterTheNextStart)
{
    ASSERT_TRUE(ProgramFolder::Prepare(env()).ok);
    fs::remove(userFolder() + "/waves/failed.wav");
    // Temporaries of shared files, beside them and inside a shared folder; beside them the user's own.
    const std::vector<std::string> stray = {"/signs.txt.Rt5yU7", "/subjects.txt.quillon-tmp-0aZ9bY",
                                            "/waves/failed.wav.k3J9mm"};
    const std::vector<std::string> users = {"/signs.txt.backup", "/waves/failed.wav.old", "/notes.txt.Rt5yU7",
                                            "/waves/mine.wav.Rt5yU7"};
    for (const std::string& name : stray)
        writeAll(userFolder() + name, "half a copy");
    for (const std::string& name : users)
        writeAll(userFolder() + name, "the user's");

    ASSERT_TRUE(ProgramFolder::Prepare(env()).ok);
    for (const std::string& name : stray)
        EXPECT_FALSE(fs::exists(userFolder() + name)) << name;
    for (const std::string& name : users)
        EXPECT_EQ(readAll(userFolder() + name), "the user's") << name;
    EXPECT_EQ(readAll(userFolder() + "/waves/failed.wav"), "RIFF-failed");
}

TEST_F(ProgramFolderTest, WithoutAnInstalledFolderTheUserFolderStillWorks)
{
    auto e = env();
    e.installedDataFolders = {dir.path() + "/nowhere"};
    const ProgramFolder::Result r = ProgramFolder::Prepare(e);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(r.seededFrom.empty());
    EXPECT_TRUE(fs::is_directory(userFolder()));
}

TEST_F(ProgramFolderTest, EnvironmentOfTheProcess)
{
    const ProgramFolder::Environment e = [&] {
        const test::ScopedEnv home("QUILLON_HOME", dir.path() + "/from-env");
        return ProgramFolder::FromProcess(exe());
    }();

    EXPECT_EQ(e.quillonHome, dir.path() + "/from-env");
    EXPECT_EQ(e.executableFolder, exe());
    EXPECT_FALSE(e.home.empty());
    // A moved installation finds its data beside the program.
    ASSERT_FALSE(e.installedDataFolders.empty());
    EXPECT_NE(std::find(e.installedDataFolders.begin(), e.installedDataFolders.end(), installed()),
              e.installedDataFolders.end());
}

} // namespace

namespace {

TEST(ProgramFolderBuildTree, ProgramInItsBuildTreeSeedsFromTheSources)
{
    // This test program lives in the build tree, like a quillon run from it.
    const std::string self = fs::read_symlink("/proc/self/exe").parent_path().string();
    const ProgramFolder::Environment e = ProgramFolder::FromProcess(self);
    ASSERT_FALSE(e.installedDataFolders.empty());
    EXPECT_EQ(fs::path(e.installedDataFolders.front()).filename(), "resources");
    EXPECT_TRUE(fs::exists(e.installedDataFolders.front() + "/waves/success.wav"));
}

} // namespace
