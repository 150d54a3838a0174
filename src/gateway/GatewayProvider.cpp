/*
 * Holds what providers share: filling their fields from directives and preparing text for a form
 * request. UrlEncode works on a copy of the text, passes it through ConvertText and encodes the
 * resulting bytes, so textMode decides what the encoder sees. ParseDirective does not set
 * textMode. The base Send refuses every message, so a provider that sends has to override it.
 */
#include "gateway/GatewayProvider.h"

#include "gateway/InstallationSettings.h"

#include <cctype>
#include <climits>
#include <string_view>

namespace quillon {

namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The leading decimal number of a text, as the C library reads it; 0 when there is none.
int leadingInt(std::string_view s)
{
    size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i])))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    long long value = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        value = value * 10 + (s[i] - '0');
        // Clamping after each digit keeps a long run of digits from overflowing. The limit is one
        // above INT_MAX so that both ends come out right: "-2147483648" gives INT_MIN and
        // "2147483648" gives INT_MAX.
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        return value > INT_MAX ? INT_MIN : static_cast<int>(-value);
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

void replaceByte(std::string& s, char from, char to)
{
    for (char& c : s)
        if (c == from)
            c = to;
}

// Line breaks become single spaces: a CR LF pair counts as one break.
void lineBreaksToSpaces(std::string& s)
{
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        // "A\r\nB" becomes "A B", but "A\n\rB" gets two spaces because only CR followed by LF is
        // taken as a pair.
        if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') {
            out += ' ';
            ++i;
        } else {
            out += s[i] == '\r' || s[i] == '\n' ? ' ' : s[i];
        }
    }
    s = std::move(out);
}

} // namespace

GatewayProvider::GatewayProvider() : link(InstallationSettings().programAddress) {}

bool GatewayProvider::ParseDirective(const std::string& key, const std::string& value)
{
    // Only the exact text "0" switches a flag off; an empty value or "00" switches it on.
    const bool on = value != "0";
    if (equalsIgnoringCase(key, "#timerongateway"))
        timerOnGateway = on;
    else if (equalsIgnoringCase(key, "#comment"))
        comment = value;
    else if (equalsIgnoringCase(key, "#link"))
        link = value;
    else if (equalsIgnoringCase(key, "#chars"))
        maxChars = leadingInt(value);
    else if (equalsIgnoringCase(key, "#subject"))
        subject = value;
    else if (equalsIgnoringCase(key, "#forcedebug"))
        forceDebug = on;
    else if (equalsIgnoringCase(key, "#hideuseragent"))
        hideUserAgent = on;
    else
        return false;
    return true;
}

bool GatewayProvider::Send(HttpEngine&, const SmsRecord&, int, std::string*, bool*) const
{
    return false;
}

std::unique_ptr<GatewayProvider> GatewayProvider::Clone() const
{
    // Copies the base part only. A derived provider has to override this, or its clone is a plain
    // GatewayProvider that refuses to send.
    return std::unique_ptr<GatewayProvider>(new GatewayProvider(*this));
}

void GatewayProvider::ConvertText(std::string& text) const
{
    // Mode 3 is the one that keeps line breaks, which UrlEncode then sends as %0D and %0A. Mode 1
    // and any unlisted value change nothing but the line breaks.
    switch (textMode) {
    case 2:
        replaceByte(text, '\xE8', 'e');
        replaceByte(text, '\xE9', 'e');
        replaceByte(text, '\xF2', 'o');
        replaceByte(text, '\xE0', 'a');
        replaceByte(text, '\xEC', 'i');
        replaceByte(text, '\xF9', 'u');
        replaceByte(text, '\xB0', 'o');
        replaceByte(text, '\xE7', 'c');
        replaceByte(text, '_', '-');
        lineBreaksToSpaces(text);
        break;
    case 3:
        replaceByte(text, '\xB0', 'o');
        replaceByte(text, '\xE7', 'c');
        replaceByte(text, '~', '-');
        break;
    default:
        lineBreaksToSpaces(text);
        break;
    }
}

std::string GatewayProvider::UrlEncode(const std::string& text, bool percentSpaces) const
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string converted = text;
    ConvertText(converted);
    std::string out;
    // Three output bytes for each input byte is the worst case, so the string never has to grow in
    // the loop.
    out.reserve(converted.size() * 3);
    for (const char ch : converted) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' ||
            c == '\'') {
            out += ch;
        } else if (c == ' ' && !percentSpaces) {
            out += '+';
        } else {
            // The byte E8 becomes "%E8" in modes 1 and 3; in mode 2 it has already turned into a
            // plain "e" and does not get here.
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

} // namespace quillon
