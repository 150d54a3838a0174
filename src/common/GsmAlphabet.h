#pragma once

#include <string>
#include <string_view>

namespace quillon {

// The GSM 7-bit default alphabet with its extension table, one code a byte (unpacked), as phones give
// text in their "GSM" character set and as SMS text travels before it is packed into septets.
namespace GsmAlphabet {

// The code that makes the next one a character of the extension table.
constexpr unsigned char kEscape = 0x1B;

// Unicode code point of a default-alphabet code; the escape alone reads as a space, and a byte above
// 0x7F, which no 7-bit code can be, as U+FFFD.
char32_t toCodePoint(unsigned char code);
// Unicode code point of a code that follows the escape, or 0 when the extension table has none.
char32_t extensionCodePoint(unsigned char code);

// The GSM codes of one Windows-1252 byte: one code, the escape and a code of the extension table (two
// septets), or none when GSM has no such character. The default alphabet wins for a character of both.
std::string_view fromCp1252(unsigned char byte);
// A GSM text as Windows-1252; characters the code page cannot hold (the Greek capitals) become "?".
std::string toCp1252(std::string_view gsm);

} // namespace GsmAlphabet
} // namespace quillon
