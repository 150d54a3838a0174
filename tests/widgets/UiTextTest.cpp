/*
 * Checks that text survives the passage between Windows-1252 byte strings and Qt strings, and that
 * giving a widget a numeric control id sets its object name and its tooltip.
 */
#include "widgets/UiText.h"

#include "common/StringTable.h"

#include <QLineEdit>
#include <gtest/gtest.h>

using namespace quillon;

TEST(UiText, ConvertsAtTheWidgetBoundary)
{
    // Bytes 0x80, 0x93 and 0x94 are printable in Windows-1252 but control codes in Latin-1, so a
    // plain Latin-1 conversion would fail here.
    const std::string cp = "Citt\xE0 \x80 \x93ok\x94";
    const QString q = ui::toQt(cp);
    EXPECT_EQ(q, QString::fromUtf8("Città € “ok”"));
    EXPECT_EQ(ui::fromQt(q), cp);
    // What Windows-1252 cannot hold becomes "?".
    EXPECT_EQ(ui::fromQt(QString::fromUtf8("snow ☃ 😀")), "snow ? ?");
}

TEST(UiText, ControlIdNamesTheWidgetAndTakesItsTooltip)
{
    QLineEdit withTip;
    ui::setControlId(&withTip, 30002); // "Errore" is in the table
    EXPECT_EQ(withTip.objectName(), "c30002");
    EXPECT_EQ(withTip.toolTip(), ui::toQt(StringTable::text(30002)));

    QLineEdit withoutTip;
    ui::setControlId(&withoutTip, 1);
    EXPECT_EQ(withoutTip.objectName(), "c1");
    EXPECT_TRUE(withoutTip.toolTip().isEmpty());
}
