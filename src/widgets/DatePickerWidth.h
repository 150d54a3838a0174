#pragma once

class QDateTimeEdit;

namespace quillon {

// A long date ("mercoledì 30 settembre 2037") changes width with the names of its day and month; a
// picker sized for today's date cuts longer ones. This gives it room for the longest of its format.
void FitLongestDate(QDateTimeEdit* picker);

} // namespace quillon
