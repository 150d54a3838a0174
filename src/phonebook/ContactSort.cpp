#include "phonebook/ContactSort.h"

#include "phonebook/NameOrder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace quillon {

namespace {

constexpr std::array<unsigned char, 256> makeFoldTable()
{
    std::array<unsigned char, 256> table{};
    for (int i = 0; i < 256; ++i) {
        int c = i;
        if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
            c += 32;
        else if (c == 0x8A || c == 0x8C || c == 0x8E) // S caron, OE, Z caron
            c += 16;
        else if (c == 0x9F) // Y diaeresis
            c = 0xFF;
        table[i] = static_cast<unsigned char>(c);
    }
    return table;
}

constexpr std::array<unsigned char, 256> kFold = makeFoldTable();

int sign(double d)
{
    return d < 0 ? -1 : (d > 0 ? 1 : 0);
}

int surnameRule(const Contact& a, const Contact& b)
{
    if (int r = NameOrder::Compare(a.cognome, b.cognome))
        return r;
    return NameOrder::Compare(a.nome, b.nome);
}

} // namespace

unsigned char ContactSort::FoldCase(unsigned char c)
{
    return kFold[c];
}

int ContactSort::CompareNoCase(const std::string& a, const std::string& b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const int ca = kFold[static_cast<unsigned char>(a[i])];
        const int cb = kFold[static_cast<unsigned char>(b[i])];
        if (ca != cb)
            return ca - cb;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

int ContactSort::CompareExact(const std::string& a, const std::string& b)
{
    // std::string compares chars, which are signed here; bytes above 0x7F must sort after ASCII.
    const size_t n = std::min(a.size(), b.size());
    if (n) {
        if (int r = std::memcmp(a.data(), b.data(), n))
            return r;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

std::string ContactSort::Folded(const std::string& text)
{
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(kFold[static_cast<unsigned char>(c)]);
    return out;
}

double ContactSort::LinearDate(const OleDate& date)
{
    const double v = date.value;
    if (v >= 0)
        return v;
    const double days = std::trunc(v);
    return days + (days - v);
}

int ContactSort::Compare(const Contact& a, const Contact& b, int column)
{
    switch (column) {
    case 0:
        if (a.ordine != b.ordine)
            return a.ordine < b.ordine ? -1 : 1;
        return surnameRule(a, b);
    case 1:
        if (int r = NameOrder::Compare(a.nome, b.nome))
            return r;
        return NameOrder::Compare(a.cognome, b.cognome);
    case 2:
        return surnameRule(a, b);
    case 3:
        if (int r = NameOrder::Compare(a.descrizione, b.descrizione))
            return r;
        return surnameRule(a, b);
    case 4:
        if (int r = CompareExact(a.intpref, b.intpref))
            return r;
        [[fallthrough]];
    case 5:
        if (int r = CompareExact(a.oppref, b.oppref))
            return r;
        [[fallthrough]];
    case 6:
        return CompareExact(a.numero, b.numero);
    case 7:
        if (int r = CompareExact(a.email, b.email))
            return r;
        return surnameRule(a, b);
    case 8:
        if (int r = sign(LinearDate(a.dataNascita) - LinearDate(b.dataNascita)))
            return r;
        return surnameRule(a, b);
    default:
        return 0;
    }
}

namespace {

// The first bytes of a text, padded with zero bytes. Cutting and padding keep the order of the texts
// (a zero byte in the text only makes keys tie), so unequal keys order their texts.
uint64_t prefixKey(const std::string& text, size_t bytes)
{
    uint64_t key = 0;
    for (size_t i = 0; i < bytes; ++i) {
        unsigned char c = i < text.size() ? static_cast<unsigned char>(text[i]) : 0;
        key = (key << 8) | c;
    }
    return key;
}

// Doubles in an unsigned order.
uint64_t dateKey(double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return (bits & (uint64_t{1} << 63)) ? ~bits : bits | (uint64_t{1} << 63);
}

struct Keyed
{
    uint64_t key;
    const Contact* contact;
    bool valid;
};

// A key that orders two contacts whenever both keys are valid and differ; ties and invalid keys go to
// the whole comparison chain. The keys sit side by side in memory, so most comparisons never touch the
// contacts themselves.
Keyed nameKey(const Contact* c, const std::string& text, uint64_t high = 0, bool highValid = true)
{
    uint64_t key = 0;
    const bool valid = NameOrder::PrefixKey(text, NameOrder::kKeyChars, key);
    return {high | key, c, valid && highValid};
}

Keyed keyOf(const Contact* c, int column)
{
    switch (column) {
    case 0:
        // The order in the top byte, the surname's first characters below it.
        return nameKey(c, c->cognome, uint64_t{c->ordine} << 56, c->ordine < 256);
    case 1:
        return nameKey(c, c->nome);
    case 2:
        return nameKey(c, c->cognome);
    case 3:
        return nameKey(c, c->descrizione);
    case 4: {
        // A short international prefix without zero bytes is told apart by its padded three bytes.
        const bool shortPrefix = c->intpref.size() <= 3 && c->intpref.find('\0') == std::string::npos;
        return {(prefixKey(c->intpref, 3) << 40) | prefixKey(c->oppref, 5), c, shortPrefix};
    }
    case 5:
        return {prefixKey(c->oppref, 8), c, true};
    case 6:
        return {prefixKey(c->numero, 8), c, true};
    case 7:
        return {prefixKey(c->email, 8), c, true};
    case 8: {
        double d = ContactSort::LinearDate(c->dataNascita);
        if (d == 0)
            d = 0; // -0.0 ties with 0.0
        return {dateKey(d), c, d == d};
    }
    default:
        return {0, c, true};
    }
}

} // namespace

void ContactSort::Sort(std::vector<const Contact*>& view, int column)
{
    std::vector<Keyed> keyed;
    keyed.reserve(view.size());
    for (const Contact* c : view)
        keyed.push_back(keyOf(c, column));
    std::sort(keyed.begin(), keyed.end(), [column](const Keyed& a, const Keyed& b) {
        if (a.valid && b.valid && a.key != b.key)
            return a.key < b.key;
        return Compare(*a.contact, *b.contact, column) < 0;
    });
    for (size_t i = 0; i < keyed.size(); ++i)
        view[i] = keyed[i].contact;
}

} // namespace quillon
