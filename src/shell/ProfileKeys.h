#pragma once
// The profiles file: profile names and folders, the keys' defaults and how their values
// convert, and the key part of loading a profile.

#include <optional>
#include <string>
#include <string_view>

#include "Colors.h"

namespace qv {

class IniFile;
struct TProfileRec;

inline constexpr std::size_t MaxProfileNameLength = 15;  // characters
// The most points a line chart keeps (GMaxLinearData): ten times the settings page's largest.
inline constexpr int MaxLinearData = 1300000;

// Sections of the profiles file besides one per profile.
inline constexpr const char* ProfilesSection = "Profiles";
inline constexpr const char* SelectedProfileSection = "SEL_PROFILE";
inline constexpr const char* SelectedProfileKey = "SELECTED";

// Defaults of the keys the chooser shows.
namespace ProfileDefault {
inline constexpr const char* Lingua = "ITA";
inline constexpr const char* IB_Ip = "127.0.0.1";
inline constexpr const char* IB_Port = "7496";
inline constexpr const char* VT_Ip = "127.0.0.1";
inline constexpr const char* T3_Ip = "127.0.0.1";
inline constexpr const char* T3_HTTPPort = "8333";
inline constexpr const char* T3_TCPPort = "5333";
inline constexpr const char* T3_OpenText = "OPEN 10.1";
inline constexpr const char* FormStyle = "MDI";
}  // namespace ProfileDefault

// The profile folder of a name from the profiles file or typed by the user; nullopt for
// a name that is no plain folder name inside the profiles folder.
std::optional<std::string> ProfileFolder(const std::string& name);
// A name that may name a folder: no path piece, no device name, nothing Windows drops; its
// folder may still lie outside the profiles folder (a symbolic link), which ProfileFolder
// refuses.
bool IsProfileNameText(const std::string& name);
// A name that may become a section and a folder: ProfileFolder accepts it and it has at
// most MaxProfileNameLength characters.
bool IsValidProfileName(const std::string& name);
// A current profile that saves and deletes may act on: a name and a folder.
bool HasCurrentProfile();

// Conversions of profile values; each throws std::invalid_argument for a value it cannot
// convert. Integers: optional sign and digits only.
int StrictInt(std::string_view text);
// "True"/"False" in any case, or an integer (non-zero is true).
bool ProfileBool(std::string_view text);
// A colour name ("clBlack", ...), "$" and hexadecimal digits, or a decimal number.
TColor ColorFromName(std::string_view text);
// The name ColorFromName reads back: a colour name where there is one, else "$" and eight
// hexadecimal digits.
std::string ColorToName(TColor color);

// The ten keys of each of the three filter alarm arrays of a profile section.
void ReadFilterAlarmKeys(const IniFile& ini, const std::string& section, TProfileRec& profile);

// The key part of LoadProfile: the section CurProfile.Nome of the profiles file into
// CurProfile and the connection globals. Throws on a value that does not convert.
void LoadProfileKeys();

}  // namespace qv
