#pragma once

#include <string>

namespace quillon {

// A file that exists but could not be read (no permission, a folder in its place, a read error). What the
// program holds in its place is not what the file holds, so the file is never written over in that run:
// the next start reads it again. Empty when the file was read or simply does not exist.
class UnreadableFile
{
public:
    // %s the file, %s the system's reason.
    static constexpr int kLoadText = 33310;
    static constexpr int kSaveRefusedText = 33311;

    UnreadableFile() = default;
    UnreadableFile(std::string path, int error);

    // After a read of path failed: set when the file exists, with the reason a fresh open and read of
    // it gives; empty when it does not exist.
    static UnreadableFile AfterFailedRead(const std::string& path);
    // The reason opening and reading path as a plain file fails; 0 when it can be read or does not exist.
    static int ProbeError(const std::string& path);

    bool IsSet() const { return m_error != 0; }
    const std::string& Path() const { return m_path; }
    int Error() const { return m_error; }
    // The system's reason for the error, in the words of the user interface.
    std::string Reason() const;

    // The refusal of a save, naming the file and the reason.
    std::string SaveRefusedText() const;
    // Message boxes (warning) naming the file and the reason: at start-up, and when a save is refused.
    void TellAtLoad() const;
    void TellSaveRefused() const;

private:
    std::string m_path;
    int m_error = 0;
};

} // namespace quillon
