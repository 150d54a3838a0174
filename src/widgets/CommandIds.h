#pragma once

// The command numbers of menu items, context menus, tray items and function keys. A command keeps one
// number wherever it is offered, so every place that offers or handles one takes it from here.
namespace quillon::CommandId {

// "&Principale"
inline constexpr int kSendNow = 32836; // also F3
inline constexpr int kExit = 33007;

// "&Modifica": the message text's commands
inline constexpr int kCut = 32808;
inline constexpr int kCopy = 32806;
inline constexpr int kPaste = 32807;
inline constexpr int kDeleteSelection = 32812;
inline constexpr int kClearText = 32811;
inline constexpr int kQueueMessage = 32851; // also F2
inline constexpr int kRemoveSpaces = 32847;
inline constexpr int kSubstituteAbbreviations = 32848;
inline constexpr int kCompressBoth = 32849;

// "M&odelli": a template's load and delete items take the numbers after the first ("none") one.
inline constexpr int kSaveTemplates = 33011;
inline constexpr int kFirstLoadTemplate = 33012;
inline constexpr int kLastLoadTemplate = 33112;
inline constexpr int kFirstDeleteTemplate = 33113;
inline constexpr int kLastDeleteTemplate = 33213;

// "&Rubrica" and the contact lists' context menu
inline constexpr int kAddContact = 32797; // also F4
inline constexpr int kEditContact = 32799;
inline constexpr int kDeleteContacts = 32798;
inline constexpr int kCopyNumber = 32814;
inline constexpr int kCopyFullNumber = 32815;
inline constexpr int kSelectAllContacts = 32809;
inline constexpr int kEmptyPhoneBook = 32791;
inline constexpr int kSearchContacts = 33004;
inline constexpr int kFindDuplicates = 33003;
inline constexpr int kPhoneBookInformation = 33010;
inline constexpr int kLoadPhoneBook = 32788;
inline constexpr int kImportQuillon = 32790;
inline constexpr int kImportPhone = 32852;
inline constexpr int kSaveCopy = 32789;
inline constexpr int kSaveAsText = 32818;
inline constexpr int kProtect = 33001;
inline constexpr int kChangePassword = 33002;

// "C&oda messaggi" and the queue tree's context menu
inline constexpr int kEnableAll = 32776;
inline constexpr int kDisableAll = 32777;
inline constexpr int kDeleteAllWaiting = 32778;
inline constexpr int kDeleteAllSent = 32822;
inline constexpr int kDeleteOlder = 32835;
inline constexpr int kDeleteSelected = 32823;
inline constexpr int kEnableSelected = 33008;
inline constexpr int kDisableSelected = 33009;
inline constexpr int kEditMessage = 32825;
inline constexpr int kEditAndRemove = 32826;
inline constexpr int kSendAgain = 32824;
inline constexpr int kExportSelected = 32838;
inline constexpr int kExportFolder = 32839;

// "&Configura"
inline constexpr int kLogin = 32900;
inline constexpr int kProfiles = 33006;
inline constexpr int kOptions = 32820;

// "&?"
inline constexpr int kHelp = 57670; // also F1
inline constexpr int kHomePage = 32816;
inline constexpr int kAbout = 32773;

// The tray icon's menu
inline constexpr int kShowWindow = 32827;
inline constexpr int kHideWindow = 32828;
inline constexpr int kBringToFront = 32837;
inline constexpr int kCloseProgram = 32829;

// The desktop strip's menu
inline constexpr int kStripAlwaysOnTop = 32834;
inline constexpr int kStripAutoHide = 32833;
inline constexpr int kCloseStrip = 32850;

} // namespace quillon::CommandId
