#pragma once

#include "shell/UserList.h"
#include "shell/UserProfile.h"

#include <optional>
#include <string>

namespace quillon {

// What the buttons of the profile dialogs do to users.ini and the data folders, with their questions
// and messages. The dialogs only keep their lists and fields in step.
class ProfileCommands
{
public:
    // `dataFolderInUse`: the running program's data folder; changing or deleting its profile's data
    // asks first.
    ProfileCommands(UserList& list, std::string dataFolderInUse);

    // The message for a command that needs a selected profile.
    static void ShowSelectionNeeded();

    // "OK" of the start-up selection: the chosen profile's data folder, or nothing (with the message)
    // when no profile is selected.
    std::optional<std::string> Choose(const std::optional<std::string>& selected) const;

    // "OK" of the edit dialog: a name, and a folder that passes the check (and exists afterwards).
    static bool AcceptEdit(const UserProfile& edited);

    // "Crea" after the edit dialog: false (with the message) when the name is taken ignoring case, or
    // when users.ini cannot be written.
    bool Create(const UserProfile& profile);

    enum class ModifyResult { Changed, Cancelled, NameTaken, WriteFailed, MoveFailed };
    // "Modifica" after the edit dialog, on the profile read under `oldName`.
    ModifyResult Modify(const std::string& oldName, const UserProfile& edited);

    // "Elimina": true when the profile has left users.ini (its data deleted or not, as the user said).
    bool Delete(const std::string& name);

private:
    bool isFolderInUse(const std::string& folder) const;

    UserList& m_list;
    std::string m_dataFolderInUse;
};

} // namespace quillon
