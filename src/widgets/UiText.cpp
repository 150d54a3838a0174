/*
 * Joins the string table and the model's Windows-1252 text to Qt widgets, through conversions,
 * control ids and a title-based minimum width.
 */
#include "widgets/UiText.h"

#include "common/QtText.h"
#include "common/StringTable.h"

#include <QFontMetrics>
#include <QWidget>

#include <algorithm>

namespace quillon::ui {

QString toQt(const std::string& cp1252)
{
    return toQString(cp1252);
}

std::string fromQt(const QString& text)
{
    return fromQString(text);
}

QString text(int id)
{
    return toQt(StringTable::text(id));
}

QString controlName(int id)
{
    return QStringLiteral("c%1").arg(id);
}

void setControlId(QWidget* widget, int id)
{
    widget->setObjectName(controlName(id));
    // Without an entry of this number the widget keeps the tooltip it had.
    if (StringTable::has(id))
        widget->setToolTip(text(id));
}

void widenForTitle(QWidget* window)
{
    QFont bold = window->font();
    bold.setBold(true);
    const int title = QFontMetrics(bold).horizontalAdvance(window->windowTitle());
    // A title 300 pixels wide asks for 420; the window's minimum never shrinks here, because its
    // present value is compared too.
    constexpr int kIconAndButtons = 120;
    // A fixed minimum replaces the layout's own, so it takes the larger of the two.
    window->setMinimumWidth(
        std::max({window->minimumWidth(), window->minimumSizeHint().width(), title + kIconAndButtons}));
}

} // namespace quillon::ui
