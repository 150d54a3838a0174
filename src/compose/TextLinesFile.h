#pragma once

#include <string>
#include <vector>

namespace quillon {

// The lines of a small text file shipped beside the program (headers, signatures, abbreviations), which
// people edit with their own editors: UTF-8 or Windows-1252, as PeopleText reads them.
class TextLinesFile
{
public:
    // Lines in file order, each without its line feed and an optional carriage return before it; a last
    // line without a line end counts too. A missing or unreadable file gives an empty list.
    static std::vector<std::string> Read(const std::string& path);
    // The same rules over a text in memory.
    static std::vector<std::string> Split(const std::string& text);
};

} // namespace quillon
