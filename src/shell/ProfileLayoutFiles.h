#pragma once
// What the sources of the profile layout (WindowKeys, ProfileLayoutSave,
// ProfileLayoutRestore) share: how its files write a number and name a trend lines'
// section, where a folder's layout files lie, the text of a list of window keys.

#include <filesystem>
#include <string>
#include <vector>

#include "ProfileLayout.h"
#include "app/WindowsInfo.h"

namespace qv::layout_files {

inline std::string I(long long v) { return std::to_string(v); }

inline std::string TrendSection(const std::string& key) { return key + "_T"; }
// A trend lines' section at the most lines a restore takes is read whole.
static_assert(3 * MaxTrendLines + 1 <= MaxLayoutSectionLines);

inline std::string InFolder(const std::string& folder, const char* name) {
  return (std::filesystem::path(folder) / name).string();
}

// The text of ActiveWindows.txt.
inline std::string KeyListText(const std::vector<std::string>& keys) {
  std::string text;
  for (const std::string& k : keys) text += k + "\r\n";
  return text;
}

}  // namespace qv::layout_files
