#include "SimText.h"

#include "common/Cp1252.h"
#include "common/HexDigit.h"
#include "common/PeopleText.h"

#include <cstdio>

namespace quillon::simtext {

std::string urlDecode(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && hexDigitValue(text[i + 1]) >= 0 &&
                   hexDigitValue(text[i + 2]) >= 0) {
            out += static_cast<char>(hexDigitValue(text[i + 1]) * 16 + hexDigitValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string base64(const std::string& data)
{
    static const char* table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < data.size(); i += 3) {
        unsigned v = (static_cast<unsigned char>(data[i]) << 16) |
                     (static_cast<unsigned char>(data[i + 1]) << 8) | static_cast<unsigned char>(data[i + 2]);
        out += table[(v >> 18) & 63];
        out += table[(v >> 12) & 63];
        out += table[(v >> 6) & 63];
        out += table[v & 63];
    }
    if (i + 1 == data.size()) {
        unsigned v = static_cast<unsigned char>(data[i]) << 16;
        out += table[(v >> 18) & 63];
        out += table[(v >> 12) & 63];
        out += "==";
    } else if (i + 2 == data.size()) {
        unsigned v =
            (static_cast<unsigned char>(data[i]) << 16) | (static_cast<unsigned char>(data[i + 1]) << 8);
        out += table[(v >> 18) & 63];
        out += table[(v >> 12) & 63];
        out += table[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

bool base64Decode(const std::string& text, std::string& data)
{
    data.clear();
    unsigned value = 0;
    int bits = 0;
    size_t padding = 0;
    for (char c : text) {
        int digit;
        if (c >= 'A' && c <= 'Z')
            digit = c - 'A';
        else if (c >= 'a' && c <= 'z')
            digit = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            digit = c - '0' + 52;
        else if (c == '+')
            digit = 62;
        else if (c == '/')
            digit = 63;
        else if (c == '=' && ++padding <= 2)
            continue;
        else
            return false;
        if (padding > 0)
            return false; // nothing after the padding
        value = (value << 6) | static_cast<unsigned>(digit);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            data += static_cast<char>((value >> bits) & 0xFF);
        }
    }
    return (text.size() % 4) == 0 || padding == 0;
}

std::string jsonEscaped(const std::string& utf8)
{
    std::string out = "\"";
    for (char c : utf8) {
        unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", u);
            out += buf;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string json(const std::string& cp1252)
{
    return jsonEscaped(Cp1252::toUtf8(cp1252));
}

std::string jsonText(const std::string& bytes)
{
    return jsonEscaped(PeopleText::IsUtf8(bytes) ? bytes : Cp1252::toUtf8(bytes));
}

std::string lowerAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

bool isSecretName(const std::string& name)
{
    const std::string n = lowerAscii(name);
    if (n == "authorization" || n == "proxy-authorization" || n == "cookie")
        return true;
    for (const char* part : {"pass", "key", "token", "secret"})
        if (n.find(part) != std::string::npos)
            return true;
    return false;
}

std::string jsonPairs(const std::vector<std::pair<std::string, std::string>>& pairs)
{
    std::string out = "[";
    for (const auto& [name, value] : pairs) {
        if (out.size() > 1)
            out += ',';
        out += "[" + jsonText(name) + "," + (isSecretName(name) ? std::string("\"***\"") : jsonText(value)) +
               "]";
    }
    return out + "]";
}

std::string credentials(const std::string& header, const std::string& scheme)
{
    if (header.size() <= scheme.size() || lowerAscii(header.substr(0, scheme.size())) != lowerAscii(scheme) ||
        header[scheme.size()] != ' ')
        return {};
    size_t start = header.find_first_not_of(' ', scheme.size());
    return start == std::string::npos ? std::string() : header.substr(start);
}

std::string errorPage(int status)
{
    return "<html><body><h1>" + std::to_string(status) +
           " Errore del server</h1><p>Riprovare piu' tardi.</p></body></html>\n";
}

std::string localPath(const std::string& path)
{
    if (path.rfind("http://", 0) != 0)
        return path;
    size_t slash = path.find('/', 7);
    return slash == std::string::npos ? "/" : path.substr(slash);
}

std::vector<std::pair<std::string, std::string>> parseForm(const std::string& form)
{
    std::vector<std::pair<std::string, std::string>> fields;
    size_t start = 0;
    while (start <= form.size() && !form.empty()) {
        size_t end = form.find('&', start);
        if (end == std::string::npos)
            end = form.size();
        std::string item = form.substr(start, end - start);
        if (!item.empty()) {
            size_t eq = item.find('=');
            if (eq == std::string::npos)
                fields.emplace_back(urlDecode(item), std::string());
            else
                fields.emplace_back(urlDecode(item.substr(0, eq)), urlDecode(item.substr(eq + 1)));
        }
        start = end + 1;
    }
    return fields;
}

} // namespace quillon::simtext
