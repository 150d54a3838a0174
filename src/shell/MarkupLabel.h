#pragma once

#include "shell/MarkupDocument.h"

#include <QFont>
#include <QFrame>
#include <QPixmap>
#include <QTimer>
#include <functional>
#include <vector>

namespace quillon {

// Shows a small markup text (see MarkupDocument) centred line by line, with its pictures and links,
// and scrolls it slowly upwards in a loop. Links open in the browser on a click, and only web
// addresses (http, https) do; the scrolling stops while the mouse rests on a link.
class MarkupLabel : public QFrame
{
    Q_OBJECT

public:
    // Gives the picture shown for <img src='#N'>; a null pixmap shows nothing.
    using PictureLookup = std::function<QPixmap(int)>;

    struct LinkArea
    {
        QRect rect; // widget coordinates, at the present scroll position
        QString target;
    };

    static constexpr int kScrollIntervalMs = 50;
    static constexpr int kMargin = 6;

    explicit MarkupLabel(QWidget* parent = nullptr);

    void setPictureLookup(PictureLookup lookup);
    void setMarkup(const QString& markup);
    const MarkupDocument& document() const { return m_document; }

    // The scrolling: paused, it stays where it is (tests and screenshots pause it).
    void setScrollPaused(bool paused);
    bool isScrollPaused() const { return m_paused; }
    // How far the content has moved up, in pixels; negative while it comes in from below.
    int scrollOffset() const { return m_offset; }
    void setScrollOffset(int offset);
    int contentHeight() const { return m_contentHeight; }

    std::vector<LinkArea> linkAreas() const;
    // The link under a point of the widget, empty when none.
    QString linkAt(const QPoint& pos) const;

    // True for the targets a click may open: absolute http and https addresses.
    static bool isOpenableLink(const QString& target);
    // Opens the target in the browser when it may be opened; true when it was handed on.
    static bool openLink(const QString& target);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // A link was clicked (whether or not it could be opened).
    void linkClicked(const QString& target);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Fragment
    {
        QRect rect; // content coordinates
        int baseline = 0;
        QString text; // empty for a picture
        QPixmap pixmap;
        QFont font;
        QColor color;
        QString link;
    };
    struct Line
    {
        std::vector<Fragment> fragments;
        int width = 0;
        int ascent = 0;
        int descent = 0;
        int fixedHeight = -1; // empty lines and vertical space
    };

    void relayout();
    void advance();
    void updateScrolling();
    void setHoverLink(const QString& link);
    QFont fontFor(const MarkupDocument::Style& style) const;
    QPoint contentOrigin() const;

    MarkupDocument m_document;
    PictureLookup m_lookup;
    std::vector<Fragment> m_fragments;
    int m_contentHeight = 0;
    int m_widestPiece = 0;
    int m_offset = 0;
    bool m_paused = false;
    QString m_hoverLink;
    QString m_pressedLink;
    QTimer m_timer;
};

} // namespace quillon
