#include "ModemErrorText.h"

#include "common/StringTable.h"

#include <algorithm>
#include <iterator>

namespace quillon {

namespace {

enum TextId {
    NetworkOutOfOrder = 40740,
    NetworkBusy = 40741,
    SmsReserved = 40742,
    BadPdu = 40743,
    NoSim = 40744,
    PinWanted = 40745,
    SimFailure = 40746,
    BadServiceCentre = 40747,
    NoNetwork = 40748,
    NetworkTimeout = 40749,
    Unknown = 40750,
    PukWanted = 40751,
    SimBusy = 40752,
    NoSuchNumber = 40753,
    Barred = 40754,
    WrongPin = 40755,
    OtherCms = 40756,
    OtherCme = 40757,
    NotAllowed = 40758,
};

struct Entry
{
    int code;
    TextId text;
    bool forNow;
};

// +CMS ERROR: 0-127 are the network's causes (TS 24.011), 300 and above the modem's (TS 27.005 3.2.5).
constexpr Entry cmsTable[] = {
    {1, NoSuchNumber, false},
    {8, Barred, false},
    {10, Barred, false},
    {21, Barred, false},
    {29, Barred, false},
    {38, NetworkOutOfOrder, false},
    {41, NetworkBusy, true},
    {42, NetworkBusy, true},
    {47, NetworkBusy, true},
    {50, Barred, false},
    {301, SmsReserved, false},
    {302, NotAllowed, false},
    {304, BadPdu, false},
    {310, NoSim, false},
    {311, PinWanted, false},
    {313, SimFailure, false},
    {314, SimBusy, true},
    {316, PukWanted, false},
    {330, BadServiceCentre, false},
    {331, NoNetwork, true},
    {332, NetworkTimeout, true},
    {500, Unknown, false},
};

// +CME ERROR codes of the SIM steps (TS 27.007 9.2.1).
constexpr Entry cmeTable[] = {
    {3, NotAllowed, false},  {10, NoSim, false},         {11, PinWanted, false},  {12, PukWanted, false},
    {13, SimFailure, false}, {14, SimBusy, true},        {15, SimFailure, false}, {16, WrongPin, false},
    {30, NoNetwork, true},   {31, NetworkTimeout, true}, {100, Unknown, false},
};

template <size_t N> const Entry* Find(const Entry (&table)[N], int code)
{
    const auto it =
        std::find_if(std::begin(table), std::end(table), [&](const Entry& e) { return e.code == code; });
    return it == std::end(table) ? nullptr : it;
}

template <size_t N> ModemErrorText::Reason Lookup(const Entry (&table)[N], int code, TextId other)
{
    if (const Entry* entry = Find(table, code))
        return {StringTable::text(entry->text), entry->forNow};
    return {StringTable::filled(other, {std::to_string(code)}), false};
}

} // namespace

ModemErrorText::Reason ModemErrorText::Cms(int code)
{
    return Lookup(cmsTable, code, OtherCms);
}

ModemErrorText::Reason ModemErrorText::Cme(int code)
{
    return Lookup(cmeTable, code, OtherCme);
}

ModemErrorText::Reason ModemErrorText::Of(const AtReply& reply)
{
    if (reply.code >= 0 && reply.status == AtReply::Status::CmsError)
        return Cms(reply.code);
    if (reply.code >= 0 && reply.status == AtReply::Status::CmeError)
        return Cme(reply.code);
    return {StringTable::text(Unknown), false};
}

} // namespace quillon
