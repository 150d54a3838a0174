#include "delivery/modem/GsmSeptets.h"
#include "delivery/modem/SmsSubmitPdu.h"

#include "delivery/RouteCounters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillon {
namespace {

using namespace std::string_literals;

MobileNumber international(const std::string& country, const std::string& prefix, const std::string& rest)
{
    MobileNumber number;
    number.intpref = country;
    number.oppref = prefix;
    number.numero = rest;
    return number;
}

MobileNumber national(const std::string& digits)
{
    MobileNumber number;
    number.intpref.clear();
    number.numero = digits;
    return number;
}

std::string bytesOf(const std::string& hex)
{
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// One octet of a PDU, counted from its first (the SMSC length).
int octet(const SubmitPart& part, size_t index)
{
    return std::stoi(part.hex.substr(index * 2, 2), nullptr, 16);
}

// Published PDUs, byte for byte, and the length AT+CMGS wants with them.
TEST(SmsSubmitPdu, EncodesPublishedExamples)
{
    struct Case
    {
        const char* source;
        std::string text;
        MobileNumber to;
        SubmitSettings settings;
        std::string hex;
        int tpduOctets;
    };
    SubmitSettings noValidity;
    noValidity.validityMinutes = 0;
    const Case cases[] = {
        // The "SMS messages and the PDU format" tutorial (dreamfabric.com, mirrored at
        // turbocontrol.com): "hellohello" to +46708251358, the phone's own SMSC, TP-VP AA = 4 days.
        {"tutorial, international, odd digits",
         "hellohello",
         international("46", "70", "8251358"),
         {},
         "0011000B916407281553F80000AA0AE8329BFD4697D9EC37",
         23},
        // The same page: the number without its country code is 0A 81 7080523185.
        {"tutorial, national, even digits",
         "hellohello",
         national("0708251358"),
         {},
         "0011000A8170805231850000AA0AE8329BFD4697D9EC37",
         22},
        // The same page: bits 4 and 3 of the first octet clear, no TP-VP octet.
        {"tutorial, no validity period", "hellohello", international("46", "70", "8251358"), noValidity,
         "0001000B916407281553F800000AE8329BFD4697D9EC37", 22},
        // "SMS PDU mode, data format and length calculation" (9cbs.com): "hello" to 1234567 (21 43 65 F7
        // as its second listing writes it), AT+CMGS=17.
        {"length calculation, national, odd digits",
         "hello",
         national("1234567"),
         {},
         "0011000781214365F70000AA05E8329BFD06",
         17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        const std::vector<SubmitPart> parts = SmsSubmitPdu::Encode(c.text, c.to, c.settings);
        ASSERT_EQ(parts.size(), 1u);
        EXPECT_EQ(parts[0].hex, c.hex);
        EXPECT_EQ(parts[0].tpduOctets, c.tpduOctets);
    }
}

// The service centre goes first with its own length in octets; AT+CMGS counts only what follows.
TEST(SmsSubmitPdu, PutsTheServiceCentreFirst)
{
    struct Case
    {
        const char* source;
        std::string serviceCentre;
        std::string field;
    };
    const Case cases[] = {
        // The tutorial's SMS-DELIVER example (subnets.ru copy): +27381000015, odd, padded with F.
        {"odd digits", "+27381000015", "07917283010010F5"},
        // "SMS PDU mode, data format and length calculation" (9cbs.com): +491710760000.
        {"even digits", "+491710760000", "0791947101670000"},
        {"blanks skipped", " +49 171 0760000", "0791947101670000"},
        {"national", "3492000200", "06814329002000"},
        {"the modem's own", "", "00"},
    };
    const MobileNumber to = international("46", "70", "8251358");
    const std::string tpdu = "11000B916407281553F80000AA0AE8329BFD4697D9EC37";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        SubmitSettings settings;
        settings.serviceCentre = c.serviceCentre;
        const std::vector<SubmitPart> parts = SmsSubmitPdu::Encode("hellohello", to, settings);
        ASSERT_EQ(parts.size(), 1u);
        EXPECT_EQ(parts[0].hex, c.field + tpdu);
        EXPECT_EQ(parts[0].tpduOctets, 23);
    }
}

// TS 23.040 9.2.3.12.1: (VP+1) x 5 minutes up to 143, 12 hours + (VP-143) x 30 minutes up to 167,
// (VP-166) days up to 196, (VP-192) weeks; a period between two steps takes the longer one.
TEST(SmsSubmitPdu, CodesTheRelativeValidityPeriod)
{
    constexpr int kHour = 60;
    constexpr int kDay = 24 * kHour;
    const struct
    {
        int minutes;
        int vp;
    } cases[] = {
        {1, 0},
        {5, 0},
        {6, 1},
        {10, 1},
        {12 * kHour, 143},
        {12 * kHour + 1, 144},
        {12 * kHour + 30, 144},
        {kDay, 167},
        {kDay + 1, 168},
        {2 * kDay, 168},
        {4 * kDay, 0xAA},
        {7 * kDay, 0xAD},
        {30 * kDay, 196},
        {30 * kDay + 1, 197},
        {35 * kDay, 197},
        {63 * 7 * kDay, 255},
        {500 * kDay, 255},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.minutes);
        EXPECT_EQ(SmsSubmitPdu::ValidityOctet(c.minutes), c.vp);
    }
    SubmitSettings settings;
    settings.validityMinutes = 7 * kDay;
    settings.statusReport = true;
    const std::vector<SubmitPart> parts =
        SmsSubmitPdu::Encode("hellohello", international("46", "70", "8251358"), settings);
    ASSERT_EQ(parts.size(), 1u);
    // TP-SRR is bit 5 of the first octet, next to the relative validity format (bits 4 and 3: 10).
    EXPECT_EQ(parts[0].hex, "0031000B916407281553F80000AD0AE8329BFD4697D9EC37");
}

// The 7-bit code of each Windows-1252 character, as TS 23.038 6.2.1 tables it.
TEST(GsmSeptets, MapsWindows1252ToTheDefaultAlphabet)
{
    const struct
    {
        unsigned char byte;
        std::string codes;
    } cases[] = {
        {'@', "\x00"s},
        {0xA3, "\x01"}, // pound
        {'$', "\x02"},
        {0xA5, "\x03"}, // yen
        {0xE8, "\x04"},
        {0xE9, "\x05"},
        {0xF9, "\x06"},
        {0xEC, "\x07"},
        {0xF2, "\x08"},
        {0xC7, "\x09"}, // capital C with cedilla
        {'\n', "\x0A"},
        {0xD8, "\x0B"},
        {0xF8, "\x0C"},
        {'\r', "\x0D"},
        {0xC5, "\x0E"},
        {0xE5, "\x0F"},
        {'_', "\x11"},
        {0xC6, "\x1C"},
        {0xE6, "\x1D"},
        {0xDF, "\x1E"},
        {0xC9, "\x1F"},
        {' ', "\x20"},
        {0xA4, "\x24"}, // currency sign
        {0xA1, "\x40"},
        {'A', "\x41"},
        {0xC4, "\x5B"},
        {0xD6, "\x5C"},
        {0xD1, "\x5D"},
        {0xDC, "\x5E"},
        {0xA7, "\x5F"},
        {0xBF, "\x60"},
        {'z', "\x7A"},
        {0xE4, "\x7B"},
        {0xF6, "\x7C"},
        {0xF1, "\x7D"},
        {0xFC, "\x7E"},
        {0xE0, "\x7F"},
        // The extension table, behind the escape.
        {'\f', "\x1B\x0A"},
        {'^', "\x1B\x14"},
        {'{', "\x1B\x28"},
        {'}', "\x1B\x29"},
        {'\\', "\x1B\x2F"},
        {'[', "\x1B\x3C"},
        {'~', "\x1B\x3D"},
        {']', "\x1B\x3E"},
        {'|', "\x1B\x40"},
        {0x80, "\x1B\x65"}, // euro sign
        // No 7-bit form.
        {'`', ""},
        {'\t', ""},
        {0xE2, ""}, // a circumflex
        {0xEA, ""}, // e circumflex
        {0xA9, ""}, // copyright
        {0xAE, ""}, // registered
        {0x9C, ""}, // oe
        {0xE7, ""}, // small c with cedilla
        {0x98, ""}, // small tilde, not "~"
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.byte));
        EXPECT_EQ(GsmSeptets::Code(c.byte), c.codes);
    }
    // The compose page counts septets with RouteCounters: both must agree on every byte.
    for (int byte = 0; byte < 256; ++byte) {
        SCOPED_TRACE(byte);
        EXPECT_EQ(static_cast<int>(GsmSeptets::Code(static_cast<unsigned char>(byte)).size()),
                  RouteCounters::Septets(static_cast<unsigned char>(byte)));
    }
}

// A post on alt.cellular.gsm ("change sms id") works the fill bits out: "Please reply" after an
// 11-octet header starts at septet 13, three fill bits in, the same octets as after 13 "@" without one.
TEST(GsmSeptets, PacksAfterFillBits)
{
    const std::string text = GsmSeptets::FromCp1252("Please reply");
    EXPECT_EQ(GsmSeptets::Pack(text, 3), bytesOf("80B2CBE17919242FC3D979"));
    EXPECT_EQ(GsmSeptets::Pack(GsmSeptets::FromCp1252(std::string(13, '@') + "Please reply"), 0),
              bytesOf("000000000000000000000080B2CBE17919242FC3D979"));
    // The tutorial's "hellohello", and the euro sign of TS 23.038 6.2.1.1 as 1B 65.
    EXPECT_EQ(GsmSeptets::Pack(GsmSeptets::FromCp1252("hellohello"), 0), bytesOf("E8329BFD4697D9EC37"));
    EXPECT_EQ(GsmSeptets::Pack(GsmSeptets::FromCp1252("\x80"), 0), bytesOf("9B32"));
}

class SmsSubmitParts : public ::testing::Test
{
protected:
    // To +393471234567 through the modem's service centre: the user data length is octet 16.
    static constexpr size_t kFirst = 1;
    static constexpr size_t kDcs = 12;
    static constexpr size_t kUdl = 14;
    static constexpr size_t kUd = 15;

    std::vector<SubmitPart> encode(const std::string& text)
    {
        return SmsSubmitPdu::Encode(text, international("39", "347", "1234567"), settings);
    }

    SubmitSettings settings;
};

// The parts are the ones the compose page shows, each with the header of its place and the user data
// length of its own text.
TEST_F(SmsSubmitParts, CutWhereTheComposePageCuts)
{
    struct Case
    {
        const char* what;
        std::string text;
        int dcs;
        std::vector<int> lengths; // TP-UDL of each part: septets, or octets for UCS-2
    };
    const std::string euroAt153 = std::string(152, 'a') + "\x80" + std::string(10, 'b');
    const Case cases[] = {
        {"160 septets: one part", std::string(160, 'x'), 0x00, {160}},
        {"161 septets: 153 and 8, header 7 septets", std::string(161, 'x'), 0x00, {160, 15}},
        {"extension characters count two", std::string(79, 'x') + "[]", 0x00, {83}},
        {"an escape pair moves whole to the next part", euroAt153, 0x00, {7 + 152, 7 + 12}},
        {"70 UCS-2 characters: one part", "\xE2" + std::string(69, 'a'), 0x08, {140}},
        {"71: 67 and 4, header 6 octets", "\xE2" + std::string(70, 'a'), 0x08, {140, 14}},
        {"one character GSM lacks makes it all UCS-2", std::string(100, 'x') + "\xA9", 0x08, {140, 6 + 68}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<SubmitPart> parts = encode(c.text);
        ASSERT_EQ(parts.size(), c.lengths.size());
        ASSERT_EQ(parts.size(), RouteCounters::CountForNetwork(c.text).parts.size());
        EXPECT_EQ(SmsSubmitPdu::Split(c.text), RouteCounters::CountForNetwork(c.text).parts);
        for (size_t i = 0; i < parts.size(); ++i) {
            SCOPED_TRACE(i);
            const SubmitPart& part = parts[i];
            EXPECT_EQ(octet(part, kDcs), c.dcs);
            EXPECT_EQ(octet(part, kUdl), c.lengths[i]);
            const int userData = c.dcs == 0x08 ? c.lengths[i] : (c.lengths[i] * 7 + 7) / 8;
            EXPECT_EQ(static_cast<int>(part.hex.size()) / 2, kUd + userData);
            EXPECT_EQ(part.tpduOctets, static_cast<int>(part.hex.size()) / 2 - 1);
            EXPECT_LE(userData, 140);
            if (parts.size() == 1) {
                EXPECT_EQ(octet(part, kFirst), 0x11);
                continue;
            }
            EXPECT_EQ(octet(part, kFirst), 0x51);
            // 05 00 03 reference count sequence.
            EXPECT_EQ(part.hex.substr(kUd * 2, 12), "050003" + part.hex.substr(kUd * 2 + 6, 2) + "0" +
                                                        std::to_string(parts.size()) + "0" +
                                                        std::to_string(i + 1));
        }
    }
}

// The reference is the caller's: 255 is coded as it is, and so is the 255th part of 255.
TEST_F(SmsSubmitParts, CarryTheCallersReference)
{
    settings.concatReference = 255;
    const std::vector<SubmitPart> parts = encode(std::string(255 * 153, 'a'));
    ASSERT_EQ(parts.size(), 255u);
    EXPECT_EQ(parts[0].hex.substr(kUd * 2, 12), "050003FFFF01");
    EXPECT_EQ(parts[254].hex.substr(kUd * 2, 12), "050003FFFFFF");
    EXPECT_TRUE(encode(std::string(255 * 153 + 1, 'a')).empty());
}

// Nothing goes out for a text or an address that cannot make a PDU.
TEST_F(SmsSubmitParts, GiveNothingForWhatCannotBeSent)
{
    EXPECT_TRUE(encode("").empty());
    const struct
    {
        const char* what;
        MobileNumber to;
        std::string serviceCentre;
    } cases[] = {
        {"letters in the number", international("39", "347", "12345x7"), ""},
        {"a plus sign in the prefix", international("+39", "347", "1234567"), ""},
        {"no digits", national(""), ""},
        {"21 digits", international("39", "347", std::string(16, '1')), ""},
        {"a service centre with letters", international("39", "347", "1234567"), "+39349abc"},
        {"a service centre of a plus sign alone", international("39", "347", "1234567"), "+"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SubmitSettings withCentre;
        withCentre.serviceCentre = c.serviceCentre;
        EXPECT_TRUE(SmsSubmitPdu::Encode("Ciao", c.to, withCentre).empty());
    }
    EXPECT_EQ(SmsSubmitPdu::Encode("Ciao", international("39", "347", std::string(15, '1')), {}).size(), 1u);
}

} // namespace
} // namespace quillon
