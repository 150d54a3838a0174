/*
 * Checks which text ranges take the second colour: every second part, clipped to the text's
 * length, with ranges that end up empty left out. Ranges are half-open: {160, 320} covers
 * positions 160 to 319.
 */
#include "compose/PartColouring.h"

#include <gtest/gtest.h>

using namespace quillon;
using Range = PartColouring::Range;

TEST(PartColouringTest, EverySecondPartWithinTheText)
{
    struct Case
    {
        const char* what;
        SmsPartList parts;
        int textLength;
        std::vector<Range> expected;
    };
    // With a text of 175, part {160, 180} is cut to {160, 175}, and {190, 200}, the fourth, starts
    // past the end and yields nothing.
    const std::vector<Case> cases = {
        {"three parts of 160", {{0, 160}, {160, 320}, {320, 400}}, 400, {{160, 320}}},
        {"four parts: the 2nd and the 4th",
         {{0, 10}, {10, 20}, {20, 30}, {30, 40}},
         40,
         {{10, 20}, {30, 40}}},
        {"one part", {{0, 100}}, 100, {}},
        {"dropped characters between parts stay out", {{0, 150}, {151, 200}}, 200, {{151, 200}}},
        {"a part running into the signature is cut at the text's end",
         {{0, 160}, {160, 180}},
         170,
         {{160, 170}}},
        {"a part wholly in the signature is left out",
         {{0, 160}, {160, 180}, {180, 190}, {190, 200}},
         175,
         {{160, 175}}},
        {"an empty last part", {{0, 3}, {4, 4}}, 4, {}},
        {"an empty text", {{0, 6}, {6, 12}}, 0, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PartColouring::SecondColourRanges(c.parts, c.textLength), c.expected) << c.what;
}
