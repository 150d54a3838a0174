/*
 * Checks a message field holding one long paragraph, which is cut into runs of layout formats, and
 * how those runs get along with typing, undo, replacing the whole text and input-method
 * composition. The fixture starts each test with 5000 characters, an empty undo history and the
 * caret at 2500. The tests send events to the field, then compare its text, its edited signal, its
 * undo steps and its formats.
 */
#include "compose/MessageTextEdit.h"

#include <QInputMethodEvent>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <gtest/gtest.h>

using namespace quillon;

namespace {

// One paragraph of words, as a pasted text without line breaks.
QString longParagraph(int length)
{
    // The number in each word is taken from the length so far: parola0, parola8, parola16,
    // parola25. The last word may overshoot, so the cut gives exactly the requested length.
    QString text;
    while (text.size() < length)
        text += QStringLiteral("parola%1 ").arg(text.size() % 97);
    text.truncate(length);
    return text;
}

struct LongParagraph : ::testing::Test
{
    MessageTextEdit edit;
    QString original = longParagraph(5000);

    void SetUp() override
    {
        edit.resize(400, 300);
        edit.show();
        edit.ReplaceText(original);
        // ReplaceText leaves a step that can be undone; without dropping it, the undo checks would
        // reach back into the setup.
        edit.document()->clearUndoRedoStacks();
        QTextCursor cursor = edit.textCursor();
        cursor.setPosition(2500);
        edit.setTextCursor(cursor);
    }

    // Reads the first block only, which is the whole text as long as it has no line break.
    QList<QTextLayout::FormatRange> formats() const { return edit.document()->begin().layout()->formats(); }
};

TEST_F(LongParagraph, TypingIsOneEditUndoneInOneStepAndDrawnInThePlainFormat)
{
    QSignalSpy edited(&edit, &MessageTextEdit::edited);
    QTest::keyClick(&edit, Qt::Key_X);
    // Takes the x away again, so three edits leave a single y at 2500.
    QTest::keyClick(edit.viewport(), Qt::Key_Backspace);
    QTest::keyClick(&edit, Qt::Key_Y);

    EXPECT_EQ(edited.count(), 3);
    QString typed = original;
    typed.insert(2500, QLatin1Char('y'));
    EXPECT_EQ(edit.PlainText(), typed);
    for (const QTextLayout::FormatRange& r : formats())
        EXPECT_TRUE(r.format.properties().isEmpty()) << r.start;

    // The formats that cut the paragraph are no steps of the undo history.
    int steps = 0;
    while (edit.document()->isUndoAvailable()) {
        edit.undo();
        ++steps;
    }
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(edit.PlainText(), original);
}

TEST_F(LongParagraph, ReplacingTheWholeTextIsOneStepWithoutAReportAndTheRunsFollow)
{
    QSignalSpy edited(&edit, &MessageTextEdit::edited);
    const QString other = longParagraph(3000).toUpper();
    edit.ReplaceText(other);
    EXPECT_EQ(edit.PlainText(), other);
    EXPECT_EQ(edited.count(), 0);
    EXPECT_EQ(edit.CaretPosition(), 3000);

    edit.undo();
    EXPECT_EQ(edit.PlainText(), original);
    EXPECT_FALSE(edit.document()->isUndoAvailable());
    EXPECT_EQ(edited.count(), 1);
    // The undone text is cut into runs again, all in the plain format.
    const QList<QTextLayout::FormatRange> runs = formats();
    // Keeps the loop below from passing on an empty list.
    EXPECT_GT(runs.size(), 10);
    for (const QTextLayout::FormatRange& r : runs)
        EXPECT_TRUE(r.format.properties().isEmpty()) << r.start;
    edit.redo();
    EXPECT_EQ(edit.PlainText(), other);
}

TEST_F(LongParagraph, TextBeingComposedByAnInputMethodKeepsItsFormat)
{
    QTextCharFormat underline;
    underline.setFontUnderline(true);
    QInputMethodEvent compose(QStringLiteral("è"), {{QInputMethodEvent::TextFormat, 0, 1, underline}});
    QCoreApplication::sendEvent(&edit, &compose);

    const QList<QTextLayout::FormatRange> shown = formats();
    const bool underlined = std::any_of(shown.begin(), shown.end(), [](const QTextLayout::FormatRange& r) {
        // The composition sits at the caret, so its own range from 0 shows up at 2500 in the
        // block.
        return r.start == 2500 && r.length == 1 && r.format.fontUnderline();
    });
    EXPECT_TRUE(underlined);

    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("è"));
    QCoreApplication::sendEvent(&edit, &commit);
    QString typed = original;
    typed.insert(2500, QStringLiteral("è"));
    EXPECT_EQ(edit.PlainText(), typed);
}

} // namespace
