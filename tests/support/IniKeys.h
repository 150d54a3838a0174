#pragma once

#include <map>
#include <string>

namespace quillon::test {

// Every key of an INI text as "[section]key", with its value as written.
inline std::map<std::string, std::string> iniKeys(const std::string& text)
{
    std::map<std::string, std::string> keys;
    std::string section;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line.front() == '[')
            section = line;
        else if (const size_t eq = line.find('='); eq != std::string::npos)
            keys[section + line.substr(0, eq)] = line.substr(eq + 1);
        start = end + 1;
    }
    return keys;
}

} // namespace quillon::test
