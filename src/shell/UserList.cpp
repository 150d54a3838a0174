#include "shell/UserList.h"

#include "common/Cp1252.h"

#include <filesystem>
#include <system_error>

namespace quillon {

namespace {

constexpr const char* kDataFolderKey = "datafolder";
constexpr const char* kImageFileKey = "imagefile";

std::string currentDirectory()
{
    std::error_code ec;
    const std::filesystem::path cwd = std::filesystem::current_path(ec);
    return ec ? std::string(".") : cwd.string();
}

} // namespace

UserList::UserList(std::string programFolder)
    : m_programFolder(std::move(programFolder)), m_file(UserProfile::PathIn(m_programFolder, kFileName))
{
}

UserList::UserList() : UserList(currentDirectory()) {}

std::vector<std::string> UserList::Names() const
{
    std::vector<std::string> names;
    m_file.GetSectionNames(names);
    return names;
}

std::optional<std::string> UserList::Find(const std::string& name) const
{
    for (const std::string& candidate : Names())
        if (SameName(candidate, name))
            return candidate;
    return std::nullopt;
}

bool UserList::Exists(const std::string& name) const
{
    return m_file.SectionExists(name);
}

UserProfile UserList::Load(const std::string& name) const
{
    std::string text;
    m_file.ReadText(text);
    UserProfile profile;
    profile.name = name;
    profile.dataFolder = IniFile::StringFrom(text, name, kDataFolderKey);
    profile.imageFile = IniFile::StringFrom(text, name, kImageFileKey);
    return profile;
}

bool UserList::Save(const UserProfile& profile)
{
    // One rewrite for both keys, so a profile is never left with half its entries.
    return m_file.Update([&](std::string& text) {
        IniFile::SetString(text, profile.name, kDataFolderKey, profile.dataFolder);
        IniFile::SetString(text, profile.name, kImageFileKey, profile.imageFile);
    });
}

bool UserList::Remove(const std::string& name)
{
    return m_file.RemoveSection(name);
}

bool UserList::Rename(const std::string& oldName, const std::string& newName)
{
    return m_file.RenameSection(oldName, newName);
}

UserProfile UserList::NewProfile(const std::string& name) const
{
    UserProfile profile;
    profile.name = name;
    profile.dataFolder = m_programFolder;
    profile.imageFile = UserProfile::PathIn(m_programFolder, "Icons");
    return profile;
}

bool UserList::WriteDefault()
{
    return Save(NewProfile(kDefaultName));
}

bool UserList::SameName(const std::string& a, const std::string& b)
{
    return Cp1252::equalsIgnoringCase(a, b);
}

} // namespace quillon
