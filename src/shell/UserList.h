#pragma once

#include "common/IniFile.h"
#include "shell/UserProfile.h"

#include <optional>
#include <string>
#include <vector>

namespace quillon {

// The profiles in "users.ini" of the program folder, one section each with the keys "datafolder" and
// "imagefile". No list is kept in memory: every call reads or writes the file.
class UserList
{
public:
    static constexpr const char* kFileName = "users.ini";
    static constexpr const char* kDefaultName = "default";

    // The program folder: an absolute path, the current directory at run time.
    explicit UserList(std::string programFolder);
    // The current directory.
    UserList();

    const std::string& ProgramFolder() const { return m_programFolder; }
    std::string FilePath() const { return m_file.FileName(); }

    // Profile names in file order.
    std::vector<std::string> Names() const;
    // The first profile whose name matches ignoring case, in file order.
    std::optional<std::string> Find(const std::string& name) const;
    bool Exists(const std::string& name) const;
    // Missing keys read as empty.
    UserProfile Load(const std::string& name) const;
    // Writes "datafolder" and "imagefile", creating the section when needed.
    bool Save(const UserProfile& profile);
    bool Remove(const std::string& name);
    bool Rename(const std::string& oldName, const std::string& newName);

    // What a new profile starts with: the program folder as data folder, its "Icons" folder as picture.
    UserProfile NewProfile(const std::string& name = std::string()) const;
    // The first run: writes the profile "default" over the program folder.
    bool WriteDefault();

    // Names (and folders) compared as the profile file compares section names: ignoring the case of
    // Windows-1252 letters.
    static bool SameName(const std::string& a, const std::string& b);

private:
    std::string m_programFolder;
    IniFile m_file;
};

} // namespace quillon
