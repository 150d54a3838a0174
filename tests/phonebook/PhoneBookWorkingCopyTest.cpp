/*
 * Checks the life of the working copy "Rubrica.qlx" from program start to save. LoadAtStartup
 * first imports an old "Rubrica.dat" if there is one, then reads the working copy, asking for a
 * password when it is protected, and says whether the program goes on or ends. Save writes the
 * phonebook back if it was modified. The tests script the message boxes and the password answers,
 * then look at the phonebook in memory and at the files in a temporary folder; no data on disk may
 * be lost when a step fails.
 */
#include "phonebook/PhoneBookWorkingCopy.h"
#include "common/FileIo.h"
#include "phonebook/PhoneBook.h"
#include "phonebook/PhoneBookFile.h"

#include "ScriptedMessageBox.h"
#include "TempDir.h"
#include "UnreadableFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <vector>

using namespace std::string_literals;
using namespace quillon;
using quillon::test::readAll;
using quillon::test::ScriptedMessageBox;
using quillon::test::TempDir;
using quillon::test::Unreadable;
using quillon::test::writeAll;
using Result = PhoneBookWorkingCopy::StartResult;

namespace {

Contact contact(const std::string& nome)
{
    Contact c;
    c.nome = nome;
    c.oppref = "347";
    c.numero = "1234567";
    return c;
}

// Builds the bytes of a phonebook file in memory, with the contacts in the order of the names, so
// tests can write it, cut it or compare it.
std::string fileOf(const std::vector<std::string>& names, int kind, const std::string& password = {})
{
    std::list<Contact> contacts;
    for (const std::string& n : names)
        contacts.push_back(contact(n));
    std::string out;
    PhoneBookFile::Encode(contacts, kind, password, out);
    return out;
}

// An old "Rubrica.dat": version-1 records.
std::string oldFileOf(const std::vector<std::string>& names)
{
    std::list<Contact> contacts;
    for (const std::string& n : names)
        contacts.push_back(contact(n));
    return PhoneBookFile::EncodeOld(contacts, "dat");
}

std::vector<std::string> names(const PhoneBook& book)
{
    std::vector<std::string> out;
    for (const Contact& c : book.Contacts())
        out.push_back(c.nome);
    return out;
}

// Reads the file into a phonebook of its own, so the check covers what is on disk and not what the
// tested phonebook holds in memory.
std::vector<std::string> namesInFile(const std::string& path, int kind, const std::string& password = {})
{
    PhoneBook book;
    EXPECT_EQ(book.Load(path, kind, password, false), 1) << path;
    return names(book);
}

// The password dialog: scripted answers, nullopt for Cancel; counts how often it was opened.
struct PasswordAnswers
{
    std::deque<std::optional<std::string>> answers;
    int asked = 0;

    PhoneBookWorkingCopy::PasswordPrompt prompt()
    {
        // The callback keeps a pointer to this object, which must outlive it. Answers and counter
        // are shared by all callbacks made from the same object.
        return [this]() -> std::optional<std::string> {
            ++asked;
            // Running out of answers fails the test and returns a cancel; a repeated wrong answer
            // could keep the password loop going for ever.
            if (answers.empty()) {
                ADD_FAILURE() << "password asked once more than scripted";
                return std::nullopt;
            }
            auto answer = answers.front();
            answers.pop_front();
            return answer;
        };
    }
};

class WorkingCopyTest : public ::testing::Test
{
protected:
    std::string file(const std::string& name) const { return dir.file(name); }

    // The order matters: copy is built from dir and book, so both must be declared before it.
    // Members are destroyed in reverse, so copy also goes first.
    TempDir dir;
    PhoneBook book;
    PhoneBookWorkingCopy copy{book, dir.path()};
    ScriptedMessageBox boxes;
    PasswordAnswers passwords;
};

} // namespace

TEST_F(WorkingCopyTest, NoFileAndUnreadableMagicsStartPlainWithTheListUnchanged)
{
    // The four rounds are no file, the magic of kind 2, an unknown magic and a file shorter than a
    // magic. In each the program starts with an empty, unmodified phonebook of kind 1 and shows no
    // password question.
    for (const std::string& bytes : {""s, "QLX1X\0\0\0\0\0\0\0\0"s, "QLX9P\0\0"s, "QLX"s}) {
        if (!bytes.empty())
            writeAll(file("Rubrica.qlx"), bytes);
        EXPECT_EQ(copy.LoadAtStartup(passwords.prompt()), Result::Continue);
        EXPECT_EQ(copy.ProtectionKind(), 1);
        EXPECT_EQ(book.Count(), 0u);
        EXPECT_FALSE(book.IsModified());
    }
    EXPECT_EQ(passwords.asked, 0);
    // "QLX" comes from the last round.
    EXPECT_EQ(readAll(file("Rubrica.qlx")), "QLX"); // left alone until something is changed
}

TEST_F(WorkingCopyTest, APlainWorkingCopyIsLoaded)
{
    writeAll(file("Rubrica.qlx"), fileOf({"Anna", "Bruno"}, 1));
    EXPECT_EQ(copy.LoadAtStartup(passwords.prompt()), Result::Continue);
    EXPECT_EQ(names(book), (std::vector<std::string>{"Anna", "Bruno"}));
    EXPECT_EQ(copy.ProtectionKind(), 1);
    EXPECT_EQ(passwords.asked, 0);
}

TEST_F(WorkingCopyTest, AProtectedCopyAsksAgainAfterAWrongPassword)
{
    writeAll(file("Rubrica.qlx"), fileOf({"Anna"}, 5, "giusta"));
    // The second answer differs from the right one in case alone and must be refused too. Two
    // wrong answers need two messages, and the third is kept as the password for later saves.
    passwords.answers = {"sbagliata"s, "Giusta"s, "giusta"s};
    boxes.expect("La password inserita non è corretta").expect("La password inserita non è corretta");

    EXPECT_EQ(copy.LoadAtStartup(passwords.prompt()), Result::Continue);
    EXPECT_EQ(passwords.asked, 3);
    EXPECT_EQ(names(book), (std::vector<std::string>{"Anna"}));
    EXPECT_EQ(copy.ProtectionKind(), 5);
    EXPECT_EQ(copy.Password(), "giusta");
    boxes.verify();
    EXPECT_EQ(boxes.shown()[0].title, "Errore");
}

TEST_F(WorkingCopyTest, CancellingThePasswordEndsTheProgramWithNothingLoaded)
{
    writeAll(file("Rubrica.qlx"), fileOf({"Anna"}, 5, "giusta"));
    // One wrong answer first, so the cancel comes from the repeated question.
    passwords.answers = {"sbagliata"s, std::nullopt};
    boxes.expect("La password inserita non è corretta");
    EXPECT_EQ(copy.LoadAtStartup(passwords.prompt()), Result::EndProgram);
    EXPECT_EQ(book.Count(), 0u);
    // Encoding the contact again must give the same bytes, so this comparison relies on an
    // encoding without random parts.
    EXPECT_EQ(readAll(file("Rubrica.qlx")), fileOf({"Anna"}, 5, "giusta"));
}

TEST_F(WorkingCopyTest, AnOldDatFileIsImportedSavedIntoTheWorkingCopyAndRemoved)
{
    writeAll(file("Rubrica.dat"), oldFileOf({"Vecchio"}));
    // Two messages are expected in this order, one before and one after the import.
    boxes.expect("E' stato trovato un file rubrica della vecchia rubrica.\nIl file verrà ora importato.")
        .expect("Il file è stato importato correttamente.");

    EXPECT_EQ(copy.LoadAtStartup(passwords.prompt()), Result::Continue);
    boxes.verify();
    for (const auto& shown : boxes.shown()) {
        EXPECT_EQ(shown.title, "Quillon");
        EXPECT_EQ(shown.icon, MessageBox::Icon::Information);
    }
    EXPECT_EQ(names(book), (std::vector<std::string>{"Vecchio"}));
    // The old file may go because its contacts are now in the new working copy, which the next
    // check reads from disk. The modified flag is down since that save has already been done.
    EXPECT_FALSE(FileIo::exists(file("Rubrica.dat")));
    EXPECT_EQ(namesInFile(file("Rubrica.qlx"), 1), (std::vector<std::string>{"Vecchio"}));
    EXPECT_FALSE(book.IsModified());
}

// The old contacts are not thrown away by the load of an existing working copy: both are kept, and the
// old file goes only once they are on disk.
TEST_F(WorkingCopyTest, AnOldDatFileBesideAProtectedWorkingCopyIsMergedIntoIt)
{
    writeAll(file("Rubrica.dat"), oldFileOf({"Vecchio"}));
    writeAll(file("Rubrica.qlx"), fileOf({"Nuovo"}, 5, "giusta"));
    boxes.expect("vecchia rubrica").expect("importato correttamente");

    // The program ends at the password question: the old file stays for the next start.
    passwords.answers = {std::nullopt};
    // The import has already been announced, but its contacts exist only in memory when the
    // program ends. Removing the old file at this point would lose them.
    EXPECT_EQ(copy.LoadAtStartup(passwords.prompt()), Result::EndProgram);
    EXPECT_TRUE(FileIo::exists(file("Rubrica.dat")));
    boxes.verify();

    // A new phonebook and a new working copy on the same folder stand for the second start, so
    // nothing can come from memory.
    PhoneBook nextBook;
    PhoneBookWorkingCopy nextStart(nextBook, dir.path());
    boxes.expect("vecchia rubrica").expect("importato correttamente");
    passwords.answers = {"giusta"s};
    EXPECT_EQ(nextStart.LoadAtStartup(passwords.prompt()), Result::Continue);
    // The imported contact stands first and the working copy's contacts are appended after it. The
    // file read below has the same order and is still protected.
    EXPECT_EQ(names(nextBook), (std::vector<std::string>{"Vecchio", "Nuovo"}));
    EXPECT_FALSE(FileIo::exists(file("Rubrica.dat")));
    EXPECT_EQ(namesInFile(file("Rubrica.qlx"), 5, "giusta"), (std::vector<std::string>{"Vecchio", "Nuovo"}));
}

TEST_F(WorkingCopyTest, AnOldDatFileIsKeptWhileARubricaSm2Exists)
{
    writeAll(file("Rubrica.dat"), oldFileOf({"Vecchio"}));
    // This file is left alone: "Altro" is not among the names at the end. Its presence is what
    // keeps "Rubrica.dat" from being deleted, and the third message says so.
    writeAll(file("Rubrica.sm2"), oldFileOf({"Altro"}));
    writeAll(file("Rubrica.qlx"), fileOf({"Nuovo"}, 1));
    boxes.expect("vecchia rubrica")
        .expect("importato correttamente")
        .expect("Non è stato possibile eliminare il vecchio file della rubrica");

    EXPECT_EQ(copy.LoadAtStartup(passwords.prompt()), Result::Continue);
    boxes.verify();
    EXPECT_EQ(boxes.shown()[2].icon, MessageBox::Icon::Warning);
    EXPECT_TRUE(FileIo::exists(file("Rubrica.dat")));
    // The old file is imported again at each start, so the working copy replaces it in memory.
    EXPECT_EQ(names(book), (std::vector<std::string>{"Nuovo"}));
}

TEST_F(WorkingCopyTest, ADamagedDatFileIsReportedAndKept)
{
    // 9 bytes are the 2-byte count, the 4-byte record version, the length byte and the first two
    // letters of "Vecchio", so the cut falls inside the name and no contact can be read.
    writeAll(file("Rubrica.dat"), oldFileOf({"Vecchio"}).substr(0, 9));
    boxes.expect("vecchia rubrica").expect("Non è stato possibile importare il vecchio file della rubrica.");
    EXPECT_EQ(copy.LoadAtStartup(passwords.prompt()), Result::Continue);
    boxes.verify();
    EXPECT_EQ(boxes.shown()[1].icon, MessageBox::Icon::Warning);
    EXPECT_TRUE(FileIo::exists(file("Rubrica.dat")));
    EXPECT_EQ(book.Count(), 0u);
}

TEST_F(WorkingCopyTest, ADamagedWorkingCopyKeepsWhatCouldBeReadAndIsSetAside)
{
    const std::string whole = fileOf({"Anna", "Bruno"}, 1);
    // Three bytes less cut into Bruno, the last contact, and leave Anna whole; that is the 1 in
    // the message below.
    const std::string damaged = whole.substr(0, whole.size() - 3);
    writeAll(file("Rubrica.qlx"), damaged);
    boxes.expect("Il file della rubrica \"Rubrica.qlx\" è danneggiato.\nContatti letti prima del danno e "
                 "caricati: 1.\nIl file originale è stato conservato come \"Rubrica.danneggiata-2.qlx\".");
    // With this name taken, the damaged file must get the number 2 and not overwrite the earlier
    // one.
    writeAll(file("Rubrica.danneggiata.qlx"), "an earlier one");

    EXPECT_EQ(copy.LoadAtStartup(passwords.prompt()), Result::Continue);
    EXPECT_EQ(names(book), (std::vector<std::string>{"Anna"}));
    EXPECT_EQ(readAll(file("Rubrica.danneggiata-2.qlx")), damaged);
    EXPECT_EQ(readAll(file("Rubrica.danneggiata.qlx")), "an earlier one");
    // The damaged file was moved, not copied, so the next save cannot overwrite its contents.
    EXPECT_FALSE(FileIo::exists(file("Rubrica.qlx")));
    // The next save writes the readable part as the new working copy.
    EXPECT_TRUE(book.IsModified());
    EXPECT_TRUE(copy.Save({}));
    EXPECT_EQ(namesInFile(file("Rubrica.qlx"), 1), (std::vector<std::string>{"Anna"}));
}

TEST_F(WorkingCopyTest, SaveWritesOnlyWhenModifiedAndClearsTheFlag)
{
    // An unmodified phonebook counts as saved: the result is true and no file is created.
    EXPECT_TRUE(copy.Save({}));
    EXPECT_FALSE(FileIo::exists(file("Rubrica.qlx")));

    book.AddContact(contact("Anna"));
    EXPECT_TRUE(copy.Save({}));
    EXPECT_FALSE(book.IsModified());
    EXPECT_EQ(namesInFile(file("Rubrica.qlx"), 1), (std::vector<std::string>{"Anna"}));

    copy.SetProtectionKind(5);
    copy.SetPassword("segreta");
    // Raises the flag by hand, because Save has just cleared it and would otherwise write nothing.
    book.SetModified();
    EXPECT_TRUE(copy.Save({}));
    EXPECT_EQ(namesInFile(file("Rubrica.qlx"), 5, "segreta"), (std::vector<std::string>{"Anna"}));
}

TEST_F(WorkingCopyTest, ProtectionWithoutAPasswordAsksForOneAndCancelSavesPlain)
{
    book.AddContact(contact("Anna"));
    copy.SetProtectionKind(5);
    int asked = 0;
    // Kind 5 without a password makes Save ask. The answer protects this file and is remembered,
    // so later saves need not ask again.
    EXPECT_TRUE(copy.Save([&]() -> std::optional<std::string> {
        ++asked;
        return "nuova"s;
    }));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(copy.Password(), "nuova");
    EXPECT_EQ(namesInFile(file("Rubrica.qlx"), 5, "nuova"), (std::vector<std::string>{"Anna"}));

    // Back to kind 5 without a password. Cancelling does not stop the save: after a warning the
    // contacts are written plain, and the kind drops to 1 so that it matches the file.
    copy.SetPassword("");
    book.SetModified();
    boxes.expect("La password non può essere vuota.\nIl file verrà salvato senza password.");
    EXPECT_TRUE(copy.Save([]() -> std::optional<std::string> { return std::nullopt; }));
    boxes.verify();
    EXPECT_EQ(boxes.shown()[0].title, "Errore");
    EXPECT_EQ(boxes.shown()[0].icon, MessageBox::Icon::Warning);
    EXPECT_EQ(copy.ProtectionKind(), 1);
    EXPECT_EQ(PhoneBookFile::DetectKindOfFile(file("Rubrica.qlx")), 1);
}

TEST(WorkingCopy, AFailedSaveKeepsTheModifiedFlag)
{
    TempDir dir;
    PhoneBook book;
    // The folder does not exist, so the file cannot be created.
    PhoneBookWorkingCopy copy(book, dir.file("no-such-folder"));
    book.AddContact(contact("Anna"));
    ScriptedMessageBox boxes;
    boxes.expect("Impossibile salvare il file rubrica");
    EXPECT_FALSE(copy.Save({}));
    // The flag is what makes Save write, so it has to stay up for a later attempt to have an
    // effect.
    EXPECT_TRUE(book.IsModified());
    EXPECT_EQ(copy.Path(), dir.file("no-such-folder") + "/Rubrica.qlx");
}

// A working copy that exists but cannot be read is named with the system's reason and never written over
// in that run, plain or protected alike (its kind cannot be seen, so no password is asked): the program
// goes on with what it could load, and a save after a change is refused with a message, the phonebook
// staying modified. An old "Rubrica.dat" beside it is imported and kept.
TEST(WorkingCopy, AnUnreadableWorkingCopyIsNamedAndNeverWrittenOver)
{
    // One way for the working copy to be unreadable is tried with each of these cases; kind is how
    // the hidden contents are encoded.
    struct Case
    {
        const char* what;
        int kind;
        bool oldFileBeside;
    };
    for (const Case& c : {Case{"plain", 1, false}, Case{"protected", 5, false},
                          Case{"plain, old Rubrica.dat beside it", 1, true}}) {
        for (Unreadable way : test::unreadableWays()) {
            SCOPED_TRACE(std::string(c.what) + ", " + test::nameOf(way));
            TempDir dir;
            PhoneBook book;
            PhoneBookWorkingCopy copy(book, dir.path());
            const std::string bytes = fileOf({"Anna", "Bruno", "Carla", "Dario", "Elena"}, c.kind, "segreta");
            // Five contacts are hidden behind the obstacle, and none of them may show up in the
            // phonebook or get lost on disk.
            test::writeUnreadable(copy.Path(), bytes, way);
            if (c.oldFileBeside)
                writeAll(dir.file("Rubrica.dat"), oldFileOf({"Zeno"}));

            ScriptedMessageBox boxes;
            // The boxes are scripted in the order they must appear: the two import messages, the
            // read error, then the notice that the old file could not be deleted. The read error
            // is therefore box 2 with an old file and box 0 without.
            if (c.oldFileBeside)
                boxes.expect("E' stato trovato un file rubrica")
                    .expect("Il file è stato importato correttamente");
            boxes.expect("Impossibile leggere il file \"" + copy.Path() + "\"");
            if (c.oldFileBeside)
                boxes.expect("Non è stato possibile eliminare il vecchio file della rubrica");
            PasswordAnswers passwords;
            EXPECT_EQ(copy.LoadAtStartup(passwords.prompt()), Result::Continue);
            boxes.verify();
            // A folder in place of the file gives a different system error from a lack of
            // permission, and the message must carry the right one.
            const std::string reason = way == Unreadable::FolderInPlace ? "(È una cartella)" : "(Permesso negato)";
            EXPECT_NE(boxes.shown().at(c.oldFileBeside ? 2 : 0).text.find(reason), std::string::npos);
            // Not even the protected case may ask, as the magic that would show the protection
            // cannot be read.
            EXPECT_EQ(passwords.asked, 0);
            EXPECT_EQ(names(book),
                      c.oldFileBeside ? std::vector<std::string>{"Zeno"} : std::vector<std::string>{});

            // The addition raises the modified flag; without it Save would return true and write
            // nothing, and the refusal would not be tested.
            book.AddContact(contact("Franco"));
            boxes.expect("Il file \"" + copy.Path() + "\" non è stato letto all'avvio");
            EXPECT_FALSE(copy.Save({}));
            boxes.verify();
            EXPECT_TRUE(book.IsModified());
            // Franco, plus Zeno if the old file was imported; the refused save takes nothing away.
            EXPECT_EQ(book.Count(), c.oldFileBeside ? 2u : 1u);
            EXPECT_EQ(test::bytesOf(copy.Path(), way), bytes);
            // The old file must stay because its contacts have not reached the disk in the new
            // format.
            EXPECT_EQ(FileIo::exists(dir.file("Rubrica.dat")), c.oldFileBeside);
        }
    }
}
