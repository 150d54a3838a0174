/*
 * Turns an ini file into contacts: each section is a group, and each entry in it becomes one
 * contact with the group as its description. The text is converted to Windows-1252 once, before
 * the sections are looked up in it.
 */
#include "converter/ConverterSources.h"

#include "common/IniFile.h"
#include "converter/ImportedText.h"

namespace quillon {

ConversionResult OmniSmsSource::Read(const std::string& path)
{
    // The group OmniSMS files contacts under when they belong to none.
    static constexpr std::string_view kNoGroup = "{-none-}";
    std::string bytes;
    std::string error;
    if (!ImportedText::ReadFile(path, bytes, error))
        return ConversionResult::Failed(std::move(error));
    const std::string text = ImportedText::ToWindows1252(bytes);
    const std::vector<std::string> sections = IniFile::SectionNamesFrom(text);
    // Text without sections is a failure with an empty reason, whereas sections without entries
    // give a success with no contacts.
    if (sections.empty())
        return ConversionResult::Failed({});
    ConversionResult result;
    for (const std::string& section : sections) {
        for (const IniFile::Entry& entry : IniFile::SectionFrom(text, section)) {
            Contact contact;
            // In section "Amici" an entry pairing "Anna" with a number becomes nome "Anna",
            // descrizione "Amici"; under kNoGroup the description stays empty.
            contact.nome = entry.first;
            std::string number = entry.second;
            contact.ParseNumber(number);
            contact.descrizione = section == kNoGroup ? std::string() : section;
            result.contacts.push_back(std::move(contact));
        }
    }
    result.ok = true;
    return result;
}

} // namespace quillon
