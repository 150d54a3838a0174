/*
 * Carries out the phonebook's file commands by asking the user through dialogs and passing the
 * answers to the phonebook or its working copy. Open goes from the chosen path to its format, then
 * to the questions, and loads last, so a cancelled dialog changes nothing. The protection and
 * password commands change the working copy's settings, mark the phonebook as modified and finish
 * in SaveWorkingCopy. The check mark is set from the working copy's protection kind, which is the
 * one place that state is kept.
 */
#include "phonebook/PhoneBookFileCommands.h"

#include "common/MessageBox.h"
#include "common/QtText.h"
#include "common/StringTable.h"
#include "phonebook/ChangePasswordDialog.h"
#include "phonebook/PasswordDialog.h"
#include "phonebook/PhoneBook.h"
#include "phonebook/PhoneBookFile.h"
#include "phonebook/PhoneBookSaveStep.h"
#include "phonebook/PhoneBookTexts.h"
#include "widgets/Choosers.h"

#include <QFile>
#include <QFileInfo>

namespace quillon {

namespace {

using namespace PhoneBookTexts;

// Chosen paths go to the file system as they are, not through the program's text code page.
std::string filePath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

FileDialogRequest phoneBookRequest(const QString& caption)
{
    FileDialogRequest request;
    request.caption = caption;
    request.filter = QString::fromLatin1(PhoneBookFileCommands::kPhoneBookFilter);
    request.defaultSuffix = QStringLiteral("qlx");
    return request;
}

} // namespace

// The phonebook and the working copy are held by reference and must outlive this object. The mark
// is not set here; it first changes with a call to updateMark.
PhoneBookFileCommands::PhoneBookFileCommands(PhoneBook& phoneBook, PhoneBookWorkingCopy& workingCopy,
                                             QWidget* parent, ProtectionMark setProtectionMark)
    : m_phoneBook(phoneBook), m_workingCopy(workingCopy), m_parent(parent),
      m_setProtectionMark(std::move(setProtectionMark))
{
}

// Judges by the name alone and does not open the file.
PhoneBookFileCommands::Format PhoneBookFileCommands::FormatOf(const QString& path)
{
    switch (PhoneBookFile::FormatOfName(path.toStdString())) {
    case PhoneBookFile::NameFormat::Quillon:
        return Format::Quillon;
    case PhoneBookFile::NameFormat::Old:
        return Format::Old;
    case PhoneBookFile::NameFormat::Unknown:
        break;
    }
    return Format::Unknown;
}

void PhoneBookFileCommands::Open(bool append)
{
    FileDialogRequest request = phoneBookRequest(QStringLiteral("Apri"));
    // Only an existing file can be opened, unlike in the save dialogs that share this request
    // type.
    request.fileMustExist = true;
    const std::optional<FileDialogChoice> choice = Choosers::instance().openFileFor(m_parent, request);
    if (!choice)
        return;
    const std::string path = filePath(choice->path);
    // Replacing asks first, once the file is known to be one the list can be loaded from.
    const auto replaceAgreed = [&] { return append || confirmReplace(choice->path); };

    switch (FormatOf(choice->path)) {
    case Format::Quillon: {
        // The extension only leads here; the first bytes decide whether a password is needed, so a
        // plain and a protected file can share the same suffix.
        const int kind = PhoneBookFile::DetectKindOfFile(path);
        std::string password;
        // The question is put only for the two kinds Decode can read, so nobody agrees to lose a
        // list for a file that is then refused. It also comes before the password, and when
        // appending it is skipped.
        if ((kind == PhoneBookFile::Protected || kind == PhoneBookFile::Plain) && !replaceAgreed())
            return;
        if (kind == PhoneBookFile::Protected) {
            // No value means the dialog was cancelled, which ends the command without a message.
            std::optional<std::string> typed = PasswordDialog::Ask(m_parent, path);
            if (!typed)
                return;
            password = std::move(*typed);
        } else if (kind == PhoneBookFile::kCannotOpen) {
            showError(kCannotLoad);
            return;
        } else if (kind != PhoneBookFile::Plain) {
            // Short files, unknown magics and the legacy scrambled kind, which is never read.
            showError(kUnknownFormat);
            return;
        }
        // A file that fails to load leaves the list as it was, even when it was to replace it.
        if (m_phoneBook.Load(path, kind, password, append) != PhoneBookFile::kOk)
            showError(kCannotLoad);
        return;
    }
    case Format::Old:
        // The old files have no magic to check beforehand, so here the question rests on the
        // extension alone.
        if (!replaceAgreed())
            return;
        if (m_phoneBook.ImportOld(path, append) != PhoneBookFile::kOk)
            showError(kCannotLoad);
        return;
    case Format::Unknown:
        showError(kUnknownFormat);
        return;
    }
}

void PhoneBookFileCommands::SaveCopy()
{
    PhoneBookSaveStep::Run(m_parent, m_phoneBook);
}

// The password is passed empty because Encode uses it for the Protected kind only.
void PhoneBookFileCommands::SaveAsText()
{
    FileDialogRequest request;
    request.caption = QStringLiteral("Salva con nome");
    request.filter = QString::fromLatin1(kTextFilter);
    request.defaultSuffix = QStringLiteral("txt");
    request.overwritePrompt = false;
    const std::optional<FileDialogChoice> choice = Choosers::instance().saveFileFor(m_parent, request);
    if (!choice)
        return;
    // A file that cannot be written has been reported by the writer.
    m_phoneBook.Write(filePath(choice->path), PhoneBookFile::TabText, std::string());
}

void PhoneBookFileCommands::ToggleProtection()
{
    // The session's state decides, not the menu item: a click has flipped its check mark already.
    const bool protect = m_workingCopy.ProtectionKind() != PhoneBookFile::Protected;
    // Switches between two kinds: Protected becomes Plain, and whatever else was set becomes
    // Protected.
    m_workingCopy.SetProtectionKind(protect ? PhoneBookFile::Protected : PhoneBookFile::Plain);
    // Shows the new state at once, before the save may open its password dialog. SaveWorkingCopy
    // sets the mark again with the outcome.
    updateMark();
    // The contacts have not changed, so without this the save would find nothing to write and the
    // file would keep its former protection.
    m_phoneBook.SetModified();
    SaveWorkingCopy();
}

void PhoneBookFileCommands::ChangePassword()
{
    if (std::optional<std::string> password = ChangePasswordDialog::Ask(m_parent, m_workingCopy.Password())) {
        // The new password must be in place before the save below, which writes the file with it.
        m_workingCopy.SetPassword(std::move(*password));
        m_phoneBook.SetModified();
    }
    // Runs after a cancelled dialog too: the password is then the same, but other pending changes
    // are written.
    SaveWorkingCopy();
}

bool PhoneBookFileCommands::SaveWorkingCopy()
{
    const bool saved = m_workingCopy.Save(NewPasswordPrompt());
    // Read back after the save, even a failed one, so that the mark shows the protection the
    // working copy holds now and not the one asked for.
    updateMark();
    return saved;
}

PhoneBookWorkingCopy::NewPasswordPrompt PhoneBookFileCommands::NewPasswordPrompt() const
{
    // The callback captures the widget pointer and not this object, so it depends only on the
    // parent window still being there.
    QWidget* parent = m_parent;
    return [parent] { return ChangePasswordDialog::Ask(parent, std::string()); };
}

bool PhoneBookFileCommands::confirmReplace(const QString& path) const
{
    // An empty list has nothing to lose, so it is replaced without a question.
    const size_t count = m_phoneBook.Count();
    if (count == 0)
        return true;
    const std::string file = fromQString(QFileInfo(path).fileName());
    // The values are given in the order the texts use them: the text for one contact takes only
    // the file name, the other the count and then the name, as in 12 and "friends.qlx".
    const std::string question =
        count == 1 ? StringTable::filled(kConfirmReplaceOne, {file})
                   : StringTable::filled(kConfirmReplaceMany, {std::to_string(count), file});
    // Whatever is not a clear Yes keeps the list.
    return MessageBox::ask(question, kTitleAttenzione, MessageBox::Icon::Question,
                           MessageBox::Buttons::YesNo) == MessageBox::Answer::Yes;
}

void PhoneBookFileCommands::showError(int textId) const
{
    MessageBox::ask(textId, kTitleErrore, MessageBox::Icon::Error, MessageBox::Buttons::Ok);
}

void PhoneBookFileCommands::updateMark() const
{
    // The callback is optional, and calling an empty std::function would throw.
    if (m_setProtectionMark)
        m_setProtectionMark(m_workingCopy.ProtectionKind() == PhoneBookFile::Protected);
}

} // namespace quillon
