#include "PhonebookCommands.h"

#include "GsmText.h"

#include <algorithm>

namespace quillon {

using namespace PhoneText;

namespace {

// The index an entry line starts with, or -1 when it has none.
int EntryIndex(const std::string& entry)
{
    int index = -1;
    return ParseCount(Trimmed(entry.substr(0, entry.find(','))), index) ? index : -1;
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

Key PhonebookCommands::ReadKey(const std::string& key, const std::string& value, int line, std::string& error)
{
    if (key.starts_with("storage ") || key.starts_with("entry ")) {
        const bool isStorage = key.starts_with("storage ");
        const std::string name = Upper(Trimmed(key.substr(key.find(' '))));
        if (name.empty()) {
            error = "missing storage name";
            return Key::Bad;
        }
        if (!isStorage) {
            m_storages[name].entries.push_back(value);
            m_entryStorages.emplace_back(line, name);
            return Key::Read;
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
            return Key::Bad;
        }
    } else if (key == "silent-after") {
        if (!ParseCount(value, m_silentAfter)) {
            error = "bad count \"" + value + "\"";
            return Key::Bad;
        }
    } else if (key == "charset") {
        if (value.empty() || value.find('"') != std::string::npos) {
            error = "charset wants a name such as GSM, IRA, UCS2 or 8859-1";
            return Key::Bad;
        }
        m_characterSet = value;
    } else {
        return Key::Unknown;
    }
    return Key::Read;
}

bool PhonebookCommands::EndScript(std::string& error)
{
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

std::optional<std::string> PhonebookCommands::Answer(const std::string& command, const std::string& upper,
                                                     const SimNetwork& sim)
{
    if (upper == "AT+CSCS?" && !m_characterSet.empty()) {
        return Reply({"+CSCS: \"" + m_characterSet + "\""});
    } else if (upper.starts_with("AT+CPBS=\"") && upper.ends_with("\"") && upper.size() > 10) {
        if (sim.Locked())
            return sim.CmeError(sim.LockedCme());
        const std::string name = upper.substr(9, upper.size() - 10);
        const auto found = m_storages.find(name);
        if (found == m_storages.end())
            return Reply({}, "ERROR");
        if (found->second.kind == Storage::CmeError)
            return sim.CmeError(10);
        if (found->second.kind == Storage::PlainError)
            return Reply({}, "ERROR");
        m_selected = name;
        return Reply({});
    } else if (upper == "AT+CPBR=?") {
        if (sim.Locked())
            return sim.CmeError(sim.LockedCme());
        const auto found = m_storages.find(m_selected);
        if (found == m_storages.end() || found->second.kind != Storage::Range)
            return Reply({}, "ERROR");
        return Reply({"+CPBR: " + found->second.range});
    } else if (upper.starts_with("AT+CPBR=")) {
        if (sim.Locked())
            return sim.CmeError(sim.LockedCme());
        return Listing(command.substr(8));
    }
    return std::nullopt;
}

std::string PhonebookCommands::Listing(const std::string& arguments) const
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

std::string PhonebookCommands::EntryLine(const std::string& entry) const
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

std::string PhonebookCommands::InCharacterSet(const std::string& utf8) const
{
    const std::string set = Upper(m_characterSet);
    if (set == "GSM")
        return GsmText::ToGsm(GsmText::CodePoints(utf8));
    if (set == "UCS2")
        return GsmText::ToHexUcs2(GsmText::CodePoints(utf8));
    if (set == "IRA")
        return ToBytes(GsmText::CodePoints(utf8), 0x7F);
    if (set == "8859-1")
        return ToBytes(GsmText::CodePoints(utf8), 0xFF);
    return utf8;
}

} // namespace quillon
