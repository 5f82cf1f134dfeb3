#pragma once
// A profile's WindowsInfo.txt: a section per chart window (its description and its
// alarms) and one per window with trend lines. The restore, a new window's key, the saves
// and the alarms all read it within one set of bounds, so that whatever the file holds a
// read is a short pause on the GUI thread; and no write leaves a file that a read refuses.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "util/Ini.h"

namespace qv {

inline constexpr const char* WindowsInfoName = "WindowsInfo.txt";
// The windows a restore reopens, each with its description and its trend lines' section.
inline constexpr std::size_t MaxRestoredWindows = 200;
// What a read of the file takes: a file beyond any of these is damage, refused whole. The
// windows of a full layout are some 11,000 lines and 250 KB; a hundred windows with sixty
// trend lines and ten alarms each some 30,000 lines and 0.7 MB, two hundred with twenty-five
// and eight some 36,000. The lines (empty ones too) and their bytes are what a read costs,
// on the GUI thread: at these bounds a few milliseconds of an idle machine.
inline constexpr std::uintmax_t MaxLayoutFileBytes = 2u << 20;
inline constexpr std::size_t MaxLayoutSections = 2 * MaxRestoredWindows;
inline constexpr std::size_t MaxLayoutSectionLines = 10000;
inline constexpr std::size_t MaxLayoutLines = 40000;
inline constexpr TIniBounds WindowsInfoBounds{MaxLayoutFileBytes, MaxLayoutSections, MaxLayoutSectionLines,
                                              MaxLayoutLines};

// The current profile's WindowsInfo.txt.
std::string WindowsInfoFile();

// Reads file into ini and returns its text; nullopt when it is missing. A file beyond the
// bounds, unreadable or no regular file throws std::runtime_error and leaves ini empty; its
// cause is traced once per file, however many reads meet it.
std::optional<std::string> LoadWindowsInfoText(IniFile& ini, const std::string& file);
// The same; false when the file is missing.
bool LoadWindowsInfo(IniFile& ini, const std::string& file);
// As LoadWindowsInfoText, for the profile's save, which keeps only the open windows'
// sections: a file beyond a count of sections or lines is taken up to the last section read
// whole before it (traced once per file, and said in *cut when given).
std::optional<std::string> LoadWindowsInfoUpTo(IniFile& ini, const std::string& file, std::string* cut = nullptr);
// The text of ini for file when a read takes it whole; throws std::runtime_error otherwise.
std::string WindowsInfoText(const IniFile& ini, const std::string& file);
// ini written into file (to a temporary name, then renamed) when a read takes it whole;
// throws std::runtime_error otherwise, leaving file as it was.
void SaveWindowsInfo(const IniFile& ini, const std::string& file);

// A refused WindowsInfo.txt is kept beside it before anything replaces it, under the name
// KeptLayoutPrefix + "<yyyymmdd-hhnnss>.txt": one copy per content, whichever restore or
// save meets it; the newest MaxKeptLayouts copies stay, older ones go.
inline constexpr const char* KeptLayoutPrefix = "WindowsInfo.rifiutato-";
inline constexpr std::size_t MaxKeptLayouts = 10;
// Twice what any earlier bound of the file took: a larger file is no layout.
inline constexpr std::uintmax_t MaxKeptLayoutBytes = 32u << 20;
// The copy of file (made now or earlier, of the same content); throws std::runtime_error
// when it cannot be kept (missing, no regular file, over MaxKeptLayoutBytes, a failed write).
// durable: the copy is on the disk when this returns, as a save needs before it replaces
// the file; a restore, which replaces nothing, does not wait for the disk.
std::string KeepRefusedWindowsInfo(const std::string& file, bool durable);

}  // namespace qv
