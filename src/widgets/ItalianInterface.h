#pragma once

class QCoreApplication;

namespace quillon {

// The program speaks Italian whatever the desktop's language: dates in pickers and lists in the
// Italian form, and Qt's own dialogs (file choosers, standard buttons) with Italian texts when the
// system has Qt's Italian translations.
void UseItalianInterface(QCoreApplication& app);

} // namespace quillon
