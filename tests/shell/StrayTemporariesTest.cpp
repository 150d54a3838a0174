/*
 * Checks that clearing leftover temporaries at start removes files whose names match a data file
 * plus a temporary suffix, and nothing else. Three separate folders stand for the program folder,
 * the data folder and a place that is not cleaned, so a removal reaching too far shows up. The
 * returned counts are compared with the strays planted, then the disk is read back to confirm what
 * went and what stayed.
 */
#include "shell/StrayTemporaries.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace quillon;
using quillon::test::readAll;
using quillon::test::TempDir;
using quillon::test::writeAll;

namespace {

// lstat looks at the name itself, so even a symbolic link with no target counts as present.
bool present(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

} // namespace

TEST(StrayTemporaries, AStartClearsTheTemporariesOfEveryDataFileAndKeepsTheUsersFiles)
{
    TempDir program, data, elsewhere;
    // What kills in the middle of saves leave behind, in both patterns.
    const std::vector<std::string> strayData = {
        "codaSMS.dat.Xa91kP",   "codaSMS.dat.quillon-tmp-77bQaz",
        "sentSMS.dat.m2N8qr",   "Rubrica.qlx.0dF3sa",
        "options.ini.tT5uv6",   "passwd.ini.9Zy8Xw",
        "templates.ini.a1A1a1",
    };
    // "backup" has six characters like the suffixes above, so length alone must not mark a
    // temporary; "abcdef1" has seven, and ".txt" follows a full suffix.
    const std::vector<std::string> usersData = {
        "codaSMS.dat",
        "Rubrica.qlx",
        "Rubrica.qlx.backup",
        "codaSMS.dat.abcdef1",
        "Rubrica.qlx.Xa91kP.txt",
        "users.ini.Xa91kP", // the list of profiles lives in the program folder, not here
        "note.txt.Xa91kP",
    };
    for (const std::string& name : strayData)
        writeAll(data.file(name), std::string(4096, 'q'));
    for (const std::string& name : usersData)
        writeAll(data.file(name), "kept");
    writeAll(program.file("users.ini.Qw3rt6"), "[Predefinito]\n");
    writeAll(program.file("users.ini"), "[Predefinito]\n");
    writeAll(elsewhere.file("codaSMS.dat.Xa91kP"), "kept");

    EXPECT_EQ(StrayTemporaries::RemoveFromProgramFolder(program.path()), 1);
    EXPECT_EQ(StrayTemporaries::RemoveFromDataFolder(data.path()), static_cast<int>(strayData.size()));

    for (const std::string& name : strayData)
        EXPECT_FALSE(present(data.file(name))) << name;
    for (const std::string& name : usersData)
        EXPECT_EQ(readAll(data.file(name)), "kept") << name;
    EXPECT_FALSE(present(program.file("users.ini.Qw3rt6")));
    EXPECT_TRUE(present(program.file("users.ini")));
    EXPECT_EQ(readAll(elsewhere.file("codaSMS.dat.Xa91kP")), "kept");
}
