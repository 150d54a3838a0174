#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>

namespace quillon::FileIo {

enum class Access { Shared, OwnerOnly };

// Reads up to n bytes, as many reads as it takes; fewer only at the end of the file. -1 on a read error.
ssize_t readFully(int fd, char* into, size_t n);

// Whole file into memory; false when it cannot be opened or read.
bool readFile(const std::string& path, std::string& out);

// Writes a temporary file beside the target, flushes it to disk and renames it over the target, so a
// crash or a full disk never leaves a half-written file. OwnerOnly creates the file with mode 0600.
bool writeFileAtomic(const std::string& path, std::string_view data, Access access = Access::Shared);

// Writes the file at exactly this path (created or truncated) and flushes it to disk; the caller renames
// it into place when the time comes.
bool writeFileDurable(const std::string& path, std::string_view data, Access access = Access::Shared);

// Renames a file and makes the new name durable.
bool renameDurable(const std::string& from, const std::string& to);

// Flushes the folder holding path, so that a file created, renamed or deleted there stays so after a crash.
void syncFolderOf(const std::string& path);

bool exists(const std::string& path);

} // namespace quillon::FileIo
