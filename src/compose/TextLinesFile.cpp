/*
 * Reads a whole text file, has PeopleText convert it and cuts the result into lines at each line
 * feed.
 */
#include "compose/TextLinesFile.h"

#include "common/FileIo.h"
#include "common/PeopleText.h"

namespace quillon {

std::vector<std::string> TextLinesFile::Read(const std::string& path)
{
    std::string bytes;
    if (!FileIo::readFile(path, bytes))
        return {};
    return Split(PeopleText::FromFile(bytes));
}

std::vector<std::string> TextLinesFile::Split(const std::string& text)
{
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t nl = text.find('\n', pos);
        size_t end = nl == std::string::npos ? text.size() : nl;
        const size_t next = nl == std::string::npos ? text.size() : nl + 1;
        // A carriage return goes only when a line feed follows: "a\r\nb\r" gives "a" and "b\r".
        if (nl != std::string::npos && end > pos && text[end - 1] == '\r')
            --end;
        lines.push_back(text.substr(pos, end - pos));
        pos = next;
    }
    return lines;
}

} // namespace quillon
