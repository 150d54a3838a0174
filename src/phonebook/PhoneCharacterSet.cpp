/*
 * Sorts the phone's answer about its character set into a kind, then converts raw names to
 * Windows-1252 by that kind. FromReply reads the quoted set name; NameText follows the kind and
 * tries the possible forms itself only when it is unknown. Ucs2Units serves both, as the set's
 * name can arrive hex-coded just like a contact's.
 */
#include "phonebook/PhoneCharacterSet.h"

#include "common/Cp1252.h"
#include "common/GsmAlphabet.h"
#include "common/HexDigit.h"

#include <algorithm>

namespace quillon {

namespace {

// Four hex digits a UTF-16 unit; false when the name is not in that form.
bool Ucs2Units(const std::string& name, std::u16string& units)
{
    // The empty name needs its own test, since all_of over nothing is true.
    if (name.empty() || name.size() % 4 != 0 ||
        !std::all_of(name.begin(), name.end(), [](char c) { return hexDigitValue(c) >= 0; }))
        return false;
    units.clear();
    for (size_t i = 0; i < name.size(); i += 4) {
        char16_t unit = 0;
        // For "0041" the unit grows 0, 0, 4 and then 4 * 16 + 1 = 65, the letter A.
        for (size_t k = 0; k < 4; ++k)
            unit = static_cast<char16_t>(unit * 16 + hexDigitValue(name[i + k]));
        units.push_back(unit);
    }
    return true;
}

// Example: the digits "0012" would decode to the control code 0x12, so a name of unknown kind
// keeps them as text.
bool HasControl(const std::u16string& units)
{
    return std::any_of(units.begin(), units.end(), [](char16_t unit) { return unit < 0x20; });
}

bool IsUtf8WithNonAscii(const std::string& text)
{
    // Stays false for plain ASCII, which reads the same without conversion.
    bool nonAscii = false;
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        // How many continuation bytes the lead byte announces, with 9 for a byte that cannot start
        // a character. For 0xC3, masking with 0xE0 gives 0xC0, so one follows.
        size_t extra = c < 0x80             ? 0
                       : (c & 0xE0) == 0xC0 ? 1
                       : (c & 0xF0) == 0xE0 ? 2
                       : (c & 0xF8) == 0xF0 ? 3
                                            : 9;
        // Refuses a sequence cut off by the end before its bytes are read: a lead byte announcing
        // 1 at the last index makes i + 1 equal to the size.
        if (extra == 9 || i + extra >= text.size())
            return false;
        for (size_t k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        nonAscii = nonAscii || extra > 0;
        i += extra + 1;
    }
    return nonAscii;
}

std::string Upper(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

} // namespace

PhoneCharacterSet PhoneCharacterSet::FromReply(const std::string& reply)
{
    const std::string head = "+CSCS:";
    const size_t at = reply.find(head);
    if (at == std::string::npos)
        return {};
    const size_t open = reply.find('"', at + head.size());
    // A missing opening quote carries npos over to close, so the next test covers both quotes. An
    // empty pair also gives Unknown.
    const size_t close = open == std::string::npos ? open : reply.find('"', open + 1);
    if (close == std::string::npos || close == open + 1)
        return {};
    std::string name = Upper(reply.substr(open + 1, close - open - 1));
    // Some phones already in UCS2 give the name of the set itself in it ("0055004300530032").
    if (std::u16string units; Ucs2Units(name, units) && !HasControl(units))
        name = Upper(Cp1252::fromUtf16(units));
    if (name == "UCS2")
        return PhoneCharacterSet(Kind::Ucs2);
    if (name == "GSM")
        return PhoneCharacterSet(Kind::Gsm);
    if (name == "UTF-8" || name == "UTF8")
        return PhoneCharacterSet(Kind::Utf8);
    return PhoneCharacterSet(Kind::Bytes);
}

std::string PhoneCharacterSet::NameText(const std::string& raw) const
{
    std::u16string units;
    switch (m_kind) {
    case Kind::Ucs2:
        // Control characters are no obstacle here, as the phone itself named the set.
        return Ucs2Units(raw, units) ? Cp1252::fromUtf16(units) : raw;
    case Kind::Gsm:
        return GsmAlphabet::toCp1252(raw);
    case Kind::Utf8:
        return Cp1252::fromUtf8(raw);
    case Kind::Bytes:
        return raw;
    case Kind::Unknown:
        break;
    }
    // Without the phone's word, hex that decodes to control characters was plain text after all.
    if (Ucs2Units(raw, units) && !HasControl(units))
        return Cp1252::fromUtf16(units);
    if (IsUtf8WithNonAscii(raw))
        return Cp1252::fromUtf8(raw);
    return raw;
}

} // namespace quillon
