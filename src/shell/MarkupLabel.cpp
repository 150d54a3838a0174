/*
 * Lays out a parsed document, paints it, scrolls it and makes its links clickable. The layout
 * produces fragments in content coordinates; painting and hit testing only shift them by the
 * content origin, so scrolling needs a repaint but no new layout. A change of document, picture
 * lookup, size or font has to lay out again. A timer moves the offset while the label is visible
 * and not paused, and a hovered link holds it. A click is a press and a release on the same link.
 */
#include "shell/MarkupLabel.h"

#include <QDesktopServices>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>
#include <algorithm>
#include <utility>

namespace quillon {

namespace {

constexpr int kPicturePadding = 2;
constexpr int kPreferredWidth = 300;
constexpr int kPreferredHeight = 260;

// Splits a text into pieces that each end after their spaces, so lines break between words.
QStringList words(const QString& text)
{
    QStringList out;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A piece ends at the last space of a run: "ab cd e" gives "ab ", "cd " and "e". A leading
        // space becomes a piece of its own.
        if (text[i] == u' ' && (i + 1 == text.size() || text[i + 1] != u' ')) {
            out.append(text.mid(start, i + 1 - start));
            start = i + 1;
        }
    }
    if (start < text.size())
        out.append(text.mid(start));
    return out;
}

QString trimmedLeft(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == u' ')
        ++i;
    return text.mid(i);
}

} // namespace

MarkupLabel::MarkupLabel(QWidget* parent) : QFrame(parent)
{
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    // Without tracking, move events arrive only while a button is held, and links would not react
    // to hovering.
    setMouseTracking(true);
    m_timer.setInterval(kScrollIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &MarkupLabel::advance);
}

void MarkupLabel::setPictureLookup(PictureLookup lookup)
{
    m_lookup = std::move(lookup);
    // Picture sizes come from the lookup, so a new one can change every line.
    relayout();
}

void MarkupLabel::setMarkup(const QString& markup)
{
    m_document = MarkupDocument::parse(markup);
    // The text is painted, not held by a label: a screen reader reads it from the name, as a label's. The
    // links open with the mouse only, so the label takes no keyboard focus.
    setAccessibleName(m_document.plainText().simplified());
    // The new text starts at the top, wherever the old one had scrolled to.
    m_offset = 0;
    relayout();
}

void MarkupLabel::setScrollPaused(bool paused)
{
    m_paused = paused;
    updateScrolling();
}

void MarkupLabel::setScrollOffset(int offset)
{
    m_offset = offset;
    update();
}

QFont MarkupLabel::fontFor(const MarkupDocument::Style& style) const
{
    QFont f = font();
    // QFont accepts only pixel sizes above zero.
    f.setPixelSize(std::max(1, style.size));
    f.setUnderline(style.underline);
    return f;
}

QPoint MarkupLabel::contentOrigin() const
{
    const QRect area = contentsRect();
    // A growing offset moves the content up; a negative one puts its top below the upper edge of
    // the area.
    return QPoint(area.left() + kMargin, area.top() - m_offset);
}

void MarkupLabel::relayout()
{
    const int avail = std::max(1, contentsRect().width() - 2 * kMargin);

    // Lays the document out in lines no wider than `width` (a single wide piece keeps its own line).
    const auto layoutLines = [this](int width) {
        // The last line is the open one. The list starts with one line and each ended line adds
        // another, so back() is valid throughout.
        std::vector<Line> lines(1);
        // Ends the line; an empty one ended by a line break is as high as a line of its font.
        const auto endLine = [&lines](const QFont* emptyFont) {
            Line& line = lines.back();
            if (line.fragments.empty() && emptyFont)
                line.fixedHeight = QFontMetrics(*emptyFont).height();
            // A space at the end of a line takes no room (and shows no underline).
            if (!line.fragments.empty()) {
                Fragment& last = line.fragments.back();
                if (!last.text.isEmpty() && last.text.endsWith(u' ')) {
                    const QFontMetrics fm(last.font);
                    const QString trimmed = last.text.trimmed();
                    // The cut is what the trailing space adds to the measured width; fragment and
                    // line both shrink by it, or the line would be centred too far left.
                    const int cut = fm.horizontalAdvance(last.text) - fm.horizontalAdvance(trimmed);
                    last.text = trimmed;
                    last.rect.setWidth(last.rect.width() - cut);
                    line.width -= cut;
                }
            }
            lines.emplace_back();
        };
        // Places a fragment, on a new line when it does not fit; its trailing space may overhang.
        const auto place = [&lines, width, &endLine](Fragment frag, int fitWidth, int ascent, int descent) {
            // The fit is tested without the trailing space. With a width of 100 and a line at 70,
            // a word of 30 plus a space of 4 stays, and the line grows to 104 until endLine takes
            // the 4 back. An empty line takes any piece, however wide.
            if (!lines.back().fragments.empty() && lines.back().width + fitWidth > width) {
                endLine(nullptr);
                if (!frag.text.isEmpty() && frag.text.startsWith(u' ')) {
                    const QFontMetrics fm(frag.font);
                    frag.text = frag.text.trimmed();
                    frag.rect.setWidth(fm.horizontalAdvance(frag.text));
                }
            }
            Line& line = lines.back();
            frag.rect.moveLeft(line.width);
            line.width += frag.rect.width();
            // The highest ascent and the deepest descent set the line's height, so different font
            // sizes share one baseline.
            line.ascent = std::max(line.ascent, ascent);
            line.descent = std::max(line.descent, descent);
            line.fragments.push_back(std::move(frag));
        };

        for (const MarkupDocument::Item& item : m_document.items()) {
            switch (item.kind) {
            case MarkupDocument::Kind::Text: {
                const QFont f = fontFor(item.style);
                const QFontMetrics fm(f);
                for (const QString& word : words(item.text)) {
                    // A line does not start with a space.
                    const QString piece = lines.back().fragments.empty() ? trimmedLeft(word) : word;
                    if (piece.isEmpty())
                        continue;
                    Fragment frag;
                    frag.text = piece;
                    frag.font = f;
                    frag.color = item.style.color;
                    frag.link = item.style.link;
                    frag.rect = QRect(0, 0, fm.horizontalAdvance(piece), fm.height());
                    const int fitWidth = fm.horizontalAdvance(piece.trimmed());
                    place(std::move(frag), fitWidth, fm.ascent(), fm.descent());
                }
                break;
            }
            case MarkupDocument::Kind::Picture: {
                const QPixmap pixmap = m_lookup ? m_lookup(item.picture) : QPixmap();
                if (pixmap.isNull())
                    break;
                // The size is in logical pixels: a 64 pixel wide pixmap with a device pixel ratio
                // of 2 takes 32.
                const QSize size = pixmap.deviceIndependentSize().toSize();
                Fragment frag;
                frag.pixmap = pixmap;
                frag.link = item.style.link;
                frag.rect = QRect(QPoint(0, 0), size);
                // A picture 32 high asks for 34 above the baseline and 2 below, 36 in all. Its
                // foot ends 2 pixels above the baseline.
                place(std::move(frag), size.width(), size.height() + kPicturePadding, kPicturePadding);
                break;
            }
            case MarkupDocument::Kind::LineBreak: {
                const QFont f = fontFor(item.style);
                // The font counts only if the line is empty, so the second of two breaks in a row
                // leaves a blank line of that font's height.
                endLine(&f);
                break;
            }
            case MarkupDocument::Kind::VerticalSpace:
                if (!lines.back().fragments.empty())
                    endLine(nullptr);
                lines.back().fixedHeight = item.space;
                lines.emplace_back();
                break;
            }
        }
        if (!lines.back().fragments.empty())
            endLine(nullptr); // trims the last line's trailing space
        // Ending a line opens another, so an unused one is left over here. An empty document thus
        // gives no lines and a height of 0.
        if (lines.back().fragments.empty() && lines.back().fixedHeight < 0)
            lines.pop_back();
        return lines;
    };

    // The widest piece that cannot be broken (a word or a picture) is the width the label asks for.
    int widest = 0;
    // A width of 1 pushes the pieces onto lines of their own, so the widest line is the widest
    // piece. The layout runs twice for this, and the picture lookup is called in both runs.
    for (const Line& line : layoutLines(1))
        widest = std::max(widest, line.width);
    m_widestPiece = widest;

    m_fragments.clear();
    int y = 0;
    for (Line& line : layoutLines(avail)) {
        const int height =
            line.fixedHeight >= 0 && line.fragments.empty() ? line.fixedHeight : line.ascent + line.descent;
        // With 288 available, a line of 100 starts at 94. A line that is too wide starts at 0, so
        // its beginning stays in view.
        const int left = std::max(0, (avail - line.width) / 2);
        for (Fragment& frag : line.fragments) {
            frag.baseline = y + line.ascent;
            if (frag.text.isEmpty())
                frag.rect.moveTop(frag.baseline - kPicturePadding - frag.rect.height());
            else
                frag.rect.moveTop(frag.baseline - QFontMetrics(frag.font).ascent());
            frag.rect.translate(left, 0);
            m_fragments.push_back(std::move(frag));
        }
        y += height;
    }
    m_contentHeight = y;
    // The size hint depends on the widest piece, which does not depend on the label's present
    // width, so a resize that leads here leaves the hint as it was.
    updateGeometry();
    update();
}

void MarkupLabel::advance()
{
    // On a hovered link the timer keeps running and only the step is skipped, so scrolling resumes
    // as soon as the hover link is cleared.
    if (m_paused || !m_hoverLink.isEmpty())
        return;
    // Up by one pixel; once the last line has left at the top, the text comes in again from below.
    ++m_offset;
    // With a content height of 400 and an area 260 high, offset 401 becomes -260, which puts the
    // text just below the lower edge. It takes 260 steps of 50 ms, 13 seconds, to reach the top
    // again.
    if (m_offset > m_contentHeight)
        m_offset = -contentsRect().height();
    update();
}

void MarkupLabel::updateScrolling()
{
    if (isVisible() && !m_paused)
        m_timer.start();
    else
        m_timer.stop();
}

std::vector<MarkupLabel::LinkArea> MarkupLabel::linkAreas() const
{
    // A link of several words gives one area per fragment, all with the same target.
    std::vector<LinkArea> out;
    const QPoint origin = contentOrigin();
    for (const Fragment& frag : m_fragments)
        if (!frag.link.isEmpty())
            out.push_back({frag.rect.translated(origin), frag.link});
    return out;
}

QString MarkupLabel::linkAt(const QPoint& pos) const
{
    // The areas are not clipped, so a link scrolled out of the contents area could otherwise be
    // hit on the frame.
    if (!contentsRect().contains(pos))
        return QString();
    for (const LinkArea& area : linkAreas())
        if (area.rect.contains(pos))
            return area.target;
    return QString();
}

bool MarkupLabel::isOpenableLink(const QString& target)
{
    const QUrl url(target.trimmed(), QUrl::StrictMode);
    // A target without a scheme parses as a path, has no host and is refused here.
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == u"http" || scheme == u"https";
}

bool MarkupLabel::openLink(const QString& target)
{
    if (!isOpenableLink(target))
        return false;
    // Parsed in the same way as in the check, so the address opened is the one that was tested.
    return QDesktopServices::openUrl(QUrl(target.trimmed(), QUrl::StrictMode));
}

QSize MarkupLabel::sizeHint() const
{
    // Adds back what the layout subtracts on both sides, frame and margin, so the widest piece
    // fits at the preferred width.
    const int frame = 2 * frameWidth() + 2 * kMargin;
    return QSize(std::max(kPreferredWidth, m_widestPiece + frame), kPreferredHeight);
}

QSize MarkupLabel::minimumSizeHint() const
{
    return QSize(120, 80);
}

void MarkupLabel::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    // Keeps text that is scrolling in or out from being painted over the frame.
    painter.setClipRect(contentsRect());
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPoint origin = contentOrigin();
    // The area in content coordinates, to compare with the fragments before they are shifted.
    const QRect visible = contentsRect().translated(-origin);
    for (const Fragment& frag : m_fragments) {
        if (!frag.rect.intersects(visible))
            continue;
        if (frag.text.isEmpty()) {
            painter.drawPixmap(frag.rect.translated(origin).topLeft(), frag.pixmap);
        } else {
            painter.setFont(frag.font);
            painter.setPen(frag.color);
            // drawText takes the baseline, not the top of the rectangle, as its vertical position.
            painter.drawText(QPoint(frag.rect.left(), frag.baseline) + origin, frag.text);
        }
    }
}

void MarkupLabel::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    relayout();
}

void MarkupLabel::showEvent(QShowEvent* event)
{
    QFrame::showEvent(event);
    updateScrolling();
}

void MarkupLabel::hideEvent(QHideEvent* event)
{
    QFrame::hideEvent(event);
    updateScrolling();
}

void MarkupLabel::setHoverLink(const QString& link)
{
    // Mouse moves come in quick succession; cursor and tool tip are touched only when the link
    // changes.
    if (link == m_hoverLink)
        return;
    m_hoverLink = link;
    if (link.isEmpty()) {
        unsetCursor();
        setToolTip(QString());
    } else {
        setCursor(Qt::PointingHandCursor);
        setToolTip(link);
    }
}

void MarkupLabel::mouseMoveEvent(QMouseEvent* event)
{
    setHoverLink(linkAt(event->position().toPoint()));
    QFrame::mouseMoveEvent(event);
}

void MarkupLabel::mousePressEvent(QMouseEvent* event)
{
    // A press with another button, or beside a link, clears the remembered one.
    m_pressedLink = event->button() == Qt::LeftButton ? linkAt(event->position().toPoint()) : QString();
    QFrame::mousePressEvent(event);
}

void MarkupLabel::mouseReleaseEvent(QMouseEvent* event)
{
    // Taken out at once, so one press serves one release at most. The local copy also stays the
    // same if a slot of linkClicked sets new markup.
    const QString pressed = std::exchange(m_pressedLink, QString());
    // Targets are compared, not fragments, so a release on another word of the same link counts as
    // a click.
    if (event->button() == Qt::LeftButton && !pressed.isEmpty() &&
        linkAt(event->position().toPoint()) == pressed) {
        emit linkClicked(pressed);
        openLink(pressed);
    }
    QFrame::mouseReleaseEvent(event);
}

void MarkupLabel::leaveEvent(QEvent* event)
{
    // Also lets the scrolling go on if a link was holding it.
    setHoverLink(QString());
    QFrame::leaveEvent(event);
}

void MarkupLabel::changeEvent(QEvent* event)
{
    QFrame::changeEvent(event);
    // Styles set only size and underline; the family comes from the widget's font, so the measured
    // widths change with it.
    if (event->type() == QEvent::FontChange)
        relayout();
}

} // namespace quillon
