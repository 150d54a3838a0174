#include "gateway/RequestLog.h"

#include "common/HexDigit.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <string_view>

#include <fcntl.h>
#include <unistd.h>

namespace quillon {

namespace {

std::string urlDecode(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < text.size() &&
                   std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
                   std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            // Both characters were checked as hex digits, so stoi cannot throw here. An incomplete
            // escape such as "%4" at the end of the text is copied as it stands.
            out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

// The parts match anywhere in the name and in any letter case, so "UserPassword" is secret. "pin"
// has to be the whole name, since it also occurs inside harmless words such as "shipping".
bool secretName(const std::string& decodedName)
{
    std::string name = decodedName;
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    static constexpr std::array<std::string_view, 6> parts = {"pass",   "pwd",   "ticket",
                                                              "secret", "token", "auth"};
    for (std::string_view p : parts)
        if (name.find(p) != std::string::npos)
            return true;
    return name == "pin";
}

// The end of the longest spelling of secret that starts at from (raw bytes, "%xx" escapes of either
// case, "+" for a space, mixed), or npos. A '%' of the secret may be written as itself or as "%25",
// so every way is followed at once.
size_t matchEnd(std::string_view text, size_t from, std::string_view secret)
{
    // Holds every position in the text that the secret's characters so far can lead to. With
    // secret "a%" and text "a%25", 'a' leads to 1, then '%' leads to both 2 (written as itself)
    // and 4 (written as "%25"), and 4 is returned.
    std::vector<size_t> ends{from};
    std::vector<size_t> next;
    for (const char c : secret) {
        next.clear();
        for (const size_t p : ends) {
            if (p >= text.size())
                continue;
            if (text[p] == c || (c == ' ' && text[p] == '+'))
                next.push_back(p + 1);
            if (text[p] == '%' && p + 2 < text.size()) {
                const int hi = hexDigitValue(text[p + 1]);
                const int lo = hexDigitValue(text[p + 2]);
                if (hi >= 0 && lo >= 0 && static_cast<char>(hi * 16 + lo) == c)
                    next.push_back(p + 3);
            }
        }
        if (next.empty())
            return std::string_view::npos;
        // Sorting puts the furthest end last for the return below, and dropping duplicates keeps
        // paths that meet from being followed twice.
        std::sort(next.begin(), next.end());
        next.erase(std::unique(next.begin(), next.end()), next.end());
        ends.swap(next);
    }
    return ends.back();
}

} // namespace

std::vector<std::string> RequestLog::secretFieldValues(const std::string& form)
{
    std::vector<std::string> values;
    size_t start = 0;
    while (start <= form.size()) {
        size_t end = form.find('&', start);
        if (end == std::string::npos)
            end = form.size();
        std::string_view field(form.data() + start, end - start);
        const size_t eq = field.find('=');
        // Names are decoded before the test, so an escaped one such as "p%61ss" is recognised too.
        // A field without "=" has no value to collect.
        if (eq != std::string_view::npos && secretName(urlDecode(field.substr(0, eq)))) {
            std::string value = urlDecode(field.substr(eq + 1));
            if (!value.empty())
                values.push_back(std::move(value));
        }
        start = end + 1;
    }
    return values;
}

std::string RequestLog::maskText(const std::string& text, const std::vector<std::string>& secrets)
{
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        // The longest match at this position wins, whatever the order of the secrets: with "abc"
        // and "abcd", the text "abcd" becomes "***" and not "***d".
        size_t longest = std::string::npos;
        for (const std::string& s : secrets) {
            // Most positions cannot start a spelling of the secret: keep the search cheap on long texts.
            const char c = text[i];
            // Empty secrets are skipped, as they would match everywhere without moving on. '%' is
            // let through because any first character may be written as an escape.
            if (s.empty() || (c != s[0] && c != '%' && !(c == '+' && s[0] == ' ')))
                continue;
            const size_t end = matchEnd(text, i, s);
            if (end != std::string::npos && (longest == std::string::npos || end > longest))
                longest = end;
        }
        if (longest == std::string::npos) {
            out += text[i++];
        } else {
            out += "***";
            // Goes on behind the whole spelling, so no part of it is copied or matched again.
            i = longest;
        }
    }
    return out;
}

std::string RequestLog::maskSecrets(const std::string& form, const std::vector<std::string>& secretValues)
{
    std::string out;
    size_t start = 0;
    while (true) {
        size_t end = form.find('&', start);
        std::string_view field(form.data() + start, (end == std::string::npos ? form.size() : end) - start);
        size_t eq = field.find('=');
        if (eq == std::string_view::npos) {
            // Copied as it is for now; the pass over the whole form at the end still masks secrets
            // in it.
            out += field;
        } else {
            std::string_view value = field.substr(eq + 1);
            std::string decoded = urlDecode(value);
            bool secret = secretName(urlDecode(field.substr(0, eq)));
            // The value is compared both decoded and raw, since a secret may have been put into
            // the form without encoding.
            for (const std::string& s : secretValues)
                if (!s.empty() && (decoded == s || value == s))
                    secret = true;
            out += field.substr(0, eq + 1);
            out += secret ? std::string_view("***") : value;
        }
        if (end == std::string::npos)
            break;
        out += '&';
        start = end + 1;
    }
    // Values found under secret names join the given ones, taken from the original form because
    // out already has them blanked. "ticket=XY12&ref=XY12" is "ticket=***&ref=XY12" at this point
    // and ends as "ticket=***&ref=***".
    std::vector<std::string> all = secretValues;
    for (std::string& v : secretFieldValues(form))
        all.push_back(std::move(v));
    return maskText(out, all);
}

namespace {

// Each line feed written as CR LF, at the end of the file.
bool appendCrLf(const std::string& path, const std::string& text)
{
    std::string crlf;
    crlf.reserve(text.size() + 8);
    for (char c : text) {
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    // The log may hold phone numbers and texts: only its owner may read it, and a link planted in its
    // place is not followed.
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    size_t done = 0;
    while (done < crlf.size()) {
        // write may take only part of the data, so the loop goes on from where it stopped; an
        // error ends it and the result is false.
        ssize_t n = ::write(fd, crlf.data() + done, crlf.size() - done);
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    return done == crlf.size();
}

} // namespace

// Nothing is masked here: host, page and form go into the file as passed, so the caller hands over
// text that is already masked.
bool RequestLog::append(const std::string& path, const std::string& host, int method, const std::string& page,
                        const std::string& form)
{
    return appendCrLf(path, "Send: I'm opening a connection with the address " + host +
                                "\n\t\t\t\t\tThe metod is " + (method == 1 ? "GET" : "POST") +
                                "\n\t\t\t\t\tThe page is " + page + "\n\t\t\t\t\tThe data is " + form + "\n");
}

bool RequestLog::appendHeaders(const std::string& path, const std::vector<std::string>& headers)
{
    std::string text;
    for (const std::string& line : headers)
        text += "\t\t\t\t\tThe header is " + line + "\n";
    return text.empty() || appendCrLf(path, text);
}

// The tabs line the error up under the entry's other lines; the text is written unmasked, like the
// rest.
bool RequestLog::appendError(const std::string& path, const std::string& error)
{
    return appendCrLf(path, "\t\t\t\t\tThe error is " + error + "\n");
}

} // namespace quillon
