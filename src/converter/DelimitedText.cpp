#include "converter/DelimitedText.h"

#include "common/StringTable.h"
#include "converter/ConverterTexts.h"
#include "converter/ImportedText.h"

namespace quillon {

std::optional<std::vector<std::string>>
DelimitedText::ReadLines(const std::string& path, std::string_view delimiter, std::string& error)
{
    std::string raw;
    if (!ImportedText::ReadFile(path, raw, error))
        return std::nullopt;
    const std::string text = ImportedText::ToWindows1252(raw);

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
