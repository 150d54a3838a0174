#include "converter/VCardReader.h"

#include "common/Cp1252.h"
#include "common/HexDigit.h"
#include "converter/ImportedText.h"

#include <algorithm>

namespace quillon {

namespace {

std::string upper(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    });
    return out;
}

// The physical lines, without their line ends.
std::vector<std::string_view> physicalLines(std::string_view bytes)
{
    std::vector<std::string_view> lines;
    size_t start = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\r' && bytes[i] != '\n')
            continue;
        lines.push_back(bytes.substr(start, i - start));
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < bytes.size())
        lines.push_back(bytes.substr(start));
    return lines;
}

// Splits at `separator` outside double quotes.
std::vector<std::string_view> splitOutsideQuotes(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    bool quoted = false;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '"')
            quoted = !quoted;
        else if (text[i] == separator && !quoted) {
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    parts.push_back(text.substr(start));
    return parts;
}

// Where the property's name and parameters end: the first colon outside a quoted parameter value.
size_t valueColon(std::string_view line)
{
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == ':' && !quoted)
            return i;
    }
    return std::string_view::npos;
}

std::string decodeQuotedPrintable(std::string_view text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '=') {
            out.push_back(text[i]);
            continue;
        }
        // A soft line break: "=" at the end of a physical line.
        if (i + 1 < text.size() && (text[i + 1] == '\r' || text[i + 1] == '\n')) {
            ++i;
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            continue;
        }
        if (i + 2 < text.size()) {
            const int high = hexDigitValue(text[i + 1]);
            const int low = hexDigitValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        if (i + 1 == text.size())
            continue; // a soft break at the very end
        out.push_back('=');
    }
    return out;
}

bool isQuotedPrintable(std::string_view nameAndParameters)
{
    return upper(nameAndParameters).find("QUOTED-PRINTABLE") != std::string::npos;
}

// A logical line, with where folded continuations were joined: the whitespace that began each one.
struct LogicalLine
{
    std::string text;
    std::vector<size_t> folds;
};

// Logical lines: folded continuations (a leading space or tab) and quoted-printable soft breaks joined.
std::vector<LogicalLine> logicalLines(std::string_view bytes)
{
    const std::vector<std::string_view> lines = physicalLines(bytes);
    std::vector<LogicalLine> out;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string_view line = lines[i];
        if (!out.empty() && !line.empty() && (line.front() == ' ' || line.front() == '\t')) {
            out.back().folds.push_back(out.back().text.size());
            out.back().text += line;
            continue;
        }
        std::string logical(line);
        const size_t colon = valueColon(logical);
        if (colon != std::string::npos && isQuotedPrintable(std::string_view(logical).substr(0, colon))) {
            // Keep the break after a soft "=" so the decoder sees it as one.
            while (!logical.empty() && logical.back() == '=' && i + 1 < lines.size()) {
                logical += "\r\n";
                logical += lines[++i];
            }
        }
        if (!logical.empty())
            out.push_back({std::move(logical), {}});
    }
    return out;
}

// 2.1 keeps the whitespace of a fold as part of the value; 3.0 and 4.0 drop it.
std::string unfolded(const LogicalLine& line, const std::string& version)
{
    if (version == "2.1" || line.folds.empty())
        return line.text;
    std::string text = line.text;
    for (auto fold = line.folds.rbegin(); fold != line.folds.rend(); ++fold)
        text.erase(*fold, 1);
    return text;
}

std::string toWindows1252(std::string_view bytes, const std::string& charset, const std::string& version)
{
    if (charset == "UTF-8" || (charset.empty() && version != "2.1"))
        return Cp1252::fromUtf8(bytes);
    if (charset == "WINDOWS-1252" || charset == "ISO-8859-1" || charset == "ISO-8859-15" ||
        charset == "CP1252")
        return std::string(bytes);
    // 2.1 without a character set, or one this reader does not know: judged from the bytes.
    return ImportedText::ToWindows1252(bytes);
}

void addTypes(std::vector<std::string>& types, std::string_view list)
{
    for (std::string_view type : splitOutsideQuotes(list, ',')) {
        type = ImportedText::Trimmed(type);
        if (type.size() >= 2 && type.front() == '"' && type.back() == '"')
            type = type.substr(1, type.size() - 2);
        // TYPE="cell,voice" is one quoted list.
        for (std::string_view part : splitOutsideQuotes(type, ','))
            if (!ImportedText::Trimmed(part).empty())
                types.push_back(upper(ImportedText::Trimmed(part)));
    }
}

} // namespace

bool VCardReader::Property::HasType(std::string_view type) const
{
    return std::find(types.begin(), types.end(), type) != types.end();
}

const VCardReader::Property* VCardReader::Card::Find(std::string_view name) const
{
    for (const Property& property : properties)
        if (property.name == name)
            return &property;
    return nullptr;
}

std::vector<VCardReader::Card> VCardReader::Parse(std::string_view bytes)
{
    if (bytes.starts_with("\xEF\xBB\xBF"))
        bytes.remove_prefix(3);
    std::vector<Card> cards;
    bool inCard = false;
    for (const LogicalLine& folded : logicalLines(bytes)) {
        const std::string line = unfolded(folded, inCard ? cards.back().version : std::string());
        const size_t colon = valueColon(line);
        if (colon == std::string::npos)
            continue;
        const std::vector<std::string_view> head =
            splitOutsideQuotes(std::string_view(line).substr(0, colon), ';');
        std::string name = upper(ImportedText::Trimmed(head[0]));
        if (const size_t dot = name.rfind('.'); dot != std::string::npos)
            name.erase(0, dot + 1);
        const std::string_view rawValue = std::string_view(line).substr(colon + 1);
        if (name == "BEGIN" && upper(ImportedText::Trimmed(rawValue)) == "VCARD") {
            cards.emplace_back();
            inCard = true;
            continue;
        }
        if (!inCard)
            continue;
        if (name == "END") {
            inCard = false;
            continue;
        }
        Card& card = cards.back();
        if (name == "VERSION") {
            card.version = std::string(ImportedText::Trimmed(rawValue));
            continue;
        }
        Property property;
        property.name = std::move(name);
        std::string charset;
        bool quotedPrintable = false;
        for (size_t k = 1; k < head.size(); ++k) {
            const std::string_view parameter = ImportedText::Trimmed(head[k]);
            const size_t equals = parameter.find('=');
            if (equals == std::string_view::npos) {
                // 2.1's bare parameters: an encoding or a type.
                const std::string bare = upper(parameter);
                if (bare == "QUOTED-PRINTABLE")
                    quotedPrintable = true;
                else if (bare != "BASE64" && bare != "8BIT" && bare != "7BIT" && !bare.empty())
                    property.types.push_back(bare);
                continue;
            }
            const std::string key = upper(ImportedText::Trimmed(parameter.substr(0, equals)));
            const std::string_view value = ImportedText::Trimmed(parameter.substr(equals + 1));
            if (key == "TYPE")
                addTypes(property.types, value);
            else if (key == "ENCODING")
                quotedPrintable = upper(value) == "QUOTED-PRINTABLE";
            else if (key == "CHARSET")
                charset = upper(value);
        }
        const std::string decoded = quotedPrintable ? decodeQuotedPrintable(rawValue) : std::string(rawValue);
        property.value = toWindows1252(decoded, charset, card.version);
        card.properties.push_back(std::move(property));
    }
    return cards;
}

std::vector<std::string> VCardReader::Components(std::string_view value)
{
    std::vector<std::string> parts;
    std::string current;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            current.push_back(value[i]);
            current.push_back(value[++i]);
        } else if (value[i] == ';') {
            parts.push_back(std::move(current));
            current.clear();
        } else {
            current.push_back(value[i]);
        }
    }
    parts.push_back(std::move(current));
    return parts;
}

std::string VCardReader::Unescape(std::string_view value)
{
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            out.push_back(value[i]);
            continue;
        }
        const char next = value[++i];
        if (next == 'n' || next == 'N')
            out += "\r\n";
        else
            out.push_back(next);
    }
    return out;
}

} // namespace quillon
