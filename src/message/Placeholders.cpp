#include "message/Placeholders.h"

#include "message/SmsRecord.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>

namespace quillon {

namespace {

inline unsigned char lowerAscii(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c;
}

// First match at or after from, comparing A-Z without case; npos when there is none.
size_t findNoCase(std::string_view s, std::string_view p, size_t from)
{
    if (p.empty() || p.size() > s.size())
        return std::string_view::npos;
    const size_t last = s.size() - p.size();
    const unsigned char lower = lowerAscii(static_cast<unsigned char>(p[0]));
    const unsigned char upper =
        (lower >= 'a' && lower <= 'z') ? static_cast<unsigned char>(lower - 32) : lower;
    for (size_t i = from; i <= last; ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c != lower && c != upper)
            continue;
        size_t j = 1;
        while (j < p.size() && lowerAscii(static_cast<unsigned char>(s[i + j])) ==
                                   lowerAscii(static_cast<unsigned char>(p[j])))
            ++j;
        if (j == p.size())
            return i;
    }
    return std::string_view::npos;
}

// The generator behind "<rand>" unless a test installs another: the classic linear congruential one,
// never seeded, so every run draws the same sequence.
std::atomic<uint32_t> g_seed{1};

int builtInRandom()
{
    uint32_t seed = g_seed.load(std::memory_order_relaxed);
    uint32_t next;
    do {
        next = seed * 214013u + 2531011u;
    } while (!g_seed.compare_exchange_weak(seed, next, std::memory_order_relaxed));
    return static_cast<int>((next >> 16) & 0x7FFF);
}

std::mutex g_sourceMutex;
Placeholders::RandomSource g_source;

// Nothing in angle brackets means nothing for a stage to replace.
bool mayHoldWords(const std::string& s)
{
    return s.find('<') != std::string::npos;
}

constexpr std::string_view kLoginWord = "<login>";
constexpr std::string_view kPasswordWord = "<password>";

// The recipient's words; each works on the result of the one before.
void expandRecipient(const Contact& to, std::string& s)
{
    if (!mayHoldWords(s))
        return;
    ReplaceIgnoringCase(s, "<number>", to.numero, true);
    ReplaceIgnoringCase(s, "<intpref>", to.intpref, true);
    ReplaceIgnoringCase(s, "<oppref>", to.oppref, true);
    ReplaceIgnoringCase(s, "<name>", to.nome, true);
    ReplaceIgnoringCase(s, "<surname>", to.cognome, true);
    ReplaceIgnoringCase(s, "<description>", to.descrizione, true);
}

} // namespace

int ReplaceIgnoringCase(std::string& subject, std::string_view pattern, std::string_view replacement,
                        bool all)
{
    size_t q = findNoCase(subject, pattern, 0);
    if (q == std::string_view::npos)
        return 0;
    std::string out;
    out.reserve(subject.size() + replacement.size());
    size_t copied = 0;
    int count = 0;
    while (q != std::string_view::npos) {
        out.append(subject, copied, q - copied);
        out.append(replacement);
        copied = q + pattern.size();
        ++count;
        if (!all)
            break;
        q = findNoCase(subject, pattern, copied);
    }
    out.append(subject, copied, std::string::npos);
    subject = std::move(out);
    return count;
}

int FindIgnoringCase(std::string_view subject, std::string_view pattern, int start)
{
    const size_t from = start < 0 ? 0 : static_cast<size_t>(start);
    if (from > subject.size())
        return -1;
    if (pattern.empty())
        return static_cast<int>(from);
    const size_t q = findNoCase(subject, pattern, from);
    return q == std::string_view::npos ? -1 : static_cast<int>(q);
}

namespace Placeholders {

RandomSource SetRandomSource(RandomSource source)
{
    std::lock_guard<std::mutex> lock(g_sourceMutex);
    RandomSource previous = std::move(g_source);
    g_source = std::move(source);
    return previous;
}

int DrawRandom()
{
    int r;
    {
        std::lock_guard<std::mutex> lock(g_sourceMutex);
        r = g_source ? g_source() : builtInRandom();
    }
    return std::clamp(r, 0, 32767);
}

std::string FormatLocalTime(int32_t time, const char* pattern)
{
    if (pattern == nullptr || *pattern == '\0')
        return {};
    const std::time_t t = time;
    std::tm tm{};
#ifdef _WIN32
    if (localtime_s(&tm, &t) != 0)
        return {};
#else
    if (localtime_r(&t, &tm) == nullptr)
        return {};
#endif
    // strftime gives 0 both for an empty result and for a buffer too small: grow a few times.
    for (size_t size = 64 + 4 * std::strlen(pattern); size <= (1u << 20); size *= 4) {
        std::string out(size, '\0');
        const size_t n = std::strftime(out.data(), out.size(), pattern, &tm);
        if (n > 0) {
            out.resize(n);
            return out;
        }
    }
    return {};
}

void ExpandRecordFields(const SmsRecord& sms, std::string& s, int charsLeft)
{
    if (!mayHoldWords(s))
        return;
    const Contact& from = sms.sender;
    // The login and the password go only where the template itself asks for them: a recipient's
    // name or number, or the login, that holds "<password>" must never carry the password to the
    // recipient or the gateway. The pieces between those words get the recipient's data exactly as
    // the whole string would (no recipient word can reach across "<login>" or "<password>").
    std::string out;
    size_t pos = 0;
    for (;;) {
        const size_t login = findNoCase(s, kLoginWord, pos);
        const size_t password = findNoCase(s, kPasswordWord, pos);
        const size_t q = std::min(login, password);
        std::string piece = s.substr(pos, q == std::string::npos ? std::string::npos : q - pos);
        expandRecipient(sms.recipient, piece);
        out += piece;
        if (q == std::string::npos)
            break;
        const bool isLogin = q == login;
        out += isLogin ? sms.login : sms.password;
        pos = q + (isLogin ? kLoginWord.size() : kPasswordWord.size());
    }
    s = std::move(out);
    const Contact& to = sms.recipient;
    ReplaceIgnoringCase(s, "<sender>", from.nome, true);
    ReplaceIgnoringCase(s, "<sendernum>", from.numero, true);
    ReplaceIgnoringCase(s, "<senderintpref>", from.intpref, true);
    ReplaceIgnoringCase(s, "<senderoppref>", from.oppref, true);
    ReplaceIgnoringCase(s, "<email>", to.email, true);
    ReplaceIgnoringCase(s, "<chleft>", std::to_string(charsLeft), true);
}

void ExpandPartNumbers(std::string& s, int partNumber, int partCount)
{
    if (!mayHoldWords(s))
        return;
    ReplaceIgnoringCase(s, "<nofsms>", std::to_string(partCount), true);
    ReplaceIgnoringCase(s, "<subsms>", std::to_string(partNumber), true);
}

void ExpandTimeAndRandom(const SmsRecord& sms, std::string& s, bool drawRandom)
{
    if (!mayHoldWords(s))
        return;
    static constexpr struct
    {
        const char* word;
        const char* pattern;
    } kDateWords[] = {
        {"<day>", "%d"},      {"<month>", "%m"}, {"<year>", "%y"},
        {"<longyear>", "%Y"}, {"<hour>", "%H"},  {"<minute>", "%M"},
    };
    for (const auto& w : kDateWords) {
        if (findNoCase(s, w.word, 0) != std::string_view::npos)
            ReplaceIgnoringCase(s, w.word, FormatLocalTime(sms.time, w.pattern), true);
    }
    if (findNoCase(s, "<rand>", 0) != std::string_view::npos) {
        // Every value of r / 32767 with seven decimals has the same nine characters.
        char value[32] = "0.0000000";
        if (drawRandom)
            std::snprintf(value, sizeof value, "%2.7f", DrawRandom() / 32767.0);
        ReplaceIgnoringCase(s, "<rand>", value, true);
    }
}

} // namespace Placeholders
} // namespace quillon
