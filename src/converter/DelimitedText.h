#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

// Rows of delimited text (CSV and the like), as other programs export them.
class DelimitedText
{
public:
    // A text file's lines, in Windows-1252: a file that is valid UTF-8 (a byte-order mark is dropped) is
    // converted from UTF-8, any other is taken as Windows-1252 already. Line ends CR LF, LF or CR. A line
    // break inside a quoted field (a field beginning with a double quote) stays inside that line. Null,
    // with the file's name and the system's reason in `error`, when the file cannot be read.
    static std::optional<std::vector<std::string>> ReadLines(const std::string& path,
                                                             std::string_view delimiter, std::string& error);
    // The fields of a line. A line without the delimiter gives no fields at all; otherwise the pieces
    // between the delimiters (k delimiters give k + 1 fields). A field that begins with a double quote is
    // a quoted field: delimiters inside it do not split, and a doubled quote is one quote.
    static std::vector<std::string> Split(std::string_view line, std::string_view delimiter);
};

} // namespace quillon
