#include "GsmText.h"

#include <iterator>

namespace quillon::GsmText {

namespace {

// The default alphabet in code order (0x1B, the escape, held by a non-character) and the characters
// of its extension table with their codes.
constexpr std::u32string_view kDefault =
    U"@£$¥èéùìòÇ\nØø\rÅåΔ_ΦΓΛΩΠΨΣΘΞ\uFFFFÆæßÉ !\"#¤%&'()*+,-./0123456789:;<=>?"
    U"¡ABCDEFGHIJKLMNOPQRSTUVWXYZÄÖÑÜ§¿abcdefghijklmnopqrstuvwxyzäöñüà";
constexpr std::u32string_view kExtended = U"\f^{}\\[~]|€";
constexpr uint8_t kExtendedCodes[] = {0x0A, 0x14, 0x28, 0x29, 0x2F, 0x3C, 0x3D, 0x3E, 0x40, 0x65};
static_assert(kDefault.size() == 128 && kExtended.size() == std::size(kExtendedCodes));

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

std::u32string CodePoints(std::string_view utf8)
{
    std::u32string out;
    for (size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        const size_t extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
        size_t k = 1;
        for (; k <= extra && i + k < utf8.size() && (utf8[i + k] & 0xC0) == 0x80; ++k)
            cp = (cp << 6) | (utf8[i + k] & 0x3F);
        if (k <= extra) {
            out.push_back(c);
            ++i;
        } else {
            out.push_back(cp);
            i += extra + 1;
        }
    }
    return out;
}

std::string Utf8(std::u32string_view text)
{
    std::string out;
    for (char32_t c : text) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

bool IsUtf8(std::string_view text)
{
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        size_t extra = 0;
        if (c >= 0xC2 && c < 0xE0)
            extra = 1;
        else if (c >= 0xE0 && c < 0xF0)
            extra = 2;
        else if (c >= 0xF0 && c < 0xF5)
            extra = 3;
        else if (c >= 0x80)
            return false;
        for (size_t k = 1; k <= extra; ++k)
            if (i + k >= text.size() || (static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += extra + 1;
    }
    return true;
}

std::string ToGsm(std::u32string_view text)
{
    std::string out;
    for (char32_t c : text) {
        const size_t plain = c == 0xFFFF ? std::u32string_view::npos : kDefault.find(c);
        const size_t extended = kExtended.find(c);
        if (plain != std::u32string_view::npos) {
            out.push_back(static_cast<char>(plain));
        } else if (extended != std::u32string_view::npos) {
            out.push_back('\x1B');
            out.push_back(static_cast<char>(kExtendedCodes[extended]));
        } else {
            out.push_back('?');
        }
    }
    return out;
}

char32_t FromGsm(uint8_t code)
{
    return kDefault[code & 0x7F];
}

std::optional<char32_t> FromGsmExtension(uint8_t code)
{
    for (size_t i = 0; i < std::size(kExtendedCodes); ++i)
        if (kExtendedCodes[i] == code)
            return kExtended[i];
    return std::nullopt;
}

std::string ToHexUcs2(std::u32string_view text)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (char32_t c : text) {
        const char32_t unit = c > 0xFFFF ? U'?' : c;
        for (int shift = 12; shift >= 0; shift -= 4)
            out.push_back(digits[(unit >> shift) & 0xF]);
    }
    return out;
}

std::optional<std::vector<uint8_t>> FromHex(std::string_view hex)
{
    if (hex.size() % 2)
        return std::nullopt;
    std::vector<uint8_t> out;
    out.reserve(hex.size() / 2);
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int high = HexDigit(hex[i]);
        const int low = HexDigit(hex[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        out.push_back(static_cast<uint8_t>(high << 4 | low));
    }
    return out;
}

std::string ToHex(const std::vector<uint8_t>& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (uint8_t b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 0xF]);
    }
    return out;
}

std::vector<uint8_t> UnpackSeptets(const std::vector<uint8_t>& octets, size_t first, size_t count)
{
    std::vector<uint8_t> out;
    for (size_t n = first; n < first + count; ++n) {
        const size_t bit = n * 7;
        const size_t at = bit / 8;
        const unsigned shift = bit % 8;
        unsigned value = at < octets.size() ? octets[at] >> shift : 0;
        if (shift > 1 && at + 1 < octets.size())
            value |= unsigned(octets[at + 1]) << (8 - shift);
        out.push_back(static_cast<uint8_t>(value & 0x7F));
    }
    return out;
}

std::vector<uint8_t> PackSeptets(const std::vector<uint8_t>& codes, size_t first)
{
    std::vector<uint8_t> out(((first + codes.size()) * 7 + 7) / 8, 0);
    for (size_t i = 0; i < codes.size(); ++i) {
        const size_t bit = (first + i) * 7;
        const unsigned value = codes[i] & 0x7F;
        out[bit / 8] |= static_cast<uint8_t>(value << (bit % 8));
        if (bit % 8 > 1)
            out[bit / 8 + 1] |= static_cast<uint8_t>(value >> (8 - bit % 8));
    }
    return out;
}

} // namespace quillon::GsmText
