/*
 * Reads other programs' files and brings their text to Windows-1252. ReadFile delivers raw bytes,
 * ToWindows1252 decides on the encoding with the help of IsValidUtf8, and Trimmed tidies single
 * fields. ReadFile also sends the path through ToWindows1252, so that the error text is in one
 * encoding.
 */
#include "converter/ImportedText.h"

#include "common/FileIo.h"
#include "common/StringTable.h"
#include "common/SystemErrorText.h"
#include "converter/ConverterTexts.h"

#include <cerrno>

#include "common/Cp1252.h"

namespace quillon {

// Decodes each sequence to its code point and checks its range. C3 A9 starts with 3, then (3 << 6)
// | 0x29 gives 0xE9. Empty text and plain ASCII are valid.
bool ImportedText::IsValidUtf8(std::string_view text)
{
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        size_t extra;
        char32_t cp;
        if (c < 0x80) {
            ++i;
            // Lead bytes C0 and C1 are left out because they could only begin overlong forms; 80
            // to BF are continuation bytes and cannot lead.
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // The last byte of the sequence must exist before the loop reads it: a two-byte lead at
        // index 4 of a 5-byte text gives 5 >= 5 and fails.
        if (i + extra >= text.size())
            return false;
        for (size_t k = 1; k <= extra; ++k) {
            const auto cc = static_cast<unsigned char>(text[i + k]);
            if ((cc & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Overlong forms, surrogates and values past the last code point are not UTF-8.
        if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

std::string ImportedText::ToWindows1252(std::string_view bytes)
{
    // A byte-order mark settles the encoding by itself, and its three bytes are cut off before
    // converting.
    if (bytes.starts_with("\xEF\xBB\xBF"))
        return Cp1252::fromUtf8(bytes.substr(3));
    if (IsValidUtf8(bytes))
        return Cp1252::fromUtf8(bytes);
    return std::string(bytes);
}

bool ImportedText::ReadFile(const std::string& path, std::string& bytes, std::string& error)
{
    // Cleared first so that an error left by an earlier call is not reported as this one's. If the
    // read fails without setting errno, EIO stands in.
    errno = 0;
    if (FileIo::readFile(path, bytes))
        return true;
    const int reason = errno != 0 ? errno : EIO;
    error = StringTable::filled(ConverterTexts::kCannotOpenFile,
                                {ToWindows1252(path), SystemErrorText::Of(reason)});
    return false;
}

// The result is a view into the caller's characters, valid only as long as they are; a field of
// nothing but blanks becomes empty.
std::string_view ImportedText::Trimmed(std::string_view field)
{
    while (!field.empty() && (field.front() == ' ' || field.front() == '\t'))
        field.remove_prefix(1);
    while (!field.empty() && (field.back() == ' ' || field.back() == '\t'))
        field.remove_suffix(1);
    return field;
}

} // namespace quillon
