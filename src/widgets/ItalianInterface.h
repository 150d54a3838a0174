#pragma once

class QCoreApplication;

namespace quillon {

// The program speaks Italian whatever the desktop's language: dates in pickers and lists in the
// Italian form, and Qt's own dialogs (file choosers, standard buttons) with Italian texts when the
// system has Qt's Italian translations.
void UseItalianInterface(QCoreApplication& app);
// Before the application object exists: the dates Qt writes in its own dialogs (the file chooser's
// list) follow the system's time locale, which is made Italian for this process.
void UseItalianDatesInQtDialogs();

} // namespace quillon
