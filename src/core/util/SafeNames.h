#pragma once
// File names built from symbol codes or server text.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace qv {

// Keeps letters, digits, ".", "_" and "-"; anything else becomes "_"; no leading ".".
// Empty input gives "_".
std::string SafeFileName(std::string_view name);
// folder / SafeFileName(name), checked to stay strictly inside folder.
std::optional<std::filesystem::path> SafePathIn(const std::filesystem::path& folder, std::string_view name);
// True when path lies strictly below folder (after normalisation, no "..").
bool IsStrictlyBelow(const std::filesystem::path& path, const std::filesystem::path& folder);
// Writes content to a temporary name beside path ("<name>.tmp~<pid>.<n>") and renames it
// over path. An existing file keeps its permissions; a new one gets 0600 when mode0600 is
// set. A write that cannot give those rights fails. Every write first removes from path's
// folder the temporary files a crash of an earlier write left (RemoveStaleTemporaries).
bool WriteFileAtomic(const std::filesystem::path& path, std::string_view content, bool mode0600 = false);
// The same (synced), with the system's cause of a failure: no room on the disk, no right to
// write, a folder in the file's place...
bool WriteFileAtomic(const std::filesystem::path& path, std::string_view content, std::error_code& failure);
// The same without waiting for the disk: readers see the old file or the new one, never a
// part; after a crash the file may be the old one. For files rewritten every second.
bool WriteFileAtomicUnsynced(const std::filesystem::path& path, std::string_view content);
// The first half of WriteFileAtomic, for files replaced together: content on disk under a
// new name beside path (with the rights path has), for the caller to rename over path or
// remove. nullopt when it cannot be written; nothing is then left behind.
std::optional<std::filesystem::path> WriteFileAside(const std::filesystem::path& path, std::string_view content);
// Removes from folder the temporary files of those writes whose process has ended and
// that are older than minAge (a process id tells nothing of a write from another machine
// sharing the folder). Another live process's file and this process's own stay.
void RemoveStaleTemporaries(const std::filesystem::path& folder,
                            std::chrono::seconds minAge = std::chrono::minutes(15));
// Removes every temporary file those writes left beside file, whatever their process and age:
// for a caller that holds file's lock, so that no write of it can be in progress.
void RemoveTemporariesOf(const std::filesystem::path& file);
// Syncs folder's entries to the disk (a rename in it, after a power cut, stands); the system's
// cause where it cannot.
std::optional<std::error_code> SyncFolder(const std::filesystem::path& folder);

}  // namespace qv
