#pragma once

namespace quillon::PhoneBookTexts {

// String-table entries of the phonebook files, the working copy and their commands.
inline constexpr int kCannotSave = 35200;
inline constexpr int kCannotLoad = 35201;
inline constexpr int kUnknownFormat = 35202;
inline constexpr int kNoPasswordForFormat = 35203;
inline constexpr int kEmptyPasswordSavedPlain = 35204;
inline constexpr int kOldFileFound = 35205;
inline constexpr int kOldFileImported = 35206;
inline constexpr int kCannotDeleteOldFile = 35207;
inline constexpr int kCannotImportOldFile = 35208;
inline constexpr int kWrongPassword = 35209;
inline constexpr int kCaptionQuillon = 35210;
inline constexpr int kEmptyPassword = 35211;
inline constexpr int kOldPasswordMismatch = 35212;
inline constexpr int kNewPasswordsDiffer = 35213;
// A damaged working copy: %s its name, %d the contacts kept, the second %s the name it was kept under.
inline constexpr int kDamagedKeptAside = 35214;
// The same when the damaged file could not be kept aside: %s its name, %d the contacts kept.
inline constexpr int kDamagedNotKeptAside = 35215;
inline constexpr int kRepeatPassword = 40240;

// The phonebook page and its list (35220-35249).
inline constexpr int kNoContactSelected = 35220;
inline constexpr int kConfirmDeleteContacts = 35221; // %d the number of contacts
inline constexpr int kCannotOpenClipboard = 35222;
inline constexpr int kCannotEmptyClipboard = 35223;
inline constexpr int kCannotSetClipboard = 35224;
inline constexpr int kContactCount = 35225; // %d the number of contacts
inline constexpr int kCaptionPhoneBookInfo = 35226;
// "&Carica una rubrica" over a phonebook that holds contacts: %d how many (several, or one), %s the file.
inline constexpr int kConfirmReplaceMany = 40400;
inline constexpr int kConfirmReplaceOne = 40401;
// Contact search and duplicates (35250-35269).
inline constexpr int kNoDuplicates = 35250;
inline constexpr int kCaptionDuplicates = 35251;

} // namespace quillon::PhoneBookTexts
