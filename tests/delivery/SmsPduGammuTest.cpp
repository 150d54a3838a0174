#include "delivery/modem/SmsSubmitPdu.h"
#include "delivery/modem/StatusReportPdu.h"

#include "common/Cp1252.h"

#include "ProgramOutput.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quillon {
namespace {

// The PDUs go through gammu's decoder (python3-gammu), which shares no code with ours.
class GammuDecoder
{
public:
    // The interpreter that can import gammu; none when neither python3 can.
    static const std::optional<std::string>& Interpreter()
    {
        static const std::optional<std::string> found = [] {
            const std::string python = test::pythonWithModule("gammu");
            return python.empty() ? std::nullopt : std::optional<std::string>(python);
        }();
        return found;
    }

    // One decoded object for each PDU, in order; fewer when the script failed.
    static std::vector<QJsonObject> Decode(const std::vector<std::string>& pdus)
    {
        const std::string script = (std::filesystem::path(__FILE__).parent_path() / "decode_pdu.py").string();
        std::vector<std::string> args{*Interpreter(), script};
        args.insert(args.end(), pdus.begin(), pdus.end());
        std::string out;
        EXPECT_EQ(test::runForOutput(args, out, true), 0) << out;
        std::vector<QJsonObject> decoded;
        size_t start = 0;
        for (size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1) {
            const QByteArray line = QByteArray::fromStdString(out.substr(start, end - start));
            decoded.push_back(QJsonDocument::fromJson(line).object());
        }
        return decoded;
    }
};

class SmsPduGammu : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!GammuDecoder::Interpreter())
            GTEST_SKIP() << "python3 with the gammu module (Debian package python3-gammu) is missing: "
                            "the PDUs are not checked against gammu's decoder";
    }
};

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

std::string repeat(const std::string& piece, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

// One message and what gammu must read in its parts; by default to +393471234567 in 7-bit, valid four
// days, through the modem's own service centre.
struct SubmitCase
{
    SubmitCase(const char* what, std::string text, std::vector<std::string> parts)
        : what(what), text(std::move(text)), parts(std::move(parts))
    {
        to.intpref = "39";
        to.oppref = "347";
        to.numero = "1234567";
    }
    SubmitCase& To(const MobileNumber& number, std::string read, int type)
    {
        to = number;
        this->number = std::move(read);
        numberType = type;
        return *this;
    }
    SubmitCase& With(void (*change)(SubmitSettings&))
    {
        change(settings);
        return *this;
    }
    SubmitCase& Ucs2()
    {
        ucs2 = true;
        return *this;
    }
    SubmitCase& Validity(int octet, std::string read)
    {
        vp = octet;
        validity = std::move(read);
        return *this;
    }
    SubmitCase& ServiceCentre(std::string read, int type)
    {
        smsc = std::move(read);
        smscType = type;
        return *this;
    }

    const char* what;
    std::string text; // UTF-8 here, Windows-1252 to the encoder
    std::vector<std::string> parts;
    MobileNumber to;
    SubmitSettings settings;
    bool ucs2 = false;
    std::string number = "+393471234567";
    int numberType = 0x91;
    int vp = 0xAA;
    std::string validity = "4D";
    std::string smsc;
    int smscType = 0;
};

// Every field of the SMS-SUBMIT parts as gammu reads them: recipient and its type, the text of each part
// (UTF-8), the concatenation header, the coding, TP-VP, TP-SRR and the service centre.
TEST_F(SmsPduGammu, ReadsTheSubmitPartsAsSent)
{
    const std::string digits153 = repeat("0123456789", 15) + "abc";
    const std::string accents = "Perché è già là? Così può: 5£ 3¥ §1 ¿Ñ? ÄÖÜ äöñü ÉÇØøÅåÆæß ¤¡ @$_ \r\n";
    const std::string extension = "€ [a] {b} c|d ~ ^ \\ \f fine";
    const std::string ucs2 = "Città: 5 € – © â ê œ ®";
    const std::vector<SubmitCase> cases = {
        SubmitCase("7-bit, one part", "hellohello", {"hellohello"})
            .To(international("46", "70", "8251358"), "+46708251358", 0x91),
        SubmitCase("the default alphabet beyond ASCII", accents, {accents}),
        SubmitCase("extension characters", extension, {extension}),
        SubmitCase("7-bit with a concatenation header", digits153 + "è la fine.", {digits153, "è la fine."})
            .With([](SubmitSettings& s) { s.concatReference = 42; }),
        SubmitCase("an escape pair stays whole: euro", repeat("a", 152) + "€" + repeat("b", 10),
                   {repeat("a", 152), "€" + repeat("b", 10)}),
        SubmitCase("an escape pair stays whole: bracket", repeat("a", 152) + "]" + repeat("c", 20),
                   {repeat("a", 152), "]" + repeat("c", 20)}),
        SubmitCase("160 septets", repeat("x", 160), {repeat("x", 160)}),
        SubmitCase("161 septets", repeat("x", 161), {repeat("x", 153), repeat("x", 8)}),
        SubmitCase("UCS-2, one part", ucs2, {ucs2}).Ucs2(),
        SubmitCase("70 UCS-2 characters", "â" + repeat("a", 69), {"â" + repeat("a", 69)}).Ucs2(),
        SubmitCase("71 UCS-2 characters", "â" + repeat("a", 70), {"â" + repeat("a", 66), repeat("a", 4)})
            .Ucs2(),
        SubmitCase("UCS-2 with a concatenation header", repeat("ê", 100), {repeat("ê", 67), repeat("ê", 33)})
            .Ucs2()
            .With([](SubmitSettings& s) { s.concatReference = 7; }),
        SubmitCase("reference 255", repeat("z", 200), {repeat("z", 153), repeat("z", 47)})
            .With([](SubmitSettings& s) { s.concatReference = 255; }),
        SubmitCase("national, odd digits", "Ciao", {"Ciao"}).To(national("1234567"), "1234567", 0x81),
        SubmitCase("national, even digits", "Ciao", {"Ciao"}).To(national("0708251358"), "0708251358", 0x81),
        SubmitCase("international, odd digits", "Ciao", {"Ciao"})
            .To(international("1", "555", "1234567"), "+15551234567", 0x91),
        SubmitCase("no validity period", "Ciao", {"Ciao"})
            .With([](SubmitSettings& s) { s.validityMinutes = 0; })
            .Validity(-1, "NA"),
        SubmitCase("a week", "Ciao", {"Ciao"})
            .With([](SubmitSettings& s) { s.validityMinutes = 7 * 24 * 60; })
            .Validity(0xAD, "7D"),
        SubmitCase("twelve hours", "Ciao", {"Ciao"})
            .With([](SubmitSettings& s) { s.validityMinutes = 12 * 60; })
            .Validity(143, "720M"),
        SubmitCase("a status report", "Ciao", {"Ciao"}).With([](SubmitSettings& s) {
            s.statusReport = true;
        }),
        SubmitCase("service centre, even digits", "Ciao", {"Ciao"})
            .With([](SubmitSettings& s) { s.serviceCentre = "+393492000200"; })
            .ServiceCentre("+393492000200", 0x91),
        SubmitCase("service centre, odd digits", "Ciao", {"Ciao"})
            .With([](SubmitSettings& s) { s.serviceCentre = "+27381000015"; })
            .ServiceCentre("+27381000015", 0x91),
        SubmitCase("service centre, national", "Ciao", {"Ciao"})
            .With([](SubmitSettings& s) { s.serviceCentre = "3492000200"; })
            .ServiceCentre("3492000200", 0x81),
    };

    std::vector<std::string> pdus;
    std::vector<std::vector<SubmitPart>> encoded;
    for (const SubmitCase& c : cases) {
        encoded.push_back(SmsSubmitPdu::Encode(Cp1252::fromUtf8(c.text), c.to, c.settings));
        for (const SubmitPart& part : encoded.back())
            pdus.push_back(part.hex);
    }
    const std::vector<QJsonObject> decoded = GammuDecoder::Decode(pdus);
    ASSERT_EQ(decoded.size(), pdus.size());

    size_t next = 0;
    for (size_t k = 0; k < cases.size(); ++k) {
        const SubmitCase& c = cases[k];
        SCOPED_TRACE(c.what);
        ASSERT_EQ(encoded[k].size(), c.parts.size());
        for (size_t i = 0; i < c.parts.size(); ++i, ++next) {
            SCOPED_TRACE("part " + std::to_string(i + 1) + ": " + pdus[next]);
            const QJsonObject& sms = decoded[next];
            ASSERT_FALSE(sms.contains("error")) << sms["error"].toString().toStdString();
            EXPECT_EQ(sms["type"].toString(), "Submit");
            EXPECT_EQ(sms["number"].toString().toStdString(), c.number);
            const QJsonArray types = sms["numberTypes"].toArray();
            ASSERT_EQ(types.size(), c.smsc.empty() ? 1 : 2);
            EXPECT_EQ(types.last().toInt(), c.numberType);
            EXPECT_EQ(sms["text"].toString().toStdString(), c.parts[i]);
            EXPECT_EQ(sms["coding"].toString(), c.ucs2 ? "Unicode_No_Compression" : "Default_No_Compression");
            EXPECT_EQ(sms["dcs"].toInt(), c.ucs2 ? 0x08 : 0x00);
            EXPECT_EQ(sms["vp"].isNull() ? -1 : sms["vp"].toInt(), c.vp);
            EXPECT_EQ(sms["validity"].toString().toStdString(), c.validity);
            EXPECT_EQ(sms["srr"].toBool(), c.settings.statusReport);
            EXPECT_EQ(sms["smsc"].toString().toStdString(), c.smsc);
            if (!c.smsc.empty()) {
                EXPECT_EQ(types.first().toInt(), c.smscType);
            }
            if (c.parts.size() == 1) {
                EXPECT_EQ(sms["udhType"].toString(), "NoUDH");
                continue;
            }
            EXPECT_EQ(sms["udhType"].toString(), "ConcatenatedMessages");
            EXPECT_EQ(sms["reference"].toInt(), c.settings.concatReference);
            EXPECT_EQ(sms["part"].toInt(), static_cast<int>(i + 1));
            EXPECT_EQ(sms["parts"].toInt(), static_cast<int>(c.parts.size()));
        }
    }
}

// Status reports as gammu reads them: the reference, the recipient, the status and both time stamps
// with their zones.
TEST_F(SmsPduGammu, ReadsTheStatusReportsAsDecoded)
{
    const std::vector<std::string> pdus = {
        // Published with a blog post on receiving status reports (amro.blogspot.com), there without the
        // SMSC field.
        "00"
        "06000B910221815716F2709021510121807090215101718000",
        "0791947101670000062A0C91934317325476423013109500404230133000508000",
        "00067F0781214365F73221133295950A4210100000100A21",
        "079193432900200006FF0A8170805231854220922100003242209221030032"
        "41",
        "0006010C91934317325476423013319540404230133195404000"
        "030000",
    };
    const std::vector<QJsonObject> decoded = GammuDecoder::Decode(pdus);
    ASSERT_EQ(decoded.size(), pdus.size());
    for (size_t i = 0; i < pdus.size(); ++i) {
        SCOPED_TRACE(pdus[i]);
        const std::optional<StatusReport> report = StatusReportPdu::Decode(pdus[i]);
        ASSERT_TRUE(report);
        const QJsonObject& sms = decoded[i];
        ASSERT_FALSE(sms.contains("error")) << sms["error"].toString().toStdString();
        EXPECT_EQ(sms["type"].toString(), "Status_Report");
        EXPECT_EQ(sms["messageReference"].toInt(), report->reference);
        EXPECT_EQ(sms["number"].toString().toStdString(), report->recipient);
        EXPECT_EQ(sms["deliveryStatus"].toInt(), report->status);
        const QJsonArray times = sms["times"].toArray();
        ASSERT_EQ(times.size(), 2);
        EXPECT_EQ(times[0].toInteger(), report->serviceCentreTime);
        EXPECT_EQ(times[1].toInteger(), report->dischargeTime);
    }
}

} // namespace
} // namespace quillon
