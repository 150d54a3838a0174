#pragma once

#include <string>
#include <string_view>

namespace quillon {

// Text from other programs' files, whose encoding nobody states: UTF-8 when the bytes are valid UTF-8,
// Windows-1252 otherwise.
class ImportedText
{
public:
    // Well-formed UTF-8: no overlong forms, surrogates or code points past U+10FFFF.
    static bool IsValidUtf8(std::string_view text);
    // Windows-1252 ("?" for what it cannot hold); a UTF-8 byte-order mark is dropped.
    static std::string ToWindows1252(std::string_view bytes);
    // A field without the spaces and tabs around it.
    static std::string_view Trimmed(std::string_view field);
    // A source file's bytes. False, with the file's name and the system's reason in `error` (ready to
    // show), when it cannot be opened or read: missing, not allowed, a folder in its place.
    static bool ReadFile(const std::string& path, std::string& bytes, std::string& error);
};

} // namespace quillon
