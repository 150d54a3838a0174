// The archive records of every layout version: an SMS record (versions 1 to 9), a contact and a mobile
// number, read one after another from the same stream as the list files hold them.
#include "FuzzSupport.h"

#include "common/ArchiveReader.h"
#include "common/ArchiveWriter.h"
#include "contact/Contact.h"
#include "message/SmsRecord.h"

using namespace quillon;

namespace {

// What the record writes must read back into a record that writes the same bytes.
void CheckRewrite(const SmsRecord& record)
{
    ArchiveWriter first;
    record.Write(first);
    ArchiveReader reader(first.bytes());
    SmsRecord again;
    fuzz::Require(again.Read(reader) && reader.atEnd(), "a written SMS record reads back whole");
    ArchiveWriter second;
    again.Write(second);
    fuzz::Require(first.bytes() == second.bytes(), "a re-read SMS record writes the same bytes");
}

void ReadRecords(ArchiveReader& reader)
{
    SmsRecord record;
    while (!reader.atEnd()) {
        const size_t before = reader.position();
        if (!record.Read(reader) || reader.position() == before)
            break;
        CheckRewrite(record);
        std::string text;
        record.WriteAsText(text);
        if (record.Split(160))
            (void)record.Fits(160);
    }
}

void PeekRecords(ArchiveReader& reader)
{
    uint8_t state = 0;
    std::string_view password;
    while (!reader.atEnd()) {
        const size_t before = reader.position();
        ArchiveReader copy = reader;
        if (!SmsRecord::Peek(reader, state, password) || reader.position() == before)
            break;
        // Peek passes over exactly what Read reads.
        SmsRecord record;
        fuzz::Require(record.Read(copy) && copy.position() == reader.position(), "Peek and Read agree");
    }
}

void ReadContacts(ArchiveReader& reader)
{
    Contact contact;
    while (!reader.atEnd()) {
        const size_t before = reader.position();
        ArchiveReader copy = reader;
        if (!contact.Read(reader) || reader.position() == before)
            break;
        fuzz::Require(Contact::Skip(copy) && copy.position() == reader.position(), "Skip and Read agree");
        std::string line;
        for (int mode = Contact::TabHeader; mode <= Contact::CommaRow; ++mode)
            contact.WriteAsText(line, mode);
        (void)contact.GetDisplayText();
    }
}

void ReadNumbers(ArchiveReader& reader)
{
    MobileNumber number;
    while (!reader.atEnd()) {
        const size_t before = reader.position();
        if (!number.Read(reader) || reader.position() == before)
            break;
        (void)number.GetFullNumber();
        (void)number.IsComplete();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fuzz::Input input(data, size);
    ArchiveReader reader(input.rest);
    switch (input.mode % 4) {
    case 0:
        ReadRecords(reader);
        break;
    case 1:
        PeekRecords(reader);
        break;
    case 2:
        ReadContacts(reader);
        break;
    default:
        ReadNumbers(reader);
        break;
    }
    return 0;
}
