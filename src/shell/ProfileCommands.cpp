/*
 * Carries out the commands on the profile list: choose, check an edit, create, modify and delete.
 * Each asks or warns through message boxes and reports by its result whether it went through. The
 * list entry and the data folder are separate things, so the order in which they are read,
 * written, moved or deleted matters. Create and Modify do not test for an empty name themselves;
 * AcceptEdit does.
 */
#include "shell/ProfileCommands.h"

#include "common/MessageBox.h"
#include "common/StringTable.h"
#include "shell/UserData.h"
#include "shell/UserFolderCheck.h"
#include "shell/UserProfileTexts.h"

#include <sys/stat.h>

namespace quillon {

namespace T = UserProfileTexts;

ProfileCommands::ProfileCommands(UserList& list, std::string dataFolderInUse)
    : m_list(list), m_dataFolderInUse(std::move(dataFolderInUse))
{
}

void ProfileCommands::ShowSelectionNeeded()
{
    MessageBox::ask(T::kSelectUserFirst, kTitleAttenzione, MessageBox::Icon::Information,
                    MessageBox::Buttons::Ok);
}

std::optional<std::string> ProfileCommands::Choose(const std::optional<std::string>& selected) const
{
    if (!selected) {
        ShowSelectionNeeded();
        return std::nullopt;
    }
    return m_list.Load(*selected).dataFolder;
}

bool ProfileCommands::AcceptEdit(const UserProfile& edited)
{
    // The name is tested first, so an edit without one does not reach the folder check, which may
    // create the folder.
    if (edited.name.empty()) {
        MessageBox::instance().show(StringTable::text(T::kEmptyName), std::string(),
                                    MessageBox::Icon::Warning, MessageBox::Buttons::Ok);
        return false;
    }
    return UserFolderCheck::CheckUserFolder(edited.dataFolder);
}

bool ProfileCommands::Create(const UserProfile& profile)
{
    if (m_list.Exists(profile.name)) {
        MessageBox::ask(T::withArgument(T::kCreateNameTaken, profile.name), kTitleAttenzione,
                        MessageBox::Icon::Information, MessageBox::Buttons::Ok);
        return false;
    }
    if (!m_list.Save(profile))
        return false;
    // The folder check made it already; a failure here has nothing new to say.
    UserFolderCheck::CreateLevels(profile.dataFolder);
    return true;
}

ProfileCommands::ModifyResult ProfileCommands::Modify(const std::string& oldName, const UserProfile& edited)
{
    // Read before any change, since the old folder is needed for the move after the entry has been
    // overwritten.
    const UserProfile old = m_list.Load(oldName);
    const bool folderChanged = old.dataFolder != edited.dataFolder;

    if (folderChanged && isFolderInUse(old.dataFolder) &&
        MessageBox::ask(T::kModifyCurrentUser, kTitleAttenzione, MessageBox::Icon::None,
                        MessageBox::Buttons::YesNo) != MessageBox::Answer::Yes)
        return ModifyResult::Cancelled;

    // The rename comes before the save, so that the save finds the entry under its new name.
    if (edited.name != oldName) {
        if (m_list.Exists(edited.name)) {
            MessageBox::ask(T::withArgument(T::kRenameNameTaken, edited.name), kTitleAttenzione,
                            MessageBox::Icon::Information, MessageBox::Buttons::Ok);
            return ModifyResult::NameTaken;
        }
        if (!m_list.Rename(oldName, edited.name))
            return ModifyResult::WriteFailed;
    }
    // The data move only once users.ini points to the new folder: otherwise they would be lost to it.
    if (!m_list.Save(edited))
        return ModifyResult::WriteFailed;

    if (folderChanged && !UserData::MoveUserData(old.dataFolder, edited.dataFolder)) {
        MessageBox::ask(T::kMoveFailed, kTitleAttenzione, MessageBox::Icon::None, MessageBox::Buttons::Ok);
        // By now the entry already holds the new name and folder; only the data have not followed.
        return ModifyResult::MoveFailed;
    }
    return ModifyResult::Changed;
}

bool ProfileCommands::Delete(const std::string& name)
{
    const MessageBox::Answer answer =
        MessageBox::ask(T::withArgument(T::kDeleteUser, name), kTitleAttenzione, MessageBox::Icon::Question,
                        MessageBox::Buttons::YesNoCancel);
    // Yes deletes the data and the entry, No only the entry; any other answer leaves both.
    if (answer != MessageBox::Answer::Yes && answer != MessageBox::Answer::No)
        return false;
    if (answer == MessageBox::Answer::Yes) {
        // The entry is the only source of the folder here, so it has to be read before it is
        // removed.
        const std::string folder = m_list.Load(name).dataFolder;
        if (isFolderInUse(folder) &&
            MessageBox::ask(T::kDeleteCurrentUser, kTitleAttenzione, MessageBox::Icon::None,
                            MessageBox::Buttons::YesNo) != MessageBox::Answer::Yes)
            return false;
        UserData::DeleteUserData(folder);
    }
    return m_list.Remove(name);
}

bool ProfileCommands::isFolderInUse(const std::string& folder) const
{
    if (m_dataFolderInUse.empty())
        return false;
    // The names are compared first, which also works for a folder that does not exist.
    if (UserList::SameName(folder, m_dataFolderInUse))
        return true;
    // The same folder spelt another way (a link, a trailing "/").
    struct stat a, b;
    // Equal device and inode numbers mean the same folder, so "/data/p1" and "/data/p1/" match. If
    // either cannot be read, they count as different.
    return ::stat(folder.c_str(), &a) == 0 && ::stat(m_dataFolderInUse.c_str(), &b) == 0 &&
           a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace quillon
