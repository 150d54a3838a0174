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
    // break inside a quoted field (a field beginning with a double quote) stays inside that line.
    // A quote still open at the end of its line may be a stray one: it is an ordinary character when the
    // line then has as many fields as the names line (`namesLine`, counted from 0) and the quote either
    // never closes or closes into a line that has not. A quote that never closes in a line without those
    // fields makes the file unreadable. Null, with the reason in `error` (the file's name, and the
    // system's reason or the line's number), when the file cannot be read.
    static std::optional<std::vector<std::string>>
    ReadLines(const std::string& path, std::string_view delimiter, std::string& error, size_t namesLine = 0);
    // The fields of a line. A line without the delimiter gives no fields at all; otherwise the pieces
    // between the delimiters (k delimiters give k + 1 fields). A field that begins with a double quote is
    // a quoted field: delimiters inside it do not split, and a doubled quote is one quote. A quote not
    // closed in the line is an ordinary character.
    static std::vector<std::string> Split(std::string_view line, std::string_view delimiter);
};

} // namespace quillon
