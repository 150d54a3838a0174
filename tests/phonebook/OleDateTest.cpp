/*
 * Checks the date type, which stores days since 30 December 1899 with the time of day as a
 * fraction. Parts are turned into a value and back, impossible parts and values out of range are
 * refused, and formatting rounds to whole seconds. The last test turns Unix times into local time
 * under a fixed zone.
 */
#include "common/OleDate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>

using namespace quillon;

TEST(OleDate, PartsRoundTripOnBothSidesOfTheEpoch)
{
    struct Case
    {
        int y, mo, d, h, mi, s;
        // The whole part is the day and the fraction the time: 12:30 is 45000 of 86400 seconds.
        // Before day 0 the fraction is taken away, so 06:00 on 29 December 1899 is -1 - 0.25 =
        // -1.25.
        double value;
    };
    const Case cases[] = {
        {1899, 12, 30, 0, 0, 0, 0.0},
        {1899, 12, 31, 0, 0, 0, 1.0},
        {1899, 12, 29, 6, 0, 0, -1.25}, // the fraction runs forwards before the epoch too
        {1899, 12, 30, 12, 0, 0, 0.5},
        {1970, 1, 1, 0, 0, 0, 25569.0},
        {1970, 3, 5, 0, 0, 0, 25632.0},
        {1985, 7, 15, 12, 30, 0, 31243.0 + 45000.0 / 86400.0},
        {2000, 2, 29, 23, 59, 59, 36585.0 + 86399.0 / 86400.0},
        {100, 1, 1, 0, 0, 0, -657434.0},
        {9999, 12, 31, 0, 0, 0, 2958465.0},
    };
    for (const Case& c : cases) {
        const OleDate date = OleDate::fromParts(c.y, c.mo, c.d, c.h, c.mi, c.s);
        EXPECT_TRUE(date.isValid());
        EXPECT_DOUBLE_EQ(date.value, c.value) << c.y << "-" << c.mo << "-" << c.d;
        int y, mo, d, h, mi, s;
        ASSERT_TRUE(date.toParts(y, mo, d, h, mi, s));
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(mo, c.mo);
        EXPECT_EQ(d, c.d);
        EXPECT_EQ(h, c.h);
        EXPECT_EQ(mi, c.mi);
        EXPECT_EQ(s, c.s);
    }
}

TEST(OleDate, ImpossiblePartsGiveAnInvalidDate)
{
    // 1900 was no leap year, unlike 2000, whose 29 February is accepted above. The years 99 and
    // 10000 lie just outside the range from 100 to 9999.
    const int cases[][6] = {
        {1970, 0, 1, 0, 0, 0},  {1970, 13, 1, 0, 0, 0}, {1970, 1, 0, 0, 0, 0},  {1970, 4, 31, 0, 0, 0},
        {1971, 2, 29, 0, 0, 0}, {1900, 2, 29, 0, 0, 0}, {99, 1, 1, 0, 0, 0},    {10000, 1, 1, 0, 0, 0},
        {1970, 1, 1, 24, 0, 0}, {1970, 1, 1, 0, 60, 0}, {1970, 1, 1, 0, 0, 60}, {1970, 1, 1, -1, 0, 0},
    };
    for (const auto& c : cases) {
        const OleDate date = OleDate::fromParts(c[0], c[1], c[2], c[3], c[4], c[5]);
        EXPECT_EQ(date.status, OleDate::Status::Invalid) << c[0] << "-" << c[1] << "-" << c[2];
        EXPECT_EQ(date.format("%d%m%Y"), "");
    }
    int y, mo, d, h, mi, s;
    EXPECT_FALSE(OleDate::null().toParts(y, mo, d, h, mi, s));
    // One day past the last valid day, 2958465; the next line goes one day below the first,
    // -657434.
    EXPECT_FALSE((OleDate{2958466.0, OleDate::Status::Valid}).toParts(y, mo, d, h, mi, s));
    EXPECT_FALSE((OleDate{-657435.0, OleDate::Status::Valid}).toParts(y, mo, d, h, mi, s));
    // Too large for an integer, so the range must be checked before the value is converted.
    EXPECT_FALSE((OleDate{1e300, OleDate::Status::Valid}).toParts(y, mo, d, h, mi, s));
    // Comparisons with NaN are false, so a check that only asks whether the value is too small or
    // too large would let it through.
    EXPECT_FALSE((OleDate{std::nan(""), OleDate::Status::Valid}).toParts(y, mo, d, h, mi, s));
}

TEST(OleDate, FormatRoundsToTheSecond)
{
    const OleDate date = OleDate::fromParts(2007, 8, 9, 1, 2, 3);
    // An unknown code such as %q is kept as it stands, and so is a single % at the end of the
    // pattern.
    EXPECT_EQ(date.format("%d-%m-%Y %y %H:%M:%S %% %q"), "09-08-2007 07 01:02:03 % %q");
    // The year is filled up to four digits.
    EXPECT_EQ(OleDate::fromParts(150, 1, 2).format("%d%m%Y"), "02010150");
    // Half a second short of midnight is already the next day.
    const OleDate almost{25632.0 - 0.4 / 86400.0, OleDate::Status::Valid};
    EXPECT_EQ(almost.format("%d-%m-%Y %H:%M:%S"), "05-03-1970 00:00:00");
    const OleDate before{-1.0 - 86399.6 / 86400.0, OleDate::Status::Valid};
    EXPECT_EQ(before.format("%d-%m-%Y %H:%M:%S"), "28-12-1899 00:00:00");
    EXPECT_EQ(date.format("100%"), "100%");
}

TEST(OleDate, FromUnixLocalFollowsTheLocalZone)
{
    setenv("TZ", "Europe/Rome", 1);
    // Makes the C library read the TZ variable again.
    tzset();
    EXPECT_EQ(OleDate::fromUnixLocal(0).format("%d-%m-%Y %H:%M:%S"), "01-01-1970 01:00:00");
    // Summer time begins here: one second after 01:59:59 the local clock shows 03:00:00.
    EXPECT_EQ(OleDate::fromUnixLocal(1711846800).format("%d-%m-%Y %H:%M:%S"), "31-03-2024 03:00:00");
    EXPECT_EQ(OleDate::fromUnixLocal(1711846799).format("%d-%m-%Y %H:%M:%S"), "31-03-2024 01:59:59");
    // Times before 1970 are negative and must work as well.
    EXPECT_EQ(OleDate::fromUnixLocal(-314845200).format("%d-%m-%Y %H:%M:%S"), "10-01-1960 00:00:00");
}
