#pragma once

#include "common/StringTable.h"

#include <string>

namespace quillon::UserProfileTexts {

// String-table entries of the user profiles.
inline constexpr int kSelectUserFirst = 31301;
inline constexpr int kCreateNameTaken = 31302;
inline constexpr int kModifyCurrentUser = 31303;
inline constexpr int kRenameNameTaken = 31304;
inline constexpr int kMoveFailed = 31305;
inline constexpr int kDeleteUser = 31306;
inline constexpr int kDeleteCurrentUser = 31307;
inline constexpr int kFileNotRemoved = 31308;
inline constexpr int kFolderNotRemoved = 31309;
inline constexpr int kEmptyName = 31310;
inline constexpr int kFolderInvalid = 31311;
inline constexpr int kFolderCreateQuestion = 31312;
inline constexpr int kFolderNotCreated = 31313;
inline constexpr int kSelectDialogTitle = 31314;
inline constexpr int kManageDialogTitle = 31315;
inline constexpr int kUsersColumn = 31316;
inline constexpr int kPickerTitle = 31317;
inline constexpr int kPickerInstruction = 31318;
inline constexpr int kNameLabel = 31319;
inline constexpr int kFolderLabel = 31320;
inline constexpr int kPictureLabel = 31321;
inline constexpr int kBrowse = 31322;
inline constexpr int kCreate = 31323;
inline constexpr int kModify = 31324;
inline constexpr int kDelete = 31325;
inline constexpr int kExit = 31326;
inline constexpr int kBitmapFilter = 31327;

// The entry with its "%s" replaced by the argument (names and paths typed by the user may hold '%').
inline std::string withArgument(int id, const std::string& argument)
{
    return StringTable::filled(id, {argument});
}

} // namespace quillon::UserProfileTexts
