#pragma once

#include "compose/PartColouring.h"

#include <QColor>
#include <QTextEdit>

#include <vector>

namespace quillon {

// The compose page's text field: plain text only (pasted or dropped text loses its formatting), with
// the SMS parts told apart by colour. The colours are drawn over the text, not stored in it: they are
// not an edit, never reach the undo history and are not reported as a change of the text.
class MessageTextEdit : public QTextEdit
{
    Q_OBJECT
public:
    // A stretch [start, end) of the text, in positions of this control.
    struct Range
    {
        int start = 0;
        int end = 0;
        bool operator==(const Range&) const = default;
    };

    explicit MessageTextEdit(QWidget* parent = nullptr);

    // The text with every line break as "\n".
    QString PlainText() const;
    // Replaces the whole text without reporting it through edited(); the caret goes to the end. The
    // replacement is one step of the undo history, except when it fills an empty field with no history.
    void ReplaceText(const QString& text);

    // The whole text in `base`, the ranges in `second`. Ranges that stay as they were are not drawn
    // again.
    void SetColours(const QColor& base, const QColor& second, const std::vector<Range>& secondRanges);
    // Text positions (one per Windows-1252 character) as positions of the control, which holds a
    // character outside the basic plane as two units; the same numbers when there is none.
    static std::vector<Range> ControlRanges(const std::vector<PartColouring::Range>& ranges,
                                            const QString& text);
    // The colour the character at a position is drawn in.
    QColor ColourAt(int position) const;
    // The ranges in the second colour as they stand now (they move with the text being edited).
    std::vector<Range> SecondColourRanges() const;

    int CaretPosition() const;
    int SelectionLength() const;

    void DeleteSelection();
    void ClearAll();

signals:
    // The text changed, by typing or by a command; not by ReplaceText and never by the colours.
    void edited();
    // The caret moved or the selection changed.
    void selectionMoved();
    // The right mouse button was released over the text (or the menu key pressed): the page's
    // context menu, at a global position.
    void contextMenuWanted(const QPoint& globalPos);

protected:
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void splitLongRuns(int from, int length);

    QColor m_base;
    QColor m_second;
    bool m_replacing = false;
};

} // namespace quillon
