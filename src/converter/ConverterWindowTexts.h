/*
 * Names the numbers under which the window and its pages look up what they show. A constant holds
 * no text, so a number changed here without the table would bring up a different entry or none.
 * The numbers from 37100 to 37184 run in groups that start at a multiple of ten; those from 40220
 * to 40222 stand outside that run.
 */
#pragma once

namespace quillon::ConverterWindowTexts {

// String-table entries of the converter's window, its pages and the field mapping dialog.
inline constexpr int kCaptionWindow = 37100;
inline constexpr int kConvert = 37101;
inline constexpr int kClose = 37102;
// Used when the converted page has left no written file to name.
inline constexpr int kImported = 37103;
// Chosen for exactly one contact; other counts take the next text.
inline constexpr int kImportedOne = 40221;  // %s the file written
inline constexpr int kImportedMany = 40222; // %d the contacts, %s the file written

inline constexpr int kBrowse = 37110;
// ConverterTexts has this name and kMissingDelimiter too, with other numbers, so the namespace
// decides which entry is shown.
inline constexpr int kMissingFileName = 37111;
inline constexpr int kFileToConvert = 37112;
inline constexpr int kUseAsDescription = 37113;

inline constexpr int kCsvPage = 37120;
inline constexpr int kFirstLineIsHeader = 37121;
inline constexpr int kDelimiter = 37122;
inline constexpr int kTab = 37123;
inline constexpr int kComma = 37124;
inline constexpr int kSemicolon = 37125;
inline constexpr int kOther = 37126;
inline constexpr int kMissingDelimiter = 37127;
// Goes through QueueCommands::QtFilter before the file chooser gets it.
inline constexpr int kCsvFilter = 37128; // "description|patterns|...||"

inline constexpr int kCaptionMapping = 37130;
// Only the first is named: six entries take 37131 to 37136, so these numbers are not free.
inline constexpr int kFieldNome = 37131; // the six fields in FieldMapping's order
inline constexpr int kMappingNote = 37137;
inline constexpr int kColumnHeading = 37138;
inline constexpr int kExampleHeading = 37139;

inline constexpr int kOmniSmsPage = 37140;
inline constexpr int kOmniSmsFilter = 37141;
inline constexpr int kOmniSmsNote = 37142;

inline constexpr int kOutlookPage = 37150;
// Likewise 37151 to 37154, the last being CompanyName.
inline constexpr int kOutlookNickName = 37151; // the four descriptions in OutlookSource's order
inline constexpr int kOutlookNote = 37155;
inline constexpr int kOutlookOnlyOnWindows = 40220;

inline constexpr int kNokiaPage = 37160;
inline constexpr int kNokiaVersion = 37161;
inline constexpr int kNokia10 = 37162;
inline constexpr int kNokia30 = 37163;
inline constexpr int kNokiaNote = 37164;
inline constexpr int kNokia10Export = 37165;
inline constexpr int kNokia30Export = 37166;

inline constexpr int kOutlookExpressPage = 37170;
inline constexpr int kOutlookExpressSteps = 37171;
inline constexpr int kOutlookExpressReminder = 37172;

inline constexpr int kVCardPage = 37180;
inline constexpr int kVCardFilter = 37181;
inline constexpr int kVCardNote = 37182;
inline constexpr int kVCardOrganisation = 37183;
inline constexpr int kVCardExplanation = 37184;

} // namespace quillon::ConverterWindowTexts
