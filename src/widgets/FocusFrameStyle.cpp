#include "widgets/FocusFrameStyle.h"

#include <QPainter>
#include <QPen>
#include <QPushButton>
#include <QStyleOption>

namespace quillon {

void FocusFrameStyle::install(QPushButton* button)
{
    // Without a base style the proxy follows the application's style, also when it changes.
    auto* style = new FocusFrameStyle;
    style->setParent(button);
    button->setStyle(style);
}

void FocusFrameStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                  const QWidget* widget) const
{
    QProxyStyle::drawControl(element, option, painter, widget);
    // As for the style's other controls, the frame shows once the keyboard has moved the focus.
    const QStyle::State focus = State_HasFocus | State_KeyboardFocusChange;
    if (element != CE_PushButton || (option->state & focus) != focus)
        return;
    const QRect frame = subElementRect(SE_PushButtonFocusRect, option, widget).adjusted(1, 1, -1, -1);
    painter->save();
    painter->setPen(QPen(option->palette.color(QPalette::ButtonText), 1, Qt::DotLine));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(frame.adjusted(0, 0, -1, -1));
    painter->restore();
}

} // namespace quillon
