#pragma once
// An exclusive lock on a file, held by the process until the descriptor is closed (a crash
// included): one program per folder for what it keeps there.

#include <filesystem>

namespace qv {

// Another process holds the lock.
inline constexpr int FileLockHeldElsewhere = -1;
// No lock file can be made there (a folder without rights).
inline constexpr int FileLockUnavailable = -2;

// Opens path (made with its folder where missing) and locks it without waiting: the open
// descriptor, or one of the two values above.
int TryLockFile(const std::filesystem::path& path);

}  // namespace qv
