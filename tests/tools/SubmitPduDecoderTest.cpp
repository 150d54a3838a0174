#include "SubmitPduDecoder.h"
#include "GammuOracle.h"
#include "MessageAssembler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace quillon;
using Alphabet = ReceivedPart::Alphabet;

namespace {

struct Published
{
    const char* source;
    const char* hex;
    std::string serviceCentre;
    int pduReference;
    std::string number;
    int numberType;
    int protocol;
    int dcs;
    Alphabet alphabet;
    int messageClass;
    int validityMinutes;
    std::string text;
};

// Submit PDUs printed in public write-ups of the PDU format, with what their authors say they hold.
const Published kPublished[] = {
    // Lars Pettersson, "SMS messages and the PDU format" (the dreamfabric.com text, also on
    // turbocontrol.com): "hellohello" to +46708251358, validity AA = 4 days.
    {"hellohello", "0011000B916407281553F80000AA0AE8329BFD4697D9EC37", "", 0, "+46708251358", 0x91, 0, 0,
     Alphabet::Gsm7, -1, 4 * 24 * 60, "hellohello"},
    // Visual Studio Magazine, September 2004, "Getting Started", table 2: service centre +6596845999,
    // reference E5, protocol 20 (telematic), validity AD = 1 week.
    {"vsm", "0691566948959911E50A9156692904562000AD0CC939E8FA7693CB72739D0D", "+6596845999", 0xE5,
     "+6596924065", 0x91, 0x20, 0, Alphabet::Gsm7, -1, 7 * 24 * 60, "Is Wonderful"},
    // "SMS PDU mode, data format and length calculation" (9cbs.com): 8-bit "hello", DCS F6 (class 2),
    // through service centre +491710760000.
    {"8-bit", "079194710167000011000781214365F700F6AA0568656C6C6F", "+491710760000", 0, "1234567", 0x81, 0,
     0xF6, Alphabet::Data8, 2, 4 * 24 * 60, "hello"},
    // The same page's 7-bit "hello", national number; its digits as the octets give them.
    {"national", "0011000781214356F70000AA05E8329BFD06", "", 0, "1234657", 0x81, 0, 0, Alphabet::Gsm7, -1,
     4 * 24 * 60, "hello"},
};

} // namespace

TEST(SubmitPduDecoder, ReadsPublishedExamples)
{
    for (const Published& p : kPublished) {
        SCOPED_TRACE(p.source);
        std::string error;
        const auto part = SubmitPduDecoder::Decode(p.hex, error);
        ASSERT_TRUE(part) << error;
        EXPECT_EQ(part->hex, p.hex);
        EXPECT_EQ(part->serviceCentre, p.serviceCentre);
        EXPECT_EQ(part->pduReference, p.pduReference);
        EXPECT_EQ(part->number, p.number);
        EXPECT_EQ(part->numberType, p.numberType);
        EXPECT_EQ(part->protocol, p.protocol);
        EXPECT_EQ(part->dcs, p.dcs);
        EXPECT_EQ(part->alphabet, p.alphabet);
        EXPECT_EQ(part->messageClass, p.messageClass);
        EXPECT_EQ(part->validity, ReceivedPart::Validity::Relative);
        EXPECT_EQ(part->validityMinutes, p.validityMinutes);
        EXPECT_EQ(part->text, p.text);
        EXPECT_FALSE(part->statusReport);
        EXPECT_EQ(part->concatReference, -1);
        // An 8-bit text is noted: the program never sends one.
        EXPECT_EQ(part->notes.size(), p.alphabet == Alphabet::Data8 ? 1u : 0u);
        // AT+CMGS=<n> counts the octets after the service centre field.
        EXPECT_EQ(part->tpduOctets,
                  int(std::string(p.hex).size() / 2) - 1 - std::stoi(std::string(p.hex, 2), nullptr, 16));
    }
}

// 23.040 9.2.3.12.1: the four ranges of a relative validity period.
TEST(SubmitPduDecoder, RelativeValidityRanges)
{
    const std::pair<int, int> cases[] = {
        {0, 5},          {11, 60},        {143, 720},       {144, 750},       {167, 1440},
        {168, 2 * 1440}, {170, 4 * 1440}, {196, 30 * 1440}, {197, 5 * 10080}, {255, 63 * 10080}};
    for (const auto& [octet, minutes] : cases)
        EXPECT_EQ(SubmitPduDecoder::RelativeValidityMinutes(octet), minutes) << octet;
}

TEST(SubmitPduDecoder, ConcatenatedPartsAndTheirHeaders)
{
    // A 7-bit part after a 6-octet header: one fill bit, the text from septet 7 (23.040 9.2.3.24).
    std::string error;
    auto part = SubmitPduDecoder::Decode("0051000B916407281553F80000AA08050003CC030282", error);
    ASSERT_TRUE(part) << error;
    EXPECT_EQ(part->text, "A");
    EXPECT_EQ(part->header, "0003CC0302");
    EXPECT_EQ(part->concatReference, 0xCC);
    EXPECT_EQ(part->concatCount, 3);
    EXPECT_EQ(part->concatSequence, 2);
    EXPECT_FALSE(part->concat16Bit);
    EXPECT_TRUE(part->notes.empty());

    // A 16-bit reference (IEI 08) after a text formatting element (IEI 0A), UCS-2 text after the
    // 12-octet header, validity absent, a status report asked for.
    part = SubmitPduDecoder::Decode("0061000B916407281553F80008100B0A03000200080412340201003000B0", error);
    ASSERT_TRUE(part) << error;
    EXPECT_EQ(part->concatReference, 0x1234);
    EXPECT_TRUE(part->concat16Bit);
    EXPECT_EQ(part->concatSequence, 1);
    EXPECT_EQ(part->concatCount, 2);
    EXPECT_EQ(part->validity, ReceivedPart::Validity::None);
    EXPECT_TRUE(part->statusReport);
    EXPECT_EQ(part->alphabet, Alphabet::Ucs2);
    EXPECT_EQ(part->header, "0A03000200080412340201");
    EXPECT_EQ(part->text, "0°");
}

// What a receiver tolerates and a careful sender never writes: kept as notes, the part still read.
TEST(SubmitPduDecoder, NotesWhatASenderShouldNotDo)
{
    const struct
    {
        const char* hex;
        const char* text;
        const char* note;
    } cases[] = {
        {"0051000B916407281553F80000AA08050003CC030283", "A", "fill bits"},
        {"0011000B916407281553F80000AA05E8329BFD86", "hello", "spare bits"},
        // "A" then an escape with nothing after it: an extension character cut in two.
        {"0011000B916407281553F80000AA02C10D", "A ", "escape at the end"},
        // ESC then "A": no extension character there; the default table's shows.
        {"0011000B916407281553F80000AA029B20", "A", "extension code 65"},
        {"0011000B916407281553F80000AA0AE8329BFD4697D9EC37", "hellohello", nullptr},
        {"0011000B116407281553F80000AA0AE8329BFD4697D9EC37", "hellohello", "bit 7"},
        {"0011000B916407281553F800C0AA0AE8329BFD4697D9EC37", "hellohello", "message waiting"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hex);
        std::string error;
        const auto part = SubmitPduDecoder::Decode(c.hex, error);
        ASSERT_TRUE(part) << error;
        EXPECT_EQ(part->text, c.text);
        if (!c.note) {
            EXPECT_TRUE(part->notes.empty());
            continue;
        }
        ASSERT_EQ(part->notes.size(), 1u);
        EXPECT_NE(part->notes[0].find(c.note), std::string::npos) << part->notes[0];
    }
}

TEST(SubmitPduDecoder, RefusesPdusThatDoNotHoldTogether)
{
    const std::pair<const char*, const char*> cases[] = {
        {"", "not hex"},
        {"0011000B916407281553F80000AA0AE8329BFD4697D9EC3", "not hex"},
        {"0011000B916407281553F80000AA0AE8329BFD4697D9EC3G", "not hex"},
        {"0C91", "service centre field of 12"},
        {"0791947101", "ends before the end of the service centre"},
        {"0010000B916407281553F80000AA0AE8329BFD4697D9EC37", "TP-MTI 0"},
        {"0012000B916407281553F80000AA0AE8329BFD4697D9EC37", "TP-MTI 2"},
        {"00110000910000AA00", "destination address of 0 digits"},
        {"0011001591", "destination address of 21 digits"},
        {"0011000B916407", "the end of the destination address"},
        {"0011000B916407F81553F80000AA0AE8329BFD4697D9EC37", "filler digit F"},
        {"0011000B91640728155308", "the filler F"},
        {"0011000B916407281553F8", "TP-DCS"},
        {"0011000B916407281553F80000", "TP-VP"},
        {"0019000B916407281553F80000AABBCC", "the end of TP-VP"},
        {"0011000B916407281553F80000AA", "TP-UDL"},
        {"0011000B916407281553F80020AA0AE8329BFD4697D9EC37", "compressed"},
        {"0011000B916407281553F80000AA0AE8329BFD4697D9EC", "wants 9 octets of user data, the PDU has 8"},
        {"0011000B916407281553F80000AA0AE8329BFD4697D9EC3700", "the PDU has 10"},
        {"0011000B916407281553F80000AAA1", "more than one part holds"},
        {"0011000B916407281553F80008AA03004100", "odd number of octets"},
        {"0051000B916407281553F80004AA020500", "header runs past the user data"},
        {"0051000B916407281553F80004AA0403000301", "runs past the user data header"},
        {"0051000B916407281553F80004AA050400020102", "concatenation element of length 2"},
        // A 6-octet header takes 7 septets: a TP-UDL of 6 leaves it no room.
        {"0051000B916407281553F80000AA06050003CC0302", "no room"},
    };
    for (const auto& [hex, reason] : cases) {
        SCOPED_TRACE(hex);
        std::string error;
        EXPECT_FALSE(SubmitPduDecoder::Decode(hex, error));
        EXPECT_NE(error.find(reason), std::string::npos) << error;
    }
}

namespace {

struct GammuCase
{
    const char* name;
    std::string text; // UTF-8
    std::string number;
    bool unicode = false;
    bool statusReport = false;
    const char* validity = "NA"; // gammu's names
    int validityMinutes = 5;
    bool reference16 = false;
    std::string serviceCentre = {};
};

QJsonObject GammuRequest(const GammuCase& c)
{
    QJsonObject message;
    message["text"] = QString::fromStdString(c.text);
    message["number"] = QString::fromStdString(c.number);
    message["unicode"] = c.unicode;
    message["statusReport"] = c.statusReport;
    message["validity"] = c.validity;
    message["reference16"] = c.reference16;
    message["serviceCentre"] = QString::fromStdString(c.serviceCentre);
    return message;
}

} // namespace

// gammu encodes, our decoder reads: every field must be what gammu was asked for and what gammu itself
// reads back, and the parts joined must give the text again.
TEST(SubmitPduDecoder, AgreesWithGammu)
{
    if (test::GammuOracle::Python().empty())
        GTEST_SKIP() << "python3-gammu is not installed";
    std::string everyGsmCharacter =
        "@£$¥èéùìòÇ\nØø\rÅåΔ_ΦΓΛΩΠΨΣΘΞÆæßÉ !\"#¤%&'()*+,-./0123456789:;<=>?¡ABCDEFGHIJKLMNOPQRSTUVWXYZÄÖÑÜ§¿"
        "abcdefghijklmnopqrstuvwxyzäöñüà";
    std::string longGsm;
    for (int i = 0; longGsm.size() < 420; ++i)
        longGsm += "Riga " + std::to_string(i) + ": prezzo 10€, [sconto] {a|b}. ";
    std::string longUcs2;
    for (int i = 0; i < 30; ++i)
        longUcs2 += "Привет ";
    const std::vector<GammuCase> cases = {
        {"short", "Ciao, a domani!", "+393471234567"},
        {"national number", "Ciao", "3471234567"},
        {"every default character", everyGsmCharacter, "+393471234567"},
        {"extension characters", "10€ [a] {b} ~ \\ ^ | fine", "+393471234567"},
        {"status report, one hour", "report", "+393471234567", false, true, "1H", 60},
        {"a day", "day", "+393471234567", false, false, "24H", 1440},
        {"a week", "week", "+393471234567", false, false, "1W", 10080},
        {"longest", "max", "+393471234567", false, false, "Max", 63 * 10080},
        {"service centre", "via", "+393471234567", false, false, "4D", 5760, false, "+393492000200"},
        {"long 7-bit", longGsm, "+393471234567", false, true},
        {"long 7-bit, 16-bit reference", longGsm, "+393471234567", false, false, "NA", 5, true},
        {"UCS-2", "Agnès Ж 日本", "+393471234567", true},
        {"UCS-2 beyond the basic plane", "ok 😀 ok", "+393471234567", true},
        {"long UCS-2", longUcs2, "+393471234567", true},
    };
    QJsonArray messages;
    for (const auto& c : cases)
        messages.append(GammuRequest(c));
    std::string error;
    const auto answer = test::GammuOracle::Ask(QJsonObject{{"encode", messages}}, error);
    ASSERT_TRUE(answer) << error;
    ASSERT_EQ(answer->size(), qsizetype(cases.size()));

    for (size_t i = 0; i < cases.size(); ++i) {
        const GammuCase& c = cases[i];
        SCOPED_TRACE(c.name);
        const QJsonArray parts = (*answer)[qsizetype(i)].toArray();
        ASSERT_FALSE(parts.isEmpty());
        MessageAssembler assembler;
        for (const auto& value : parts) {
            const QJsonObject gammu = value.toObject();
            const QJsonObject decoded = gammu["decoded"].toObject();
            const std::string hex = gammu["hex"].toString().toStdString();
            SCOPED_TRACE(hex);
            const auto part = SubmitPduDecoder::Decode(hex, error);
            ASSERT_TRUE(part) << error;
            EXPECT_EQ(part->number, c.number);
            EXPECT_EQ(part->numberType, c.number.starts_with('+') ? 0x91 : 0x81);
            EXPECT_EQ(part->serviceCentre, c.serviceCentre);
            EXPECT_EQ(part->alphabet, c.unicode ? Alphabet::Ucs2 : Alphabet::Gsm7);
            EXPECT_EQ(part->statusReport, c.statusReport);
            EXPECT_EQ(part->validityMinutes, c.validityMinutes);
            EXPECT_EQ(part->text, decoded["text"].toString().toStdString());
            EXPECT_TRUE(part->notes.empty()) << part->notes.front();
            if (parts.size() == 1) {
                EXPECT_EQ(part->concatReference, -1);
            } else {
                EXPECT_EQ(part->concat16Bit, c.reference16);
                EXPECT_EQ(part->concatReference, decoded[c.reference16 ? "concat16" : "concat8"].toInt());
                EXPECT_EQ(part->concatSequence, decoded["sequence"].toInt());
                EXPECT_EQ(part->concatCount, int(parts.size()));
            }
            assembler.Add(*part);
        }
        ASSERT_EQ(assembler.Messages().size(), 1u);
        const ReceivedMessage& message = assembler.Messages().front();
        EXPECT_TRUE(message.complete);
        EXPECT_EQ(message.partCount, int(parts.size()));
        EXPECT_EQ(message.text, c.text);
    }
}
