#include "shell/options/ColourButton.h"

#include "widgets/Choosers.h"

#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace quillon {

namespace {

QColor toColour(uint32_t bgr)
{
    return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                  static_cast<int>((bgr >> 16) & 0xFF));
}

uint32_t fromColour(const QColor& c)
{
    return static_cast<uint32_t>(c.red()) | (static_cast<uint32_t>(c.green()) << 8) |
           (static_cast<uint32_t>(c.blue()) << 16);
}

} // namespace

ColourButton::ColourButton(QWidget* parent) : QPushButton(parent)
{
    setFlat(true);
    connect(this, &QPushButton::clicked, this, &ColourButton::choose);
}

void ColourButton::SetColour(uint32_t bgr)
{
    m_colour = bgr & 0x00FFFFFF;
    update();
}

QSize ColourButton::sizeHint() const
{
    const int h = QPushButton::sizeHint().height();
    return {h * 2, h};
}

void ColourButton::choose()
{
    if (const std::optional<QColor> picked = Choosers::instance().colour(this, toColour(m_colour)))
        SetColour(fromColour(*picked));
}

void ColourButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // A flat button draws no frame of its own: this one keeps it, so the swatch reads as a button.
    option.features &= ~QStyleOptionButton::Flat;
    painter.drawControl(QStyle::CE_PushButtonBevel, option);
    painter.fillRect(rect().adjusted(2, 2, -2, -2).adjusted(2, 2, -2, -2), toColour(m_colour));
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = rect().adjusted(1, 1, -1, -1);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

} // namespace quillon
