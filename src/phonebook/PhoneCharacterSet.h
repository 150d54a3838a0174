#pragma once

#include <string>

namespace quillon {

// The character set a phone gives its phonebook names in, as it answers AT+CSCS?, and how those names
// read as Windows-1252.
class PhoneCharacterSet
{
public:
    enum class Kind {
        Unknown, // the phone did not say: the name's own form decides (UCS2 hex, UTF-8, else bytes)
        Ucs2,    // four hexadecimal digits a character
        Gsm,     // the GSM default alphabet, one code a byte
        Utf8,
        Bytes, // IRA, 8859-1 and the others: taken byte for byte
    };

    PhoneCharacterSet() = default;
    explicit PhoneCharacterSet(Kind kind) : m_kind(kind) {}

    // From the text of the answer to AT+CSCS? (+CSCS: "GSM"); Unknown when it holds no such line.
    static PhoneCharacterSet FromReply(const std::string& reply);

    Kind kind() const { return m_kind; }
    // A name as the phone sent it, in Windows-1252.
    std::string NameText(const std::string& raw) const;

private:
    Kind m_kind = Kind::Unknown;
};

} // namespace quillon
