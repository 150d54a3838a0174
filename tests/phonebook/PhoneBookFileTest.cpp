/*
 * Checks the phonebook's file formats by encoding contacts, decoding them again and comparing
 * bytes, result codes and lists. Format tests call PhoneBookFile on strings in memory; others go
 * through a PhoneBook and real files in a TempDir, so the effect on the list and its modified flag
 * is seen too. Three sample contacts feed the helpers that encode and compare. A result of 1 is
 * success, 0 a missing or uncreatable file, and negative codes tell refusals and damage apart. The
 * global archive version of MobileNumber outlives a test, and an export in the old format has to
 * restore it.
 */
#include "phonebook/PhoneBookFile.h"
#include "common/FileIo.h"
#include "common/PeopleText.h"
#include "phonebook/PhoneBook.h"

#include "ScriptedMessageBox.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

using namespace std::string_literals;
using namespace quillon;
using quillon::test::readAll;
using quillon::test::ScriptedMessageBox;
using quillon::test::TempDir;
using quillon::test::writeAll;

namespace {

const std::string kPassword = "passwordsegreta!";

// Three contacts with different risks: full fields and a birth date, bytes above 127 with a long
// description and ordine 0, and one emptied by Clear(). Mario leaves intpref at its default, which
// the text export test expects to be 39.
std::list<Contact> sampleContacts()
{
    Contact mario;
    mario.nome = "Mario";
    mario.cognome = "Rossi";
    mario.descrizione = "ufficio";
    mario.oppref = "347";
    mario.numero = "1234567";
    mario.email = "m@x.it";
    mario.dataNascita = OleDate::fromParts(1970, 3, 5);

    Contact lucia;
    lucia.nome = "Lucia \xE8 \x80"; // Windows-1252 bytes travel as they are
    lucia.intpref = "41";
    lucia.oppref = "079";
    lucia.numero = "7654321";
    lucia.descrizione = std::string(300, 'd'); // a length that needs the 16-bit prefix
    lucia.ordine = 0;

    Contact bare;
    bare.Clear();
    return {mario, lucia, bare};
}

// Compares field by field, so a failure names the field. The size check is an ASSERT because the
// loop moves an iterator of actual along expected and would run past the end of a shorter list. A
// failed ASSERT leaves just this helper; the calling test goes on.
void expectSameContacts(const std::list<Contact>& actual, const std::list<Contact>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    auto a = actual.begin();
    for (const Contact& e : expected) {
        EXPECT_EQ(a->nome, e.nome);
        EXPECT_EQ(a->cognome, e.cognome);
        EXPECT_EQ(a->descrizione, e.descrizione);
        EXPECT_EQ(a->intpref, e.intpref);
        EXPECT_EQ(a->oppref, e.oppref);
        EXPECT_EQ(a->numero, e.numero);
        EXPECT_EQ(a->email, e.email);
        EXPECT_EQ(a->ordine, e.ordine);
        // 0.0 is "no birth date", whatever its status.
        EXPECT_EQ(a->dataNascita.value, e.dataNascita.value);
        ++a;
    }
}

// Uses EXPECT because ASSERT works only in functions that return void. After a failure the caller
// still gets whatever is in out.
std::string encode(const std::list<Contact>& contacts, int kind, const std::string& password = {})
{
    std::string out;
    EXPECT_EQ(PhoneBookFile::Encode(contacts, kind, password, out), 1);
    return out;
}

// Makes raw bytes printable for failure messages. The loop variable is unsigned: a signed char
// holding 0xE8 would be negative and index outside digits, while here it gives 14 and 8, so "e8".
std::string hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

} // namespace

TEST(PhoneBookFile, EmptyPhonebookFilesAreByteExact)
{
    // The s suffix keeps the two zero bytes of the count, which a plain C string would lose, so 7
    // bytes are expected. An empty text export has not even its header row.
    EXPECT_EQ(encode({}, PhoneBookFile::Plain), "QLX1P\0\0"s);
    EXPECT_EQ(encode({}, PhoneBookFile::TabText), "");
    EXPECT_EQ(encode({}, PhoneBookFile::CommaText), "");
    // One block holding "QLX1B", the zero count and one zero byte, enciphered with the halves read
    // little-endian (worked out independently with another Blowfish implementation).
    const std::string file = encode({}, PhoneBookFile::Protected, kPassword);
    // 13 is the 5-byte magic in the clear plus one 8-byte block, which the 5 + 2 + 1 bytes just
    // fill.
    ASSERT_EQ(file.size(), 13u);
    EXPECT_EQ(file.substr(0, 5), "QLX1B");
    EXPECT_EQ(hex(file.substr(5)), "33217e23de102867");
}

TEST(PhoneBookFile, PlainAndProtectedFilesRoundTripThroughFiles)
{
    TempDir dir;
    const std::list<Contact> contacts = sampleContacts();
    // Both kinds use the same path, so the second Write has to replace the first file. The
    // password is passed for the plain kind as well and must make no difference there.
    for (int kind : {PhoneBookFile::Plain, PhoneBookFile::Protected}) {
        SCOPED_TRACE(kind);
        const std::string path = dir.file("copy.qlx");
        PhoneBook source;
        source.AppendContacts(std::list<Contact>(contacts));
        ASSERT_EQ(source.Write(path, kind, kPassword), 1);

        struct stat st;
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        // The owner alone may read and write the file, also when it replaces an existing one.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        const std::string bytes = readAll(path);
        EXPECT_EQ(PhoneBookFile::DetectKindOfFile(path), kind);
        if (kind == PhoneBookFile::Protected) {
            EXPECT_EQ((bytes.size() - 5) % 8, 0u);
            EXPECT_EQ(bytes.find("Mario"), std::string::npos); // nothing in the clear
        }

        PhoneBook loaded;
        loaded.AddContact(Contact()); // replaced
        // AddContact has set the flag; clearing it here proves that Load sets it again.
        loaded.SetModified(false);
        ASSERT_EQ(loaded.Load(path, kind, kPassword, false), 1);
        EXPECT_TRUE(loaded.IsModified());
        expectSameContacts(loaded.Contacts(), contacts);

        // Appending keeps what was there and puts the file's contacts after it.
        ASSERT_EQ(loaded.Load(path, kind, kPassword, true), 1);
        // The first Load replaced the list with 3 contacts, so after the second there are 6.
        EXPECT_EQ(loaded.Count(), 2 * contacts.size());
        EXPECT_EQ(loaded.Contacts().back().nome, contacts.back().nome);
    }
}

// A count takes two bytes, low byte first, and FF FF is reserved to say that a 32-bit count
// follows. So 65534 is FE FF, 65535 is already FF FF FF FF 00 00, and 65536 is FF FF 00 00 01 00.
// Written in two bytes, 65535 would look like the escape, and the reader would take the next four
// bytes for the count.
TEST(PhoneBookFile, CountsFrom65535OnUseTheThirtyTwoBitEscape)
{
    for (uint32_t n : {65534u, 65535u, 65536u}) {
        SCOPED_TRACE(n);
        const std::list<Contact> contacts(n);
        const std::string file = encode(contacts, PhoneBookFile::Plain);
        std::string expectedCount = "\xFE\xFF"s;
        if (n >= 65535) {
            expectedCount = "\xFF\xFF"s;
            for (int shift = 0; shift < 32; shift += 8)
                expectedCount += static_cast<char>((n >> shift) & 0xFF);
        }
        EXPECT_EQ(hex(file.substr(5, expectedCount.size())), hex(expectedCount));
        std::list<Contact> read;
        ASSERT_EQ(PhoneBookFile::Decode(file, PhoneBookFile::Plain, {}, read), 1);
        EXPECT_EQ(read.size(), n);
    }
    std::list<Contact> read;
    // The escape must work in the enciphered stream too, where the count stands behind the second
    // magic.
    const std::string protectedFile = encode(std::list<Contact>(65535), PhoneBookFile::Protected, "pw");
    ASSERT_EQ(PhoneBookFile::Decode(protectedFile, PhoneBookFile::Protected, "pw", read), 1);
    EXPECT_EQ(read.size(), 65535u);
}

TEST(PhoneBookFile, TextExportsHaveAHeaderAndCrLfRows)
{
    std::list<Contact> contacts = sampleContacts();
    // Keeps Mario alone.
    contacts.resize(1);
    // Both separators give the same eight columns; ordine is not among them. The date is written
    // as day, month and year with leading zeros.
    EXPECT_EQ(encode(contacts, PhoneBookFile::TabText),
              "Nome\tCognome\tDescrizione\tPrefisso Internazionale\tPrefisso Operatore\tNumero\tE-mail\t"
              "Data di Nascita\r\n"
              "Mario\tRossi\tufficio\t39\t347\t1234567\tm@x.it\t05-03-1970\r\n");
    EXPECT_EQ(encode(contacts, PhoneBookFile::CommaText),
              "Nome,Cognome,Descrizione,Prefisso Internazionale,Prefisso Operatore,Numero,E-mail,"
              "Data di Nascita\r\n"
              "Mario,Rossi,ufficio,39,347,1234567,m@x.it,05-03-1970\r\n");
}

// In memory each of Lucia's two special characters is one byte. In the exports E8 becomes C3 A8,
// and 80, the euro sign in Windows-1252, becomes E2 82 AC.
TEST(PhoneBookFile, TextExportsAreUtf8WhileThePhonebookFilesKeepWindows1252)
{
    TempDir dir;
    const std::list<Contact> contacts = sampleContacts();
    const std::string lucia = "Lucia \xE8 \x80";
    const std::string luciaUtf8 = "Lucia \xC3\xA8 \xE2\x82\xAC";
    const struct
    {
        int kind;
        const char* file;
        const char* row; // between the name and the description in Lucia's row
        bool forPeople;
    } cases[] = {
        {PhoneBookFile::TabText, "rubrica.txt", "\t\t", true},
        {PhoneBookFile::CommaText, "rubrica.csv", ",,", true},
        {PhoneBookFile::Plain, "Rubrica.qlx", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_EQ(PhoneBookFile::Write(dir.file(c.file), contacts, c.kind, {}), PhoneBookFile::kOk);
        const std::string bytes = readAll(dir.file(c.file));
        // The two checks work as a pair: an export for people must hold the UTF-8 form and not the
        // raw bytes, a phonebook file the raw bytes and not the UTF-8 form.
        EXPECT_EQ(bytes.find(luciaUtf8) != std::string::npos, c.forPeople);
        EXPECT_EQ(bytes.find(lucia) == std::string::npos, c.forPeople);
        // Converted back, the row must start with the raw bytes again. The two separators enclose
        // Lucia's empty surname, and "ddd" begins her description.
        if (c.forPeople)
            EXPECT_NE(PeopleText::FromFile(bytes).find("\r\n" + lucia + c.row + "ddd"), std::string::npos);
    }
    // The old phonebook files are the program's own too.
    ASSERT_EQ(PhoneBookFile::ExportOld(dir.file("Rubrica.sm2"), contacts, "sm2"), PhoneBookFile::kOk);
    EXPECT_NE(readAll(dir.file("Rubrica.sm2")).find(lucia), std::string::npos);
}

// The result tells the reason: -1 for a kind that Load does not read, 0 for no file, -2 for an
// unknown magic, -3 for a file shorter than the magic or a password that does not fit, -4 for a
// known magic of another kind than asked, -5 for damaged contents behind the right magic.
TEST(PhoneBookFile, LoadResultsAndAFailedLoadLeavesTheListAsItWas)
{
    TempDir dir;
    const std::string good = encode(sampleContacts(), PhoneBookFile::Protected, kPassword);
    struct Case
    {
        const char* what;
        std::string bytes; // empty: no file
        int kind;
        std::string password;
        int result;
    };
    // The two absurd cases announce far more data than the file holds, one of them 4294967295
    // contacts behind the FF FF escape. They must end as damage and not in an attempt to read or
    // reserve that much.
    const Case cases[] = {
        {"kind 2 is never read", "QLX1X\0\0"s, 2, "", -1},
        {"text kind", "QLX1P\0\0"s, 3, "", -1},
        {"no file", "", 1, "", 0},
        {"unknown magic", "QLX2P\0\0"s, 1, "", -2},
        {"shorter than the magic", "QLX1", 1, "", -3},
        {"wrong password", good, 5, "another password", -3},
        {"password differing in case", good, 5, "PASSWORDSEGRETA!", -3},
        {"plain file asked as protected", "QLX1P\0\0"s, 5, kPassword, -4},
        {"protected file asked as plain", good, 1, "", -4},
        {"legacy scrambled file as plain", "QLX1X\0\0\0\0\0\0\0\0"s, 1, "", -4},
        {"legacy scrambled file as protected", "QLX1X\0\0\0\0\0\0\0\0"s, 5, "x", -4},
        {"magic without a block", "QLX1B", 5, kPassword, -5},
        {"ciphertext not whole blocks", good + "abc", 5, kPassword, -5},
        {"absurd count", "QLX1P\xFF\xFF\xFF\xFF\xFF\xFF"s, 1, "", -5},
        {"absurd string length", "QLX1P\x01\x00\xFF\xFF\xFF\xFF\xFF\xFF\x7F"s, 1, "", -5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has its own file name, so the one without bytes cannot find a file left by
        // another case.
        const std::string path = dir.file(std::string(c.what) + ".qlx");
        if (!c.bytes.empty())
            writeAll(path, c.bytes);
        PhoneBook book;
        book.AddContact(Contact());
        book.SetModified(false);
        // The address is checked besides the count, because views hold pointers to contacts: a
        // list rebuilt with an equal contact would have the right count and still leave those
        // pointers dangling.
        const Contact* kept = &book.Contacts().front();
        EXPECT_EQ(book.Load(path, c.kind, c.password, false), c.result);
        ASSERT_EQ(book.Count(), 1u);
        EXPECT_EQ(&book.Contacts().front(), kept);
        EXPECT_FALSE(book.IsModified());
    }
}

// Kind 2 is recognised here although Load refuses it, the last letter is case-sensitive, and bytes
// behind the magic do not matter. An empty file is too short (-3), which differs from a missing
// one (0).
TEST(PhoneBookFile, DetectKindReadsOnlyTheMagic)
{
    TempDir dir;
    const struct
    {
        std::string bytes;
        int kind;
    } cases[] = {{"QLX1P", 1}, {"QLX1Xrest", 2}, {"QLX1B", 5}, {"QLX1b", -2}, {"", -3}, {"QLX1", -3}};
    for (const auto& c : cases) {
        const std::string path = dir.file("f.qlx");
        writeAll(path, c.bytes);
        EXPECT_EQ(PhoneBookFile::DetectKindOfFile(path), c.kind) << c.bytes;
    }
    EXPECT_EQ(PhoneBookFile::DetectKindOfFile(dir.file("missing.qlx")), 0);
}

// Each cut of a good file must fail cleanly, keep exactly the contacts that lie wholly before the cut
// when asked to, and leave the phonebook untouched otherwise.
TEST(PhoneBookFile, AFileCutAtEveryPositionFailsWithoutHarm)
{
    const std::list<Contact> contacts = sampleContacts();
    for (int kind : {PhoneBookFile::Plain, PhoneBookFile::Protected}) {
        SCOPED_TRACE(kind);
        const std::string file = encode(contacts, kind, kPassword);
        // Where each contact ends in the plaintext stream (the second magic of kind 5 counted).
        std::vector<size_t> ends;
        // Encoding the first one, two and three contacts yields the offsets where they end,
        // because the count takes two bytes in all three lists.
        std::list<Contact> prefix;
        for (const Contact& c : contacts) {
            prefix.push_back(c);
            ends.push_back(encode(prefix, PhoneBookFile::Plain).size() + (kind == 5 ? 5 : 0));
        }
        for (size_t cut = 0; cut < file.size(); ++cut) {
            std::list<Contact> read;
            const int result = PhoneBookFile::Decode(file.substr(0, cut), kind, kPassword, read);
            // Below 5 bytes the magic itself is cut. From 5 on the kind is known and the contents
            // are damaged, even at exactly 5, where the count is missing.
            ASSERT_EQ(result, cut < 5 ? -3 : -5) << cut;
            // Example for kind 5: a cut at 20 leaves 15 enciphered bytes, of which 8 can be
            // deciphered, so usable is 20 - 7 = 13 and a contact that ends beyond 13 does not
            // count.
            size_t whole = 0;
            // Kind 5 only deciphers whole blocks.
            const size_t usable = kind == 5 && cut >= 5 ? cut - (cut - 5) % 8 : cut;
            for (size_t end : ends)
                whole += end <= usable ? 1 : 0;
            // Decode hands over the contacts read before the damage although it returns -5;
            // keeping or dropping them is the caller's choice.
            EXPECT_EQ(read.size(), whole) << cut;
        }
    }

    // The same through the phonebook: the list stays as it was.
    TempDir dir;
    const std::string file = encode(contacts, PhoneBookFile::Plain);
    // The first cut writes an empty file. It exists, so it must give a negative code and not the 0
    // of a missing file.
    for (size_t cut = 0; cut < file.size(); cut += 7) {
        writeAll(dir.file("cut.qlx"), file.substr(0, cut));
        PhoneBook book;
        book.AddContact(Contact());
        EXPECT_LT(book.Load(dir.file("cut.qlx"), 1, {}, false), 0);
        EXPECT_EQ(book.Count(), 1u);
    }
}

TEST(PhoneBookFile, ADamagedLoadMayKeepTheContactsReadBeforeTheDamage)
{
    TempDir dir;
    const std::string file = encode(sampleContacts(), PhoneBookFile::Protected, kPassword);
    // Three extra bytes spoil the whole number of blocks, while the blocks in front of them can
    // still be deciphered.
    writeAll(dir.file("damaged.qlx"), file + "xyz");
    PhoneBook book;
    book.AddContact(Contact());
    // The result stays -5 although contacts are kept, so the caller can report the damage. The
    // contact added before is replaced, as in a good load without appending.
    EXPECT_EQ(book.Load(dir.file("damaged.qlx"), 5, kPassword, false, PhoneBook::OnDamage::KeepReadContacts),
              -5);
    expectSameContacts(book.Contacts(), sampleContacts());
    EXPECT_TRUE(book.IsModified());
}

namespace {

// One old record: version, then the strings with one-byte lengths.
std::string oldRecord(uint32_t version, const std::vector<std::string>& strings)
{
    std::string r(reinterpret_cast<const char*>(&version), 4); // little-endian host
    // The length is cast to one byte, so strings passed here must be shorter than 256 characters.
    // "Anna" becomes 04 and its four letters.
    for (const std::string& s : strings)
        r += static_cast<char>(s.size()) + s;
    return r;
}

} // namespace

TEST(PhoneBookFile, OldFilesReadVersionOneAndTwoRecordsAsCleanContacts)
{
    TempDir dir;
    // A version-2 record with a description, then a version-1 record that must not inherit it.
    const std::string file = "\x02\x00"s + oldRecord(2, {"Anna", "casa", "39", "02", "123456"}) +
                             oldRecord(1, {"Bruno", "41", "079", "7654321"});
    writeAll(dir.file("Rubrica.sm2"), file);

    PhoneBook book;
    book.AddContact(Contact());
    Contact existing;
    existing.nome = "Existing";
    book.AddContact(existing);
    ASSERT_EQ(book.ImportOld(dir.file("Rubrica.sm2"), true), 1);
    ASSERT_EQ(book.Count(), 4u);
    // Skips the two contacts that were there before; the file's records follow them in file order.
    auto it = std::next(book.Contacts().begin(), 2);
    EXPECT_EQ(it->nome, "Anna");
    EXPECT_EQ(it->descrizione, "casa");
    EXPECT_EQ(it->intpref, "39");
    EXPECT_EQ(it->oppref, "02");
    EXPECT_EQ(it->numero, "123456");
    // An old record holds no ordine and no birth date, so these keep the values of a new contact.
    EXPECT_EQ(it->ordine, 1u);
    EXPECT_EQ(it->dataNascita.status, OleDate::Status::Null);
    ++it;
    EXPECT_EQ(it->nome, "Bruno");
    EXPECT_EQ(it->descrizione, "");
    EXPECT_EQ(it->intpref, "41");
    EXPECT_EQ(it->cognome, "");

    ASSERT_EQ(book.ImportOld(dir.file("Rubrica.sm2"), false), 1);
    EXPECT_EQ(book.Count(), 2u);
    EXPECT_EQ(book.ImportOld(dir.file("missing.dat"), false), 0);

    // A record of an unknown layout, or a cut file, fails and changes nothing.
    for (const std::string& bad :
         {"\x01\x00"s + oldRecord(3, {"X"}), file.substr(0, file.size() - 1), "\x05"s}) {
        // The bad inputs are a record of version 3, a last string that lacks one byte, and a
        // single byte in place of the two-byte count.
        writeAll(dir.file("bad.dat"), bad);
        EXPECT_EQ(book.ImportOld(dir.file("bad.dat"), false), -5);
        EXPECT_EQ(book.Count(), 2u);
    }
}

// The extension selects the record version, whatever its case: "sms" gives version 1, without the
// description, and "SM2" gives version 2, with it. The global version is set to 2 first, unlike
// that of the sms records, so an export that left its own version behind would be noticed.
TEST(PhoneBookFile, OldExportWritesTheRecordVersionOfItsExtensionAndRestoresTheGlobalOne)
{
    TempDir dir;
    Contact c;
    c.nome = "Anna";
    c.descrizione = "casa";
    c.oppref = "02";
    c.numero = "123456";
    c.cognome = "Lost in old files";
    PhoneBook book;
    book.AddContact(c);

    ASSERT_EQ(MobileNumber::SetArchiveVersion(2), 2);
    ASSERT_EQ(book.ExportOld(dir.file("a.sms"), "sms"), 1);
    EXPECT_EQ(readAll(dir.file("a.sms")), "\x01\x00"s + oldRecord(1, {"Anna", "39", "02", "123456"}));
    ASSERT_EQ(book.ExportOld(dir.file("a.sm2"), "SM2"), 1);
    EXPECT_EQ(readAll(dir.file("a.sm2")), "\x01\x00"s + oldRecord(2, {"Anna", "casa", "39", "02", "123456"}));
    EXPECT_EQ(MobileNumber::ArchiveVersion(), 2);

    // A file that cannot be created: 0, no message, the global version back as well.
    ScriptedMessageBox boxes;
    EXPECT_EQ(book.ExportOld(dir.file("missing/a.dat"), "dat"), 0);
    EXPECT_EQ(MobileNumber::ArchiveVersion(), 2);

    PhoneBook reread;
    ASSERT_EQ(reread.ImportOld(dir.file("a.sm2"), false), 1);
    EXPECT_EQ(reread.Contacts().front().descrizione, "casa");
    // The old record has no place for the surname, so it does not come back.
    EXPECT_EQ(reread.Contacts().front().cognome, "");
}

TEST(PhoneBookFile, WriteFailuresAndKindsItCannotWrite)
{
    TempDir dir;
    PhoneBook book;
    book.AddContact(Contact());
    book.SetModified(false);
    {
        // The inner block ends this scripted box before the next one is created.
        ScriptedMessageBox boxes;
        boxes.expect("Impossibile salvare il file rubrica");
        EXPECT_EQ(book.Write(dir.file("missing/Rubrica.qlx"), 1, {}), 0);
        boxes.verify();
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].title, "Errore");
        EXPECT_EQ(boxes.shown()[0].icon, MessageBox::Icon::Error);
    }
    // No message is scripted here: a kind that cannot be written is refused through the result -1,
    // and no file is created.
    ScriptedMessageBox none;
    for (int kind : {0, 2, 6})
        EXPECT_EQ(book.Write(dir.file("k.qlx"), kind, "pw"), -1) << kind;
    EXPECT_EQ(book.Write(dir.file("k.qlx"), 5, ""), -1); // no protection without a password
    EXPECT_FALSE(FileIo::exists(dir.file("k.qlx")));
    EXPECT_FALSE(book.IsModified()); // writing a copy is not saving the working copy
}
