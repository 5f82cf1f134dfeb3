#pragma once
// An exclusive lock on a file, held by the process until the descriptor is closed (a crash
// included): one program per folder for what it keeps there.

#include <filesystem>
#include <system_error>

namespace qv {

// Another process holds the lock.
inline constexpr int FileLockHeldElsewhere = -1;
// No lock can be taken there (a folder without rights, a lock file that cannot be opened, a
// file system without locks).
inline constexpr int FileLockUnavailable = -2;

// Opens path (made with its folder where missing) and locks it without waiting: the open
// descriptor, or one of the two values above; cause: the system's reason for
// FileLockUnavailable.
int TryLockFile(const std::filesystem::path& path, std::error_code* cause = nullptr);

}  // namespace qv
