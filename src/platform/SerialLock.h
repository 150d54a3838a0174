#pragma once

#include <string>
#include <vector>

namespace quillon {

// The UUCP lock file of a serial device ("LCK..ttyUSB0", HDB format: the owner's pid in ten columns and
// a line feed), the convention other serial programs on the machine follow too. A lock whose owner is
// gone is taken over. Inside this process the locks held are known, so a second opener here is turned
// away as well although the pid in the file is our own.
class SerialLock
{
public:
    // Where lock files go, in order of preference; the first writable one is used.
    static std::vector<std::string> SystemFolders();

    explicit SerialLock(std::vector<std::string> folders = SystemFolders());
    ~SerialLock();
    SerialLock(const SerialLock&) = delete;
    SerialLock& operator=(const SerialLock&) = delete;

    // Takes the lock of the device (a lock held already is released first). True when taken, and also
    // when no lock folder is writable: the exclusive open then guards the line alone. False when another
    // live holder has it: HolderPid() names it (0 when its file names nobody readable yet).
    bool Acquire(const std::string& device);
    // Removes the lock file, if it is still ours.
    void Release();

    int HolderPid() const { return m_holderPid; }
    // The lock file held; empty when none.
    const std::string& FilePath() const { return m_path; }

    // The lock file's name for a device: its path below /dev with '/' turned to '_' ("LCK..pts_3"),
    // its last component for a device elsewhere.
    static std::string FileName(const std::string& device);
    // The process that holds the device open, found through /proc; 0 when none is visible to us.
    static int FindOpener(const std::string& device);

private:
    std::vector<std::string> m_folders;
    std::string m_path;
    int m_holderPid = 0;
};

} // namespace quillon
