#include "delivery/RouteCounters.h"

#include "TestRoute.h"

#include <gtest/gtest.h>

#include <string>

namespace quillon {
namespace {

using Parts = SmsPartList;

// The network's count of a body, as 3GPP TS 23.038 and 23.040 give it: GSM 7-bit septets (the extension
// table two each) in 160, or 153 a part of several, never cutting an escaped pair; UCS-2 in 70, or 67.
TEST(RouteCounters, CountsAsThePhoneNetworkDoes)
{
    struct Case
    {
        const char* what;
        std::string body; // Windows-1252
        bool ucs2;
        int units;
        int left;
        Parts parts;
    };
    const std::string a152(152, 'a');
    const Case cases[] = {
        {"empty", "", false, 0, 160, {}},
        {"plain", "Ciao", false, 4, 156, {{0, 4}}},
        {"accents of the default alphabet", "\xE0\xE8\xE9\xEC\xF2\xF9", false, 6, 154, {{0, 6}}},
        {"euro sign and brackets: extension", "\x80[]", false, 6, 154, {{0, 3}}},
        {"exactly one part", std::string(160, 'a'), false, 160, 0, {{0, 160}}},
        {"one more", std::string(161, 'a'), false, 161, 145, {{0, 153}, {153, 161}}},
        {"escape pair kept whole",
         a152 + "\x80" + std::string(10, 'a'),
         false,
         164,
         153 - 12,
         {{0, 152}, {152, 163}}},
        {"a letter GSM lacks", "\xE1", true, 1, 69, {{0, 1}}},
        {"UCS-2 of two parts", std::string(70, 'a') + "\xE1", true, 71, 63, {{0, 67}, {67, 71}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RouteCounters::NetworkCount count = RouteCounters::CountForNetwork(c.body);
        EXPECT_EQ(count.ucs2, c.ucs2);
        EXPECT_EQ(count.units, c.units);
        EXPECT_EQ(count.unitsLeft, c.left);
        EXPECT_EQ(count.parts, c.parts);
    }
}

// A route that concatenates sends the header once and numbers nothing; a Windows-1252 route keeps the
// program's own numbered parts.
TEST(RouteCounters, TheHeaderCountsOnceOnAConcatenatingRoute)
{
    SmsRecord sms;
    sms.header = "Avviso: ";
    sms.signature.clear();
    sms.text = std::string(152, 'x');
    const RouteCapabilities phone = test::TestRoute::PhoneCapabilities();
    // The header and 152 characters: 160 septets, one part.
    EXPECT_TRUE(RouteCounters::Fits(sms, phone));
    EXPECT_EQ(RouteCounters::Parts(sms, phone), (Parts{{0, 152}}));

    RouteCapabilities gateway;
    gateway.partChars = 160;
    EXPECT_TRUE(RouteCounters::Fits(sms, gateway));
    sms.text += "xx";
    EXPECT_FALSE(RouteCounters::Fits(sms, phone));
    // 153 septets in the first part, the header among them; no header again in the second.
    EXPECT_EQ(RouteCounters::Parts(sms, phone), (Parts{{0, 145}, {145, 154}}));
    EXPECT_EQ(RouteCounters::Parts(sms, gateway).size(), 2u);
}

} // namespace
} // namespace quillon
