#pragma once

#include <QProxyStyle>

class QPushButton;

namespace quillon {

// The application's style, with a dotted frame inside a push button that has the keyboard focus. The
// style draws a default button as if it always had the focus, so without the frame Tab would not show
// whether the focus is on it. Nothing else is drawn differently.
class FocusFrameStyle : public QProxyStyle
{
    Q_OBJECT
public:
    // Gives the button this style; the style belongs to the button.
    static void install(QPushButton* button);

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;

private:
    FocusFrameStyle() = default;
};

} // namespace quillon
