/*
 * Checks how a record is stored in an archive, read back from versions 1 to 9, and exported as
 * text. Test helpers build the expected bytes independently from a table of layouts, and written()
 * turns a record into version-9 bytes so that two records can be compared as strings. Reading
 * starts from a record that already holds values, which shows what a layout fills in and what it
 * leaves alone. A failed read must change nothing in the stored form.
 */
#include "RomeTime.h"

#include "common/ArchiveReader.h"
#include "common/ArchiveWriter.h"
#include "common/Clock.h"
#include "message/SmsRecord.h"

#include <gtest/gtest.h>

using namespace quillon;
using quillon::test::romeTime;

namespace {

// The layouts below are written out by hand, field by field, so that the record's own code is not
// used to check itself.
void writeContact(ArchiveWriter& w, const Contact& c, const std::string& birthText)
{
    // The order of these writes is the stored format itself; swapping two strings would still give
    // a well-formed stream, but with the values in the wrong fields.
    w.writeString(c.nome);
    w.writeString(c.cognome);
    w.writeString(c.descrizione);
    w.writeString(c.intpref);
    w.writeString(c.oppref);
    w.writeString(c.numero);
    w.writeString(c.email);
    w.writeU32(0);
    w.writeString(birthText);
    w.writeU32(c.ordine);
}

// The short form starts with its own number, 2, and has no surname, e-mail, birth date or order. A
// Contact can be passed too, and then just these five fields are written.
void writeNumber(ArchiveWriter& w, const MobileNumber& c)
{
    w.writeU32(2);
    w.writeString(c.nome);
    w.writeString(c.descrizione);
    w.writeString(c.intpref);
    w.writeString(c.oppref);
    w.writeString(c.numero);
}

// Mirrors what reading the short form may change. The surname, e-mail, birth date and order of the
// target stay, so the expected record keeps its earlier values there.
void copyNumber(Contact& to, const Contact& from)
{
    to.nome = from.nome;
    to.descrizione = from.descrizione;
    to.intpref = from.intpref;
    to.oppref = from.oppref;
    to.numero = from.numero;
}

// Version 1 has no sender, versions 2 and 3 a name, versions 4 to 8 the short form, and version 9
// a full contact.
enum class SenderForm { None, Name, Number, Contact };

// One row per archive version: which fields it holds and in which form.
struct Layout
{
    uint32_t version;
    bool recipientContact;
    bool signature;
    // Versions 1 to 4 carry a number here that must be read past without any effect on the record.
    bool ignoredValue;
    // Tells whether bit 4 of the flags counts. The flags themselves are in all nine layouts.
    bool flashBit;
    SenderForm sender;
    bool time;
    bool dueTime;
};

// Newest first. The tests pick rows by index, so the order matters: 0 is version 9, 5 is version
// 4, 7 is version 2 and 8 is version 1.
constexpr Layout kLayouts[] = {
    {9, true, true, false, true, SenderForm::Contact, true, true},
    {8, true, true, false, true, SenderForm::Number, true, true},
    {7, false, true, false, false, SenderForm::Number, true, true},
    {6, false, true, false, false, SenderForm::Number, true, false},
    {5, false, false, false, false, SenderForm::Number, true, false},
    {4, false, false, true, false, SenderForm::Number, true, false},
    {3, false, false, true, false, SenderForm::Name, true, false},
    {2, false, false, true, false, SenderForm::Name, false, false},
    {1, false, false, true, false, SenderForm::None, false, false},
};

// A date is stored as day, month and four-digit year, so 5 March 1970 becomes "05031970". With no
// date set, the text kept beside it is stored instead.
std::string birthText(const Contact& c)
{
    return c.dataNascita.value == 0.0 ? c.dataNascitaTesto : c.dataNascita.format("%d%m%Y");
}

// Break on space is 1, cut starting spaces 2 and flash 4. A new record, with the first two on,
// gives 3.
uint32_t flagsOf(const SmsRecord& m)
{
    return (m.breakOnSpace ? 1u : 0u) | (m.cutStartingSpaces ? 2u : 0u) | (m.flash ? 4u : 0u);
}

// Builds the stream a given version would hold for this record. The flags come as a parameter, not
// from the record, so that a test can try other combinations and bits without a meaning.
std::string layoutBytes(const Layout& l, const SmsRecord& m, uint32_t flags)
{
    ArchiveWriter w;
    w.writeU32(l.version);
    if (l.recipientContact)
        writeContact(w, m.recipient, birthText(m.recipient));
    else
        writeNumber(w, m.recipient);
    w.writeString(m.provider);
    w.writeString(m.header);
    w.writeString(m.text);
    if (l.signature)
        w.writeString(m.signature);
    // A value unlike the others in the record, so that it would show if it ended up in a field.
    if (l.ignoredValue)
        w.writeU32(0xCAFEF00D);
    w.writeU8(m.state);
    w.writeU32(flags);
    switch (l.sender) {
    case SenderForm::None:
        // Version 1 ends right after the flags: it has no password, login or times either.
        return w.take();
    case SenderForm::Name:
        w.writeString(m.sender.nome);
        break;
    case SenderForm::Number:
        writeNumber(w, m.sender);
        break;
    case SenderForm::Contact:
        writeContact(w, m.sender, birthText(m.sender));
        break;
    }
    // The password comes before the login; both are plain strings to the archive, so a swap would
    // go unnoticed by the reader.
    w.writeString(m.password);
    w.writeString(m.login);
    if (l.time)
        w.writeI32(m.time);
    if (l.dueTime)
        w.writeI32(m.dueTime);
    return w.take();
}

// The version-9 form covers the stored fields of the record, so comparing two of these strings
// compares them all at once.
std::string written(const SmsRecord& m)
{
    ArchiveWriter w;
    m.Write(w);
    return w.take();
}

// Fills both contacts with different values, so that a mix-up between recipient and sender changes
// the bytes.
SmsRecord sourceRecord()
{
    SmsRecord m;
    m.recipient.nome = "Mario";
    m.recipient.cognome = "Rossi";
    m.recipient.descrizione = "ufficio";
    m.recipient.intpref = "39";
    m.recipient.oppref = "347";
    m.recipient.numero = "1234567";
    m.recipient.email = "mario@example.org";
    m.recipient.dataNascita = OleDate::fromParts(1970, 3, 5);
    m.recipient.ordine = 0;
    m.sender.nome = "Luca";
    m.sender.cognome = "Bianchi";
    m.sender.descrizione = "casa";
    m.sender.intpref = "41";
    m.sender.oppref = "333";
    m.sender.numero = "7654321";
    m.sender.email = "luca@example.org";
    m.sender.ordine = 0;
    m.provider = "Altro";
    m.header = "<subsms>/<nofsms> ";
    // A byte above 0x7F and a backslash: both must be stored unchanged, although the backslash
    // means a break when the text is cut.
    m.text = std::string("Ciao \xE8 l'ora\\seconda parte");
    m.signature = "-- <sender>";
    m.state = SmsRecord::Failed;
    m.login = "utente";
    m.password = "segreto";
    m.time = romeTime(2001, 3, 5, 14, 30);
    // One hour later than the time, so that a reader which copies one into the other is noticed.
    m.dueTime = m.time + 3600;
    return m;
}

// A record with values of its own in every field, so that a field a layout lacks shows.
SmsRecord priorRecord()
{
    SmsRecord m;
    m.time = 1000;
    m.dueTime = 2000;
    m.signature = "firma di prima";
    m.login = "login di prima";
    m.password = "password di prima";
    // Flash and break on space are the opposite of a new record's values, which tells "left alone"
    // apart from "set to the default".
    m.flash = true;
    m.breakOnSpace = false;
    m.sender.nome = "Mittente di prima";
    m.sender.cognome = "Cognome di prima";
    m.recipient.cognome = "Verdi";
    m.recipient.email = "prima@example.org";
    m.recipient.ordine = 0;
    return m;
}

} // namespace

// The clock is read before and after because the second may change in between. The due time must
// equal the time exactly, even then.
TEST(SmsRecord, NewRecordHasTheInitialValues)
{
    const int32_t before = nowSeconds();
    const SmsRecord m;
    const int32_t after = nowSeconds();
    EXPECT_EQ(m.state, SmsRecord::Waiting);
    EXPECT_TRUE(m.breakOnSpace);
    EXPECT_TRUE(m.cutStartingSpaces);
    EXPECT_FALSE(m.flash);
    EXPECT_EQ(m.provider, "Marrowby");
    EXPECT_GE(m.time, before);
    EXPECT_LE(m.time, after);
    EXPECT_EQ(m.dueTime, m.time);
    EXPECT_TRUE(m.login.empty() && m.password.empty() && m.text.empty() && m.header.empty() &&
                m.signature.empty());
    EXPECT_EQ(m.recipient.intpref, "39");
    EXPECT_EQ(m.recipient.ordine, 1u);
    EXPECT_EQ(m.sender.intpref, "39");
}

TEST(SmsRecord, CopiesAreIndependentValues)
{
    const SmsRecord original = sourceRecord();
    SmsRecord copy = original;
    EXPECT_EQ(written(copy), written(original));
    copy.recipient.nome = "Altro";
    copy.sender.email = "altro@example.org";
    copy.text = "diverso";
    EXPECT_EQ(original.recipient.nome, "Mario");
    EXPECT_EQ(original.sender.email, "luca@example.org");

    SmsRecord assigned;
    assigned = original;
    EXPECT_EQ(written(assigned), written(original));
}

// First compares the written bytes with the hand-made layout, then reads them over a record with
// other values. The second half also shows that the birth date, stored as text, comes back as a
// date.
TEST(SmsRecord, WritesVersionNineFieldByField)
{
    const SmsRecord m = sourceRecord();
    EXPECT_EQ(written(m), layoutBytes(kLayouts[0], m, flagsOf(m)));

    SmsRecord r = priorRecord();
    const std::string bytes = written(m);
    ArchiveReader ar(bytes);
    ASSERT_TRUE(r.Read(ar));
    EXPECT_TRUE(ar.atEnd());
    EXPECT_EQ(written(r), written(m));
    EXPECT_EQ(r.recipient.dataNascita, OleDate::fromParts(1970, 3, 5));
    EXPECT_EQ(r.sender.cognome, "Bianchi");
}

// Every version, with the flags 5 (break on space and flash) and 2 (cut starting spaces); a stray
// high bit is ignored. Reading into a record with values of its own shows which fields a layout
// leaves alone, and writing the result back must give the version-9 layout of what was expected.
TEST(SmsRecord, ReadsEveryArchiveVersion)
{
    const SmsRecord src = sourceRecord();
    for (const Layout& l : kLayouts) {
        for (const uint32_t flags : {5u, 2u}) {
            SCOPED_TRACE(testing::Message() << "version " << l.version << " flags " << flags);
            const SmsRecord prior = priorRecord();

            // Starts from the earlier record and applies just what this layout holds; what no line
            // below touches must survive the reading.
            SmsRecord expected = prior;
            if (l.recipientContact)
                expected.recipient = src.recipient;
            else
                copyNumber(expected.recipient, src.recipient);
            expected.provider = src.provider;
            expected.header = src.header;
            expected.text = src.text;
            if (l.signature)
                expected.signature = src.signature;
            expected.state = src.state;
            expected.breakOnSpace = (flags & 1) != 0;
            expected.cutStartingSpaces = (flags & 2) != 0;
            // Before version 8 the bit is ignored even when the stream has it, so the earlier true
            // stays with flags 5 and with flags 2.
            if (l.flashBit)
                expected.flash = (flags & 4) != 0;
            switch (l.sender) {
            case SenderForm::None:
                // With no sender in the stream, reading sets this fixed name. The other sender
                // fields keep their earlier values.
                expected.sender.nome = "QUILLON";
                break;
            case SenderForm::Name:
                expected.sender.nome = src.sender.nome;
                break;
            case SenderForm::Number:
                copyNumber(expected.sender, src.sender);
                break;
            case SenderForm::Contact:
                expected.sender = src.sender;
                break;
            }
            // Version 1 stops before these two strings, so the earlier login and password stay.
            if (l.sender != SenderForm::None) {
                expected.password = src.password;
                expected.login = src.login;
            }
            if (l.time)
                expected.time = src.time;
            // A layout without a due time takes the time, not the earlier due time. For versions 1
            // and 2, which lack the time as well, that is the record's own: 1000 here, not 2000.
            expected.dueTime = l.dueTime ? src.dueTime : expected.time;

            SmsRecord r = prior;
            // Bit 0x100 is added to the stream but not to the expected record, so it must vanish
            // when the result is written back.
            const std::string bytes = layoutBytes(l, src, flags | 0x100);
            ArchiveReader ar(bytes);
            ASSERT_TRUE(r.Read(ar));
            EXPECT_TRUE(ar.atEnd());
            // One comparison covers both sides: the fields read and those left alone.
            EXPECT_EQ(written(r), layoutBytes(kLayouts[0], expected, flagsOf(expected)));

            // The rules of the old layouts, spelled out.
            EXPECT_EQ(r.flash, l.version >= 8 ? flags == 5 : true);
            EXPECT_EQ(r.breakOnSpace, flags == 5);
            EXPECT_EQ(r.cutStartingSpaces, flags == 2);
            if (l.version == 1) {
                EXPECT_EQ(r.sender.nome, "QUILLON");
            }
            if (l.version <= 2) {
                EXPECT_EQ(r.time, prior.time);
            }
            if (l.version <= 6) {
                EXPECT_EQ(r.dueTime, r.time);
            }
            if (l.version <= 7) {
                EXPECT_EQ(r.recipient.cognome, "Verdi");
            }
        }
    }
}

// The time of creation stands in for the one missing from the stream, and the due time follows it.
TEST(SmsRecord, VersionTwoKeepsTheTimeOfANewRecord)
{
    const Layout& v2 = kLayouts[7];
    // Guards the index above: if a row is added to the table, the test stops here instead of
    // checking another version.
    ASSERT_EQ(v2.version, 2u);
    SmsRecord fresh;
    const int32_t created = fresh.time;
    const std::string bytes = layoutBytes(v2, sourceRecord(), 3);
    ArchiveReader ar(bytes);
    ASSERT_TRUE(fresh.Read(ar));
    EXPECT_EQ(fresh.time, created);
    EXPECT_EQ(fresh.dueTime, created);
    EXPECT_EQ(fresh.sender.nome, "Luca");
}

// An unknown version is not a failure: Read returns true after taking the four bytes of the
// version number and leaves the record as it was. The values tried lie just below, just above and
// far above the known range.
TEST(SmsRecord, UnknownVersionReadsNothingFurther)
{
    const SmsRecord src = sourceRecord();
    for (const uint32_t version : {0u, 10u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(version);
        ArchiveWriter w;
        w.writeU32(version);
        src.Write(w);
        const std::string bytes = w.take();

        SmsRecord r = priorRecord();
        const std::string before = written(r);
        ArchiveReader ar(bytes);
        EXPECT_TRUE(r.Read(ar));
        EXPECT_EQ(ar.position(), 4u);
        EXPECT_EQ(written(r), before);
        // The list reader goes on with the next bytes: here, a whole record.
        EXPECT_TRUE(r.Read(ar));
        EXPECT_TRUE(ar.atEnd());
        EXPECT_EQ(written(r), written(src));
    }
}

// Each possible cut is tried, from an empty stream to one byte short. Since the record must stay
// unchanged even when the last byte is missing, Read can't leave the fields it has already decoded
// in place.
TEST(SmsRecord, ShortStreamFailsAndLeavesTheRecordAlone)
{
    const SmsRecord src = sourceRecord();
    // The newest layout, one with the ignored number, and the shortest, which ends with the flags.
    for (const Layout& l : {kLayouts[0], kLayouts[5], kLayouts[8]}) {
        const std::string bytes = layoutBytes(l, src, 3);
        for (size_t n = 0; n < bytes.size(); ++n) {
            SCOPED_TRACE(testing::Message() << "version " << l.version << " cut at " << n);
            SmsRecord r = priorRecord();
            const std::string before = written(r);
            ArchiveReader ar(std::string_view(bytes).substr(0, n));
            EXPECT_FALSE(r.Read(ar));
            EXPECT_EQ(written(r), before);
        }
    }
}

TEST(SmsRecord, DamagedStreamFails)
{
    const SmsRecord src = sourceRecord();
    // A text whose length prefix claims far more bytes than follow.
    {
        ArchiveWriter w;
        w.writeU32(9);
        writeContact(w, src.recipient, "");
        w.writeString("Marrowby");
        w.writeString("");
        // These three writes form one length prefix, 0x7FFFFFFF, led in by the marks 0xFF and
        // 0xFFFF. The short string after it is far from filling that length, so reading must fail
        // before the text is accepted.
        w.writeU8(0xFF);
        w.writeU16(0xFFFF);
        w.writeU32(0x7FFFFFFF);
        w.writeString("ciao");
        SmsRecord r = priorRecord();
        const std::string before = written(r);
        ArchiveReader ar(w.bytes());
        EXPECT_FALSE(r.Read(ar));
        EXPECT_EQ(written(r), before);
    }
}

// Putting the three old strings back must give the original bytes again, which proves that no
// other stored field was changed.
TEST(SmsRecord, LoadTemplateTakesHeaderTextAndSignatureOnly)
{
    SmsRecord m = sourceRecord();
    const SmsRecord before = m;
    m.LoadTemplate("intestazione", "testo", "firma");
    EXPECT_EQ(m.header, "intestazione");
    EXPECT_EQ(m.text, "testo");
    EXPECT_EQ(m.signature, "firma");
    m.LoadTemplate(before.header, before.text, before.signature);
    EXPECT_EQ(written(m), written(before));
}

namespace {

// The provider is not set, so the expected texts show the initial one, "Marrowby".
SmsRecord exportRecord(uint8_t state)
{
    SmsRecord m;
    m.recipient.nome = "Mario";
    m.recipient.cognome = "Rossi";
    m.recipient.descrizione = "ufficio";
    m.recipient.intpref = "39";
    m.recipient.oppref = "347";
    m.recipient.numero = "1234567";
    m.time = romeTime(2001, 3, 5, 14, 30);
    m.text = "Ciao";
    m.state = state;
    return m;
}

std::string asText(const SmsRecord& m)
{
    std::string out;
    m.WriteAsText(out);
    return out;
}

} // namespace

// There are three wordings: sent, waiting, and one shared by disabled, failed and sending. The
// header line appears just for a waiting message whose header isn't empty, with its placeholders
// unexpanded. The signature is left out even when set.
TEST(SmsRecord, TextFormDependsOnTheState)
{
    const std::string numberLine = "Destinatario: Mario (ufficio) al numero +39-347-1234567\n";

    EXPECT_EQ(asText(exportRecord(SmsRecord::Sent)), "Messaggio spedito il 05/03/01 alle 14:30\n" +
                                                         numberLine +
                                                         "Provider utilizzato: Marrowby\n"
                                                         "Testo del messaggio:\nCiao\n");

    SmsRecord waiting = exportRecord(SmsRecord::Waiting);
    const std::string waitingText = "Messaggio non ancora spedito: data/ora prevista: 05/03/01 alle 14:30\n" +
                                    numberLine + "Provider da utilizzare: Marrowby\n";
    EXPECT_EQ(asText(waiting), waitingText + "Testo del messaggio:\nCiao\n");
    waiting.header = "<subsms>/<nofsms> ";
    waiting.signature = "firma";
    EXPECT_EQ(asText(waiting),
              waitingText + "Intestazione del messaggio: <subsms>/<nofsms> \nTesto del messaggio:\nCiao\n");

    // The header is set here to show that these states leave it out.
    for (const uint8_t state : {SmsRecord::Disabled, SmsRecord::Failed, SmsRecord::Sending}) {
        SmsRecord other = exportRecord(state);
        other.header = "intestazione";
        EXPECT_EQ(asText(other), "Messaggio non spedito; data/ora impostata: 05/03/01 alle 14:30\n" +
                                     numberLine +
                                     "Provider da utilizzare: Marrowby\n"
                                     "Testo del messaggio:\nCiao\n");
    }

    SmsRecord sent = exportRecord(SmsRecord::Sent);
    sent.header = "intestazione";
    EXPECT_EQ(asText(sent).find("Intestazione"), std::string::npos);
}

// The text is added after what the string already holds, so several records can go into one. Line
// breaks inside the message are kept, and one more ends it.
TEST(SmsRecord, TextFormDetails)
{
    // No description: no brackets. Time 0 is the start of 1970 in local time.
    SmsRecord m = exportRecord(SmsRecord::Waiting);
    m.recipient.descrizione.clear();
    m.time = 0;
    m.text = "riga 1\nriga 2";
    std::string out = "prima\n";
    m.WriteAsText(out);
    EXPECT_EQ(out, "prima\n"
                   "Messaggio non ancora spedito: data/ora prevista: 01/01/70 alle 01:00\n"
                   "Destinatario: Mario al numero +39-347-1234567\n"
                   "Provider da utilizzare: Marrowby\n"
                   "Testo del messaggio:\nriga 1\nriga 2\n");
}
