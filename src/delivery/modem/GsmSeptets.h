#pragma once

#include <string>
#include <string_view>

namespace quillon {

// Windows-1252 text in the GSM 7-bit default alphabet as an SMS carries it: one code a character (the
// escape and a code for the extension table), the codes packed into septets.
class GsmSeptets
{
public:
    // The codes of a Windows-1252 byte: one, two (the escape first) for an extension character, none
    // when the alphabet has no form for it.
    static std::string_view Code(unsigned char byte);
    // Every character has a 7-bit form.
    static bool CanEncode(std::string_view text);
    // The codes of a text, one byte a septet; characters without a 7-bit form are left out.
    static std::string FromCp1252(std::string_view text);
    // Codes (0-0x7F) packed seven bits each, least significant bit first, after fillBits (0-6) zero
    // bits: the fill that lets the text after a user data header start on a septet boundary.
    static std::string Pack(std::string_view codes, int fillBits);
};

} // namespace quillon
