#pragma once

#include <string>
#include <string_view>

namespace quillon {

// The bytes of the text files people open and write themselves: exports, the header, signature and
// abbreviation lists, imports. The program's own data files keep their Windows-1252 bytes; these follow
// the system's text instead. On Linux they are written in UTF-8; what is read is taken as UTF-8 when it
// is valid UTF-8 and as Windows-1252 otherwise, so files from older versions and from Windows editors
// still read right.
class PeopleText
{
public:
    // The file's bytes for a model text: UTF-8, or the text as it is where Windows-1252 is the
    // system's own text.
    static std::string ToFile(std::string_view cp1252);
    // The model text of a file's bytes. A UTF-8 byte order mark is never text and is dropped; characters
    // Windows-1252 cannot hold become '?'.
    static std::string FromFile(std::string_view bytes);
    // Well-formed UTF-8: no stray or missing continuation bytes, no overlong forms, no surrogates,
    // nothing above U+10FFFF.
    static bool IsUtf8(std::string_view bytes);
};

} // namespace quillon
