#include "shell/ProgramFolder.h"

#include "common/FileIo.h"

#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <system_error>
#include <unistd.h>

namespace quillon {

namespace fs = std::filesystem;

namespace {

std::string environmentValue(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string absolute(const std::string& path)
{
    std::error_code ec;
    fs::path p = fs::absolute(fs::path(path), ec);
    if (ec)
        return path;
    std::string out = p.lexically_normal().string();
    while (out.size() > 1 && out.back() == '/')
        out.pop_back();
    return out;
}

bool isDirectory(const std::string& path)
{
    std::error_code ec;
    return !path.empty() && fs::is_directory(path, ec);
}

bool makeFolder(const std::string& path, std::string& error)
{
    std::error_code ec;
    fs::create_directories(path, ec);
    if (isDirectory(path))
        return true;
    error = "cannot create the folder " + path + (ec ? ": " + ec.message() : std::string());
    return false;
}

// True when path lies inside folder (or is it).
bool isInside(const std::string& path, const std::string& folder)
{
    if (folder.empty())
        return false;
    const std::string p = absolute(path), f = absolute(folder);
    return p == f || (p.size() > f.size() && p.compare(0, f.size(), f) == 0 && p[f.size()] == '/');
}

int copyMissing(const fs::path& from, const fs::path& to)
{
    std::error_code ec;
    const fs::file_status status = fs::status(from, ec);
    if (ec)
        return 0;
    if (fs::is_directory(status)) {
        if (fs::exists(fs::symlink_status(to, ec)) && !fs::is_directory(to, ec))
            return 0; // something of the user's own stands there
        fs::create_directories(to, ec);
        if (!fs::is_directory(to, ec))
            return -1;
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(from, ec))
            names.push_back(entry.path().filename().string());
        // A copy cut short by a crash left its temporary file beside the one it was making.
        FileIo::removeTemporariesOf(to.string(), names);
        int copied = 0;
        bool failed = false;
        for (const std::string& name : names) {
            const int n = copyMissing(from / name, to / name);
            if (n < 0)
                failed = true;
            else
                copied += n;
        }
        return failed ? -1 : copied;
    }
    if (!fs::is_regular_file(status))
        return 0;
    // Whatever is there already is the user's and stays, even a dangling link.
    if (fs::exists(fs::symlink_status(to, ec)))
        return 0;
    std::string data;
    if (!FileIo::readFile(from.string(), data) || !FileIo::writeFileAtomic(to.string(), data))
        return -1;
    return 1;
}

} // namespace

ProgramFolder::Environment ProgramFolder::FromProcess(const std::string& executableFolder)
{
    Environment env;
    env.quillonHome = environmentValue("QUILLON_HOME");
    env.executableFolder = executableFolder;
    env.xdgDataHome = environmentValue("XDG_DATA_HOME");
    env.home = environmentValue("HOME");
    if (env.home.empty()) {
        if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
            env.home = pw->pw_dir;
    }

#ifdef QUILLON_SOURCE_DATA_DIR
    // A program run from its build tree takes the shared files from the sources.
    if (isInside(executableFolder, QUILLON_BUILD_DIR))
        env.installedDataFolders.push_back(QUILLON_SOURCE_DATA_DIR);
#endif
    // An installation that was moved keeps its data beside the program: <prefix>/bin, <prefix>/share.
    if (!executableFolder.empty())
        env.installedDataFolders.push_back(absolute(executableFolder + "/../share/" + kFolderName));
#ifdef QUILLON_INSTALL_DATA_DIR
    env.installedDataFolders.push_back(QUILLON_INSTALL_DATA_DIR);
#endif
    return env;
}

ProgramFolder::Result ProgramFolder::Prepare(const Environment& env)
{
    Result result;
    if (!env.quillonHome.empty()) {
        result.kind = Kind::Home;
        result.folder = absolute(env.quillonHome);
        result.ok = makeFolder(result.folder, result.error);
        return result;
    }

    if (!env.executableFolder.empty()) {
        const std::string exe = absolute(env.executableFolder);
        if (FileIo::exists(exe + "/" + kUserList) || FileIo::exists(exe + "/" + kPortableMarker)) {
            result.kind = Kind::Portable;
            result.folder = exe;
            result.ok = true;
            return result;
        }
    }

    result.kind = Kind::UserData;
    std::string base = env.xdgDataHome;
    // The base directory specification says to ignore a relative value.
    if (base.empty() || base.front() != '/') {
        if (env.home.empty() || env.home.front() != '/') {
            result.error = "neither XDG_DATA_HOME nor HOME names a folder";
            return result;
        }
        base = env.home + "/.local/share";
    }
    result.folder = absolute(base + "/" + kFolderName);
    if (!makeFolder(result.folder, result.error))
        return result;

    for (const std::string& installed : env.installedDataFolders) {
        if (!isDirectory(installed) || isInside(installed, result.folder) ||
            isInside(result.folder, installed))
            continue;
        result.seededFrom = installed;
        // A file that could not be copied is missing for this run only: the next start tries again.
        if (Seed(installed, result.folder) < 0)
            result.error = "cannot copy every shared file of " + installed + " into " + result.folder;
        break;
    }
    result.ok = true;
    return result;
}

const std::vector<std::string>& ProgramFolder::SharedEntries()
{
    static const std::vector<std::string> entries = {
        "subjects.txt", "signs.txt",        "substs.txt",   "waves",   "Icons",
        "help",         "installation.ini", "language.ini", "gestori",
    };
    return entries;
}

int ProgramFolder::Seed(const std::string& source, const std::string& target)
{
    FileIo::removeTemporariesOf(target, SharedEntries());
    int copied = 0;
    bool failed = false;
    for (const std::string& name : SharedEntries()) {
        const int n = copyMissing(fs::path(source) / name, fs::path(target) / name);
        if (n < 0)
            failed = true;
        else
            copied += n;
    }
    return failed ? -1 : copied;
}

} // namespace quillon
