#include "phonebook/PhoneBookWorkingCopy.h"

#include "common/FileIo.h"
#include "common/MessageBox.h"
#include "common/StringTable.h"
#include "phonebook/PhoneBook.h"
#include "phonebook/PhoneBookFile.h"
#include "phonebook/PhoneBookTexts.h"

#include <cstdio>
#include <unistd.h>

namespace quillon {

namespace {

using Icon = MessageBox::Icon;
using Buttons = MessageBox::Buttons;

void tell(int textId, int titleId, Icon icon)
{
    MessageBox::ask(textId, titleId, icon, Buttons::Ok);
}

} // namespace

PhoneBookWorkingCopy::PhoneBookWorkingCopy(PhoneBook& phoneBook, std::string dataFolder)
    : m_phoneBook(phoneBook), m_dataFolder(std::move(dataFolder))
{
}

std::string PhoneBookWorkingCopy::FileInDataFolder(const std::string& name) const
{
    if (m_dataFolder.empty())
        return name;
    if (m_dataFolder.back() == '/')
        return m_dataFolder + name;
    return m_dataFolder + "/" + name;
}

PhoneBookWorkingCopy::StartResult PhoneBookWorkingCopy::LoadAtStartup(const PasswordPrompt& askPassword)
{
    using namespace PhoneBookTexts;
    const std::string oldPath = FileInDataFolder("Rubrica.dat");
    const std::string path = Path();

    // The old file is removed only once its contacts are safe in the working copy (below). Until then
    // the working copy is read after them instead of over them.
    bool mergeOldFile = false;
    if (FileIo::exists(oldPath)) {
        tell(kOldFileFound, kCaptionQuillon, Icon::Information);
        if (m_phoneBook.ImportOld(oldPath, false) == PhoneBookFile::kOk) {
            tell(kOldFileImported, kCaptionQuillon, Icon::Information);
            if (FileIo::exists(FileInDataFolder("Rubrica.sm2")))
                tell(kCannotDeleteOldFile, kCaptionQuillon, Icon::Warning);
            else
                mergeOldFile = true;
        } else {
            tell(kCannotImportOldFile, kCaptionQuillon, Icon::Warning);
        }
    }

    const int kind = PhoneBookFile::DetectKindOfFile(path);
    // A file that is there but cannot be read is not a first start: what it holds is unknown (it may be
    // protected), so it is never written over in this run.
    m_offLimits =
        kind == PhoneBookFile::kCannotOpen ? UnreadableFile::AfterFailedRead(path) : UnreadableFile();
    const size_t countBefore = mergeOldFile ? m_phoneBook.Count() : 0;
    bool damagedFileInPlace = false;
    m_protectionKind = PhoneBookFile::Plain;
    if (kind == PhoneBookFile::Protected) {
        for (;;) {
            std::optional<std::string> password = askPassword ? askPassword() : std::nullopt;
            if (!password)
                return StartResult::EndProgram;
            const int result = m_phoneBook.Load(path, PhoneBookFile::Protected, *password, mergeOldFile,
                                                PhoneBook::OnDamage::KeepReadContacts);
            if (result == PhoneBookFile::kShortOrWrongPassword) {
                tell(kWrongPassword, kTitleErrore, Icon::Error);
                continue;
            }
            if (result != PhoneBookFile::kOk && result != PhoneBookFile::kDamaged) {
                tell(kUnknownFormat, kTitleErrore, Icon::Error);
                return StartResult::EndProgram;
            }
            m_protectionKind = PhoneBookFile::Protected;
            m_password = std::move(*password);
            if (result == PhoneBookFile::kDamaged)
                damagedFileInPlace = !KeepDamagedAside(path, m_phoneBook.Count() - countBefore);
            break;
        }
    } else if (kind == PhoneBookFile::Plain) {
        const int result = m_phoneBook.Load(path, PhoneBookFile::Plain, std::string(), mergeOldFile,
                                            PhoneBook::OnDamage::KeepReadContacts);
        if (result == PhoneBookFile::kCannotOpen)
            m_offLimits = UnreadableFile::AfterFailedRead(path);
        if (result == PhoneBookFile::kDamaged)
            damagedFileInPlace = !KeepDamagedAside(path, m_phoneBook.Count() - countBefore);
    }

    if (m_offLimits.IsSet())
        m_offLimits.TellAtLoad();
    if (mergeOldFile && (damagedFileInPlace || m_offLimits.IsSet())) {
        // A working copy left in place (damaged or unreadable) must not be overwritten behind the user's
        // back: the old file stays and is imported again at the next start.
        m_phoneBook.SetModified(false);
        tell(kCannotDeleteOldFile, kCaptionQuillon, Icon::Warning);
    } else if (mergeOldFile) {
        const bool saved = m_phoneBook.Write(path, m_protectionKind, m_password) == PhoneBookFile::kOk;
        if (saved)
            m_phoneBook.SetModified(false);
        if (!saved || ::unlink(oldPath.c_str()) != 0)
            tell(kCannotDeleteOldFile, kCaptionQuillon, Icon::Warning);
    }
    return StartResult::Continue;
}

bool PhoneBookWorkingCopy::Save(const NewPasswordPrompt& askNewPassword)
{
    if (!m_phoneBook.IsModified())
        return true;
    if (m_offLimits.IsSet()) {
        m_offLimits.TellSaveRefused();
        return false;
    }
    if (m_protectionKind == PhoneBookFile::Protected && m_password.empty()) {
        std::optional<std::string> password = askNewPassword ? askNewPassword() : std::nullopt;
        if (password && !password->empty()) {
            m_password = std::move(*password);
        } else {
            tell(PhoneBookTexts::kEmptyPasswordSavedPlain, kTitleErrore, Icon::Warning);
            m_protectionKind = PhoneBookFile::Plain;
        }
    }
    if (m_phoneBook.Write(Path(), m_protectionKind, m_password) != PhoneBookFile::kOk)
        return false;
    m_phoneBook.SetModified(false);
    return true;
}

bool PhoneBookWorkingCopy::KeepDamagedAside(const std::string& path, size_t contactsRead)
{
    // Never over an earlier damaged copy.
    std::string keptName;
    for (int n = 1; n <= 100 && keptName.empty(); ++n) {
        const std::string name =
            n == 1 ? "Rubrica.danneggiata.qlx" : "Rubrica.danneggiata-" + std::to_string(n) + ".qlx";
        const std::string target = FileInDataFolder(name);
        if (FileIo::exists(target))
            continue;
        if (FileIo::renameDurable(path, target))
            keptName = name;
        break;
    }

    const std::string text = StringTable::filled(keptName.empty() ? PhoneBookTexts::kDamagedNotKeptAside
                                                                  : PhoneBookTexts::kDamagedKeptAside,
                                                 {"Rubrica.qlx", std::to_string(contactsRead), keptName});
    MessageBox::ask(text, kTitleErrore, Icon::Warning, Buttons::Ok);
    // Saving now writes the contacts that could be read; the damaged original is kept aside. When it
    // could not be kept, it is overwritten only after a change of the user's.
    if (keptName.empty())
        m_phoneBook.SetModified(false);
    return !keptName.empty();
}

} // namespace quillon
