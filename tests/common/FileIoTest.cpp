#include "common/FileIo.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

using namespace quillon;
using quillon::test::readAll;
using quillon::test::TempDir;
using quillon::test::writeAll;

namespace {

bool present(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

} // namespace

TEST(FileIoTemporaries, OnlyTheFilesOwnTemporaryNamesAreRecognised)
{
    struct Case
    {
        const char* entry;
        bool temporary;
    };
    const Case cases[] = {
        {"codaSMS.dat.Ab3xZ9", true}, // as mkstemp made them
        {"codaSMS.dat.x1y2z3", true},
        {"codaSMS.dat.kQmzTa", true},
        {"codaSMS.dat.quillon-tmp-Ab3xZ9", true}, // as they are made now
        {"codaSMS.dat.quillon-tmp-backup", true}, // the program's mark says it all
        {"codaSMS.dat.abcdef1", false},           // seven characters
        {"codaSMS.dat.abcde", false},             // five
        {"codaSMS.dat.quillon-tmp-abcde", false},
        {"codaSMS.dat.ab-de1", false}, // not a letter or digit
        {"codaSMS.dat.d1ab\xc3\xa8", false},
        {"codaSMS.dat.backup", false}, // a word, a number: a copy of the user's
        {"codaSMS.dat.Backup", false},
        {"codaSMS.dat.BACKUP", false},
        {"codaSMS.dat.202401", false},
        {"codaSMS.dat", false},         // the file itself
        {"xcodaSMS.dat.Ab3xZ9", false}, // another file's name
        {"CODASMS.DAT.Ab3xZ9", false},  // the exact name only
        {"codaSMS.datAb3xZ9Q", false},  // no dot
        {"codaSMS.dat.quillon-tmp-Ab3xZ9.Ab3xZ9", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileIo::isTemporaryOf(c.entry, "codaSMS.dat"), c.temporary) << c.entry;
    EXPECT_FALSE(FileIo::isTemporaryOf(".Ab3xZ9", ""));
}

TEST(FileIoTemporaries, StrayTemporariesOfTheNamedFilesGoAndNothingElse)
{
    TempDir dir;
    const std::vector<std::string> gone = {
        "Rubrica.qlx.Xy12Zw",
        "codaSMS.dat.0a0B00",
        "codaSMS.dat.quillon-tmp-a1B2c3",
        "options.ini.qQqQqQ",
    };
    const std::vector<std::string> kept = {
        "Rubrica.qlx",        "Rubrica.qlx.backup", "codaSMS.dat.abcdef1", "codaSMS.dat.abc",
        "sentSMS.dat.Xy12Zw", // not one of the named files here
        "rubrica.qlx.Xy12Zw",
    };
    for (const std::string& name : gone)
        writeAll(dir.file(name), "copy of the queue");
    for (const std::string& name : kept)
        writeAll(dir.file(name), "the user's");
    // A folder or a link with a temporary's name is not a file the program made.
    ASSERT_EQ(::mkdir(dir.file("Rubrica.qlx.folder").c_str(), 0700), 0);
    writeAll(dir.file("Rubrica.qlx.folder/inside"), "x");
    ASSERT_EQ(::symlink(dir.file("Rubrica.qlx").c_str(), dir.file("options.ini.linked").c_str()), 0);
    // The same names in another folder are left alone.
    ASSERT_EQ(::mkdir(dir.file("other").c_str(), 0700), 0);
    writeAll(dir.file("other/codaSMS.dat.0a0B00"), "elsewhere");

    const std::vector<std::string> files = {"Rubrica.qlx", "codaSMS.dat", "options.ini", "templates.ini"};
    EXPECT_EQ(FileIo::removeTemporariesOf(dir.path(), files), static_cast<int>(gone.size()));

    for (const std::string& name : gone)
        EXPECT_FALSE(present(dir.file(name))) << name;
    for (const std::string& name : kept)
        EXPECT_EQ(readAll(dir.file(name)), "the user's") << name;
    EXPECT_TRUE(present(dir.file("Rubrica.qlx.folder/inside")));
    EXPECT_TRUE(present(dir.file("options.ini.linked")));
    EXPECT_EQ(readAll(dir.file("other/codaSMS.dat.0a0B00")), "elsewhere");
    // A second start finds nothing more, and a missing folder is no error.
    EXPECT_EQ(FileIo::removeTemporariesOf(dir.path(), files), 0);
    EXPECT_EQ(FileIo::removeTemporariesOf(dir.file("missing"), files), 0);
}

TEST(FileIoTemporaries, ANameNearTheSystemsLimitIsStillWritten)
{
    TempDir dir;
    // 240 characters: the program's longer temporary name would pass the 255 a name may have.
    const std::string path = dir.file(std::string(236, 'r') + ".qlx");
    ASSERT_TRUE(FileIo::writeFileAtomic(path, "rubrica"));
    EXPECT_EQ(readAll(path), "rubrica");
    EXPECT_EQ(FileIo::removeTemporariesOf(dir.path(), {std::string(236, 'r') + ".qlx"}), 0);
}

TEST(FileIoRename, FolderFlushAndRenamesReportWhatHappened)
{
    TempDir dir;
    EXPECT_TRUE(FileIo::syncFolder(dir.path()));
    EXPECT_FALSE(FileIo::syncFolder(dir.file("missing")));
    writeAll(dir.file("a"), "A");
    EXPECT_TRUE(FileIo::syncFolderOf(dir.file("a")));
    EXPECT_FALSE(FileIo::syncFolderOf(dir.file("missing/a")));
    // A plain file is not a folder.
    EXPECT_FALSE(FileIo::syncFolder(dir.file("a")));

    // Replacing.
    writeAll(dir.file("b"), "B");
    EXPECT_TRUE(FileIo::renameDurable(dir.file("a"), dir.file("b")));
    EXPECT_EQ(readAll(dir.file("b")), "A");
    EXPECT_FALSE(present(dir.file("a")));
    EXPECT_FALSE(FileIo::renameDurable(dir.file("a"), dir.file("b")));

    // Never replacing, also into another folder.
    writeAll(dir.file("c"), "C");
    EXPECT_EQ(FileIo::renameDurableNoReplace(dir.file("c"), dir.file("b")), EEXIST);
    EXPECT_EQ(readAll(dir.file("b")), "A");
    EXPECT_EQ(readAll(dir.file("c")), "C");
    ASSERT_EQ(::mkdir(dir.file("sub").c_str(), 0700), 0);
    EXPECT_EQ(FileIo::renameDurableNoReplace(dir.file("c"), dir.file("sub/c")), 0);
    EXPECT_EQ(readAll(dir.file("sub/c")), "C");
    EXPECT_EQ(FileIo::renameDurableNoReplace(dir.file("c"), dir.file("sub/d")), ENOENT);
}
