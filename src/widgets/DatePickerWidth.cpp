#include "widgets/DatePickerWidth.h"

#include <QDateTimeEdit>
#include <QFontMetrics>

#include <algorithm>

namespace quillon {

void FitLongestDate(QDateTimeEdit* picker)
{
    const QFontMetrics metrics = picker->fontMetrics();
    auto width = [&](const QDate& date) {
        return metrics.horizontalAdvance(picker->locale().toString(date, picker->displayFormat()));
    };
    int longest = 0;
    // Every day name meets every month name in the last week of each month.
    for (int month = 1; month <= 12; ++month) {
        for (int day = 22; day <= 28; ++day)
            longest = std::max(longest, width(QDate(2037, month, day)));
    }
    const int hinted = std::max(width(picker->minimumDate()), width(picker->maximumDate()));
    picker->setMinimumWidth(picker->sizeHint().width() + std::max(0, longest - hinted));
}

} // namespace quillon
