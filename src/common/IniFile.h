#pragma once

#include "common/FileIo.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillon {

// One profile (INI) file, read and written with the conventions of Windows profile files: section and
// key names compared ignoring case (first match wins), values trimmed and unquoted, reads cut to 255
// characters, struct values as hexadecimal bytes with a checksum. Every operation reads the file afresh;
// writes rewrite it atomically. The static *From / Set* functions do the same work on a text in memory.
class IniFile
{
public:
    using Entry = std::pair<std::string, std::string>;
    using Entries = std::vector<Entry>;

    // Longest value a string read returns (the callers' 256-byte buffers).
    static constexpr size_t kMaxRead = 255;

    IniFile() = default;
    explicit IniFile(std::string fileName, FileIo::Access access = FileIo::Access::Shared);

    void SetFileName(const std::string& path);
    const std::string& FileName() const { return m_fileName; }
    // OwnerOnly makes every rewrite create the file with mode 0600.
    void SetAccess(FileIo::Access access) { m_access = access; }

    // The default when the key is missing; an empty string when it is present but empty.
    std::string GetString(const std::string& section, const std::string& key,
                          const std::string& def = std::string()) const;
    // Leading decimal number of the value; the default when the key is missing or empty.
    int GetInt(const std::string& section, const std::string& key, int def) const;
    // False when the key is missing, the digit count is not 2 * size + 2 or the checksum is wrong.
    bool GetStruct(const std::string& section, const std::string& key, void* data, size_t size) const;
    bool GetStruct(const std::string& section, const std::string& key, std::vector<uint8_t>& data,
                   size_t size) const;

    bool WriteString(const std::string& section, const std::string& key, const std::string& value);
    bool WriteInt(const std::string& section, const std::string& key, int value);
    bool WriteStruct(const std::string& section, const std::string& key, const void* data, size_t size);

    // All section names in file order; true when there is at least one.
    bool GetSectionNames(std::vector<std::string>& names) const;
    int CountSections() const;
    bool SectionExists(const std::string& name) const;
    // Every key/value entry of the first section of that name (values trimmed, quotes kept).
    Entries GetSection(const std::string& name) const;
    // Replaces the entries of the section, or appends it at the end of the file.
    bool WriteSection(const std::string& name, const Entries& entries);

    // Rewrites the file without the section; false when the file cannot be read or rewritten.
    bool RemoveSection(const std::string& name);
    // Moves the entries of the old section under the new name; false when the removal fails.
    bool RenameSection(const std::string& oldName, const std::string& newName);

    // The whole file; false (and an empty text) when it cannot be read.
    bool ReadText(std::string& text) const;
    // Reads the file (empty when missing), lets the caller edit the text with the Set* functions and
    // writes it back in one atomic rewrite. False when an existing file cannot be read or the write fails.
    bool Update(const std::function<void(std::string& text)>& edit);

    // --- The same rules over a text in memory ---

    // One line of a text as the profile parser sees it, for readers that must name the line of a fault.
    struct ScannedLine
    {
        enum class Kind { Header, Entry, Comment, Other };
        int number = 0; // from 1
        Kind kind = Kind::Other;
        std::string section; // the section it stands in (its own name for a header)
        std::string name;    // the key of an entry
        std::string value;   // an entry's value, trimmed and unquoted, never cut
    };
    // The lines that are not blank, in file order. A line whose first character is ';' or '#' is a
    // comment.
    static std::vector<ScannedLine> ScanLines(std::string_view text);

    // The raw value (trimmed, quotes kept, not cut); nothing when the section or key is missing.
    static std::optional<std::string> FindValue(std::string_view text, std::string_view section,
                                                std::string_view key);
    static std::string StringFrom(std::string_view text, std::string_view section, std::string_view key,
                                  std::string_view def = {});
    static int IntFrom(std::string_view text, std::string_view section, std::string_view key, int def);
    static bool StructFrom(std::string_view text, std::string_view section, std::string_view key,
                           std::vector<uint8_t>& data, size_t size);
    static std::vector<std::string> SectionNamesFrom(std::string_view text);
    static Entries SectionFrom(std::string_view text, std::string_view name);

    static void SetString(std::string& text, std::string_view section, std::string_view key,
                          std::string_view value);
    static void SetInt(std::string& text, std::string_view section, std::string_view key, int value);
    static void SetStruct(std::string& text, std::string_view section, std::string_view key, const void* data,
                          size_t size);
    static void SetSection(std::string& text, std::string_view name, const Entries& entries);
    // Line-based removal: a header is a line whose first character is '[' and last is ']'.
    static std::string RemoveSectionFrom(std::string_view text, std::string_view name);

    // Struct value coding: upper-case hexadecimal bytes followed by the checksum byte (sum mod 256).
    static std::string EncodeStruct(const void* data, size_t size);
    static bool DecodeStruct(std::string_view value, std::vector<uint8_t>& data, size_t size);

private:
    bool writeText(const std::string& text) const;

    std::string m_fileName;
    FileIo::Access m_access = FileIo::Access::Shared;
};

} // namespace quillon
