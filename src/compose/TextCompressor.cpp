#include "compose/TextCompressor.h"

#include "common/Cp1252.h"
#include "message/Placeholders.h"

#include <string_view>

namespace quillon {

char TextCompressor::ToLower(char c)
{
    return static_cast<char>(Cp1252::foldCase(static_cast<unsigned char>(c)));
}

char TextCompressor::ToUpper(char c)
{
    const auto b = static_cast<unsigned char>(c);
    if (b >= 'a' && b <= 'z')
        return static_cast<char>(b - 0x20);
    // The accented small letters sit 0x20 above their capitals; the division sign has no capital.
    if (b >= 0xE0 && b <= 0xFE && b != 0xF7)
        return static_cast<char>(b - 0x20);
    switch (b) {
    case 0x9A: // s caron
    case 0x9C: // oe
    case 0x9E: // z caron
        return static_cast<char>(b - 0x10);
    case 0xFF: // y diaeresis
        return static_cast<char>(0x9F);
    default:
        return c;
    }
}

std::string TextCompressor::RemoveSpaces(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    // The first character is raised, and so is every character that closes up on a deleted space.
    bool raise = true;
    for (char c : text) {
        if (c == ' ') {
            raise = true;
            continue;
        }
        out += raise ? ToUpper(ToLower(c)) : ToLower(c);
        raise = false;
    }
    return out;
}

std::string TextCompressor::SubstituteAbbreviations(const std::string& text,
                                                    const std::vector<std::string>& lines)
{
    std::string out = text;
    for (const std::string& line : lines) {
        const size_t comma = line.find(',');
        if (comma == std::string::npos)
            continue;
        const std::string_view view(line);
        ReplaceIgnoringCase(out, view.substr(0, comma), view.substr(comma + 1), true);
    }
    return out;
}

} // namespace quillon
