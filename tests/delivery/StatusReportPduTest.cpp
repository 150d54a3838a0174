#include "delivery/modem/StatusReportPdu.h"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>

namespace quillon {
namespace {

using Outcome = StatusReport::Outcome;

// A status report in its fields (hex), so that a case changes one of them.
struct Pieces
{
    std::string smsc = "0791947101670000"; // +491710760000
    std::string first = "06";
    std::string reference = "2A";
    std::string recipient = "0C91934317325476"; // +393471234567
    std::string scts = "42301310950040";        // 2024-03-31 01:59:00 +01:00
    std::string dt = "42301330005080";          // 2024-03-31 03:00:05 +02:00
    std::string status = "00";
    std::string optional;

    std::string hex() const { return smsc + first + reference + recipient + scts + dt + status + optional; }
};

Pieces changed(std::string Pieces::*field, std::string value)
{
    Pieces pieces;
    pieces.*field = std::move(value);
    return pieces;
}

std::string lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Reference, recipient, both time stamps in UTC whatever their zones, status and what it means.
TEST(StatusReportPdu, DecodesReports)
{
    struct Case
    {
        const char* what;
        std::string hex;
        int reference;
        std::string recipient;
        int64_t scts;
        int64_t dt;
        int status;
        Outcome outcome;
    };
    const std::string amro = "06000B910221815716F2709021510121807090215101718000";
    const Case cases[] = {
        // A blog post on receiving status reports (amro.blogspot.com): +CDS without the SMSC field,
        // 2007-09-12 15:10:12 and 15:10:17 at +02:00 (zone octet 80: eight quarters).
        {"published, no SMSC field", amro, 0, "+20121875612", 1189602612, 1189602617, 0, Outcome::Delivered},
        {"published, an empty SMSC field", "00" + amro, 0, "+20121875612", 1189602612, 1189602617, 0,
         Outcome::Delivered},
        {"delivered, across a change of zone", Pieces().hex(), 42, "+393471234567", 1711846740, 1711846805, 0,
         Outcome::Delivered},
        // 2023-12-31 23:59:59 and 2024-01-01 00:00:01 at -05:00 (sign in bit 3: 0A).
        {"pending, a negative zone, national odd digits", "00067F0781214365F73221133295950A4210100000100A21",
         127, "1234567", 1704085199, 1704085201, 0x21, Outcome::Pending},
        // 2024-02-29 12:00 and 12:30 at +05:45 (23 quarters: 32).
        {"failed, a leap day, national even digits",
         "079193432900200006FF0A8170805231854220922100003242209221030032"
         "41",
         255, "0708251358", 1709187300, 1709189100, 0x41, Outcome::Failed},
        {"TP-PI with TP-PID and TP-DCS", changed(&Pieces::optional, "030000").hex(), 42, "+393471234567",
         1711846740, 1711846805, 0, Outcome::Delivered},
        {"TP-PI with user data: ten septets in nine octets",
         changed(&Pieces::optional, "040AE8329BFD4697D9EC37").hex(), 42, "+393471234567", 1711846740,
         1711846805, 0, Outcome::Delivered},
        {"TP-PI with UCS-2 user data", changed(&Pieces::optional, "06080400610062").hex(), 42,
         "+393471234567", 1711846740, 1711846805, 0, Outcome::Delivered},
        {"lower case, with the line end", "\r\n" + lower(changed(&Pieces::status, "1F").hex()) + "\r\n", 42,
         "+393471234567", 1711846740, 1711846805, 0x1F, Outcome::Delivered},
        {"the first temporary error", changed(&Pieces::status, "20").hex(), 42, "+393471234567", 1711846740,
         1711846805, 0x20, Outcome::Pending},
        {"the last temporary error", changed(&Pieces::status, "3F").hex(), 42, "+393471234567", 1711846740,
         1711846805, 0x3F, Outcome::Pending},
        {"given up after trying", changed(&Pieces::status, "60").hex(), 42, "+393471234567", 1711846740,
         1711846805, 0x60, Outcome::Failed},
        {"an alphanumeric recipient", changed(&Pieces::recipient, "0AD0E8329BFD06").hex(), 42, "", 1711846740,
         1711846805, 0, Outcome::Delivered},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<StatusReport> report = StatusReportPdu::Decode(c.hex);
        ASSERT_TRUE(report);
        EXPECT_EQ(report->reference, c.reference);
        EXPECT_EQ(report->recipient, c.recipient);
        EXPECT_EQ(report->serviceCentreTime, c.scts);
        EXPECT_EQ(report->dischargeTime, c.dt);
        EXPECT_EQ(report->status, c.status);
        EXPECT_EQ(report->outcome, c.outcome);
    }
}

// Anything but a whole, well-formed SMS-STATUS-REPORT gives nothing.
TEST(StatusReportPdu, GivesNothingForAnythingElse)
{
    const std::string cases[] = {
        "",
        "  ",
        "0",
        "zz",
        "0G",
        Pieces().hex() + "0",
        changed(&Pieces::reference, "2 A ").hex(),
        // The tutorial's SMS-DELIVER and SMS-SUBMIT.
        "07917283010010F5040BC87238880900F10000993092516195800AE8329BFD4697D9EC37",
        "0011000B916407281553F80000AA0AE8329BFD4697D9EC37",
        changed(&Pieces::first, "04").hex(),
        changed(&Pieces::first, "07").hex(),
        changed(&Pieces::smsc, "0C91947101670000").hex(),
        changed(&Pieces::recipient, "15919343173254769999999999").hex(),
        changed(&Pieces::recipient, "0C919343F7325476").hex(),
        changed(&Pieces::recipient, "0B91934317325476").hex(),
        changed(&Pieces::scts, "42311310950040").hex(), // month 13
        changed(&Pieces::scts, "42200310950040").hex(), // 30 February
        changed(&Pieces::scts, "32209210950040").hex(), // 29 February 2023
        changed(&Pieces::dt, "42301342005080").hex(),   // hour 24
        changed(&Pieces::dt, "4230133000A080").hex(),   // a digit above 9
        changed(&Pieces::dt, "423013300050F0").hex(),   // a zone digit above 9
        changed(&Pieces::dt, "42301330005006").hex(),   // 60 quarters of an hour
        changed(&Pieces::optional, "FF").hex(),         // TP-PI extended, nothing after
        changed(&Pieces::optional, "0406E8329BFD06").hex(),
        changed(&Pieces::optional, "030000"
                                   "00")
            .hex(),
    };
    for (const std::string& hex : cases) {
        SCOPED_TRACE(hex);
        EXPECT_FALSE(StatusReportPdu::Decode(hex));
    }
    // Cut anywhere, a report is no report.
    for (const std::string& whole :
         {Pieces().hex(), std::string("06000B910221815716F2709021510121807090215101718000")}) {
        for (size_t length = 0; length < whole.size(); length += 2) {
            SCOPED_TRACE(whole.substr(0, length));
            EXPECT_FALSE(StatusReportPdu::Decode(whole.substr(0, length)));
        }
    }
}

} // namespace
} // namespace quillon
