#pragma once

#include <string>
#include <string_view>

namespace quillon::FileIo {

enum class Access { Shared, OwnerOnly };

// Whole file into memory; false when it cannot be opened or read.
bool readFile(const std::string& path, std::string& out);

// Writes a temporary file beside the target, flushes it to disk and renames it over the target, so a
// crash or a full disk never leaves a half-written file. OwnerOnly creates the file with mode 0600.
bool writeFileAtomic(const std::string& path, std::string_view data, Access access = Access::Shared);

bool exists(const std::string& path);

} // namespace quillon::FileIo
