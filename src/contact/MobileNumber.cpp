#include "contact/MobileNumber.h"

#include "common/ArchiveReader.h"
#include "common/ArchiveWriter.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <string_view>

namespace quillon {

namespace {

std::atomic<int> g_archiveVersion{2};

// Operator prefixes of Italian mobile networks: anything else is a land-line area code.
constexpr std::array<std::string_view, 20> kMobilePrefixes = {
    "320", "328", "329", "330", "333", "334", "335", "336", "337", "338",
    "339", "340", "347", "348", "349", "360", "368", "380", "388", "389",
};

// An Italian mobile number written the national way: no "+", "00" or leading "0", nine or ten digits
// beginning with 3, separators aside. Read by the country code it would otherwise lose its first two
// digits to.
bool isNationalMobile(const std::string& text)
{
    if (text.empty() || text[0] != '3')
        return false;
    int digits = 0;
    for (char c : text) {
        if (c >= '0' && c <= '9')
            ++digits;
        else if (c != '-')
            return false;
    }
    return digits == 9 || digits == 10;
}

// Substring that takes what is there: a number typed short must not throw.
std::string part(const std::string& text, size_t from, size_t count = std::string::npos)
{
    if (from >= text.size())
        return {};
    return text.substr(from, count);
}

} // namespace

int MobileNumber::SetArchiveVersion(int version)
{
    return g_archiveVersion.exchange(version);
}

int MobileNumber::ArchiveVersion()
{
    return g_archiveVersion.load();
}

void MobileNumber::Write(ArchiveWriter& ar) const
{
    const int version = ArchiveVersion();
    if (version != 1 && version != 2)
        return;
    ar.writeU32(static_cast<uint32_t>(version));
    ar.writeString(nome);
    if (version == 2)
        ar.writeString(descrizione);
    ar.writeString(intpref);
    ar.writeString(oppref);
    ar.writeString(numero);
}

bool MobileNumber::Read(ArchiveReader& ar)
{
    const uint32_t version = ar.readU32();
    if (!ar.ok())
        return false;
    // A layout this reader does not know holds nothing more; the enclosing record reads on after it.
    if (version != 1 && version != 2)
        return true;
    std::string newNome = ar.readString();
    std::string newDescrizione;
    if (version == 2)
        newDescrizione = ar.readString();
    std::string newIntpref = ar.readString();
    std::string newOppref = ar.readString();
    std::string newNumero = ar.readString();
    if (!ar.ok())
        return false;
    nome = std::move(newNome);
    if (version == 2)
        descrizione = std::move(newDescrizione);
    intpref = std::move(newIntpref);
    oppref = std::move(newOppref);
    numero = std::move(newNumero);
    return true;
}

void MobileNumber::Clear()
{
    numero.clear();
    intpref.clear();
    oppref.clear();
    nome.clear();
    descrizione.clear();
    ordine = 1;
}

bool MobileNumber::IsComplete() const
{
    return !numero.empty() && !oppref.empty() && !intpref.empty();
}

bool MobileNumber::HasOnlyDigits() const
{
    for (const std::string* part : {&intpref, &oppref, &numero}) {
        for (char c : *part) {
            if (c < '0' || c > '9')
                return false;
        }
    }
    return true;
}

std::string MobileNumber::AsItalian(std::string_view national)
{
    return "+39-" + std::string(national);
}

std::string MobileNumber::GetFullNumber() const
{
    return "+" + intpref + oppref + numero;
}

bool MobileNumber::ParseNumber(std::string& text)
{
    if (text.empty())
        return false;
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == ' ' || c == ','; }, '-');
    if (isNationalMobile(text))
        text = AsItalian(text);

    const size_t firstDash = text.find('-');
    size_t p;
    if (text[0] == '+') {
        if (firstDash != std::string::npos) {
            intpref = part(text, 1, firstDash - 1);
            p = firstDash + 1;
        } else {
            intpref = part(text, 1, 2);
            p = 3;
        }
    } else if (text.compare(0, 2, "00") == 0) {
        if (firstDash != std::string::npos) {
            intpref = part(text, 2, firstDash - 2);
            p = firstDash + 1;
        } else {
            intpref = part(text, 2, 2);
            p = 4;
        }
    } else if (text[0] == '0') {
        // The zero of a land-line area code comes back below.
        intpref = "39";
        p = 1;
    } else {
        intpref = part(text, 0, 2);
        p = 2;
    }
    p = std::min(p, text.size());

    const size_t dash = text.find('-', p);
    size_t q;
    if (dash != std::string::npos) {
        oppref = part(text, p, dash - p);
        q = dash + 1;
    } else {
        oppref = part(text, p, 3);
        q = p + 3;
    }

    const bool mobile =
        std::find(kMobilePrefixes.begin(), kMobilePrefixes.end(), oppref) != kMobilePrefixes.end();
    if (!mobile && !oppref.empty() && oppref[0] != '0')
        oppref.insert(0, 1, '0');

    numero = part(text, q);
    return true;
}

} // namespace quillon
