#pragma once

#include <string>
#include <vector>

namespace quillon {

// The fake phone's small text tools: the words of its script and the fields and lines of AT commands
// and their answers.
namespace PhoneText {

// What a part of the phone made of a script line: not one of its keys, read, or one of its keys with
// a value it cannot take (the reason in error).
enum class Key { Unknown, Read, Bad };

std::string Trimmed(const std::string& text);
std::string Upper(std::string text);
// The line without its comment; a '#' inside quotes belongs to a name, not to a comment.
std::string WithoutComment(const std::string& line);
// A count from 0 to 1000000.
bool ParseCount(const std::string& text, int& value);
// "N unit" with the unit named: "3 asks", "1500 ms".
bool ParseAmount(const std::string& text, const std::string& unit, int& value);
// A script key's number up to the limit; otherwise false with "KEY wants a number up to LIMIT".
bool ReadNumber(const std::string& key, const std::string& value, int limit, int& target, std::string& error);
// Comma-separated fields, trimmed; a comma at the end leaves an empty last field.
std::vector<std::string> Fields(const std::string& text);
std::string Unquoted(const std::string& text);
// Bytes as a script writes them: \r, \n, \t, \\ and \xHH stand for the byte, everything else for
// itself. False on another escape or a broken \x, with the reason.
bool Unescaped(const std::string& text, std::string& bytes, std::string& error);

// An answer: each line between CR LF pairs, then the final result.
std::string Reply(const std::vector<std::string>& lines, const std::string& final = "OK");
std::string CmsError(int code);

} // namespace PhoneText
} // namespace quillon
