#pragma once

#include "common/UnreadableFile.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace quillon {

class PhoneBook;

// The working copy of the phonebook, "Rubrica.qlx" in the user's data folder, with the session's
// protection state: the start-up load (with the import of an old "Rubrica.dat" and the password
// question) and the save after changes. The main window owns one and reflects ProtectionKind() in its
// "&Proteggi la rubrica con password" check mark after each call.
class PhoneBookWorkingCopy
{
public:
    // The password question of the start-up load ("Inserisci la password"); nullopt when cancelled.
    using PasswordPrompt = std::function<std::optional<std::string>()>;
    // The new-password question of the save ("Modifica la password" with the old password disabled);
    // nullopt when cancelled.
    using NewPasswordPrompt = std::function<std::optional<std::string>()>;

    enum class StartResult { Continue, EndProgram };

    PhoneBookWorkingCopy(PhoneBook& phoneBook, std::string dataFolder);

    // Called with the phonebook's notifications suspended. EndProgram when the user cancelled the
    // password question or the protected file cannot be read: the program ends at once.
    StartResult LoadAtStartup(const PasswordPrompt& askPassword);
    // Writes the working copy when the phonebook is modified; true when nothing was needed or it was
    // written. A protected copy without a password asks for one; cancelling saves it plain.
    // A working copy that exists but could not be read at start-up is never written in that run: the
    // save is refused with a message and the phonebook stays modified.
    bool Save(const NewPasswordPrompt& askNewPassword);
    bool IsOffLimits() const { return m_offLimits.IsSet(); }

    // 1 plain, 5 Blowfish.
    int ProtectionKind() const { return m_protectionKind; }
    void SetProtectionKind(int kind) { m_protectionKind = kind; }
    const std::string& Password() const { return m_password; }
    void SetPassword(std::string password) { m_password = std::move(password); }

    std::string Path() const { return FileInDataFolder("Rubrica.qlx"); }
    std::string FileInDataFolder(const std::string& name) const;

private:
    // Moves a damaged working copy out of the way and tells the user; false when it stays in place.
    bool KeepDamagedAside(const std::string& path, size_t contactsRead);

    PhoneBook& m_phoneBook;
    std::string m_dataFolder;
    int m_protectionKind = 1;
    std::string m_password;
    // Why the working copy is not written in this run (it could not be read at start-up).
    UnreadableFile m_offLimits;
};

} // namespace quillon
