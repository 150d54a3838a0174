#include "delivery/web/RequestTemplate.h"

#include "common/Cp1252.h"
#include "message/Placeholders.h"
#include "message/SmsRecord.h"

#include <cctype>

namespace quillon {

namespace {

constexpr std::string_view kRecipient = "<recipient>";
constexpr std::string_view kRecipientDigits = "<recipientdigits>";

// A word in angle brackets starting at pos: its length, or 0.
size_t wordAt(std::string_view text, size_t pos)
{
    if (text[pos] != '<')
        return 0;
    size_t end = pos + 1;
    while (end < text.size() && std::isalpha(static_cast<unsigned char>(text[end])))
        ++end;
    if (end == pos + 1 || end >= text.size() || text[end] != '>')
        return 0;
    return end + 1 - pos;
}

bool isWord(std::string_view lowerWord)
{
    for (std::string_view w : RequestTemplate::Words())
        if (w == lowerWord)
            return true;
    return false;
}

std::string valueOf(const std::string& word, const RequestTemplate::Values& v)
{
    const Contact& r = v.sms->recipient;
    if (word == kRecipient)
        return "+" + r.intpref + r.oppref + r.numero;
    if (word == kRecipientDigits)
        return r.intpref + r.oppref + r.numero;
    // The part's text is the one value of every request: spared a whole expansion.
    if (word == "<text>")
        return v.text;
    return v.sms->ExpandWithText(word, v.partNumber, v.partCount, v.text, v.charsLeft);
}

std::string encoded(std::string_view cp1252, WebServiceDescription::Encoding encoding)
{
    return encoding == WebServiceDescription::Encoding::Utf8 ? Cp1252::toUtf8(cp1252) : std::string(cp1252);
}

std::string escaped(std::string_view bytes, RequestTemplate::Escape escape)
{
    switch (escape) {
    case RequestTemplate::Escape::Address:
        return RequestTemplate::PercentEncode(bytes, false);
    case RequestTemplate::Escape::Json:
        return RequestTemplate::JsonEscape(bytes);
    case RequestTemplate::Escape::Header: {
        std::string out(bytes);
        for (char& c : out)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
                c = ' ';
        return out;
    }
    case RequestTemplate::Escape::FormValue:
        break;
    }
    return std::string(bytes);
}

} // namespace

const std::vector<std::string_view>& RequestTemplate::Words()
{
    static const std::vector<std::string_view> words{
        "<number>", "<intpref>",      "<oppref>", "<name>",      "<surname>",       "<description>",
        "<login>",  "<password>",     "<sender>", "<sendernum>", "<senderintpref>", "<senderoppref>",
        "<email>",  "<chleft>",       "<nofsms>", "<subsms>",    "<day>",           "<month>",
        "<year>",   "<longyear>",     "<hour>",   "<minute>",    "<rand>",          "<text>",
        kRecipient, kRecipientDigits,
    };
    return words;
}

std::vector<std::string> RequestTemplate::UnknownWords(std::string_view text)
{
    std::vector<std::string> out;
    for (size_t pos = 0; pos < text.size(); ++pos) {
        const size_t len = wordAt(text, pos);
        if (len == 0)
            continue;
        if (!isWord(Cp1252::lowerAscii(text.substr(pos, len))))
            out.emplace_back(text.substr(pos, len));
        pos += len - 1;
    }
    return out;
}

bool RequestTemplate::Names(std::string_view text, std::string_view word)
{
    for (size_t pos = 0; pos < text.size(); ++pos) {
        const size_t len = wordAt(text, pos);
        if (len != 0 && Cp1252::lowerAscii(text.substr(pos, len)) == word)
            return true;
    }
    return false;
}

std::string RequestTemplate::Fill(std::string_view tmpl, const Values& values, Escape escape,
                                  WebServiceDescription::Encoding encoding)
{
    if (escape == Escape::Json)
        encoding = WebServiceDescription::Encoding::Utf8;
    std::string out;
    size_t literal = 0;
    for (size_t pos = 0; pos < tmpl.size(); ++pos) {
        const size_t len = wordAt(tmpl, pos);
        if (len == 0)
            continue;
        const std::string word = Cp1252::lowerAscii(tmpl.substr(pos, len));
        if (!isWord(word))
            continue;
        out += encoded(tmpl.substr(literal, pos - literal), encoding);
        const std::string value = encoded(valueOf(word, values), encoding);
        out += escape == Escape::FormValue ? value : escaped(value, escape);
        pos += len - 1;
        literal = pos + 1;
    }
    out += encoded(tmpl.substr(literal), encoding);
    // A form value is data through and through: the written text is encoded with the values, once.
    return escape == Escape::FormValue ? PercentEncode(out, true) : out;
}

std::string RequestTemplate::PercentEncode(std::string_view bytes, bool spaceAsPlus)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 3);
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (std::isalnum(c) && c < 0x80) {
            out += ch;
        } else if (c == '-' || c == '.' || c == '_' || c == '~') {
            out += ch;
        } else if (c == ' ' && spaceAsPlus) {
            out += '+';
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string RequestTemplate::JsonEscape(std::string_view bytes)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() + 8);
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                out += kHex[c >> 4];
                out += kHex[c & 15];
            } else {
                out += ch; // UTF-8 bytes stay as they are
            }
        }
    }
    return out;
}

SmsRecord RequestTemplate::SampleRecord()
{
    SmsRecord sms;
    const std::string tricky = "\"a\\b\"\r\n\xE8\x80\t<x>";
    sms.recipient.intpref = "39";
    sms.recipient.oppref = "347";
    sms.recipient.numero = "1234567";
    sms.recipient.nome = "Mario " + tricky;
    sms.recipient.cognome = tricky;
    sms.recipient.descrizione = tricky;
    sms.recipient.email = tricky;
    sms.login = "utente" + tricky;
    sms.password = "segreto" + tricky;
    sms.sender.nome = "Mittente" + tricky;
    sms.sender.numero = "7654321";
    sms.text = "Testo " + tricky;
    sms.time = 1000000000;
    return sms;
}

} // namespace quillon
