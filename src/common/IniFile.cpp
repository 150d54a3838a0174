#include "common/IniFile.h"

#include "common/Cp1252.h"
#include "common/HexDigit.h"

#include <algorithm>
#include <mutex>

namespace quillon {

namespace {

// Profile files are shared by threads (options saved by the UI and the news check): every
// read-modify-write of any profile file runs under this one lock, as the platform's profile calls did.
std::recursive_mutex& fileLock()
{
    static std::recursive_mutex lock;
    return lock;
}

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kBlanks = " \t\r\v\f";

bool sameName(std::string_view a, std::string_view b)
{
    return Cp1252::equalsIgnoringCase(a, b);
}

std::string_view trim(std::string_view s)
{
    const size_t first = s.find_first_not_of(kBlanks);
    if (first == std::string_view::npos)
        return {};
    const size_t last = s.find_last_not_of(kBlanks);
    return s.substr(first, last - first + 1);
}

std::string_view unquote(std::string_view s)
{
    if (s.size() > 1 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front())
        return s.substr(1, s.size() - 2);
    return s;
}

std::string cut(std::string_view s)
{
    return std::string(s.substr(0, IniFile::kMaxRead));
}

// A line break inside a name or value would start a new line of the file and change its structure.
std::string oneLine(std::string_view s)
{
    std::string out(s);
    std::replace(out.begin(), out.end(), '\r', ' ');
    std::replace(out.begin(), out.end(), '\n', ' ');
    return out;
}

// One line of the file: its position in the text and what the profile parser sees in it.
struct Line
{
    enum Kind { Blank, Header, Entry, Other };
    size_t start = 0;   // first character
    size_t length = 0;  // without the line end
    size_t endSize = 0; // 0 for a last line without a line end
    Kind kind = Blank;
    std::string_view name;  // section or key name
    std::string_view value; // entry value, trimmed
};

std::vector<Line> scan(std::string_view text)
{
    std::vector<Line> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        Line line;
        line.start = pos;
        const size_t nl = text.find('\n', pos);
        size_t bodyEnd = nl == std::string_view::npos ? text.size() : nl;
        pos = nl == std::string_view::npos ? text.size() : nl + 1;
        if (bodyEnd > line.start && text[bodyEnd - 1] == '\r')
            --bodyEnd;
        line.length = bodyEnd - line.start;
        line.endSize = pos - bodyEnd;
        const std::string_view body = trim(text.substr(line.start, line.length));
        size_t close;
        if (body.empty()) {
            line.kind = Line::Blank;
        } else if (body.front() == '[' && (close = body.rfind(']')) != std::string_view::npos) {
            line.kind = Line::Header;
            line.name = trim(body.substr(1, close - 1));
        } else if (const size_t eq = body.find('='); eq != std::string_view::npos) {
            line.kind = Line::Entry;
            line.name = trim(body.substr(0, eq));
            line.value = trim(body.substr(eq + 1));
        } else {
            line.kind = Line::Other;
        }
        lines.push_back(line);
    }
    return lines;
}

// Index of the first header with that name, or lines.size().
size_t findSection(const std::vector<Line>& lines, std::string_view section)
{
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].kind == Line::Header && sameName(lines[i].name, section))
            return i;
    return lines.size();
}

// Index of the next header after the section's header, or lines.size().
size_t sectionEnd(const std::vector<Line>& lines, size_t header)
{
    size_t i = header + 1;
    while (i < lines.size() && lines[i].kind != Line::Header)
        ++i;
    return i;
}

// Index of the last non-blank line of the section (its header when it has none).
size_t lastContent(const std::vector<Line>& lines, size_t header)
{
    size_t last = header;
    for (size_t i = header + 1; i < sectionEnd(lines, header); ++i)
        if (lines[i].kind != Line::Blank)
            last = i;
    return last;
}

// Text offset just after the line's line end, with a line end added to a last line that has none.
size_t afterLine(std::string& text, const Line& line)
{
    const size_t end = line.start + line.length + line.endSize;
    if (line.endSize == 0) {
        text.insert(end, kLineEnd);
        return end + kLineEnd.size();
    }
    return end;
}

void appendLine(std::string& text, std::string_view line)
{
    if (!text.empty() && text.back() != '\n')
        text += kLineEnd;
    text += line;
    text += kLineEnd;
}

std::string entryLine(std::string_view key, std::string_view value)
{
    return oneLine(key) + "=" + oneLine(value);
}

int parseInt(std::string_view s)
{
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    uint32_t value = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
        value = value * 10u + static_cast<uint32_t>(s[i] - '0');
    if (negative)
        value = 0u - value;
    return static_cast<int>(value);
}

} // namespace

IniFile::IniFile(std::string fileName, FileIo::Access access)
    : m_fileName(std::move(fileName)), m_access(access)
{
}

void IniFile::SetFileName(const std::string& path)
{
    m_fileName = path;
}

// --- Memory forms ---

std::optional<std::string> IniFile::FindValue(std::string_view text, std::string_view section,
                                              std::string_view key)
{
    const std::vector<Line> lines = scan(text);
    const size_t header = findSection(lines, section);
    if (header == lines.size())
        return std::nullopt;
    const size_t end = sectionEnd(lines, header);
    for (size_t i = header + 1; i < end; ++i)
        if (lines[i].kind == Line::Entry && sameName(lines[i].name, key))
            return std::string(lines[i].value);
    return std::nullopt;
}

std::string IniFile::StringFrom(std::string_view text, std::string_view section, std::string_view key,
                                std::string_view def)
{
    const std::optional<std::string> value = FindValue(text, section, key);
    if (!value)
        return cut(def);
    return cut(unquote(*value));
}

int IniFile::IntFrom(std::string_view text, std::string_view section, std::string_view key, int def)
{
    const std::optional<std::string> value = FindValue(text, section, key);
    if (!value)
        return def;
    const std::string s = cut(unquote(*value));
    if (s.empty())
        return def;
    return parseInt(s);
}

bool IniFile::StructFrom(std::string_view text, std::string_view section, std::string_view key,
                         std::vector<uint8_t>& data, size_t size)
{
    const std::optional<std::string> value = FindValue(text, section, key);
    return value && DecodeStruct(*value, data, size);
}

std::vector<IniFile::ScannedLine> IniFile::ScanLines(std::string_view text)
{
    std::vector<ScannedLine> out;
    std::string section;
    int number = 0;
    for (const Line& line : scan(text)) {
        ++number;
        if (line.kind == Line::Blank)
            continue;
        ScannedLine scanned;
        scanned.number = number;
        const std::string_view body = trim(text.substr(line.start, line.length));
        if (body.front() == ';' || body.front() == '#') {
            scanned.kind = ScannedLine::Kind::Comment;
        } else if (line.kind == Line::Header) {
            scanned.kind = ScannedLine::Kind::Header;
            section = std::string(line.name);
        } else if (line.kind == Line::Entry) {
            scanned.kind = ScannedLine::Kind::Entry;
            scanned.name = std::string(line.name);
            scanned.value = std::string(unquote(line.value));
        }
        scanned.section = section;
        out.push_back(std::move(scanned));
    }
    return out;
}

std::vector<std::string> IniFile::SectionNamesFrom(std::string_view text)
{
    std::vector<std::string> names;
    for (const Line& line : scan(text))
        if (line.kind == Line::Header)
            names.emplace_back(line.name);
    return names;
}

IniFile::Entries IniFile::SectionFrom(std::string_view text, std::string_view name)
{
    Entries entries;
    const std::vector<Line> lines = scan(text);
    const size_t header = findSection(lines, name);
    if (header == lines.size())
        return entries;
    const size_t end = sectionEnd(lines, header);
    for (size_t i = header + 1; i < end; ++i)
        if (lines[i].kind == Line::Entry)
            entries.emplace_back(std::string(lines[i].name), std::string(lines[i].value));
    return entries;
}

void IniFile::SetString(std::string& text, std::string_view section, std::string_view key,
                        std::string_view value)
{
    const std::vector<Line> lines = scan(text);
    const size_t header = findSection(lines, section);
    if (header == lines.size()) {
        appendLine(text, "[" + oneLine(section) + "]");
        appendLine(text, entryLine(key, value));
        return;
    }
    const size_t end = sectionEnd(lines, header);
    for (size_t i = header + 1; i < end; ++i) {
        if (lines[i].kind == Line::Entry && sameName(lines[i].name, key)) {
            // The key keeps the spelling it has in the file.
            text.replace(lines[i].start, lines[i].length, entryLine(lines[i].name, value));
            return;
        }
    }
    const size_t at = afterLine(text, lines[lastContent(lines, header)]);
    text.insert(at, entryLine(key, value) + std::string(kLineEnd));
}

void IniFile::SetInt(std::string& text, std::string_view section, std::string_view key, int value)
{
    SetString(text, section, key, std::to_string(value));
}

void IniFile::SetStruct(std::string& text, std::string_view section, std::string_view key, const void* data,
                        size_t size)
{
    SetString(text, section, key, EncodeStruct(data, size));
}

void IniFile::SetSection(std::string& text, std::string_view name, const Entries& entries)
{
    std::string block;
    for (const Entry& e : entries)
        block += entryLine(e.first, e.second) + std::string(kLineEnd);
    const std::vector<Line> lines = scan(text);
    const size_t header = findSection(lines, name);
    if (header == lines.size()) {
        appendLine(text, "[" + oneLine(name) + "]");
        text += block;
        return;
    }
    const size_t last = lastContent(lines, header);
    // When the header closes the file afterLine adds its line end; no line follows it then.
    const size_t from = afterLine(text, lines[header]);
    const size_t to = last == header ? from : lines[last].start + lines[last].length + lines[last].endSize;
    text.replace(from, to - from, block);
}

std::string IniFile::RemoveSectionFrom(std::string_view text, std::string_view name)
{
    std::string out;
    bool skipping = false;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t nl = text.find('\n', pos);
        std::string_view line =
            text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        pos = nl == std::string_view::npos ? text.size() : nl + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            skipping = sameName(line.substr(1, line.size() - 2), name);
            if (skipping)
                continue;
        } else if (skipping) {
            continue;
        }
        out += line;
        out += kLineEnd;
    }
    return out;
}

std::string IniFile::EncodeStruct(const void* data, size_t size)
{
    static const char digits[] = "0123456789ABCDEF";
    const auto* bytes = static_cast<const uint8_t*>(data);
    std::string out;
    out.reserve(size * 2 + 2);
    uint8_t sum = 0;
    auto put = [&](uint8_t b) {
        out += digits[b >> 4];
        out += digits[b & 0x0F];
    };
    for (size_t i = 0; i < size; ++i) {
        put(bytes[i]);
        sum = static_cast<uint8_t>(sum + bytes[i]);
    }
    put(sum);
    return out;
}

bool IniFile::DecodeStruct(std::string_view value, std::vector<uint8_t>& data, size_t size)
{
    if (value.size() != size * 2 + 2)
        return false;
    std::vector<uint8_t> bytes(size);
    uint8_t sum = 0;
    for (size_t i = 0; i <= size; ++i) {
        const int hi = hexDigitValue(value[2 * i]);
        const int lo = hexDigitValue(value[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        const auto b = static_cast<uint8_t>(hi << 4 | lo);
        if (i == size) {
            if (b != sum)
                return false;
        } else {
            bytes[i] = b;
            sum = static_cast<uint8_t>(sum + b);
        }
    }
    data = std::move(bytes);
    return true;
}

// --- File operations ---

bool IniFile::ReadText(std::string& text) const
{
    std::lock_guard guard(fileLock());
    if (m_fileName.empty() || !FileIo::readFile(m_fileName, text)) {
        text.clear();
        return false;
    }
    return true;
}

bool IniFile::writeText(const std::string& text) const
{
    return !m_fileName.empty() && FileIo::writeFileAtomic(m_fileName, text, m_access);
}

bool IniFile::Update(const std::function<void(std::string& text)>& edit)
{
    std::lock_guard guard(fileLock());
    if (m_fileName.empty())
        return false;
    std::string text;
    if (!FileIo::readFile(m_fileName, text)) {
        if (FileIo::exists(m_fileName))
            return false;
        text.clear();
    }
    edit(text);
    return writeText(text);
}

std::string IniFile::GetString(const std::string& section, const std::string& key,
                               const std::string& def) const
{
    std::string text;
    ReadText(text);
    return StringFrom(text, section, key, def);
}

int IniFile::GetInt(const std::string& section, const std::string& key, int def) const
{
    std::string text;
    ReadText(text);
    return IntFrom(text, section, key, def);
}

bool IniFile::GetStruct(const std::string& section, const std::string& key, std::vector<uint8_t>& data,
                        size_t size) const
{
    std::string text;
    ReadText(text);
    return StructFrom(text, section, key, data, size);
}

bool IniFile::GetStruct(const std::string& section, const std::string& key, void* data, size_t size) const
{
    std::vector<uint8_t> bytes;
    if (!GetStruct(section, key, bytes, size))
        return false;
    std::copy(bytes.begin(), bytes.end(), static_cast<uint8_t*>(data));
    return true;
}

bool IniFile::WriteString(const std::string& section, const std::string& key, const std::string& value)
{
    return Update([&](std::string& text) { SetString(text, section, key, value); });
}

bool IniFile::WriteInt(const std::string& section, const std::string& key, int value)
{
    return Update([&](std::string& text) { SetInt(text, section, key, value); });
}

bool IniFile::WriteStruct(const std::string& section, const std::string& key, const void* data, size_t size)
{
    return Update([&](std::string& text) { SetStruct(text, section, key, data, size); });
}

bool IniFile::GetSectionNames(std::vector<std::string>& names) const
{
    std::string text;
    ReadText(text);
    names = SectionNamesFrom(text);
    return !names.empty();
}

int IniFile::CountSections() const
{
    std::string text;
    ReadText(text);
    return static_cast<int>(SectionNamesFrom(text).size());
}

bool IniFile::SectionExists(const std::string& name) const
{
    std::string text;
    ReadText(text);
    for (const std::string& s : SectionNamesFrom(text))
        if (sameName(s, name))
            return true;
    return false;
}

IniFile::Entries IniFile::GetSection(const std::string& name) const
{
    std::string text;
    ReadText(text);
    return SectionFrom(text, name);
}

bool IniFile::WriteSection(const std::string& name, const Entries& entries)
{
    return Update([&](std::string& text) { SetSection(text, name, entries); });
}

bool IniFile::RemoveSection(const std::string& name)
{
    std::lock_guard guard(fileLock());
    std::string text;
    if (m_fileName.empty() || !FileIo::readFile(m_fileName, text))
        return false;
    return writeText(RemoveSectionFrom(text, name));
}

bool IniFile::RenameSection(const std::string& oldName, const std::string& newName)
{
    std::lock_guard guard(fileLock());
    const Entries entries = GetSection(oldName);
    if (!RemoveSection(oldName))
        return false;
    return WriteSection(newName, entries);
}

} // namespace quillon
