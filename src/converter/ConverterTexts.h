#pragma once

namespace quillon::ConverterTexts {

// String-table entries of the converter's readers and command line.
inline constexpr int kFieldsDoNotMatch = 37000;
inline constexpr int kMissingFileName = 37001;
inline constexpr int kMissingDelimiter = 37002;
inline constexpr int kCannotOpenFile = 37003;       // %s the file, %s the system's reason
inline constexpr int kCreateDispatchFailed = 37004; // %s the error code, eight hexadecimal digits

inline constexpr int kNoPasswordForFormat = 37020;
inline constexpr int kMissingOutput = 37021;
inline constexpr int kOneSource = 37022;
inline constexpr int kUnknownOption = 37023; // %s the option
inline constexpr int kMissingValue = 37024;  // %s the option
inline constexpr int kBadMapping = 37025;    // %s the mapping as written
inline constexpr int kCsvNeedsMapping = 37026;
inline constexpr int kEmptyPasswordFile = 37028; // %s the file
inline constexpr int kCannotSave = 37029;        // %s the file
inline constexpr int kBadDescription = 37030;    // %s the value
inline constexpr int kConverted = 37031;         // %d the contacts, %s the file
inline constexpr int kNoContacts = 37032;        // %s the source file
inline constexpr int kHelpText = 37033;
inline constexpr int kKnownOutputFormats = 40200; // follows the save step's "unknown format"
inline constexpr int kUnclosedQuote = 40201;      // %s the file, %d the line

} // namespace quillon::ConverterTexts
