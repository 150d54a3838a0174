/*
 * Checks the stored byte layouts of MobileNumber and Contact, and the parsing, comparison, display
 * and text export built on the same fields. Records are written to an ArchiveWriter, the bytes are
 * compared with literal streams, and those streams are read back through an ArchiveReader. A
 * contact can go through its own layout or, with a qualified call, through the number layout of
 * its base class, which starts with a version. That version and the time zone used for the old
 * birth date field are shared by the whole process, so the order and scope in which tests set them
 * matter.
 */
#include "common/ArchiveReader.h"
#include "common/ArchiveWriter.h"
#include "contact/Contact.h"
#include "contact/MobileNumber.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

using namespace std::string_literals;
using namespace quillon;

namespace {

// Puts the global layout version back whatever a test does with it.
class ArchiveVersionGuard
{
public:
    // SetArchiveVersion returns the version it replaces, and that is what the destructor restores.
    // The guard must be a named local, since a temporary would restore the version at the end of
    // its own statement.
    explicit ArchiveVersionGuard(int version) : m_previous(MobileNumber::SetArchiveVersion(version)) {}
    ~ArchiveVersionGuard() { MobileNumber::SetArchiveVersion(m_previous); }

private:
    int m_previous;
};

// Leaves ordine at its default of 1 and the birth date at its default, a valid 0.0. Several
// expected streams below rely on both.
Contact mario()
{
    Contact c;
    c.nome = "Mario";
    c.cognome = "Rossi";
    c.descrizione = "ufficio";
    c.intpref = "39";
    c.oppref = "347";
    c.numero = "1234567";
    c.email = "m@x.it";
    return c;
}

// Mario Rossi (ufficio) +39 347 1234567 m@x.it in the contact layout, up to the old seconds field.
const std::string kMarioFields = "\x05"
                                 "Mario"
                                 "\x05"
                                 "Rossi"
                                 "\x07"
                                 "ufficio"
                                 "\x02"
                                 "39"
                                 "\x03"
                                 "347"
                                 "\x07"
                                 "1234567"
                                 "\x06"
                                 "m@x.it";

// Makes the local-time results independent of the machine. The C library has to be told with
// tzset() after TZ changes, and the setting stays in force for the rest of the process.
void useRomeTime()
{
    setenv("TZ", "Europe/Rome", 1);
    tzset();
}

} // namespace

TEST(MobileNumber, NewRecordsAndClear)
{
    // A new record and a cleared one differ: the new one has the country code 39, while Clear()
    // empties it. In both, ordine is 1.
    MobileNumber n;
    EXPECT_EQ(n.intpref, "39");
    EXPECT_EQ(n.ordine, 1u);
    EXPECT_TRUE(n.numero.empty() && n.oppref.empty() && n.nome.empty() && n.descrizione.empty());
    EXPECT_FALSE(n.IsComplete());

    n.numero = "1234567";
    n.oppref = "347";
    n.nome = "Mario";
    n.descrizione = "casa";
    n.ordine = 0;
    EXPECT_TRUE(n.IsComplete());
    n.Clear();
    EXPECT_EQ(n.intpref, "");
    EXPECT_EQ(n.ordine, 1u);
    EXPECT_TRUE(n.numero.empty() && n.oppref.empty() && n.nome.empty() && n.descrizione.empty());

    Contact c = mario();
    // A new contact has a valid date of 0.0, a cleared one has a null date. The difference matters
    // when writing: with a valid 0.0 the kept text form is written, with a null date an empty
    // field.
    EXPECT_EQ(Contact().dataNascita, (OleDate{0.0, OleDate::Status::Valid}));
    c.dataNascita = OleDate::fromParts(1970, 3, 5);
    c.dataNascitaTesto = "05031970";
    c.ordine = 0;
    c.Clear();
    EXPECT_EQ(c.dataNascita.status, OleDate::Status::Null);
    EXPECT_TRUE(c.cognome.empty() && c.email.empty() && c.dataNascitaTesto.empty());
    EXPECT_TRUE(c.nome.empty() && c.descrizione.empty() && c.intpref.empty() && c.oppref.empty() &&
                c.numero.empty());
    EXPECT_EQ(c.ordine, 1u);
}

TEST(MobileNumber, FullNumberAndCompleteness)
{
    MobileNumber n;
    n.oppref = "347";
    n.numero = "1234567";
    // The three parts are joined behind a plus sign without separators: 39, 347 and 1234567 give
    // +393471234567.
    EXPECT_EQ(n.GetFullNumber(), "+393471234567");
    EXPECT_TRUE(n.IsComplete());
    n.intpref.clear();
    // The plus sign is there even without a country code, so the result can look like a number
    // when it is not one. IsComplete() is what tells the two apart.
    EXPECT_EQ(n.GetFullNumber(), "+3471234567");
    EXPECT_FALSE(n.IsComplete());
    n.intpref = "39";
    n.oppref.clear();
    EXPECT_FALSE(n.IsComplete());
}

TEST(MobileNumber, ArchiveVersionIsGlobalAndReturnsThePreviousOne)
{
    // Passes only if 2 is in force on entry, so tests that change the version have to put it back.
    // This one returns to 2 with its last call.
    EXPECT_EQ(MobileNumber::ArchiveVersion(), 2);
    EXPECT_EQ(MobileNumber::SetArchiveVersion(1), 2);
    EXPECT_EQ(MobileNumber::ArchiveVersion(), 1);
    EXPECT_EQ(MobileNumber::SetArchiveVersion(2), 1);
}

TEST(MobileNumber, Version2LayoutRoundTrips)
{
    const Contact m = mario();
    ArchiveWriter w;
    // The qualified name selects the number layout, since Contact has a Write of its own with
    // different fields.
    m.MobileNumber::Write(w);
    // The version as four bytes, lowest first, then strings with their length in front: 05 and
    // "Mario". The s suffix keeps the zero bytes, at which a plain C string would end. The
    // literals are split because a hex escape takes in the digits that follow, so "\x02" and "39"
    // in one piece would be read as a single escape.
    const std::string expected = "\x02\0\0\0"s
                                 "\x05"
                                 "Mario"
                                 "\x07"
                                 "ufficio"
                                 "\x02"
                                 "39"
                                 "\x03"
                                 "347"
                                 "\x07"
                                 "1234567";
    EXPECT_EQ(w.bytes(), expected);

    // Read into a contact: the fields outside the number layout stay as they were.
    Contact target;
    // Values that differ from the defaults and from the stream, so a field overwritten by mistake
    // would be noticed.
    target.cognome = "Bianchi";
    target.email = "b@y.it";
    target.ordine = 0;
    target.dataNascita = OleDate::fromParts(1980, 1, 2);
    ArchiveReader r(expected);
    ASSERT_TRUE(target.MobileNumber::Read(r));
    EXPECT_TRUE(r.atEnd());
    EXPECT_EQ(target.nome, "Mario");
    EXPECT_EQ(target.descrizione, "ufficio");
    EXPECT_EQ(target.intpref, "39");
    EXPECT_EQ(target.oppref, "347");
    EXPECT_EQ(target.numero, "1234567");
    EXPECT_EQ(target.cognome, "Bianchi");
    EXPECT_EQ(target.email, "b@y.it");
    EXPECT_EQ(target.ordine, 0u);
    EXPECT_EQ(target.dataNascita, OleDate::fromParts(1980, 1, 2));
}

TEST(MobileNumber, Version1LayoutHasNoDescription)
{
    const std::string expected = "\x01\0\0\0"s
                                 "\x05"
                                 "Mario"
                                 "\x02"
                                 "39"
                                 "\x03"
                                 "347"
                                 "\x07"
                                 "1234567";
    {
        // The guard ends with this block, so the stream below is read with version 2 in force
        // again. The reader must therefore go by the version in the stream and not by the global
        // one.
        ArchiveVersionGuard v1(1);
        ArchiveWriter w;
        mario().MobileNumber::Write(w);
        EXPECT_EQ(w.bytes(), expected);
    }
    EXPECT_EQ(MobileNumber::ArchiveVersion(), 2);

    MobileNumber target;
    // Version 1 carries no description, so this text has to survive the read.
    target.descrizione = "vecchia";
    target.ordine = 0;
    ArchiveReader r(expected);
    ASSERT_TRUE(target.Read(r));
    EXPECT_TRUE(r.atEnd());
    EXPECT_EQ(target.nome, "Mario");
    EXPECT_EQ(target.descrizione, "vecchia");
    EXPECT_EQ(target.intpref, "39");
    EXPECT_EQ(target.oppref, "347");
    EXPECT_EQ(target.numero, "1234567");
    EXPECT_EQ(target.ordine, 0u);
}

TEST(MobileNumber, UnknownVersionsWriteAndReadNothing)
{
    {
        // With an unknown version in force not even the version number is written, so the output
        // stays empty.
        ArchiveVersionGuard v3(3);
        ArchiveWriter w;
        mario().MobileNumber::Write(w);
        EXPECT_TRUE(w.bytes().empty());
    }
    // A version the reader does not know: no field is touched and the reader stops just after the
    // version, where the enclosing record goes on.
    const std::string bytes = "\x03\0\0\0\x05"
                              "Mario"s;
    MobileNumber target;
    target.nome = "prima";
    ArchiveReader r(bytes);
    EXPECT_TRUE(target.Read(r));
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(target.nome, "prima");
    EXPECT_EQ(r.position(), 4u);
}

TEST(MobileNumber, ShortStreamsLeaveTheRecordUnchanged)
{
    ArchiveWriter w;
    mario().MobileNumber::Write(w);
    const std::string whole = w.bytes();
    // Tries each proper prefix, from 0 up to 32 of the 33 bytes. Even with one byte missing the
    // name must stay "prima", although it has arrived in full by then, so fields may be stored
    // only after the last one has been read.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        MobileNumber target;
        target.nome = "prima";
        target.numero = "000";
        ArchiveReader r(std::string_view(whole).substr(0, cut));
        EXPECT_FALSE(target.Read(r)) << cut;
        EXPECT_EQ(target.nome, "prima") << cut;
        EXPECT_EQ(target.numero, "000") << cut;
    }
}

TEST(Contact, LayoutWithBirthDateRoundTrips)
{
    Contact m = mario();
    m.dataNascita = OleDate::fromParts(1970, 3, 5);
    // Differs from the default of 1, so the check after reading shows that the value came from the
    // stream.
    m.ordine = 0;
    ArchiveWriter w;
    m.Write(w);
    // After the seven strings come four bytes for the old seconds, written as zero, then the birth
    // date as day, month and year in eight digits, and ordine in four bytes.
    const std::string expected = kMarioFields + "\0\0\0\0"s +
                                 "\x08"
                                 "05031970" +
                                 "\0\0\0\0"s;
    EXPECT_EQ(w.bytes(), expected);

    Contact back;
    ArchiveReader r(expected);
    ASSERT_TRUE(back.Read(r));
    EXPECT_TRUE(r.atEnd());
    EXPECT_EQ(back.nome, "Mario");
    EXPECT_EQ(back.cognome, "Rossi");
    EXPECT_EQ(back.descrizione, "ufficio");
    EXPECT_EQ(back.intpref, "39");
    EXPECT_EQ(back.oppref, "347");
    EXPECT_EQ(back.numero, "1234567");
    EXPECT_EQ(back.email, "m@x.it");
    EXPECT_EQ(back.ordine, 0u);
    // The value counts days from 30 December 1899. 1 January 1970 is day 25569, and 31 + 28 + 4
    // days more make 25632.
    EXPECT_EQ(back.dataNascita, (OleDate{25632.0, OleDate::Status::Valid}));
    EXPECT_EQ(back.dataNascita.format("%d/%m/%Y %H:%M:%S"), "05/03/1970 00:00:00");
    EXPECT_TRUE(back.dataNascitaTesto.empty());
}

TEST(Contact, LayoutWithoutBirthDateRoundTrips)
{
    const Contact m = mario();
    ArchiveWriter w;
    m.Write(w);
    // Without a date the text is an empty string, a single zero length byte, and the final 1 is
    // the default ordine.
    const std::string expected = kMarioFields + "\0\0\0\0"s + "\0"s + "\x01\0\0\0"s;
    EXPECT_EQ(w.bytes(), expected);

    // No birth date in the stream: the one already there stays.
    Contact back;
    // A null date differs from the default of a new contact, so it shows that the read left the
    // date alone.
    back.dataNascita = OleDate::null();
    ArchiveReader r(expected);
    ASSERT_TRUE(back.Read(r));
    EXPECT_TRUE(r.atEnd());
    EXPECT_EQ(back.dataNascita.status, OleDate::Status::Null);
    EXPECT_EQ(back.ordine, 1u);

    // A date value of exactly 0.0 writes the kept text form instead.
    Contact pending = mario();
    // mario() leaves the date at 0.0, so this text is what gets written. Reading it back turns it
    // into a real date, 1 February 1990, and leaves the text field empty.
    pending.dataNascitaTesto = "01021990";
    ArchiveWriter w2;
    pending.Write(w2);
    EXPECT_EQ(w2.bytes(), kMarioFields + "\0\0\0\0"s +
                              "\x08"
                              "01021990" +
                              "\x01\0\0\0"s);
    Contact read2;
    pending.dataNascitaTesto.clear();
    ArchiveReader r2(w2.bytes());
    ASSERT_TRUE(read2.Read(r2));
    EXPECT_EQ(read2.dataNascita, OleDate::fromParts(1990, 2, 1));
    EXPECT_TRUE(read2.dataNascitaTesto.empty());

    // A null date with a leftover value writes no date at all.
    Contact cleared = mario();
    // The status decides and not the number: 25632.0 would be 5 March 1970 if the date were valid.
    cleared.dataNascita = OleDate{25632.0, OleDate::Status::Null};
    ArchiveWriter w3;
    cleared.Write(w3);
    EXPECT_EQ(w3.bytes(), expected);
}

TEST(Contact, OldSecondsBirthDateIsTakenInLocalTime)
{
    useRomeTime();
    struct Case
    {
        std::string seconds;
        std::string expected;
    };
    // The seconds count from 1970 in UTC, lowest byte first. The first case is 0x00530070 =
    // 5439600, that is 62 days and 82800 seconds, or 23:00 on 4 March. Rome is one hour ahead in
    // winter, which gives midnight on 5 March.
    const Case cases[] = {
        {"\x70\x00\x53\x00"s, "05-03-1970 00:00:00"}, // winter time, UTC+1
        {"\xA8\xF2\x38\x1D"s, "15-07-1985 12:30:00"}, // summer time, UTC+2
        {"\xF0\xD7\x3B\xED"s, "10-01-1960 00:00:00"}, // before 1970: a negative count
    };
    for (const Case& c : cases) {
        // The seconds take the place of the four zero bytes and the date text is empty, so the old
        // field is the sole source of the date.
        const std::string bytes = kMarioFields + c.seconds + "\0"s + "\x01\0\0\0"s;
        Contact back;
        ArchiveReader r(bytes);
        ASSERT_TRUE(back.Read(r));
        EXPECT_EQ(back.dataNascita.status, OleDate::Status::Valid);
        EXPECT_EQ(back.dataNascita.format("%d-%m-%Y %H:%M:%S"), c.expected);
    }

    // When both forms are present the text wins.
    const std::string both = kMarioFields + "\x70\x00\x53\x00"s +
                             "\x08"
                             "24121999" +
                             "\x01\0\0\0"s;
    Contact back;
    ArchiveReader r(both);
    ASSERT_TRUE(back.Read(r));
    EXPECT_EQ(back.dataNascita, OleDate::fromParts(1999, 12, 24));
}

TEST(Contact, DamagedBirthDateTextNeverMakesUpADate)
{
    struct Case
    {
        std::string text;
        bool valid;
        std::string formatted;
    };
    // Day, month and year are taken from fixed places, two, two and four characters wide, and what
    // follows is ignored. In "3-021970" the day is the 3 before the dash, and the month still
    // starts at the third character. 29 February passes for 1972 but not for 1971, and the year
    // 0099 is refused.
    const Case cases[] = {
        {"05031970", true, "05-03-1970"},
        {"05031970 extra", true, "05-03-1970"},
        {"3-021970", true, "03-02-1970"}, // a non-digit ends the day at one digit
        {"29021972", true, "29-02-1972"},
        {"29021971", false, ""},
        {"00031970", false, ""},
        {"05131970", false, ""},
        {"05001970", false, ""},
        {"0503", false, ""}, // no year at all
        {"050319", false, ""},
        {"0", false, ""},
        {"ab", false, ""},
        {"05030099", false, ""},
        {"\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", false, ""},
    };
    for (const Case& c : cases) {
        // One length byte is enough for these texts, the longest of which has 14 characters.
        const std::string bytes =
            kMarioFields + "\0\0\0\0"s + static_cast<char>(c.text.size()) + c.text + "\x01\0\0\0"s;
        Contact back;
        // Filled in beforehand to show that reading empties this field whether or not the date in
        // the stream is usable.
        back.dataNascitaTesto = "x";
        ArchiveReader r(bytes);
        // A bad date does not make the read fail: the rest of the contact is still taken, and just
        // the date becomes invalid.
        ASSERT_TRUE(back.Read(r)) << c.text;
        EXPECT_EQ(back.dataNascita.isValid(), c.valid) << c.text;
        EXPECT_EQ(back.dataNascita.format("%d-%m-%Y"), c.formatted) << c.text;
        EXPECT_TRUE(back.dataNascitaTesto.empty()) << c.text;
        // An invalid date goes back out as no date rather than as rubbish.
        ArchiveWriter w;
        back.Write(w);
        // A valid date goes out in the full eight digits and not as it came in, so "3-021970" is
        // written back as "03021970".
        const std::string dateField = c.valid ? "\x08" + back.dataNascita.format("%d%m%Y") : "\0"s;
        EXPECT_EQ(w.bytes(), kMarioFields + "\0\0\0\0"s + dateField + "\x01\0\0\0"s) << c.text;
    }
}

TEST(Contact, ShortOrDamagedStreamsFailWithoutTouchingTheContact)
{
    Contact m = mario();
    m.dataNascita = OleDate::fromParts(1970, 3, 5);
    ArchiveWriter w;
    m.Write(w);
    const std::string whole = w.bytes();
    // The cuts also fall inside the final ordine field, when names, number and date are already
    // complete. The contact must still be as it was, so nothing may be stored before the last byte
    // has arrived.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        Contact target;
        target.nome = "prima";
        target.ordine = 0;
        ArchiveReader r(std::string_view(whole).substr(0, cut));
        EXPECT_FALSE(target.Read(r)) << cut;
        EXPECT_EQ(target.nome, "prima") << cut;
        EXPECT_EQ(target.ordine, 0u) << cut;
        EXPECT_EQ(target.dataNascita, (OleDate{0.0, OleDate::Status::Valid})) << cut;
    }

    // String lengths that claim more than there is.
    const std::string lies[] = {
        "\xFF\xFF\xFF\xFF\xFF\xFF\xFF"
        "abc"s,
        "\xFF\x00\x10"
        "abc"s,
        "\x05"
        "Mario"
        "\xFF\xFE\xFF\xFF\xFF\xFF\xFF\xFF\xFF"s,
        "\xFE"
        "x"s,
    };
    // In the third stream the name is sound and the second length is the false one, so the empty
    // name below shows that earlier fields are not kept either. In the last one the length byte
    // claims 254 characters and one follows.
    for (const std::string& bytes : lies) {
        Contact target;
        ArchiveReader r(bytes);
        EXPECT_FALSE(target.Read(r));
        EXPECT_TRUE(target.nome.empty());
    }

    // A reader that already failed gives nothing more.
    ArchiveReader failed(whole);
    // The bytes behind this reader are complete, so the refusal comes from its failed state alone.
    // Both layouts have to respect it.
    failed.fail();
    Contact target;
    EXPECT_FALSE(target.Read(failed));
    EXPECT_FALSE(target.MobileNumber::Read(failed));
    EXPECT_EQ(target.intpref, "39");
}

TEST(MobileNumber, ParseNumber)
{
    struct Case
    {
        std::string text;
        std::string intpref, oppref, numero;
    };
    // A plus sign or 00 introduces a two-digit country code, and without one the number counts as
    // Italian unless the digit count says otherwise. An operator code not known as mobile is read
    // as a land line and gets a leading zero if it lacks one, so "6" becomes "06". "34712345678"
    // has eleven digits: 34 is split off as country, 712 becomes 0712, and 345678 remains.
    const Case cases[] = {
        {"+39 347 1234567", "39", "347", "1234567"},
        {"+393471234567", "39", "347", "1234567"},
        {"0039-347-1234567", "39", "347", "1234567"},
        {"02 1234567", "39", "02", "1234567"},
        {"0471 123456", "39", "0471", "123456"},
        {"393471234567", "39", "347", "1234567"},
        {"+39-347-123-4567", "39", "347", "123-4567"},
        {"+39,347,1234567", "39", "347", "1234567"},
        {"00393491234567", "39", "349", "1234567"},
        {"+39 06 1234567", "39", "06", "1234567"},
        {"+39 6 1234567", "39", "06", "1234567"},
        {"+39 346 1234567", "39", "0346", "1234567"}, // not on the mobile list
        {"+44 20 7946", "44", "020", "7946"},         // every land line is read as Italian
        // An Italian mobile written the national way (nine or ten digits beginning with 3) is Italian,
        // whatever its separators; other digit counts keep their first two digits as the country code.
        {"3471234567", "39", "347", "1234567"},
        {"3471112222", "39", "347", "1112222"},
        {"347 5556667", "39", "347", "5556667"},
        {"347,555,6667", "39", "347", "555-6667"},
        {"333123456", "39", "333", "123456"},
        {"34712345678", "34", "0712", "345678"},
        {"34712345", "34", "0712", "345"},
        {"3471234567x", "34", "0712", "34567x"},
        // Short texts take whatever there is.
        {"+", "", "", ""},
        {"+3", "3", "", ""},
        {"+39", "39", "", ""},
        {"+39-", "39", "", ""},
        {"+-", "", "", ""},
        {"00", "", "", ""},
        {"0039", "39", "", ""},
        {"0", "39", "", ""},
        {"3", "3", "", ""},
        {"-", "-", "", ""},
        {" ", "-", "", ""},
        {"+39 347", "39", "347", ""},
        {"3471", "34", "071", ""},
    };
    for (const Case& c : cases) {
        MobileNumber n;
        // A copy, because ParseNumber rewrites the text it is given.
        std::string text = c.text;
        // True does not mean a usable number: "+" also passes and leaves the three parts empty.
        // Whether the parts suffice is a question for IsComplete().
        EXPECT_TRUE(n.ParseNumber(text)) << c.text;
        EXPECT_EQ(n.intpref, c.intpref) << c.text;
        EXPECT_EQ(n.oppref, c.oppref) << c.text;
        EXPECT_EQ(n.numero, c.numero) << c.text;
    }

    std::string text = "+39 347,1234567";
    MobileNumber n;
    n.ParseNumber(text);
    // The caller's text comes back in one form, with dashes between the parts. A missing country
    // code is added too, so "347 1234567" ends up the same.
    EXPECT_EQ(text, "+39-347-1234567");
    text = "347 1234567";
    n.ParseNumber(text);
    EXPECT_EQ(text, "+39-347-1234567");

    std::string empty;
    MobileNumber unchanged;
    // Values other than the defaults, so that a reset to the default country code would be
    // noticed. An empty text must return false before it touches the fields.
    unchanged.intpref = "44";
    unchanged.oppref = "20";
    unchanged.numero = "7946";
    EXPECT_FALSE(unchanged.ParseNumber(empty));
    EXPECT_EQ(unchanged.intpref, "44");
    EXPECT_EQ(unchanged.oppref, "20");
    EXPECT_EQ(unchanged.numero, "7946");
}

TEST(Contact, AssignFromTakesTheNumberAndClearsTheRest)
{
    MobileNumber n;
    n.nome = "Anna";
    n.descrizione = "casa";
    n.intpref = "41";
    n.oppref = "79";
    n.numero = "555";
    n.ordine = 0;
    // Starts from a filled contact, so that data of the earlier person left behind by AssignFrom
    // would show up.
    Contact c = mario();
    c.dataNascita = OleDate::fromParts(1970, 3, 5);
    c.dataNascitaTesto = "x";
    c.AssignFrom(n);
    EXPECT_EQ(c.nome, "Anna");
    EXPECT_EQ(c.descrizione, "casa");
    EXPECT_EQ(c.intpref, "41");
    EXPECT_EQ(c.oppref, "79");
    EXPECT_EQ(c.numero, "555");
    EXPECT_EQ(c.ordine, 0u);
    EXPECT_TRUE(c.cognome.empty() && c.email.empty() && c.dataNascitaTesto.empty());
    // Null and not the 0.0 of a new contact, so a contact assigned this way is written without a
    // birth date.
    EXPECT_EQ(c.dataNascita.status, OleDate::Status::Null);
}

TEST(Contact, DisplayTexts)
{
    Contact c = mario();
    // The short text followed by a comma and the number with dashes. An empty surname or
    // description takes its space or brackets with it, as the next checks show.
    EXPECT_EQ(c.GetDisplayText(), "Mario Rossi (ufficio), +39-347-1234567");
    EXPECT_EQ(c.GetShortText(), "Mario Rossi (ufficio)");
    c.cognome.clear();
    EXPECT_EQ(c.GetDisplayText(), "Mario (ufficio), +39-347-1234567");
    c.descrizione.clear();
    EXPECT_EQ(c.GetDisplayText(), "Mario, +39-347-1234567");
    EXPECT_EQ(c.GetShortText(), "Mario");
    c.cognome = "Rossi";
    EXPECT_EQ(c.GetShortText(), "Mario Rossi");
    Contact none;
    // Cleared and not just new, because a new contact would still show the country code 39. The
    // comma, plus sign and dashes stay even when there is nothing between them.
    none.Clear();
    EXPECT_EQ(none.GetDisplayText(), ", +--");
    EXPECT_EQ(none.GetShortText(), "");
}

TEST(Contact, SameContactAndSameNumber)
{
    struct Case
    {
        const char* what;
        void (*change)(Contact&);
        bool sameContact, sameNumber;
    };
    // The same contact means the same name, ignoring case, and the same three number parts. The
    // same number ignores the name as well, so "Luigi" with an equal number is a duplicate number
    // but another contact.
    const Case cases[] = {
        {"identical", [](Contact&) {}, true, true},
        {"name case", [](Contact& c) { c.nome = "MARIO"; }, true, true},
        {"other name", [](Contact& c) { c.nome = "Luigi"; }, false, true},
        {"other surname, description, e-mail, order",
         [](Contact& c) {
             c.cognome = "Verdi";
             c.descrizione = "casa";
             c.email.clear();
             c.ordine = 0;
         },
         true, true},
        {"other number", [](Contact& c) { c.numero = "1234568"; }, false, false},
        {"other operator", [](Contact& c) { c.oppref = "348"; }, false, false},
        {"other country", [](Contact& c) { c.intpref = "41"; }, false, false},
    };
    for (const Case& c : cases) {
        Contact a = mario();
        Contact b = mario();
        c.change(b);
        EXPECT_EQ(a.IsSameContact(b), c.sameContact) << c.what;
        EXPECT_EQ(a.IsSameNumber(b), c.sameNumber) << c.what;
        // Asked from the other side too, since neither comparison may depend on which contact
        // comes first.
        EXPECT_EQ(b.IsSameContact(a), c.sameContact) << c.what;
        EXPECT_EQ(b.IsSameNumber(a), c.sameNumber) << c.what;
    }

    // The number compares byte for byte for the contact, ignoring case for the duplicate search.
    Contact a = mario();
    Contact b = mario();
    // A letter can occur here, since ParseNumber keeps trailing characters: "3471234567x" yields
    // the number "34567x".
    a.numero = "1234567a";
    b.numero = "1234567A";
    EXPECT_FALSE(a.IsSameContact(b));
    EXPECT_TRUE(a.IsSameNumber(b));

    // Accented capitals of Windows-1252 match their small letters in the name.
    b = mario();
    a = mario();
    // F2 and D2 are the small and the capital o with a grave accent in Windows-1252. Folding A to
    // Z alone would leave these two names different.
    a.nome = "Nicol\xF2";
    b.nome = "NICOL\xD2";
    EXPECT_TRUE(a.IsSameContact(b));
}

TEST(Contact, WriteAsTextModes)
{
    std::string out;
    // The header modes write the column titles and nothing from the contact. There is no line end,
    // so the caller has to add it.
    EXPECT_TRUE(mario().WriteAsText(out, Contact::TabHeader));
    EXPECT_EQ(out, "Nome\tCognome\tDescrizione\tPrefisso Internazionale\tPrefisso Operatore\tNumero\tE-mail\t"
                   "Data di Nascita");
    out.clear();
    EXPECT_TRUE(mario().WriteAsText(out, Contact::CommaHeader));
    EXPECT_EQ(out, "Nome,Cognome,Descrizione,Prefisso Internazionale,Prefisso Operatore,Numero,E-mail,"
                   "Data di Nascita");

    Contact c = mario();
    // An empty field keeps its separator, so a row has eight columns like the header.
    c.descrizione.clear();
    c.dataNascita = OleDate::fromParts(1970, 3, 5);
    out.clear();
    EXPECT_TRUE(c.WriteAsText(out, Contact::TabRow));
    EXPECT_EQ(out, "Mario\tRossi\t\t39\t347\t1234567\tm@x.it\t05-03-1970");
    out.clear();
    EXPECT_TRUE(c.WriteAsText(out, Contact::CommaRow));
    EXPECT_EQ(out, "Mario,Rossi,,39,347,1234567,m@x.it,05-03-1970");

    // A row is appended to what the caller already has.
    out = "prima\r\n";
    // A null date leaves the last column empty, and the row ends with the separator.
    c.dataNascita = OleDate::null();
    EXPECT_TRUE(c.WriteAsText(out, Contact::TabRow));
    EXPECT_EQ(out, "prima\r\nMario\tRossi\t\t39\t347\t1234567\tm@x.it\t");

    out.clear();
    // Day zero of the date type is 30 December 1899. It is a valid date for the export, so it is
    // printed and not left blank as a null date is.
    c.dataNascita = OleDate{0.0, OleDate::Status::Valid};
    EXPECT_TRUE(c.WriteAsText(out, Contact::CommaRow));
    EXPECT_EQ(out, "Mario,Rossi,,39,347,1234567,m@x.it,30-12-1899");

    // An unknown mode returns false and leaves the caller's text as it was, with nothing half
    // written.
    for (int mode : {-1, 4, 99}) {
        out = "x";
        EXPECT_FALSE(c.WriteAsText(out, mode)) << mode;
        EXPECT_EQ(out, "x") << mode;
    }
}
