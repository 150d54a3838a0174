#pragma once

#include <string>
#include <vector>

namespace quillon {

// The program folder: users.ini, the shared text files, waves/, Icons/ and installation.ini. It is
// $QUILLON_HOME when set; else the executable's folder when that holds users.ini or a file named
// "portable"; else $XDG_DATA_HOME/quillon (~/.local/share/quillon), which gets the shared files of the
// installed read-only data folder on its first start and whatever of them is missing on later ones.
// Paths are the file system's own bytes.
class ProgramFolder
{
public:
    static constexpr const char* kPortableMarker = "portable";
    static constexpr const char* kUserList = "users.ini";
    static constexpr const char* kFolderName = "quillon";

    // What the choice depends on, so that tests can give their own.
    struct Environment
    {
        std::string quillonHome;      // $QUILLON_HOME
        std::string executableFolder; // the folder of the running program
        std::string xdgDataHome;      // $XDG_DATA_HOME
        std::string home;             // $HOME
        // Where an installation keeps its read-only shared data, most likely first; the first one
        // that exists seeds the per-user folder.
        std::vector<std::string> installedDataFolders;
    };

    // The environment of this process, for a program in executableFolder.
    static Environment FromProcess(const std::string& executableFolder);

    enum class Kind { Home, Portable, UserData };

    struct Result
    {
        bool ok = false;
        Kind kind = Kind::UserData;
        std::string folder;     // absolute
        std::string seededFrom; // the installed folder the shared files came from, if any
        // Without ok: why there is no usable folder. With ok: shared files that could not be copied.
        std::string error;
    };

    // Chooses the folder, creates it when missing and, for the per-user folder, seeds it.
    static Result Prepare(const Environment& environment);

    // The shared entries an installation provides: files, and folders copied with what is in them.
    static const std::vector<std::string>& SharedEntries();

    // Copies every shared entry of source that target lacks; a file already in target is never
    // replaced. Returns the number of files copied, or -1 when a copy failed.
    static int Seed(const std::string& source, const std::string& target);
};

} // namespace quillon
