#include "delivery/modem/GsmSeptets.h"

#include "common/Cp1252.h"
#include "common/GsmAlphabet.h"

#include <array>

namespace quillon {

namespace {

struct CodeOf
{
    unsigned char length = 0;
    char codes[2] = {};
};

// The default alphabet first, so that a character of both tables takes one septet; the escape itself
// reads as a space in GsmAlphabet and never stands for one.
std::array<CodeOf, 256> buildCodes()
{
    std::array<CodeOf, 256> table{};
    for (int byte = 0; byte < 256; ++byte) {
        const char32_t cp = Cp1252::toCodePoint(static_cast<unsigned char>(byte));
        CodeOf& entry = table[byte];
        for (int code = 0; code < 0x80 && entry.length == 0; ++code) {
            if (code != GsmAlphabet::kEscape &&
                GsmAlphabet::toCodePoint(static_cast<unsigned char>(code)) == cp)
                entry = {1, {static_cast<char>(code), 0}};
        }
        for (int code = 0; code < 0x80 && entry.length == 0; ++code) {
            if (GsmAlphabet::extensionCodePoint(static_cast<unsigned char>(code)) == cp)
                entry = {2, {static_cast<char>(GsmAlphabet::kEscape), static_cast<char>(code)}};
        }
    }
    return table;
}

const std::array<CodeOf, 256>& codes()
{
    static const std::array<CodeOf, 256> table = buildCodes();
    return table;
}

} // namespace

std::string_view GsmSeptets::Code(unsigned char byte)
{
    const CodeOf& entry = codes()[byte];
    return {entry.codes, entry.length};
}

bool GsmSeptets::CanEncode(std::string_view text)
{
    for (const char c : text)
        if (codes()[static_cast<unsigned char>(c)].length == 0)
            return false;
    return true;
}

std::string GsmSeptets::FromCp1252(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text)
        out += Code(static_cast<unsigned char>(c));
    return out;
}

std::string GsmSeptets::Pack(std::string_view codes, int fillBits)
{
    std::string out;
    out.reserve((codes.size() * 7 + 13) / 8);
    unsigned int bits = 0;
    int count = fillBits;
    for (const char c : codes) {
        bits |= (static_cast<unsigned int>(c) & 0x7Fu) << count;
        count += 7;
        while (count >= 8) {
            out.push_back(static_cast<char>(bits & 0xFFu));
            bits >>= 8;
            count -= 8;
        }
    }
    if (count > 0)
        out.push_back(static_cast<char>(bits & 0xFFu));
    return out;
}

} // namespace quillon
