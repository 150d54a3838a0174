/*
 * Stores login and password pairs in an INI file inside a temporary folder and checks what comes
 * back once the file, the entry or the machine identifier has changed. The fixture pins the
 * machine identifier so that the tests can compute the stored digests themselves, and load() puts
 * marker text into both outputs before each attempt. Saving and loading go through Credentials,
 * while IniFile reads or edits single keys of the same file from outside.
 */
#include "settings/Credentials.h"

#include "common/IniFile.h"
#include "common/MachineId.h"
#include "common/Md5.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace quillon;
using quillon::test::readAll;
using quillon::test::TempDir;
using quillon::test::writeAll;

namespace {

class CredentialsTest : public ::testing::Test
{
protected:
    void SetUp() override { MachineId::setOverride(3735928559u); }
    // The override outlives the fixture, so it is cleared here; otherwise later tests in the
    // process would run with this identifier.
    void TearDown() override { MachineId::setOverride(std::nullopt); }

    // Loads into outputs that show whether a failed load touched them.
    bool load(const std::string& provider = "Marrowby")
    {
        login = "untouched";
        password = "untouched";
        return credentials.LoadCredentials(provider, login, password);
    }

    // Declared first because the two members below take their paths from it during construction.
    TempDir dir;
    Credentials credentials{dir.path()};
    IniFile file{dir.file("passwd.ini")};
    std::string login;
    std::string password;
};

} // namespace

TEST_F(CredentialsTest, RoundTripBoundToThisMachineAndOwnerOnly)
{
    ASSERT_TRUE(credentials.SaveCredentials("Marrowby", "utente", "segreto"));
    ASSERT_TRUE(credentials.SaveCredentials("Altro", "x", "y"));
    ASSERT_TRUE(load());
    EXPECT_EQ(login, "utente");
    EXPECT_EQ(password, "segreto");
    // The check is the MD5 hex digest of the password followed directly by the machine identifier
    // in decimal, so a different identifier no longer matches it.
    EXPECT_EQ(file.GetString("Marrowby", "check"), Md5::hexDigest("segreto3735928559"));

    struct stat st
    {
    };
    ASSERT_EQ(::stat(credentials.FilePath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    MachineId::setOverride(3735928558u); // the file copied to another machine
    EXPECT_FALSE(load());
    EXPECT_EQ(login, "untouched");
    EXPECT_EQ(password, "untouched");
    MachineId::setOverride(3735928559u);

    // The lower-case name removes "Marrowby", so case is ignored. The other provider's entry must
    // survive, and the rewritten file must keep its 0600 mode.
    EXPECT_TRUE(credentials.ForgetCredentials("marrowby"));
    EXPECT_FALSE(load());
    EXPECT_TRUE(load("Altro"));
    ASSERT_EQ(::stat(credentials.FilePath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(CredentialsTest, PlaintextIsPaddedToWholeBlocks)
{
    struct Case
    {
        std::string password;
        int length;
    };
    // The length is the next multiple of 8 strictly above the password's: 7 characters give 8, but
    // 8 give 16 and 101 give 104.
    const Case cases[] = {
        {"", 8},
        {"1234567", 8},
        {"12345678", 16},
        {std::string(100, 'p') + "\xE8", 104}, // longer than any key Blowfish uses
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(credentials.SaveCredentials("Marrowby", "utente", c.password));
        EXPECT_EQ(file.GetInt("Marrowby", "passwordl", 0), c.length) << c.password;
        // Two hex digits for each padded byte plus two more characters: a length of 8 is stored as
        // 18 characters.
        EXPECT_EQ(file.GetString("Marrowby", "password").size(), size_t(c.length) * 2 + 2);
        ASSERT_TRUE(load()) << c.password;
        EXPECT_EQ(password, c.password);
    }
}

TEST_F(CredentialsTest, IncompleteOrEditedEntriesAreIgnored)
{
    ASSERT_TRUE(credentials.SaveCredentials("Marrowby", "utente", "segreto"));
    const std::string good = readAll(credentials.FilePath());
    struct Edit
    {
        const char* key;
        std::string value;
    };
    // Each edit is applied alone to the good text, so each one must be enough to refuse the entry.
    // "segreto" is stored with length 8, so 16 disagrees with the data.
    const Edit edits[] = {
        {"login", ""},
        {"passwordl", "0"},
        {"passwordl", "16"},
        {"passwordl", "-8"},
        {"password", "00" + file.GetString("Marrowby", "password").substr(2)},
        {"check", Md5::hexDigest("altro3735928559")},
        {"check", "X" + file.GetString("Marrowby", "check").substr(1)},
    };
    for (const Edit& e : edits) {
        std::string text = good;
        IniFile::SetString(text, "Marrowby", e.key, e.value);
        writeAll(credentials.FilePath(), text);
        EXPECT_FALSE(load()) << e.key << "=" << e.value;
        EXPECT_EQ(login, "untouched");
    }
    // Rebuilds the section without its check key, since a missing key is a different case from a
    // wrong value.
    std::string noCheck = "[Marrowby]\r\n";
    for (const auto& entry : IniFile::SectionFrom(good, "Marrowby"))
        if (entry.first != "check")
            noCheck += entry.first + "=" + entry.second + "\r\n";
    writeAll(credentials.FilePath(), noCheck);
    EXPECT_FALSE(load());
    EXPECT_FALSE(credentials.LoadCredentials("Nessuno", login, password));
}
