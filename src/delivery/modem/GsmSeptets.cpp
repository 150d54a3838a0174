#include "delivery/modem/GsmSeptets.h"

#include "common/Cp1252.h"
#include "common/GsmAlphabet.h"

#include <array>

namespace quillon {

std::string_view GsmSeptets::Code(unsigned char byte)
{
    return GsmAlphabet::fromCp1252(byte);
}

bool GsmSeptets::CanEncode(std::string_view text)
{
    for (const char c : text)
        if (Code(static_cast<unsigned char>(c)).empty())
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
