// Writes the seed inputs of every fuzz target with the program's own writers: run once as
// "fuzz_make_corpus <fuzz folder>/corpus" and commit the result. Each seed is the target's mode byte
// followed by the bytes the reader takes (see each target for what the first byte chooses).
#include "common/ArchiveWriter.h"
#include "common/IniFile.h"
#include "compose/TemplateStore.h"
#include "contact/Contact.h"
#include "message/SmsRecord.h"
#include "phonebook/PhoneBookFile.h"
#include "platform/HandOverBlock.h"
#include "queue/SendJournal.h"
#include "queue/SmsListFile.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <list>
#include <sstream>
#include <string>

using namespace quillon;

namespace {

// Must be set before the first call of Seed, which builds every path from it; main does so from
// its argument.
std::string g_root;

// Writes one seed to <root>/<target>/<name>, creating the folder when needed. Binary mode keeps
// line ends and zero bytes as given, and truncation lets a new run replace an old seed.
void Seed(const std::string& target, const std::string& name, char mode, std::string_view bytes)
{
    const std::filesystem::path folder = std::filesystem::path(g_root) / target;
    std::filesystem::create_directories(folder);
    std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
    out.put(mode);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Sets each field that fuzz_phonebook compares after a rewrite, so a seed made from it puts a
// value in all of them.
Contact SampleContact(const std::string& name, const std::string& number)
{
    Contact c;
    c.nome = name;
    c.cognome = "Rossi";
    c.intpref = "39";
    c.oppref = "347";
    c.numero = number;
    c.descrizione = "Amici";
    c.email = name + "@example.it";
    c.dataNascitaTesto = "12031980";
    return c;
}

SmsRecord SampleRecord(uint8_t state, const std::string& text)
{
    SmsRecord r;
    // Fixed times instead of the clock keep the record the same from run to run; the due time is
    // 600 later than the first.
    r.time = 1700000000;
    r.dueTime = 1700000600;
    r.login = "demo";
    r.password = "segreta";
    r.state = state;
    r.recipient = SampleContact("Anna", "1234567");
    r.text = text;
    r.header = "<n>/<t> ";
    r.signature = "-- <nome>";
    r.sender = SampleContact("Marco", "7654321");
    return r;
}

// Lays out a list file as the count followed directly by the records, with nothing between them.
// An empty vector gives just the two zero bytes of a zero count.
std::string ListFile(const std::vector<SmsRecord>& records)
{
    ArchiveWriter w;
    w.writeCount(static_cast<uint32_t>(records.size()));
    for (const SmsRecord& r : records)
        SmsListFile::WriteRecord(r, w);
    return w.take();
}

// Low byte first, as TakeFile in fuzz_queue_load reads it: 300 is 0x012C and becomes 2C 01. Higher
// bits are dropped, so a file must stay below 65536 bytes. The braced list makes a two-character
// string even when a byte is zero.
std::string U16(size_t n)
{
    return {static_cast<char>(n & 0xFF), static_cast<char>((n >> 8) & 0xFF)};
}

void ArchiveRecordSeeds()
{
    ArchiveWriter records;
    SampleRecord(SmsRecord::Waiting, "Ci vediamo alle otto davanti al cinema.").Write(records);
    SampleRecord(SmsRecord::Sent, std::string(200, 'x')).Write(records);
    Seed("fuzz_archive_record", "sms_records", 0, records.bytes());
    Seed("fuzz_archive_record", "sms_peek", 1, records.bytes());
    ArchiveWriter contacts;
    SampleContact("Anna", "1234567").Write(contacts);
    SampleContact("Luca", "9876543").Write(contacts);
    Seed("fuzz_archive_record", "contacts", 2, contacts.bytes());
    for (int version : {1, 2}) {
        // The version is shared static state, so the previous one is put back right after the
        // write; otherwise what is written later would follow the loop's version.
        const int previous = MobileNumber::SetArchiveVersion(version);
        ArchiveWriter numbers;
        // The qualified call runs the base class's Write on the contact, so the seed holds the
        // number part and not a whole contact.
        SampleContact("Anna", "1234567").MobileNumber::Write(numbers);
        MobileNumber::SetArchiveVersion(previous);
        Seed("fuzz_archive_record", "numbers_v" + std::to_string(version), 3, numbers.bytes());
    }
}

void ListSeeds()
{
    const std::string list = ListFile({SampleRecord(SmsRecord::Waiting, "Primo messaggio"),
                                       SampleRecord(SmsRecord::Sending, "Secondo"),
                                       SampleRecord(SmsRecord::Sent, "Terzo, inviato")});
    // The target's window is 1 + mode bytes, so the same three records are read one byte at a time
    // here and through an 8-byte window in the next seed.
    Seed("fuzz_sms_list", "three_records", 0, list);
    Seed("fuzz_sms_list", "three_records_small_window", 7, list);
    Seed("fuzz_sms_list", "empty_list", 0, ListFile({}));

    const std::string queue =
        ListFile({SampleRecord(SmsRecord::Waiting, "In coda"), SampleRecord(SmsRecord::Sending, "In invio")});
    const std::string archive =
        ListFile({SampleRecord(SmsRecord::Sent, "Inviato"), SampleRecord(SmsRecord::Waiting, "Non inviato")});
    // Each file follows its own length, the order in which fuzz_queue_load takes them. Whatever
    // comes after the archive is the journal, which the target writes only for an odd mode byte.
    const std::string files = U16(queue.size()) + queue + U16(archive.size()) + archive;
    Seed("fuzz_queue_load", "queue_and_archive", 0, files);
    ArchiveWriter sent;
    SmsListFile::WriteRecord(SampleRecord(SmsRecord::Sent, "In invio"), sent);
    // The Sent frame carries a full record with the text of the queue's second one but in the Sent
    // state; the other two frames have no payload.
    const std::string journal = SendJournal::Frame(SendJournal::Kind::Sending, 1, {}) +
                                SendJournal::Frame(SendJournal::Kind::Sent, 1, sent.bytes()) +
                                SendJournal::Frame(SendJournal::Kind::Failed, 0, {});
    Seed("fuzz_queue_load", "with_journal", 1, files + journal);
    // Same two files, but the journal is a single Commit frame with the queue file as its
    // argument.
    Seed("fuzz_queue_load", "with_commit", 1,
         files + SendJournal::Frame(SendJournal::Kind::Commit, SendJournal::kQueueFile, {}));
}

// The plain and protected bytes are each used twice: with the mode that names their kind, and with
// mode 0, where DetectKind has to recognise them.
void PhoneBookSeeds()
{
    const std::list<Contact> contacts = {SampleContact("Anna", "1234567"), SampleContact("Luca", "9876543")};
    std::string plain;
    PhoneBookFile::Encode(contacts, PhoneBookFile::Plain, {}, plain);
    Seed("fuzz_phonebook", "plain", 1, plain);
    Seed("fuzz_phonebook", "plain_detected", 0, plain);
    std::string sealed;
    // Must be the same password as kPassword in fuzz_phonebook, or the protected seeds would not
    // decode there and the rewrite check would not be reached.
    PhoneBookFile::Encode(contacts, PhoneBookFile::Protected, "fuzz", sealed);
    Seed("fuzz_phonebook", "protected", 2, sealed);
    Seed("fuzz_phonebook", "protected_detected", 0, sealed);
    Seed("fuzz_phonebook", "old_sm2", 3, PhoneBookFile::EncodeOld(contacts, "sm2"));
    Seed("fuzz_phonebook", "old_sms", 3, PhoneBookFile::EncodeOld(contacts, "sms"));
}

void IniSeeds()
{
    std::string text = "; impostazioni\r\n";
    IniFile::SetString(text, "Options", "provider", "Marrowby");
    IniFile::SetInt(text, "Options", "MaxChars", 160);
    // The escaped quotes belong to the value and enclose the two spaces on each side of the name.
    IniFile::SetString(text, "Options", "Firma", "\"  Marco  \"");
    const unsigned char colour[4] = {0x12, 0x34, 0x56, 0x00};
    // Four bytes become ten characters of text: two digits for each byte and two for the checksum.
    IniFile::SetStruct(text, "Colors", "Back", colour, sizeof colour);
    IniFile::SetSection(text, "Users", {{"Marco", "/home/marco/quillon"}, {"Anna", ""}});
    Seed("fuzz_ini", "options", 0, text);

    const std::string folder = std::filesystem::temp_directory_path() / "quillon-make-corpus";
    // TemplateStore works on a folder, so its file is made in a temporary one and read back as
    // bytes. Clearing the folder first keeps templates left by an interrupted run out of the seed.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    TemplateStore store(folder);
    // The two templates cover a bare line feed and a CR LF inside the text, as well as empty first
    // and last parts.
    store.Save("Saluti", {"Ciao ", "Tanti saluti da\nMarco", "-- M."});
    store.Save("Riunione", {"", "Riunione alle 15\r\nin sala B", ""});
    std::ifstream in(store.FilePath(), std::ios::binary);
    std::stringstream file;
    file << in.rdbuf();
    Seed("fuzz_templates", "two_templates", 0, file.str());
    std::filesystem::remove_all(folder);
}

void HandOverSeeds()
{
    HandOverBlock block{"39", "347", "1234567", "Ciao, a domani", "Marrowby"};
    // Encode returns an optional; it has a value here because the strings contain no zero byte.
    // Mode 0 is below 0xF0, so the target parses the block as the message kind.
    Seed("fuzz_handover", "message", 0, *block.Encode());
    Seed("fuzz_handover", "empty_strings", 0, *HandOverBlock{}.Encode());
}

} // namespace

// Expects exactly one argument, the corpus folder, and returns 2 without writing a seed otherwise.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    g_root = argv[1];
    ArchiveRecordSeeds();
    ListSeeds();
    PhoneBookSeeds();
    IniSeeds();
    HandOverSeeds();
    return 0;
}
