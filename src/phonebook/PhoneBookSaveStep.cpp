/*
 * Saves a phonebook under a name the user picks: the chooser gives the path and the protection
 * option, the path decides the format, and the book writes itself. A cancel at either dialog ends
 * with false and no message, while a refused format or a failed save is reported first. The
 * caller's `written` is set only on success.
 */
#include "phonebook/PhoneBookSaveStep.h"

#include "common/MessageBox.h"
#include "phonebook/PasswordDialog.h"
#include "phonebook/PhoneBook.h"
#include "phonebook/PhoneBookFile.h"
#include "phonebook/PhoneBookFileCommands.h"
#include "phonebook/PhoneBookTexts.h"
#include "widgets/Choosers.h"
#include "widgets/UiText.h"

#include <QFile>
#include <QFileInfo>

namespace quillon {

namespace {

void showError(int textId)
{
    MessageBox::ask(textId, kTitleErrore, MessageBox::Icon::Error, MessageBox::Buttons::Ok);
}

} // namespace

bool PhoneBookSaveStep::Run(QWidget* parent, const PhoneBook& book, QString* written)
{
    using Format = PhoneBookFileCommands::Format;

    FileDialogRequest request;
    request.caption = QStringLiteral("Salva con nome");
    request.filter = QString::fromLatin1(PhoneBookFileCommands::kPhoneBookFilter);
    request.defaultSuffix = QStringLiteral("qlx");
    request.overwritePrompt = true;
    request.optionText = QString::fromLatin1(PhoneBookFileCommands::kProtectOption);
    request.optionChecked = false;
    const std::optional<FileDialogChoice> choice = Choosers::instance().saveFileFor(parent, request);
    if (!choice)
        return false;
    // Chosen paths go to the file system as they are, not through the program's text code page.
    const std::string path = QFile::encodeName(choice->path).toStdString();
    const bool protect = choice->option;

    int result = PhoneBookFile::kOk;
    switch (PhoneBookFileCommands::FormatOf(choice->path)) {
    case Format::Quillon: {
        std::string password;
        if (protect) {
            // The password is asked for before the file is touched, so a cancel here leaves
            // nothing written.
            std::optional<std::string> typed = PasswordDialog::AskNew(parent);
            if (!typed)
                return false;
            password = std::move(*typed);
        }
        result = book.Write(path, protect ? PhoneBookFile::Protected : PhoneBookFile::Plain, password);
        // The writer has told the user already when the file could not be written.
        if (result == PhoneBookFile::kCannotOpen)
            return false;
        break;
    }
    case Format::Old:
        // Protection is refused instead of being dropped, so a copy the user wanted protected is
        // not written without it.
        if (protect) {
            showError(PhoneBookTexts::kNoPasswordForFormat);
            return false;
        }
        // The suffix is what follows the last dot: "rubrica.2.csv" gives "csv".
        result = book.ExportOld(path, ui::fromQt(QFileInfo(choice->path).suffix()));
        break;
    case Format::Unknown:
        showError(PhoneBookTexts::kUnknownFormat);
        return false;
    }
    // An export that returns kCannotOpen does get this message, as only the branch of the other
    // format returns early on it.
    if (result != PhoneBookFile::kOk) {
        showError(PhoneBookTexts::kCannotSave);
        return false;
    }
    if (written)
        *written = choice->path;
    return true;
}

} // namespace quillon
