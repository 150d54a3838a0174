#include "converter/DelimitedText.h"

#include "common/Cp1252.h"
#include "common/StringTable.h"
#include "converter/ConverterTexts.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

namespace quillon {

namespace {

bool isValidUtf8(std::string_view text)
{
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        size_t extra;
        char32_t cp;
        if (c < 0x80) {
            ++i;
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

} // namespace

std::optional<std::vector<std::string>>
DelimitedText::ReadLines(const std::string& path, std::string_view delimiter, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        const int reason = errno;
        error = StringTable::filled(ConverterTexts::kCannotOpenFile, {path, std::strerror(reason)});
        return std::nullopt;
    }
    std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string_view bytes(raw);
    std::string text;
    if (bytes.starts_with("\xEF\xBB\xBF"))
        text = Cp1252::fromUtf8(bytes.substr(3));
    else if (isValidUtf8(bytes))
        text = Cp1252::fromUtf8(bytes);
    else
        text = std::move(raw);

    std::vector<std::string> lines;
    std::string line;
    bool quoted = false;
    bool fieldStart = true;
    bool pending = false; // a line has begun (so a final line without its break still counts)
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        pending = true;
        if (quoted) {
            if (c == '"') {
                if (i + 1 < text.size() && text[i + 1] == '"') {
                    line += "\"\"";
                    ++i;
                    continue;
                }
                quoted = false;
            }
            line.push_back(c);
            continue;
        }
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            lines.push_back(std::move(line));
            line.clear();
            fieldStart = true;
            pending = false;
            continue;
        }
        if (fieldStart && c == '"') {
            quoted = true;
            fieldStart = false;
            line.push_back(c);
            continue;
        }
        line.push_back(c);
        fieldStart = !delimiter.empty() && line.size() >= delimiter.size() &&
                     std::string_view(line).substr(line.size() - delimiter.size()) == delimiter;
    }
    if (pending)
        lines.push_back(std::move(line));
    return lines;
}

std::vector<std::string> DelimitedText::Split(std::string_view line, std::string_view delimiter)
{
    std::vector<std::string> fields;
    if (delimiter.empty() || line.find(delimiter) == std::string_view::npos)
        return fields;
    size_t start = 0;  // where the current field begins
    size_t search = 0; // where the next delimiter is looked for
    while (true) {
        if (start < line.size() && line[start] == '"') {
            // A quoted field runs to its closing quote; whatever follows it up to the delimiter is kept.
            std::string field;
            size_t i = start + 1;
            while (i < line.size()) {
                if (line[i] == '"') {
                    if (i + 1 < line.size() && line[i + 1] == '"') {
                        field.push_back('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field.push_back(line[i++]);
            }
            const size_t next = line.find(delimiter, i);
            if (next == std::string_view::npos) {
                field += line.substr(i);
                fields.push_back(std::move(field));
                return fields;
            }
            field += line.substr(i, next - i);
            fields.push_back(std::move(field));
            start = next + delimiter.size();
            search = next + 1;
            continue;
        }
        const size_t next = line.find(delimiter, search);
        if (next == std::string_view::npos) {
            fields.emplace_back(start < line.size() ? line.substr(start) : std::string_view());
            return fields;
        }
        fields.emplace_back(next > start ? line.substr(start, next - start) : std::string_view());
        start = next + delimiter.size();
        search = next + 1;
    }
}

} // namespace quillon
