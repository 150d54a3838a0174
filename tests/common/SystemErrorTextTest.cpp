/*
 * Checks the text given for an errno value: fixed Italian text for the common reasons, the C
 * library's own text for another one, and an empty string for 0. Each test holds a CLocale for its
 * whole body, so the C library's texts come out in English on any machine. The last test reaches
 * the same Italian reason by way of a failed read.
 */
#include "common/SystemErrorText.h"

#include "common/Cp1252.h"
#include "common/UnreadableFile.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <filesystem>
#include <string>

using namespace quillon;

namespace {

// The C library speaks the language of the run's locale; the program's reasons do not depend on it.
class CLocale
{
public:
    // The string setlocale(LC_ALL, nullptr) returns may be overwritten by the next call, so it is
    // copied into m_saved before the locale changes.
    CLocale() : m_saved(std::setlocale(LC_ALL, nullptr)) { std::setlocale(LC_ALL, "C"); }
    ~CLocale() { std::setlocale(LC_ALL, m_saved.c_str()); }

private:
    std::string m_saved;
};

TEST(SystemErrorTextTest, TheCommonReasonsAreItalianWhateverTheLocale)
{
    CLocale english;
    const struct
    {
        int error;
        const char* text; // UTF-8
    } cases[] = {
        {ENOENT, "File o cartella inesistente"},
        {EACCES, "Permesso negato"},
        {EPERM, "Operazione non permessa"},
        {ENOSPC, "Spazio esaurito sul dispositivo"},
        {EROFS, "File system in sola lettura"},
        {EISDIR, "È una cartella"},
        {ENOTDIR, "Non è una cartella"},
        {EEXIST, "Il file esiste già"},
        {EIO, "Errore di input/output"},
        {EMFILE, "Troppi file aperti"},
        {ENAMETOOLONG, "Nome del file troppo lungo"},
        {ELOOP, "Troppi livelli di collegamenti simbolici"},
        {EBUSY, "Dispositivo o risorsa occupata"},
        {EDQUOT, "Quota del disco superata"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::strerror(c.error));
        // The expected texts are written in UTF-8 while Of() answers in Windows-1252, so "È" must
        // become the single byte \xC8.
        EXPECT_EQ(SystemErrorText::Of(c.error), Cp1252::fromUtf8(c.text));
    }
    EXPECT_EQ(SystemErrorText::Of(0), "");
}

TEST(SystemErrorTextTest, AnyOtherReasonIsTheCLibrarysText)
{
    CLocale english;
    EXPECT_EQ(SystemErrorText::Of(ECONNREFUSED), "Connection refused");
    EXPECT_EQ(SystemErrorText::Of(ECONNREFUSED), SystemErrorText::SystemText(ECONNREFUSED));
    EXPECT_FALSE(SystemErrorText::Of(123456).empty()) << "an unknown number still says something";
}

// The message of a file that cannot be read gives its reason in Italian.
TEST(SystemErrorTextTest, AnUnreadableFileTellsItsReasonInItalian)
{
    CLocale english;
    test::TempDir dir;
    // A folder under the file's name makes the read fail with EISDIR.
    std::filesystem::create_directory(dir.file("options.ini"));
    const UnreadableFile folder = UnreadableFile::AfterFailedRead(dir.file("options.ini"));
    ASSERT_TRUE(folder.IsSet());
    EXPECT_EQ(folder.Reason(), "\xC8 una cartella");
}

} // namespace
