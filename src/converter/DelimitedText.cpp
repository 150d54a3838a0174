#include "converter/DelimitedText.h"

#include "common/StringTable.h"
#include "converter/ConverterTexts.h"
#include "converter/ImportedText.h"

namespace quillon {

namespace {

// The lines of a text without their breaks (CR LF, LF or CR); a last line without its break counts.
std::vector<std::string_view> physicalLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n')
            continue;
        lines.push_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

// Whether a quoted field is still open at the end of the line, given whether one was open at its start.
// A field that begins with a double quote is quoted; a doubled quote inside it is one quote.
bool endsQuoted(std::string_view line, std::string_view delimiter, bool quoted)
{
    bool fieldStart = !quoted;
    for (size_t i = 0; i < line.size(); ++i) {
        if (quoted) {
            if (line[i] == '"') {
                if (i + 1 < line.size() && line[i + 1] == '"')
                    ++i;
                else
                    quoted = false;
            }
            continue;
        }
        if (fieldStart && line[i] == '"') {
            quoted = true;
            continue;
        }
        fieldStart = !delimiter.empty() && i + 1 >= delimiter.size() &&
                     line.substr(i + 1 - delimiter.size(), delimiter.size()) == delimiter;
    }
    return quoted;
}

struct QuotedField
{
    std::string text;
    size_t end; // just after the closing quote
};

// The quoted field that begins at `start`, up to its closing quote; none when the field does not begin
// with a quote or its quote is not closed in the line (the quote is then an ordinary character).
std::optional<QuotedField> quotedFieldAt(std::string_view line, size_t start)
{
    if (start >= line.size() || line[start] != '"')
        return std::nullopt;
    QuotedField field;
    for (size_t i = start + 1; i < line.size(); ++i) {
        if (line[i] != '"') {
            field.text.push_back(line[i]);
        } else if (i + 1 < line.size() && line[i + 1] == '"') {
            field.text.push_back('"');
            ++i;
        } else {
            field.end = i + 1;
            return field;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<std::vector<std::string>> DelimitedText::ReadLines(const std::string& path,
                                                                 std::string_view delimiter,
                                                                 std::string& error, size_t namesLine)
{
    std::string raw;
    if (!ImportedText::ReadFile(path, raw, error))
        return std::nullopt;
    const std::string text = ImportedText::ToWindows1252(raw);
    const std::vector<std::string_view> physical = physicalLines(text);

    std::vector<std::string> lines;
    std::optional<size_t> expected; // the fields of the names line, once it has been read
    const auto add = [&](std::string_view line) {
        lines.emplace_back(line);
        if (lines.size() == namesLine + 1)
            expected = Split(line, delimiter).size();
    };
    const auto fits = [&](std::string_view line) {
        return expected && Split(line, delimiter).size() == *expected;
    };
    for (size_t i = 0; i < physical.size();) {
        const std::string_view first = physical[i];
        if (!endsQuoted(first, delimiter, false)) {
            add(first);
            ++i;
            continue;
        }
        // A quoted field runs past the end of its line: a line break inside it, or a stray quote.
        size_t next = i + 1;
        bool quoted = true;
        while (quoted && next < physical.size())
            quoted = endsQuoted(physical[next++], delimiter, true);
        const std::string_view joined(first.data(),
                                      physical[next - 1].data() + physical[next - 1].size() - first.data());
        // The line read with the quote as a plain character (Split reads an unclosed quote so).
        const bool plainFits = fits(first);
        if (!quoted && (!plainFits || fits(joined))) {
            add(joined);
            i = next;
            continue;
        }
        if (quoted && !plainFits) {
            error = StringTable::filled(ConverterTexts::kUnclosedQuote,
                                        {ImportedText::ToWindows1252(path), std::to_string(i + 1)});
            return std::nullopt;
        }
        add(first);
        ++i;
    }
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
        if (std::optional<QuotedField> quoted = quotedFieldAt(line, start)) {
            // Whatever follows the closing quote up to the delimiter is kept.
            const size_t next = line.find(delimiter, quoted->end);
            if (next == std::string_view::npos) {
                quoted->text += line.substr(quoted->end);
                fields.push_back(std::move(quoted->text));
                return fields;
            }
            quoted->text += line.substr(quoted->end, next - quoted->end);
            fields.push_back(std::move(quoted->text));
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
