#pragma once

#include "phonebook/PhoneBookWorkingCopy.h"

#include <QString>

#include <functional>
#include <string>

class QWidget;

namespace quillon {

class PhoneBook;

// The phonebook file commands of the main window: open (replacing or appending), save a copy, save as
// text, protection on and off, change of password, and the save of the working copy they end with.
// Dialogs come up over the parent; files are chosen through the Choosers service.
class PhoneBookFileCommands
{
public:
    // Sets the check mark of "&Proteggi la rubrica con password".
    using ProtectionMark = std::function<void(bool checked)>;

    // The formats a file name's extension stands for (compared ignoring case).
    enum class Format { Quillon, Old, Unknown };

    static constexpr const char* kPhoneBookFilter =
        "Quillon Data (*.qlx);;File di rubrica ver 2 (*.sm2);;File di rubrica ver 1 (*.sms *.dat)";
    static constexpr const char* kTextFilter = "File di testo (*.txt)";
    static constexpr const char* kProtectOption = "Proteggi il file con password";

    PhoneBookFileCommands(PhoneBook& phoneBook, PhoneBookWorkingCopy& workingCopy, QWidget* parent,
                          ProtectionMark setProtectionMark);

    // "&Carica una rubrica" (replacing the list, after asking when it holds contacts) and "&Da rubrica di
    // Quillon" (appending). Leaves the session's protection as it is.
    void Open(bool append);
    // "&Salva una copia della rubrica": a phonebook file, protected on request, or an old one.
    void SaveCopy();
    // "Salva la rubrica come &testo": the tab-separated export.
    void SaveAsText();
    // "&Proteggi la rubrica con password": protection on or off, then the working copy is saved.
    void ToggleProtection();
    // "&Modifica password": dialog 232 on the current password, then the working copy is saved.
    void ChangePassword();

    // Saves the working copy when it changed, asking for a password the protection lacks; the check
    // mark follows the protection that was saved. False when the file could not be written.
    bool SaveWorkingCopy();
    // The question the save asks when the protection has no password: dialog 232 with nothing to
    // confirm.
    PhoneBookWorkingCopy::NewPasswordPrompt NewPasswordPrompt() const;

    static Format FormatOf(const QString& path);

private:
    // Replacing a list that holds contacts: the user agrees, told how many go.
    bool confirmReplace(const QString& path) const;
    void showError(int textId) const;
    void updateMark() const;

    PhoneBook& m_phoneBook;
    PhoneBookWorkingCopy& m_workingCopy;
    QWidget* m_parent;
    ProtectionMark m_setProtectionMark;
};

} // namespace quillon
