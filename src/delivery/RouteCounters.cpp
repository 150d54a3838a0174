#include "delivery/RouteCounters.h"

#include "common/Cp1252.h"
#include "common/GsmAlphabet.h"

#include <array>

namespace quillon {

namespace {

constexpr int kGsmSingle = 160;
constexpr int kGsmMulti = 153;
constexpr int kUcs2Single = 70;
constexpr int kUcs2Multi = 67;

} // namespace

int RouteCounters::Septets(unsigned char byte)
{
    return static_cast<int>(GsmAlphabet::fromCp1252(byte).size());
}

RouteCounters::NetworkCount RouteCounters::CountForNetwork(std::string_view body)
{
    NetworkCount count;
    int septets = 0;
    for (const char c : body) {
        const int s = Septets(static_cast<unsigned char>(c));
        if (s == 0)
            count.ucs2 = true;
        septets += s;
    }
    const auto cost = [&](char c) { return count.ucs2 ? 1 : Septets(static_cast<unsigned char>(c)); };
    count.units = count.ucs2 ? static_cast<int>(body.size()) : septets;
    const int single = count.ucs2 ? kUcs2Single : kGsmSingle;
    const int multi = count.ucs2 ? kUcs2Multi : kGsmMulti;
    if (count.units <= single) {
        count.partCapacity = single;
        count.unitsLeft = single - count.units;
        if (!body.empty())
            count.parts.push_back({0, static_cast<uint32_t>(body.size())});
        return count;
    }
    count.partCapacity = multi;
    uint32_t start = 0;
    int used = 0;
    for (uint32_t i = 0; i < body.size(); ++i) {
        const int c = cost(body[i]);
        if (used + c > multi) {
            count.parts.push_back({start, i});
            start = i;
            used = 0;
        }
        used += c;
    }
    count.parts.push_back({start, static_cast<uint32_t>(body.size())});
    count.unitsLeft = multi - used;
    return count;
}

namespace {

// The header goes once, at the start, as the header of part 1 of 1; the parts are given in positions
// of the body, as the program's own splitting gives them.
RouteCounters::NetworkCount countMessage(const SmsRecord& sms)
{
    const std::string header = sms.Expand(sms.header, 1, 1, 0);
    RouteCounters::NetworkCount count = RouteCounters::CountForNetwork(header + sms.Body());
    const auto shift = static_cast<uint32_t>(header.size());
    SmsPartList parts;
    for (const SmsPart& part : count.parts) {
        const uint32_t start = part.start > shift ? part.start - shift : 0;
        const uint32_t end = part.end > shift ? part.end - shift : 0;
        if (end > start || parts.empty())
            parts.push_back({start, end});
    }
    count.parts = std::move(parts);
    return count;
}

} // namespace

bool RouteCounters::countsForNetwork(const RouteCapabilities& caps)
{
    return caps.alphabet == RouteCapabilities::Alphabet::Gsm7OrUcs2 || caps.concatenates;
}

SmsCounters::Result RouteCounters::Compute(const SmsRecord& sms, const RouteCapabilities& caps,
                                           int textLength, int caret, int selectionLength)
{
    if (!countsForNetwork(caps))
        return SmsCounters::Compute(sms, caps.partChars, textLength, caret, selectionLength);
    // The route concatenates: no numbered header goes in, the body is counted as the network does.
    const NetworkCount count = countMessage(sms);
    SmsCounters::Result result;
    SmsCounters& c = result.counters;
    c.maxLength = count.partCapacity;
    c.charsLeft = count.unitsLeft;
    c.smsCount = static_cast<int>(count.parts.size());
    c.charsTyped = textLength;
    c.SetSelection(caret, selectionLength);
    result.parts = count.parts;
    return result;
}

SmsPartList RouteCounters::Parts(const SmsRecord& sms, const RouteCapabilities& caps)
{
    if (!countsForNetwork(caps))
        return sms.Split(caps.partChars).value_or(SmsPartList{});
    return countMessage(sms).parts;
}

bool RouteCounters::Fits(const SmsRecord& sms, const RouteCapabilities& caps)
{
    if (!countsForNetwork(caps))
        return sms.Fits(caps.partChars);
    return countMessage(sms).parts.size() <= 1;
}

} // namespace quillon
