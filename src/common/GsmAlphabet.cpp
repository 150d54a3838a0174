#include "common/GsmAlphabet.h"

#include "common/Cp1252.h"

#include <array>

namespace quillon::GsmAlphabet {

namespace {

// 0x09 is the capital C with cedilla, as the standard's table has it.
constexpr char16_t kDefault[128] = {
    u'@',      u'\u00A3', u'$',      u'\u00A5', u'\u00E8', u'\u00E9', u'\u00F9', u'\u00EC', // 0x00
    u'\u00F2', u'\u00C7', u'\n',     u'\u00D8', u'\u00F8', u'\r',     u'\u00C5', u'\u00E5', // 0x08
    u'\u0394', u'_',      u'\u03A6', u'\u0393', u'\u039B', u'\u03A9', u'\u03A0', u'\u03A8', // 0x10
    u'\u03A3', u'\u0398', u'\u039E', u' ',      u'\u00C6', u'\u00E6', u'\u00DF', u'\u00C9', // 0x18
    u' ',      u'!',      u'"',      u'#',      u'\u00A4', u'%',      u'&',      u'\'',     // 0x20
    u'(',      u')',      u'*',      u'+',      u',',      u'-',      u'.',      u'/',      // 0x28
    u'0',      u'1',      u'2',      u'3',      u'4',      u'5',      u'6',      u'7',      // 0x30
    u'8',      u'9',      u':',      u';',      u'<',      u'=',      u'>',      u'?',      // 0x38
    u'\u00A1', u'A',      u'B',      u'C',      u'D',      u'E',      u'F',      u'G',      // 0x40
    u'H',      u'I',      u'J',      u'K',      u'L',      u'M',      u'N',      u'O',      // 0x48
    u'P',      u'Q',      u'R',      u'S',      u'T',      u'U',      u'V',      u'W',      // 0x50
    u'X',      u'Y',      u'Z',      u'\u00C4', u'\u00D6', u'\u00D1', u'\u00DC', u'\u00A7', // 0x58
    u'\u00BF', u'a',      u'b',      u'c',      u'd',      u'e',      u'f',      u'g',      // 0x60
    u'h',      u'i',      u'j',      u'k',      u'l',      u'm',      u'n',      u'o',      // 0x68
    u'p',      u'q',      u'r',      u's',      u't',      u'u',      u'v',      u'w',      // 0x70
    u'x',      u'y',      u'z',      u'\u00E4', u'\u00F6', u'\u00F1', u'\u00FC', u'\u00E0', // 0x78
};

struct Extension
{
    unsigned char code;
    char16_t character;
};

constexpr Extension kExtensions[] = {
    {0x0A, u'\f'}, {0x14, u'^'}, {0x28, u'{'}, {0x29, u'}'}, {0x2F, u'\\'},
    {0x3C, u'['},  {0x3D, u'~'}, {0x3E, u']'}, {0x40, u'|'}, {0x65, u'\u20AC'},
};

} // namespace

char32_t toCodePoint(unsigned char code)
{
    return code < 0x80 ? kDefault[code] : U'\uFFFD';
}

char32_t extensionCodePoint(unsigned char code)
{
    for (const Extension& extension : kExtensions)
        if (extension.code == code)
            return extension.character;
    return 0;
}

std::string toCp1252(std::string_view gsm)
{
    std::string out;
    out.reserve(gsm.size());
    for (size_t i = 0; i < gsm.size(); ++i) {
        const auto code = static_cast<unsigned char>(gsm[i]);
        if (code != kEscape || i + 1 == gsm.size()) {
            out.push_back(Cp1252::fromCodePoint(toCodePoint(code)));
            continue;
        }
        const auto next = static_cast<unsigned char>(gsm[++i]);
        // A second escape announces a table this alphabet does not have: a space stands for it. A
        // code the extension table lacks reads as its default-alphabet character.
        if (next == kEscape)
            out.push_back(' ');
        else if (const char32_t extension = extensionCodePoint(next))
            out.push_back(Cp1252::fromCodePoint(extension));
        else
            out.push_back(Cp1252::fromCodePoint(toCodePoint(next)));
    }
    return out;
}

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
            if (code != kEscape && toCodePoint(static_cast<unsigned char>(code)) == cp)
                entry = {1, {static_cast<char>(code), 0}};
        }
        for (int code = 0; code < 0x80 && entry.length == 0; ++code) {
            if (extensionCodePoint(static_cast<unsigned char>(code)) == cp)
                entry = {2, {static_cast<char>(kEscape), static_cast<char>(code)}};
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

std::string_view fromCp1252(unsigned char byte)
{
    const CodeOf& entry = codes()[byte];
    return {entry.codes, entry.length};
}

} // namespace quillon::GsmAlphabet
