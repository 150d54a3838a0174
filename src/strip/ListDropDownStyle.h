#pragma once

#include <QProxyStyle>

namespace quillon {

// The application's style, with a combo box's list dropping down below it, as many rows as the combo
// box allows, instead of a menu over it. The menu form measures every entry each time it opens, which
// a phonebook of many thousand contacts makes slow, and shows as many rows as fit the screen.
class ListDropDownStyle : public QProxyStyle
{
    Q_OBJECT
public:
    using QProxyStyle::QProxyStyle;

    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
};

} // namespace quillon
