#include "compose/MessageTextEdit.h"

#include <QContextMenuEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPalette>
#include <QScopedValueRollback>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>

namespace quillon {

namespace {

// The longest stretch of a paragraph drawn and measured as one run, before a space.
constexpr int kRunLength = 256;

// A text as the field holds it once inserted: every line break, "\r\n" included, is one "\n".
QString shownAs(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (QChar& c : text) {
        if (c == QLatin1Char('\r') || c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
            c = QLatin1Char('\n');
    }
    return text;
}

} // namespace

MessageTextEdit::MessageTextEdit(QWidget* parent) : QTextEdit(parent), m_base(Qt::black), m_second(Qt::blue)
{
    setAcceptRichText(false);
    // Tab moves on to the next control, as in a dialog.
    setTabChangesFocus(true);
    setLineWrapMode(QTextEdit::WidgetWidth);
    connect(this, &QTextEdit::textChanged, this, [this] {
        if (!m_replacing)
            emit edited();
    });
    // Before the document is laid out again, so that the stretches are in place for that layout.
    connect(document(), &QTextDocument::contentsChange, this,
            [this](int from, int, int added) { splitLongRuns(from, added); });
    connect(this, &QTextEdit::cursorPositionChanged, this, &MessageTextEdit::selectionMoved);
    connect(this, &QTextEdit::selectionChanged, this, &MessageTextEdit::selectionMoved);
}

QString MessageTextEdit::PlainText() const
{
    // toPlainText() would also turn no-break spaces into spaces; only the line breaks change here.
    QString text = document()->toRawText();
    for (QChar& c : text) {
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
            c = QLatin1Char('\n');
    }
    return text;
}

void MessageTextEdit::ReplaceText(const QString& text)
{
    const QScopedValueRollback<bool> replacing(m_replacing, true);
    // A text the field already shows is no step to undo ("\r\n" shows as one line break).
    if (shownAs(text) != PlainText()) {
        // setPlainText() would forget the history; one edit over the whole text is one step undone by
        // Ctrl+Z, so a command or a message loaded over the user's text loses nothing. Filling a field
        // that is empty and has no history is no step: undoing it would only empty the field.
        const bool fresh =
            document()->isEmpty() && !document()->isUndoAvailable() && !document()->isRedoAvailable();
        QTextCursor cursor(document());
        cursor.beginEditBlock();
        cursor.select(QTextCursor::Document);
        cursor.insertText(text, QTextCharFormat());
        cursor.endEditBlock();
        if (fresh)
            document()->clearUndoRedoStacks();
    }
    moveCursor(QTextCursor::End);
}

void MessageTextEdit::SetColours(const QColor& base, const QColor& second,
                                 const std::vector<Range>& secondRanges)
{
    if (base != m_base || palette().color(QPalette::Active, QPalette::Text) != base) {
        m_base = base;
        QPalette p = palette();
        p.setColor(QPalette::Active, QPalette::Text, base);
        p.setColor(QPalette::Inactive, QPalette::Text, base);
        setPalette(p);
    }
    if (second == m_second && SecondColourRanges() == secondRanges)
        return;
    m_second = second;
    QTextCharFormat format;
    format.setForeground(second);
    QList<QTextEdit::ExtraSelection> selections;
    selections.reserve(static_cast<qsizetype>(secondRanges.size()));
    QTextCursor cursor(document());
    for (const Range& range : secondRanges) {
        cursor.setPosition(range.start);
        cursor.setPosition(range.end, QTextCursor::KeepAnchor);
        selections.append({cursor, format});
    }
    // Only the ranges that differ from the ones shown are repainted.
    setExtraSelections(selections);
}

void MessageTextEdit::splitLongRuns(int from, int length)
{
    // Qt measures the position of a line by walking its run from the start, at every line drawn and
    // every caret placed, so a pasted paragraph of many thousand characters costs that much on each
    // key. Empty formats every few hundred characters cut the runs short without changing how the
    // text looks; they are not an edit. A block holding other formats (an input method's text being
    // composed) is left as it is.
    QTextDocument* doc = document();
    const QTextBlock last = doc->findBlock(from + length);
    for (QTextBlock block = doc->findBlock(from); block.isValid(); block = block.next()) {
        QTextLayout* layout = block.layout();
        const QList<QTextLayout::FormatRange> current = layout->formats();
        const bool foreign =
            std::any_of(current.begin(), current.end(),
                        [](const QTextLayout::FormatRange& r) { return !r.format.properties().isEmpty(); });
        if (!foreign) {
            QList<QTextLayout::FormatRange> runs;
            const QString text = block.text();
            int start = 0;
            for (int i = kRunLength; i < text.size(); ++i) {
                if (i - start >= kRunLength && text[i] == QLatin1Char(' ')) {
                    runs.append({start, i - start, QTextCharFormat()});
                    start = i;
                }
            }
            if (!runs.isEmpty() || !current.isEmpty())
                layout->setFormats(runs);
        }
        if (block == last)
            break;
    }
}

std::vector<MessageTextEdit::Range> MessageTextEdit::SecondColourRanges() const
{
    std::vector<Range> ranges;
    const QList<QTextEdit::ExtraSelection> selections = extraSelections();
    ranges.reserve(static_cast<size_t>(selections.size()));
    for (const QTextEdit::ExtraSelection& s : selections)
        ranges.push_back({s.cursor.selectionStart(), s.cursor.selectionEnd()});
    return ranges;
}

QColor MessageTextEdit::ColourAt(int position) const
{
    for (const QTextEdit::ExtraSelection& s : extraSelections()) {
        if (position >= s.cursor.selectionStart() && position < s.cursor.selectionEnd())
            return s.format.foreground().color();
    }
    return palette().color(QPalette::Active, QPalette::Text);
}

int MessageTextEdit::CaretPosition() const
{
    return textCursor().position();
}

int MessageTextEdit::SelectionLength() const
{
    const QTextCursor cursor = textCursor();
    return cursor.selectionEnd() - cursor.selectionStart();
}

void MessageTextEdit::DeleteSelection()
{
    QTextCursor cursor = textCursor();
    cursor.removeSelectedText();
    setTextCursor(cursor);
}

void MessageTextEdit::ClearAll()
{
    // One step the user can undo, unlike clear().
    QTextCursor cursor(document());
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
    setTextCursor(cursor);
}

bool MessageTextEdit::canInsertFromMimeData(const QMimeData* source) const
{
    return source && source->hasText();
}

void MessageTextEdit::insertFromMimeData(const QMimeData* source)
{
    if (!source || !source->hasText())
        return;
    QTextCursor cursor = textCursor();
    cursor.insertText(source->text());
    setTextCursor(cursor);
    ensureCursorVisible();
}

void MessageTextEdit::mouseReleaseEvent(QMouseEvent* event)
{
    QTextEdit::mouseReleaseEvent(event);
    if (event->button() == Qt::RightButton)
        emit contextMenuWanted(event->globalPosition().toPoint());
}

void MessageTextEdit::contextMenuEvent(QContextMenuEvent* event)
{
    // The mouse's menu opens when the button is released (above); the menu key opens it at the caret.
    event->accept();
    if (event->reason() == QContextMenuEvent::Keyboard)
        emit contextMenuWanted(viewport()->mapToGlobal(cursorRect().bottomLeft()));
}

std::vector<MessageTextEdit::Range>
MessageTextEdit::ControlRanges(const std::vector<PartColouring::Range>& ranges, const QString& text)
{
    std::vector<MessageTextEdit::Range> out;
    out.reserve(ranges.size());
    const bool hasPairs = std::any_of(text.begin(), text.end(), [](QChar c) { return c.isHighSurrogate(); });
    if (!hasPairs) {
        for (const PartColouring::Range& r : ranges)
            out.push_back({r.start, r.end});
        return out;
    }
    std::vector<int> position; // text position -> control position
    position.reserve(static_cast<size_t>(text.size()) + 1);
    for (qsizetype i = 0; i < text.size(); ++i) {
        position.push_back(static_cast<int>(i));
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
    }
    position.push_back(static_cast<int>(text.size()));
    const int last = static_cast<int>(position.size()) - 1;
    for (const PartColouring::Range& r : ranges)
        out.push_back({position[static_cast<size_t>(std::min(r.start, last))],
                       position[static_cast<size_t>(std::min(r.end, last))]});
    return out;
}

} // namespace quillon
