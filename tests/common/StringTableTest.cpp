#include "common/StringTable.h"

#include <gtest/gtest.h>

using namespace quillon;

TEST(StringTable, FilledReplacesTheMarkersInOrderAndNeverInsideAValue)
{
    // 35214: "%s" (file), "%d" (contacts), "%s" (kept name).
    const std::string text = StringTable::filled(35214, {"a%s.qlx", "7", "b%d.qlx"});
    EXPECT_NE(text.find("\"a%s.qlx\""), std::string::npos) << text;
    EXPECT_NE(text.find(": 7."), std::string::npos) << text;
    EXPECT_NE(text.find("\"b%d.qlx\""), std::string::npos) << text;

    // A marker without a value stays; an extra value is unused.
    EXPECT_EQ(StringTable::filled(32945, {}), StringTable::text(32945));
    EXPECT_EQ(StringTable::filled(32945, {"Riunione", "in più"}),
              "Sei sicuro di voler cancellare la bozza \"Riunione\"?");
}
