#pragma once

#include <string>
#include <string_view>

namespace quillon {

// The user's own temporary folder, "quillon-<uid>" under $TMPDIR (or /tmp): created with mode 0700,
// and used only when it is a real folder of this user that nobody else can enter, so that no one can
// plant or read files in it.
class PrivateTempDir
{
public:
    // The folder, ending with "/"; empty when it cannot be made or is not safe.
    static std::string Path();
    // The same under another base folder.
    static std::string PathUnder(const std::string& base);

    // Writes a new file with mode 0600, never following a link and never replacing a file: an existing
    // name, link or not, makes it fail. False when the file cannot be created or fully written (a
    // partial file is removed).
    static bool WriteNewFile(const std::string& path, std::string_view data);
};

} // namespace quillon
