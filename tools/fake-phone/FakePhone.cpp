#include "FakePhone.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <iterator>
#include <sstream>
#include <string_view>

namespace quillon {

namespace {

std::string Trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

std::string Upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// A '#' inside quotes belongs to a name, not to a comment.
std::string WithoutComment(const std::string& line)
{
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == '#' && !quoted)
            return line.substr(0, i);
    }
    return line;
}

bool ParseCount(const std::string& text, int& value)
{
    char* end = nullptr;
    const long n = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end || n < 0 || n > 1000000)
        return false;
    value = static_cast<int>(n);
    return true;
}

// The index an entry line starts with, or -1 when it has none.
int EntryIndex(const std::string& entry)
{
    int index = -1;
    return ParseCount(Trimmed(entry.substr(0, entry.find(','))), index) ? index : -1;
}

// The code points of UTF-8 text; a byte that starts no sequence stands for itself.
std::u32string CodePoints(const std::string& utf8)
{
    std::u32string out;
    for (size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        const size_t extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
        size_t k = 1;
        for (; k <= extra && i + k < utf8.size() && (utf8[i + k] & 0xC0) == 0x80; ++k)
            cp = (cp << 6) | (utf8[i + k] & 0x3F);
        if (k <= extra) {
            out.push_back(c);
            ++i;
        } else {
            out.push_back(cp);
            i += extra + 1;
        }
    }
    return out;
}

// The GSM 03.38 default alphabet in code order (0x1B, the escape, held by a non-character) and the
// characters of its extension table with their codes.
constexpr std::u32string_view kGsmDefault =
    U"@£$¥èéùìòÇ\nØø\rÅåΔ_ΦΓΛΩΠΨΣΘΞ\uFFFFÆæßÉ !\"#¤%&'()*+,-./0123456789:;<=>?"
    U"¡ABCDEFGHIJKLMNOPQRSTUVWXYZÄÖÑÜ§¿abcdefghijklmnopqrstuvwxyzäöñüà";
constexpr std::u32string_view kGsmExtended = U"\f^{}\\[~]|€";
constexpr unsigned char kGsmExtendedCodes[] = {0x0A, 0x14, 0x28, 0x29, 0x2F, 0x3C, 0x3D, 0x3E, 0x40, 0x65};
static_assert(kGsmDefault.size() == 128 && kGsmExtended.size() == std::size(kGsmExtendedCodes));

std::string ToGsm(const std::u32string& text)
{
    std::string out;
    for (char32_t c : text) {
        const size_t extended = kGsmExtended.find(c);
        const size_t plain = kGsmDefault.find(c);
        if (plain != std::u32string_view::npos) {
            out.push_back(static_cast<char>(plain));
        } else if (extended != std::u32string_view::npos) {
            out.push_back('\x1B');
            out.push_back(static_cast<char>(kGsmExtendedCodes[extended]));
        } else {
            out.push_back('?');
        }
    }
    return out;
}

std::string ToHexUcs2(const std::u32string& text)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (char32_t c : text) {
        const char32_t unit = c > 0xFFFF ? U'?' : c;
        for (int shift = 12; shift >= 0; shift -= 4)
            out.push_back(digits[(unit >> shift) & 0xF]);
    }
    return out;
}

// Code points up to the limit as bytes, the others as "?".
std::string ToBytes(const std::u32string& text, char32_t limit)
{
    std::string out;
    for (char32_t c : text)
        out.push_back(c <= limit ? static_cast<char>(c) : '?');
    return out;
}

} // namespace

std::string FakePhone::InCharacterSet(const std::string& utf8) const
{
    const std::string set = Upper(m_characterSet);
    if (set == "GSM")
        return ToGsm(CodePoints(utf8));
    if (set == "UCS2")
        return ToHexUcs2(CodePoints(utf8));
    if (set == "IRA")
        return ToBytes(CodePoints(utf8), 0x7F);
    if (set == "8859-1")
        return ToBytes(CodePoints(utf8), 0xFF);
    return utf8;
}

std::string FakePhone::EntryLine(const std::string& entry) const
{
    // INDEX,"NUMBER",TYPE,"NAME": the name lies between the third quote and the last.
    size_t open = std::string::npos;
    for (int quote = 0, at = -1; quote < 3; ++quote) {
        const size_t next = entry.find('"', size_t(at + 1));
        if (next == std::string::npos)
            return "+CPBR: " + entry;
        at = int(next);
        open = next;
    }
    const size_t close = entry.rfind('"');
    if (close <= open)
        return "+CPBR: " + entry;
    return "+CPBR: " + entry.substr(0, open + 1) + InCharacterSet(entry.substr(open + 1, close - open - 1)) +
           entry.substr(close);
}

bool FakePhone::LoadScript(const std::string& text, std::string& error)
{
    std::string body = text;
    if (body.starts_with("\xEF\xBB\xBF"))
        body.erase(0, 3);
    std::istringstream lines(body);
    std::string line;
    int number = 0;
    m_entryStorages.clear();
    while (std::getline(lines, line)) {
        ++number;
        std::string reason;
        if (!ParseLine(Trimmed(WithoutComment(line)), number, reason)) {
            error = "line " + std::to_string(number) + ": " + reason;
            return false;
        }
    }
    for (const auto& [at, name] : m_entryStorages) {
        if (std::find(m_storageOrder.begin(), m_storageOrder.end(), name) == m_storageOrder.end()) {
            error = "line " + std::to_string(at) + ": no storage line for " + name;
            return false;
        }
    }
    if (m_selected.empty() && !m_storageOrder.empty())
        m_selected = m_storageOrder.front();
    return true;
}

bool FakePhone::ParseLine(const std::string& line, int number, std::string& error)
{
    if (line.empty())
        return true;
    const auto equals = line.find('=');
    if (equals == std::string::npos) {
        error = "expected key=value";
        return false;
    }
    const std::string key = Trimmed(line.substr(0, equals));
    const std::string value = Trimmed(line.substr(equals + 1));

    if (key.starts_with("storage ") || key.starts_with("entry ")) {
        const bool isStorage = key.starts_with("storage ");
        const std::string name = Upper(Trimmed(key.substr(key.find(' '))));
        if (name.empty()) {
            error = "missing storage name";
            return false;
        }
        if (!isStorage) {
            m_storages[name].entries.push_back(value);
            m_entryStorages.emplace_back(number, name);
            return true;
        }
        if (std::find(m_storageOrder.begin(), m_storageOrder.end(), name) == m_storageOrder.end())
            m_storageOrder.push_back(name);
        Storage& storage = m_storages[name];
        if (value == "error") {
            storage.kind = Storage::CmeError;
        } else if (value == "plain-error") {
            storage.kind = Storage::PlainError;
        } else if (value.starts_with('(') && value.find(')') != std::string::npos) {
            storage.kind = Storage::Range;
            // A bare range gets the usual number and name lengths.
            storage.range = value.ends_with(')') ? value + ",20,14" : value;
        } else {
            error = "storage wants (first-last), error or plain-error";
            return false;
        }
        return true;
    }
    if (key == "manufacturer") {
        m_manufacturer = value;
    } else if (key == "model") {
        m_model = value;
    } else if (key == "baud") {
        m_baudRates.clear();
        std::istringstream rates(value);
        std::string rate;
        while (std::getline(rates, rate, ',')) {
            int baud = 0;
            if (!ParseCount(Trimmed(rate), baud) || baud == 0) {
                error = "bad rate \"" + rate + "\"";
                return false;
            }
            m_baudRates.push_back(baud);
        }
    } else if (key == "ignore-first" || key == "silent-after") {
        int count = 0;
        if (!ParseCount(value, count)) {
            error = "bad count \"" + value + "\"";
            return false;
        }
        (key == "ignore-first" ? m_ignoreFirst : m_silentAfter) = count;
    } else if (key == "charset") {
        if (value.empty() || value.find('"') != std::string::npos) {
            error = "charset wants a name such as GSM, IRA, UCS2 or 8859-1";
            return false;
        }
        m_characterSet = value;
    } else if (key == "unsolicited") {
        m_unsolicited.push_back(value);
    } else if (key == "echo") {
        if (value != "on" && value != "off") {
            error = "echo wants on or off";
            return false;
        }
        m_echo = value == "on";
    } else {
        error = "unknown key \"" + key + "\"";
        return false;
    }
    return true;
}

std::string FakePhone::Receive(const std::string& bytes)
{
    std::string out;
    for (char c : bytes) {
        if (c == '\n')
            continue;
        if (c != '\r') {
            m_pending += c;
            continue;
        }
        const std::string command = m_pending;
        m_pending.clear();
        out += Answer(command);
    }
    return out;
}

std::string FakePhone::Answer(const std::string& raw)
{
    const std::string command = Trimmed(raw);
    if (command.empty())
        return {};
    ++m_commandsSeen;
    const std::string upper = Upper(command);
    // A phone listening at another speed sees only noise and keeps quiet.
    if (upper == "ATE0" && m_echoOffSeen++ < m_ignoreFirst)
        return {};

    std::string body;
    if (upper == "ATE0") {
        body = Reply({});
    } else if (upper == "AT+CGMI") {
        body = Reply({m_manufacturer});
    } else if (upper == "AT+CGMM") {
        body = Reply({m_model});
    } else if (upper == "AT+CSCS?" && !m_characterSet.empty()) {
        body = Reply({"+CSCS: \"" + m_characterSet + "\""});
    } else if (upper.starts_with("AT+CPBS=\"") && upper.ends_with("\"") && upper.size() > 10) {
        const std::string name = upper.substr(9, upper.size() - 10);
        const auto found = m_storages.find(name);
        if (found == m_storages.end())
            body = Reply({}, "ERROR");
        else if (found->second.kind == Storage::CmeError)
            body = Reply({}, "+CME ERROR: 10");
        else if (found->second.kind == Storage::PlainError)
            body = Reply({}, "ERROR");
        else {
            m_selected = name;
            body = Reply({});
        }
    } else if (upper == "AT+CPBR=?") {
        const auto found = m_storages.find(m_selected);
        if (found == m_storages.end() || found->second.kind != Storage::Range)
            body = Reply({}, "ERROR");
        else
            body = Reply({"+CPBR: " + found->second.range});
    } else if (upper.starts_with("AT+CPBR=")) {
        body = Listing(command.substr(8));
    } else {
        body = Reply({}, "ERROR");
    }

    std::string out;
    if (m_echo)
        out = command + "\r";
    for (const auto& line : m_unsolicited)
        out += "\r\n" + line + "\r\n";
    m_unsolicited.clear();
    return out + body;
}

std::string FakePhone::Listing(const std::string& arguments)
{
    const auto comma = arguments.find(',');
    int first = 0;
    int last = 0;
    if (!ParseCount(Trimmed(arguments.substr(0, comma)), first) ||
        !ParseCount(comma == std::string::npos ? Trimmed(arguments) : Trimmed(arguments.substr(comma + 1)),
                    last) ||
        last < first)
        return Reply({}, "ERROR");
    const auto found = m_storages.find(m_selected);
    if (found == m_storages.end() || found->second.kind != Storage::Range)
        return Reply({}, "ERROR");

    std::vector<std::string> lines;
    for (const auto& entry : found->second.entries) {
        const int index = EntryIndex(entry);
        if (index >= 0 && (index < first || index > last))
            continue;
        if (m_silentAfter >= 0 && int(lines.size()) == m_silentAfter) {
            // The phone stops in the middle of the list: no more entries and no final line.
            std::string out;
            for (const auto& line : lines)
                out += "\r\n" + EntryLine(line) + "\r\n";
            return out;
        }
        lines.push_back(entry);
    }
    for (auto& line : lines)
        line = EntryLine(line);
    return Reply(lines);
}

std::string FakePhone::Reply(const std::vector<std::string>& lines, const std::string& final)
{
    std::string out;
    for (const auto& line : lines)
        out += "\r\n" + line + "\r\n";
    return out + "\r\n" + final + "\r\n";
}

} // namespace quillon
