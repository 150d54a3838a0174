/*
 * Makes a multi-line text edit behave as a one-line field, with a height of one line, Enter as the
 * request to send, and pasted line breaks turned into spaces.
 */
#include "strip/QuickSendTextEdit.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextDocument>

namespace quillon {

QuickSendTextEdit::QuickSendTextEdit(QWidget* parent) : MessageTextEdit(parent)
{
    setLineWrapMode(QTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The fixed vertical policy holds the height at sizeHint's single line, while the width may
    // grow.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    document()->setDocumentMargin(2);
}

QSize QuickSendTextEdit::sizeHint() const
{
    // One line of text in the frame, like a line edit of the same font.
    const int line = fontMetrics().height() + 2 * static_cast<int>(document()->documentMargin());
    const int frame = 2 * frameWidth();
    return {fontMetrics().averageCharWidth() * 30 + frame, line + frame};
}

QSize QuickSendTextEdit::minimumSizeHint() const
{
    const QSize hint = sizeHint();
    return {fontMetrics().averageCharWidth() * 8 + 2 * frameWidth(), hint.height()};
}

void QuickSendTextEdit::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        emit sendRequested();
        event->accept();
        return;
    case Qt::Key_Escape:
        // Nothing to cancel: the strip stays open.
        event->accept();
        return;
    default:
        MessageTextEdit::keyPressEvent(event);
    }
}

void QuickSendTextEdit::insertFromMimeData(const QMimeData* source)
{
    if (!source || !source->hasText())
        return;
    QString text = source->text();
    // The pair is replaced before the single characters, so "a\r\nb" becomes "a b" with one space
    // and not two.
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    // Inserted as plain text, so formatting in the source is dropped; a selection is replaced.
    textCursor().insertText(text);
}

} // namespace quillon
