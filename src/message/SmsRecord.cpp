/*
 * Keeps one message and does three jobs with it: storing it in an archive, describing it as
 * Italian text, and turning its templates into what is sent. Write, Read and Peek share one field
 * order, so a change to it touches all three and needs a new version number. Expand fills in
 * placeholders, Body joins the text with the expanded signature, and Split cuts that body after
 * measuring, through ExpansionLength, the room each part's header takes.
 */
#include "message/SmsRecord.h"

#include "common/ArchiveReader.h"
#include "common/ArchiveWriter.h"
#include "common/Clock.h"
#include "common/StringTable.h"
#include "message/ExpansionLength.h"
#include "message/Placeholders.h"
#include "message/Splitter.h"

namespace quillon {

namespace {

constexpr int kWaitingTimeLine = 32849; // the whole line, with the time pattern
constexpr int kRecipientWord = 32850;
constexpr const char* kTimePattern = "%d/%m/%y alle %H:%M";

// These bit positions are stored in archives, so a new flag takes a free bit and none may move.
constexpr uint32_t kBreakOnSpaceBit = 1u << 0;
constexpr uint32_t kCutStartingSpacesBit = 1u << 1;
constexpr uint32_t kFlashBit = 1u << 2;

} // namespace

// Members are initialised in declaration order, so time has to be declared before dueTime for this
// copy to work.
SmsRecord::SmsRecord() : time(nowSeconds()), dueTime(time) {}

void SmsRecord::Write(ArchiveWriter& ar) const
{
    ar.writeU32(kArchiveVersion);
    recipient.Write(ar);
    ar.writeString(provider);
    ar.writeString(header);
    ar.writeString(text);
    ar.writeString(signature);
    ar.writeU8(state);
    uint32_t flags = 0;
    if (breakOnSpace)
        flags |= kBreakOnSpaceBit;
    if (cutStartingSpaces)
        flags |= kCutStartingSpacesBit;
    if (flash)
        flags |= kFlashBit;
    ar.writeU32(flags);
    sender.Write(ar);
    ar.writeString(password);
    ar.writeString(login);
    ar.writeI32(time);
    ar.writeI32(dueTime);
}

// Steps over the current layout to fetch just the state and the stored password. On false either
// output may already have been set, so use them only on true.
bool SmsRecord::Peek(ArchiveReader& ar, uint8_t& state, std::string_view& storedPassword)
{
    if (ar.readU32() != kArchiveVersion || !ar.ok())
        return false;
    bool wide = false;
    Contact::Skip(ar);          // recipient
    for (int i = 0; i < 4; ++i) // provider, header, text, signature
        ar.skipString(wide);
    state = ar.readU8();
    ar.readU32();      // flags
    Contact::Skip(ar); // sender
    storedPassword = ar.skipString(wide);
    if (wide)
        return false;    // only Read turns a wide string into text
    ar.skipString(wide); // login
    ar.readI32();        // time
    ar.readI32();        // due time
    return ar.ok();
}

bool SmsRecord::Read(ArchiveReader& ar)
{
    const uint32_t version = ar.readU32();
    if (!ar.ok())
        return false;
    // The list reader goes on with the next bytes and judges the damage by the states it finds.
    if (version < 1 || version > kArchiveVersion)
        return true;

    // Fields a layout lacks keep their values; nothing changes unless the whole record was read.
    SmsRecord r = *this;
    if (version >= 8)
        r.recipient.Read(ar);
    else
        r.recipient.MobileNumber::Read(ar);
    r.provider = ar.readString();
    r.header = ar.readString();
    r.text = ar.readString();
    // Version 5 has neither the signature nor the unused value, so nothing may be read for it
    // here; one read too many would shift the later fields.
    if (version >= 6)
        r.signature = ar.readString();
    else if (version <= 4)
        ar.readU32(); // a value the old layouts kept here and nothing uses
    r.state = ar.readU8();
    const uint32_t flags = ar.readU32();
    r.breakOnSpace = (flags & kBreakOnSpaceBit) != 0;
    r.cutStartingSpaces = (flags & kCutStartingSpacesBit) != 0;
    if (version >= 8)
        r.flash = (flags & kFlashBit) != 0;

    if (version == 1) {
        r.sender.nome = "QUILLON";
    } else {
        if (version >= 9)
            r.sender.Read(ar);
        else if (version >= 4)
            r.sender.MobileNumber::Read(ar);
        else
            r.sender.nome = ar.readString();
        r.password = ar.readString();
        r.login = ar.readString();
        if (version >= 3)
            r.time = ar.readI32();
        if (version >= 7)
            r.dueTime = ar.readI32();
    }
    if (version <= 6)
        r.dueTime = r.time;

    if (!ar.ok())
        return false;
    *this = std::move(r);
    return true;
}

void SmsRecord::WriteAsText(std::string& out) const
{
    std::string block;
    switch (state) {
    case Waiting:
        // The whole line passes through strftime, so a literal percent sign in that string table
        // entry has to be written "%%".
        block += Placeholders::FormatLocalTime(time, StringTable::text(kWaitingTimeLine).c_str());
        break;
    case Sent:
        block += "Messaggio spedito il ";
        block += Placeholders::FormatLocalTime(time, kTimePattern);
        break;
    default:
        block += "Messaggio non spedito; data/ora impostata: ";
        block += Placeholders::FormatLocalTime(time, kTimePattern);
        break;
    }
    block += '\n';

    block += StringTable::text(kRecipientWord);
    block += ": ";
    block += recipient.nome;
    if (!recipient.descrizione.empty())
        block += " (" + recipient.descrizione + ")";
    block += " al numero +" + recipient.intpref + "-" + recipient.oppref + "-" + recipient.numero + "\n";

    block += state == Sent ? "Provider utilizzato: " : "Provider da utilizzare: ";
    block += provider + "\n";
    if (state == Waiting && !header.empty())
        block += "Intestazione del messaggio: " + header + "\n";
    block += "Testo del messaggio:\n";
    block += text;
    block += '\n';
    out += block;
}

std::string SmsRecord::Expand(const std::string& tmpl, int partNumber, int partCount, int charsLeft) const
{
    // ExpansionLength runs these stages in the same order; change one without the other and Split
    // reserves the wrong room for headers. "<subsms>/<nofsms>" for part 2 of 3 gives "2/3".
    std::string s = tmpl;
    Placeholders::ExpandRecordFields(*this, s, charsLeft);
    Placeholders::ExpandPartNumbers(s, partNumber, partCount);
    Placeholders::ExpandTimeAndRandom(*this, s);
    return s;
}

std::string SmsRecord::ExpandWithText(const std::string& tmpl, int partNumber, int partCount,
                                      const std::string& withText, int charsLeft) const
{
    std::string s = Expand(tmpl, partNumber, partCount, charsLeft);
    // The text goes in last, so a word such as "<name>" inside withText stays as it stands.
    ReplaceIgnoringCase(s, "<text>", withText, true);
    return s;
}

std::string SmsRecord::Body() const
{
    // The signature is expanded before the message is cut, so part number and count are not known
    // yet and go in as 0.
    return text + Expand(signature, 0, 0, 0);
}

bool SmsRecord::Fits(int maxLength) const
{
    // Part 1 of 1 is measured because the question is whether one SMS is enough: 140 characters of
    // text, 10 of header and 10 of signature just fit 160.
    const int64_t total = static_cast<int64_t>(text.size()) + ExpansionLength(*this, header)(1, 1) +
                          ExpansionLength(*this, signature)(1, 1);
    return total <= maxLength;
}

std::optional<SmsPartList> SmsRecord::Split(int maxLength) const
{
    // The header of every part is measured, never built: only its length matters here.
    const ExpansionLength headerLength(*this, header);
    // At least one character must remain for text: with 160, a header of 159 passes and one of 160
    // gives no list.
    if (maxLength - headerLength(1, 1) <= 0)
        return std::nullopt;
    const std::string body = Body();
    return Splitter::Split(body, maxLength, breakOnSpace, cutStartingSpaces,
                           [&headerLength](int k, int c) { return headerLength(k, c); });
}

void SmsRecord::LoadTemplate(const std::string& tmplHeader, const std::string& tmplText,
                             const std::string& tmplSignature)
{
    header = tmplHeader;
    text = tmplText;
    signature = tmplSignature;
}

} // namespace quillon
