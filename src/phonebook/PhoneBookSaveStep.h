#pragma once

class QString;
class QWidget;

namespace quillon {

class PhoneBook;

// "Salva una copia della rubrica": the file chooser with the protection check box, the password when the
// copy is to be protected, then the file in the format its extension names. The main window's command and
// the converter end with it alike.
class PhoneBookSaveStep
{
public:
    // True when the file was written, its path then in `written` when given; false when the user
    // cancelled or the file could not be written (the user has been told).
    static bool Run(QWidget* parent, const PhoneBook& book, QString* written = nullptr);
};

} // namespace quillon
