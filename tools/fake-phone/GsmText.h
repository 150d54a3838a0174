#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

// Text as the fake phone meets it: UTF-8 in scripts and for tests, the GSM 7-bit default alphabet
// (3GPP TS 23.038 6.2.1) and UCS-2 on the air. Written apart from the program's own tables, so that
// the phone checks the program rather than agreeing with it.
namespace GsmText {

// The code points of UTF-8 text; a byte that starts no sequence stands for itself.
std::u32string CodePoints(std::string_view utf8);
std::string Utf8(std::u32string_view text);
bool IsUtf8(std::string_view text);

// GSM codes of a text: extension characters as the escape 0x1B and their code; "?" for the others.
std::string ToGsm(std::u32string_view text);
// The character of a default-alphabet code (0-127), and of an extension-table code: nothing for a
// code the extension table leaves empty.
char32_t FromGsm(uint8_t code);
std::optional<char32_t> FromGsmExtension(uint8_t code);

// Four upper-case hex digits per UTF-16 unit, as a phone shows UCS2 text.
std::string ToHexUcs2(std::u32string_view text);

// Hex text to bytes; nothing on an odd length or a character that is no hex digit.
std::optional<std::vector<uint8_t>> FromHex(std::string_view hex);
std::string ToHex(const std::vector<uint8_t>& bytes);

// Septets of packed user data (23.038 6.1.2.1.1: least significant bits first), count septets from
// septet number first.
std::vector<uint8_t> UnpackSeptets(const std::vector<uint8_t>& octets, size_t first, size_t count);
// Codes packed from septet number first (the septets before it are zero: fill bits or header room).
std::vector<uint8_t> PackSeptets(const std::vector<uint8_t>& codes, size_t first = 0);

} // namespace GsmText
} // namespace quillon
