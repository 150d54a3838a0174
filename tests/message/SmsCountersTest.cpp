/*
 * Checks the counters computed for a message being written: how many parts it needs, the room left
 * in the last one, and the cursor or selection. Compute cuts the text as Split does and returns
 * the parts along with the counters, or a status when the header leaves no room.
 */
#include "message/SmsCounters.h"
#include "common/StringTable.h"
#include "message/SmsRecord.h"

#include <gtest/gtest.h>

using namespace quillon;

// Empty text needs no part and keeps all 160 characters. With 1500, nine parts have a
// five-character header and hold 155 each; the tenth holds 105 after "10/10 ", leaving 49. A final
// backslash opens a second part holding just its header.
TEST(SmsCounters, CountsPartsAndCharactersLeft)
{
    SmsRecord m;
    m.header = "<subsms>/<nofsms> ";
    struct Case
    {
        std::string text;
        int smsCount;
        int charsLeft;
    };
    const Case cases[] = {
        {"", 0, 160},
        {"Ciao", 1, 160 - 4 - 4},
        {std::string(156, 'x'), 1, 0},
        {std::string(1500, 'x'), 10, 160 - 6 - 105},
        {"abc\\", 2, 160 - 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.size());
        m.text = c.text;
        const SmsCounters::Result r = SmsCounters::Compute(m, 160, static_cast<int>(c.text.size()) + 7, 3, 0);
        ASSERT_EQ(r.status, SmsCounters::Status::Ok);
        EXPECT_EQ(r.counters,
                  (SmsCounters{160, c.charsLeft, c.smsCount, static_cast<int>(c.text.size()) + 7, 3, 0}));
        EXPECT_EQ(r.parts, *m.Split(160));
    }
}

// While characters are selected the cursor position reads 0; SetSelection changes both without a
// new cut.
TEST(SmsCounters, SelectionHidesTheCursorPosition)
{
    SmsRecord m;
    m.text = "Ciao a tutti";
    const SmsCounters::Result r = SmsCounters::Compute(m, 160, 12, 9, 4);
    EXPECT_EQ(r.counters.cursorPos, 0);
    EXPECT_EQ(r.counters.charsSelected, 4);

    SmsCounters c = r.counters;
    c.SetSelection(7, 0);
    EXPECT_EQ(c.cursorPos, 7);
    EXPECT_EQ(c.charsSelected, 0);
    EXPECT_EQ(c.smsCount, 1);
}

TEST(SmsCounters, HeaderTooLong)
{
    SmsRecord m;
    m.text = "Ciao";
    // Longer than the maximum even as part 0 of 0.
    m.header = std::string(161, 'h');
    EXPECT_EQ(SmsCounters::Compute(m, 160, 4, 0, 0).status, SmsCounters::Status::HeaderTooLong);
    // Exactly the maximum passes the first check, but the cut finds no room.
    m.header = std::string(160, 'h');
    EXPECT_EQ(SmsCounters::Compute(m, 160, 4, 0, 0).status, SmsCounters::Status::HeaderTooLong);
    // Numbering that outgrows the maximum from the tenth part on.
    m.header = "<subsms>/<nofsms> ";
    m.text = std::string(30, 'x');
    EXPECT_EQ(SmsCounters::Compute(m, 6, 30, 0, 0).status, SmsCounters::Status::HeaderTooLong);
    // Nine parts of two characters each fit behind "1/9 "; with ten or more, "10/15 " alone fills
    // all six.
    m.text = std::string(18, 'x');
    EXPECT_EQ(SmsCounters::Compute(m, 6, 18, 0, 0).status, SmsCounters::Status::Ok);

    EXPECT_EQ(StringTable::text(SmsCounters::kHeaderTooLongText),
              "Intestazione troppo lunga o lunghezza massima del messaggio troppo piccola...\n"
              "Vedila come preferisci...");
}
