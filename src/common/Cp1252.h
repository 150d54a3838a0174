#pragma once

#include <string>
#include <string_view>

namespace quillon {

// Windows-1252: the one code page of every text in the model, in files and on the wire.
namespace Cp1252 {

// Unicode code point of one Windows-1252 byte (the five unassigned bytes map to themselves).
char32_t toCodePoint(unsigned char byte);

// Windows-1252 byte of a code point, or '?' when the code page cannot hold it.
char fromCodePoint(char32_t cp);

std::u16string toUtf16(std::string_view text);
std::string fromUtf16(std::u16string_view text);

std::string toUtf8(std::string_view text);

// A copy with the letters A to Z in lower case, as key, header and placeholder names are compared.
std::string lowerAscii(std::string_view text);
// Lower case of a byte: ASCII and the accented Latin capitals.
unsigned char foldCase(unsigned char c);
// Equal ignoring letter case (as names of sections, profiles and contacts are compared).
bool equalsIgnoringCase(std::string_view a, std::string_view b);
std::string fromUtf8(std::string_view utf8);

} // namespace Cp1252
} // namespace quillon
