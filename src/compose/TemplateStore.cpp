#include "compose/TemplateStore.h"

namespace quillon {

namespace {

constexpr const char* kHeaderKey = "intestazione";
constexpr const char* kTextKey = "testo";
constexpr const char* kSignatureKey = "firma";

void replaceAll(std::string& s, std::string_view from, std::string_view to)
{
    size_t pos = 0;
    while ((pos = s.find(from, pos)) != std::string::npos) {
        s.replace(pos, from.size(), to);
        pos += to.size();
    }
}

std::string quoted(std::string_view value)
{
    // The quotes keep leading and trailing spaces through the profile reader's trimming.
    return "\"" + TemplateStore::Escape(value) + "\"";
}

} // namespace

TemplateStore::TemplateStore(const std::string& dataFolder) : m_ini(dataFolder + "/" + kFileName) {}

std::vector<std::string> TemplateStore::Names() const
{
    std::vector<std::string> names;
    m_ini.GetSectionNames(names);
    return names;
}

int TemplateStore::Count() const
{
    return m_ini.CountSections();
}

MessageTemplate TemplateStore::Load(const std::string& name) const
{
    std::string text;
    m_ini.ReadText(text);
    MessageTemplate tmpl;
    tmpl.header = Unescape(IniFile::StringFrom(text, name, kHeaderKey));
    tmpl.text = Unescape(IniFile::StringFrom(text, name, kTextKey));
    tmpl.signature = Unescape(IniFile::StringFrom(text, name, kSignatureKey));
    return tmpl;
}

bool TemplateStore::Save(const std::string& name, const MessageTemplate& tmpl)
{
    const std::string section = CleanName(name);
    if (section.empty())
        return false;
    return m_ini.Update([&](std::string& text) {
        IniFile::SetString(text, section, kHeaderKey, quoted(tmpl.header));
        IniFile::SetString(text, section, kTextKey, quoted(tmpl.text));
        IniFile::SetString(text, section, kSignatureKey, quoted(tmpl.signature));
    });
}

bool TemplateStore::Remove(const std::string& name)
{
    return m_ini.RemoveSection(name);
}

std::string TemplateStore::CleanName(std::string_view name)
{
    std::string out(name);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = ' ';
    const size_t first = out.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    const size_t last = out.find_last_not_of(' ');
    return out.substr(first, last - first + 1);
}

std::string TemplateStore::Escape(std::string_view value)
{
    std::string out(value);
    replaceAll(out, "\n", "\\n");
    replaceAll(out, "\r", "\\r");
    return out;
}

std::string TemplateStore::Unescape(std::string_view value)
{
    std::string out(value);
    replaceAll(out, "\\n", "\n");
    replaceAll(out, "\\r", "\r");
    return out;
}

} // namespace quillon
