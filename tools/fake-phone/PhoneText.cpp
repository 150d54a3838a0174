#include "PhoneText.h"

#include <cctype>
#include <cstdlib>
#include <sstream>

namespace quillon::PhoneText {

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

bool ParseAmount(const std::string& text, const std::string& unit, int& value)
{
    const auto space = text.find(' ');
    return space != std::string::npos && Trimmed(text.substr(space)) == unit &&
           ParseCount(text.substr(0, space), value);
}

bool ReadNumber(const std::string& key, const std::string& value, int limit, int& target, std::string& error)
{
    int n = 0;
    if (!ParseCount(value, n) || n > limit) {
        error = key + " wants a number up to " + std::to_string(limit) + ", not \"" + value + "\"";
        return false;
    }
    target = n;
    return true;
}

std::vector<std::string> Fields(const std::string& text)
{
    std::vector<std::string> fields;
    std::istringstream in(text);
    std::string field;
    while (std::getline(in, field, ','))
        fields.push_back(Trimmed(field));
    if (!text.empty() && text.back() == ',')
        fields.emplace_back();
    return fields;
}

std::string Unquoted(const std::string& text)
{
    const std::string t = Trimmed(text);
    if (t.size() >= 2 && t.front() == '"' && t.back() == '"')
        return t.substr(1, t.size() - 2);
    return t;
}

bool Unescaped(const std::string& text, std::string& bytes, std::string& error)
{
    bytes.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            bytes += text[i];
            continue;
        }
        const char kind = i + 1 < text.size() ? text[++i] : '\0';
        switch (kind) {
        case 'r':
            bytes += '\r';
            break;
        case 'n':
            bytes += '\n';
            break;
        case 't':
            bytes += '\t';
            break;
        case '\\':
            bytes += '\\';
            break;
        case 'x': {
            const std::string digits = text.substr(i + 1, 2);
            if (digits.size() != 2 || !std::isxdigit(static_cast<unsigned char>(digits[0])) ||
                !std::isxdigit(static_cast<unsigned char>(digits[1]))) {
                error = "\\x wants two hex digits";
                return false;
            }
            bytes += static_cast<char>(std::strtol(digits.c_str(), nullptr, 16));
            i += 2;
            break;
        }
        default:
            error = kind ? std::string("unknown escape \\") + kind : std::string("a lone \\ at the end");
            return false;
        }
    }
    return true;
}

std::string Reply(const std::vector<std::string>& lines, const std::string& final)
{
    std::string out;
    for (const auto& line : lines)
        out += "\r\n" + line + "\r\n";
    return out + "\r\n" + final + "\r\n";
}

std::string CmsError(int code)
{
    return "\r\n+CMS ERROR: " + std::to_string(code) + "\r\n";
}

} // namespace quillon::PhoneText
