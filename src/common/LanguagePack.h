#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quillon {

// A translation of the program's texts, in a file beside the program: one "number=text" line per
// string-table entry, in UTF-8, with "\n", "\t" and "\\" standing for a line break, a tab and a
// backslash. Empty lines and lines starting with '#' or ';' are skipped. A pack replaces the built-in
// table only when it holds every entry of it; otherwise the built-in texts stay, without a message.
class LanguagePack
{
public:
    static constexpr const char* kFileName = "language.ini";

    using Entries = std::unordered_map<int, std::string>;

    // The entries of a pack's text, converted to Windows-1252; nothing when a line is not a
    // "number=text" line (a damaged file is not used at all).
    static std::optional<Entries> Parse(std::string_view utf8);

    // The entries the table in force lacks; empty when the pack is complete.
    static std::vector<int> Missing(const Entries& entries);

    // Looks for the pack in the folders, in order; the first file found decides. When it is readable
    // and complete, it replaces the string table (entries the table does not know are left out).
    // True when the table was replaced.
    static bool Load(const std::vector<std::string>& folders);
};

} // namespace quillon
