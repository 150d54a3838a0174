#include "common/LanguagePack.h"

#include "common/Cp1252.h"
#include "common/FileIo.h"
#include "common/StringTable.h"

#include <charconv>

namespace quillon {

namespace {

std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

std::optional<std::string> unescape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (++i == text.size())
            return std::nullopt;
        switch (text[i]) {
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case 'r':
            out += '\r';
            break;
        case '\\':
            out += '\\';
            break;
        default:
            return std::nullopt;
        }
    }
    return out;
}

} // namespace

std::optional<LanguagePack::Entries> LanguagePack::Parse(std::string_view utf8)
{
    if (utf8.substr(0, 3) == "\xEF\xBB\xBF")
        utf8.remove_prefix(3);
    Entries entries;
    while (!utf8.empty()) {
        const size_t end = utf8.find('\n');
        std::string_view line = utf8.substr(0, end);
        utf8.remove_prefix(end == std::string_view::npos ? utf8.size() : end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const std::string_view bare = trim(line);
        if (bare.empty() || bare.front() == '#' || bare.front() == ';')
            continue;

        const size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            return std::nullopt;
        const std::string_view number = trim(line.substr(0, eq));
        int id = 0;
        const auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), id);
        if (number.empty() || ec != std::errc() || ptr != number.data() + number.size())
            return std::nullopt;
        // The text is kept as written after "=": some texts start or end with spaces on purpose.
        std::optional<std::string> text = unescape(line.substr(eq + 1));
        if (!text)
            return std::nullopt;
        entries[id] = Cp1252::fromUtf8(*text);
    }
    return entries;
}

std::vector<int> LanguagePack::Missing(const Entries& entries)
{
    std::vector<int> missing;
    for (int id : StringTable::ids())
        if (!entries.count(id))
            missing.push_back(id);
    return missing;
}

bool LanguagePack::Load(const std::vector<std::string>& folders)
{
    for (const std::string& folder : folders) {
        if (folder.empty())
            continue;
        const std::string path = folder + "/" + kFileName;
        if (!FileIo::exists(path))
            continue;
        std::string data;
        if (!FileIo::readFile(path, data))
            return false;
        std::optional<Entries> entries = Parse(data);
        if (!entries || !Missing(*entries).empty())
            return false;
        Entries known;
        for (int id : StringTable::ids())
            known.emplace(id, std::move((*entries)[id]));
        StringTable::replaceWith(std::move(known));
        return true;
    }
    return false;
}

} // namespace quillon
