#include "StatusReportEncoder.h"
#include "GammuOracle.h"
#include "RomeTime.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

using namespace quillon;

namespace {

// Seconds since 1970 of a UTC date and time.
int64_t Utc(int year, int month, int day, int hour, int minute, int second)
{
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return int64_t(::timegm(&t));
}

StatusReportEncoder::Report Sample()
{
    StatusReportEncoder::Report report;
    report.reference = 0;
    report.recipient = "+20121875612";
    report.submitTime = Utc(2007, 9, 12, 13, 10, 12);
    report.dischargeTime = Utc(2007, 9, 12, 13, 10, 17);
    report.zoneMinutes = 120;
    report.status = 0;
    return report;
}

} // namespace

// "Receiving SMS status report message" (amro.blogspot.com, September 2007) shows the +CDS PDU
// 06000B910221815716F2709021510121807090215101718000: reference 0, recipient +20121875612, sent at
// 07-09-12 15:10:12 and delivered at 15:10:17, both +02:00, status 0. Without a service centre the
// PDU-mode form starts with the octet 00.
TEST(StatusReportEncoder, WritesThePublishedReport)
{
    const std::string hex = StatusReportEncoder::Encode(Sample());
    EXPECT_EQ(hex, "0006000B910221815716F2709021510121807090215101718000");
    EXPECT_EQ(StatusReportEncoder::TpduOctets(hex), 25);
}

TEST(StatusReportEncoder, FieldsAndZones)
{
    struct Case
    {
        const char* name;
        std::string serviceCentre;
        std::string recipient;
        int reference;
        int zoneMinutes;
        int status;
        const char* expected;
    };
    // The zone is in quarter hours, two swapped digits, the sign in bit 3 (23.040 9.2.3.11).
    const Case cases[] = {
        {"service centre, national number", "+393492000200", "3471234567", 7, 60, 0x20,
         "0791934329002000"
         "0607"
         "0A814317325476"
         "70902141012140"
         "70902141017140"
         "20"},
        {"odd number, UTC, last reference", "", "+393331112", 255, 0, 0x46,
         "00"
         "06FF"
         "09919333131"
         "1F2"
         "70902131012100"
         "70902131017100"
         "46"},
        {"behind UTC", "", "+1555", 1, -180, 0x41,
         "00"
         "0601"
         "04915155"
         "70902101012129"
         "70902101017129"
         "41"},
        {"quarter hours", "", "+977", 2, 345, 0x00,
         "00"
         "0602"
         "039179F7"
         "70902181552132"
         "70902181557132"
         "00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto report = Sample();
        report.serviceCentre = c.serviceCentre;
        report.recipient = c.recipient;
        report.reference = c.reference;
        report.zoneMinutes = c.zoneMinutes;
        report.status = c.status;
        std::string expected = c.expected;
        EXPECT_EQ(StatusReportEncoder::Encode(report), expected);
    }
}

TEST(StatusReportEncoder, LocalZoneFollowsSummerTime)
{
    // Europe/Rome: +01:00 in winter, +02:00 in summer.
    test::useRomeTime();
    EXPECT_EQ(StatusReportEncoder::LocalZoneMinutes(Utc(2024, 1, 15, 12, 0, 0)), 60);
    EXPECT_EQ(StatusReportEncoder::LocalZoneMinutes(Utc(2024, 7, 15, 12, 0, 0)), 120);
}

// gammu reads what we write: the report the fake network sends must be one a real decoder takes.
TEST(StatusReportEncoder, GammuReadsOurReports)
{
    if (test::GammuOracle::Python().empty())
        GTEST_SKIP() << "python3-gammu is not installed";
    struct Case
    {
        std::string serviceCentre;
        std::string recipient;
        int reference;
        int status;
    };
    const Case cases[] = {
        {"", "+393471234567", 0, 0x00},
        {"+393492000200", "+393471234567", 7, 0x20},
        {"", "3471234567", 255, 0x41},
        {"+393492000200", "+44771", 128, 0x46},
    };
    QJsonArray pdus;
    for (const Case& c : cases) {
        auto report = Sample();
        report.serviceCentre = c.serviceCentre;
        report.recipient = c.recipient;
        report.reference = c.reference;
        report.status = c.status;
        pdus.append(QString::fromStdString(StatusReportEncoder::Encode(report)));
    }
    std::string error;
    const auto answer = test::GammuOracle::Ask(QJsonObject{{"decode", pdus}}, error);
    ASSERT_TRUE(answer) << error;
    ASSERT_EQ(answer->size(), qsizetype(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(pdus[qsizetype(i)].toString().toStdString());
        const QJsonObject decoded = (*answer)[qsizetype(i)].toObject();
        EXPECT_EQ(decoded["type"].toString(), "Status_Report");
        EXPECT_EQ(decoded["reference"].toInt(), cases[i].reference);
        EXPECT_EQ(decoded["status"].toInt(), cases[i].status);
        EXPECT_EQ(decoded["number"].toString().toStdString(), cases[i].recipient);
        EXPECT_EQ(decoded["serviceCentre"].toString().toStdString(), cases[i].serviceCentre);
        // gammu names the service centre's time stamp "DateTime" and the discharge time the other.
        EXPECT_EQ(decoded["time"].toString(), "2007-09-12 15:10:12");
        EXPECT_EQ(decoded["serviceCentreTime"].toString(), "2007-09-12 15:10:17");
    }
}
