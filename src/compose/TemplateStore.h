#pragma once

#include "common/IniFile.h"

#include <string>
#include <string_view>
#include <vector>

namespace quillon {

// A saved message template. Texts are Windows-1252.
struct MessageTemplate
{
    std::string header;
    std::string text;
    std::string signature;
};

// The user's templates in "templates.ini" of the data folder: one section per template, named as the
// user typed it, with the keys "intestazione", "testo" and "firma".
class TemplateStore
{
public:
    static constexpr const char* kFileName = "templates.ini";
    // The save command refuses once the file holds this many templates.
    static constexpr int kMaxTemplates = 99;

    explicit TemplateStore(const std::string& dataFolder);

    const std::string& FilePath() const { return m_ini.FileName(); }

    // Section names in file order.
    std::vector<std::string> Names() const;
    int Count() const;
    // Each value is read through the profile reader's 255-character limit (an escaped line break counts
    // as two), then unescaped; a missing key gives an empty value.
    MessageTemplate Load(const std::string& name) const;
    // Writes the three keys in one rewrite of the file; a template of the same name is overwritten.
    bool Save(const std::string& name, const MessageTemplate& tmpl);
    // Removes the whole section; false when the file cannot be read or rewritten.
    bool Remove(const std::string& name);

    // The name as it is stored: control characters (line breaks, tabs) become spaces and surrounding
    // blanks go, as the profile reader would drop them from a section name. Empty means no name.
    static std::string CleanName(std::string_view name);

    // A line feed becomes backslash-n, then a carriage return backslash-r; and back.
    static std::string Escape(std::string_view value);
    static std::string Unescape(std::string_view value);

private:
    IniFile m_ini;
};

} // namespace quillon
