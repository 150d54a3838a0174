#pragma once

#include <string>
#include <vector>

namespace quillon {

// The two ways of making a message text shorter. Texts are Windows-1252.
class TextCompressor
{
public:
    // Lower-cases the text, then deletes every space (code 32 only) and upper-cases the first character
    // and each character that moves into a deleted space's place: "ciao a tutti" gives "CiaoATutti".
    static std::string RemoveSpaces(const std::string& text);

    // For each line holding a comma, in order, replaces every occurrence of the part before the first
    // comma by the rest of the line, ignoring the case of A-Z and word boundaries. Later lines work on
    // the result of earlier ones; lines without a comma or with nothing before it change nothing.
    static std::string SubstituteAbbreviations(const std::string& text,
                                               const std::vector<std::string>& lines);

    // Windows-1252 case mapping of one character (letters of the code page; others unchanged).
    static char ToUpper(char c);
    static char ToLower(char c);
};

} // namespace quillon
