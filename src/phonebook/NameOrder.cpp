#include "phonebook/NameOrder.h"

#include "common/QtText.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <array>
#include <vector>

namespace quillon {

namespace {

QCollator& collator()
{
    // A collator is not to be shared between threads; each thread that sorts keeps its own.
    thread_local QCollator italian = [] {
        QCollator c(QLocale(QLocale::Italian, QLocale::Italy));
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return italian;
}

// The collation rank (1 and up) of each printable ASCII character; 0 for the others, which the collator
// may skip or weigh as several (control characters, bytes above 0x7E). Such texts take the collator.
using Ranks = std::array<uint8_t, 128>;

const Ranks& ranks()
{
    static const Ranks table = [] {
        std::vector<char> chars;
        for (int c = 0x20; c < 0x7F; ++c)
            chars.push_back(static_cast<char>(c));
        QCollator& order = collator();
        const auto compare = [&](char a, char b) {
            return order.compare(QString(QChar(a)), QString(QChar(b)));
        };
        std::stable_sort(chars.begin(), chars.end(), [&](char a, char b) { return compare(a, b) < 0; });
        Ranks r{};
        uint8_t rank = 0;
        for (size_t i = 0; i < chars.size(); ++i) {
            if (i == 0 || compare(chars[i - 1], chars[i]) != 0)
                ++rank;
            r[static_cast<unsigned char>(chars[i])] = rank;
        }
        return r;
    }();
    return table;
}

uint8_t rankOf(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return u < 128 ? ranks()[u] : 0;
}

} // namespace

int NameOrder::Compare(const std::string& a, const std::string& b)
{
    // Printable ASCII on both sides: each character weighs one rank, compared in turn.
    const size_t n = std::min(a.size(), b.size());
    bool plain = true;
    for (size_t i = 0; i < n && plain; ++i) {
        const uint8_t ra = rankOf(a[i]);
        const uint8_t rb = rankOf(b[i]);
        if (ra == 0 || rb == 0)
            plain = false;
        else if (ra != rb)
            return ra < rb ? -1 : 1;
    }
    if (plain) {
        const std::string& longer = a.size() < b.size() ? b : a;
        for (size_t i = n; i < longer.size() && plain; ++i)
            plain = rankOf(longer[i]) != 0;
        if (plain)
            return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
    }
    const int r = collator().compare(toQString(a), toQString(b));
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

bool NameOrder::PrefixKey(const std::string& text, size_t chars, uint64_t& key)
{
    chars = std::min(chars, kKeyChars);
    key = 0;
    for (size_t i = 0; i < chars; ++i) {
        uint8_t rank = 0;
        if (i < text.size()) {
            rank = rankOf(text[i]);
            if (rank == 0)
                return false;
        }
        key = (key << 7) | rank;
    }
    return true;
}

} // namespace quillon
