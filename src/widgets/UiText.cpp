#include "widgets/UiText.h"

#include "common/Cp1252.h"
#include "common/StringTable.h"

#include <QFontMetrics>
#include <QWidget>

#include <algorithm>

namespace quillon::ui {

QString toQt(const std::string& cp1252)
{
    const std::u16string u = Cp1252::toUtf16(cp1252);
    return QString::fromUtf16(u.data(), static_cast<qsizetype>(u.size()));
}

std::string fromQt(const QString& text)
{
    return Cp1252::fromUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                                 static_cast<size_t>(text.size())));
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
    if (StringTable::has(id))
        widget->setToolTip(text(id));
}

void widenForTitle(QWidget* window)
{
    QFont bold = window->font();
    bold.setBold(true);
    const int title = QFontMetrics(bold).horizontalAdvance(window->windowTitle());
    constexpr int kIconAndButtons = 120;
    window->setMinimumWidth(std::max(window->minimumWidth(), title + kIconAndButtons));
}

} // namespace quillon::ui
