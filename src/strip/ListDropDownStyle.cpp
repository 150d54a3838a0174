/*
 * Answers no when Qt asks whether combo boxes open as menus, and passes other hints to the base
 * style.
 */
#include "strip/ListDropDownStyle.h"

namespace quillon {

int ListDropDownStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                                 QStyleHintReturn* returnData) const
{
    if (hint == QStyle::SH_ComboBox_Popup)
        return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

} // namespace quillon
