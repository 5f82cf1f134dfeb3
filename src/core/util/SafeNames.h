#pragma once
// File names built from symbol codes or server text.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

// Keeps letters, digits, ".", "_" and "-"; anything else becomes "_"; no leading ".".
// Empty input gives "_".
std::string SafeFileName(std::string_view name);
// folder / SafeFileName(name), checked to stay strictly inside folder.
std::optional<std::filesystem::path> SafePathIn(const std::filesystem::path& folder, std::string_view name);
// True when path lies strictly below folder (after normalisation, no "..").
bool IsStrictlyBelow(const std::filesystem::path& path, const std::filesystem::path& folder);
// Writes content to a temporary name beside path and renames it over path. An existing
// file keeps its permissions; a new one gets 0600 when mode0600 is set.
bool WriteFileAtomic(const std::filesystem::path& path, std::string_view content, bool mode0600 = false);
// The same without waiting for the disk: readers see the old file or the new one, never a
// part; after a crash the file may be the old one. For files rewritten every second.
bool WriteFileAtomicUnsynced(const std::filesystem::path& path, std::string_view content);
// The first half of WriteFileAtomic, for files replaced together: content on disk under a
// new name beside path (with the rights path has), for the caller to rename over path or
// remove. nullopt when it cannot be written; nothing is then left behind.
std::optional<std::filesystem::path> WriteFileAside(const std::filesystem::path& path, std::string_view content);

}  // namespace qv
