#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace quillon::FileIo {

enum class Access { Shared, OwnerOnly };

// Reads up to n bytes, as many reads as it takes; fewer only at the end of the file. -1 on a read error.
ssize_t readFully(int fd, char* into, size_t n);

// Whole file into memory; false when it cannot be opened or read.
bool readFile(const std::string& path, std::string& out);
// Writes every byte to an open file, going on after interruptions; false on an error.
bool writeAll(int fd, std::string_view data);

// Writes a temporary file beside the target, flushes it to disk and renames it over the target, so a
// crash or a full disk never leaves a half-written file. OwnerOnly creates the file with mode 0600.
bool writeFileAtomic(const std::string& path, std::string_view data, Access access = Access::Shared);

// Writes the file at exactly this path (created or truncated) and flushes it to disk; the caller renames
// it into place when the time comes.
bool writeFileDurable(const std::string& path, std::string_view data, Access access = Access::Shared);

// Every rename of the program's files goes through these two, so that each one is flushed to disk with
// the folders it touched: without that, a power cut may bring the old name back.
// Renames a file, replacing one at the target, and makes the new name durable.
bool renameDurable(const std::string& from, const std::string& to);
// The same, but never over a file at the target. 0 when done, else the errno of the failure (EEXIST when
// the target is there).
int renameDurableNoReplace(const std::string& from, const std::string& to);

// Flushes a folder, so that a file created, renamed or deleted there stays so after a crash. False when
// the folder cannot be opened or flushed.
bool syncFolder(const std::string& folder);
// The same for the folder holding path.
bool syncFolderOf(const std::string& path);

// Whether a folder entry is a temporary file that writeFileAtomic made for fileName and a crash left
// behind: the file's exact name, then ".quillon-tmp-" and six letters or digits. Older versions wrote
// only "." and the six characters: such a name counts when the six look random (a mix of letters and
// digits, or of small and capital letters), so that "Rubrica.qlx.backup" stays the user's.
bool isTemporaryOf(std::string_view entry, std::string_view fileName);

// Removes the temporary files of the named files left in folder by a crash, and nothing else (only
// regular files, never a link). Returns how many were removed. For start-up, before the files are read
// and while no other copy of the program may be writing them.
int removeTemporariesOf(const std::string& folder, const std::vector<std::string>& fileNames);

bool exists(const std::string& path);

} // namespace quillon::FileIo
