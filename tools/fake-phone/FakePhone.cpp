#include "FakePhone.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sstream>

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

} // namespace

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
                out += "\r\n+CPBR: " + line + "\r\n";
            return out;
        }
        lines.push_back(entry);
    }
    for (auto& line : lines)
        line = "+CPBR: " + line;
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
