/*
 * Checks profile names against Windows folder rules and the profiles file's syntax, converts
 * profile value text to integers, booleans and colours, and loads the current profile's section
 * into CurProfile and the connection globals. Each converter reports bad text by throwing
 * std::invalid_argument through NotValid. LoadProfileKeys does not catch these, so a bad value
 * ends the load midway, and the fields assigned before it keep their new values.
 */
#include "ProfileKeys.h"

#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "ServerSettings.h"
#include "TDAV_BaseForm.h"
#include "app/Globals.h"
#include "sources/TwsStartUp.h"
#include "util/Ini.h"
#include "util/SafeNames.h"
#include "util/Text.h"

namespace qv {

namespace {

// Counts UTF-8 characters by skipping continuation bytes (10xxxxxx): "né" is three bytes and two
// characters.
std::size_t CharacterCount(std::string_view utf8) {
  std::size_t n = 0;
  for (unsigned char c : utf8)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

[[noreturn]] void NotValid(std::string_view text, const char* what) {
  throw std::invalid_argument("'" + std::string(text) + "' is not a valid " + what);
}

struct NamedColor {
  const char* name;
  TColor color;
};
// ColorToName returns the first name whose value matches, and ColorFromName compares names without
// regard to case.
constexpr NamedColor kColorNames[] = {
    {"clBlack", 0x000000},  {"clMaroon", 0x000080}, {"clGreen", 0x008000},   {"clOlive", 0x008080},
    {"clNavy", 0x800000},   {"clPurple", 0x800080}, {"clTeal", 0x808000},    {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0}, {"clRed", 0x0000FF},    {"clLime", 0x00FF00},    {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},   {"clFuchsia", 0xFF00FF}, {"clAqua", 0xFFFF00},   {"clWhite", 0xFFFFFF},
};

// Not in a folder name on Windows, or breaking the name as a section or key of the
// profiles file.
constexpr const char* kNotInName = "/\\:<>\"|?*[]=;";

// CON, PRN, AUX, NUL, COM1..COM9, LPT1..LPT9, with or without an extension: no folder of
// these names can be made on Windows, where these files are shared.
bool IsReservedDeviceName(std::string_view name) {
  // Only the text before the first dot counts, trimmed and upper-cased: "com3.txt" gives "COM3",
  // which is reserved, while "COM10" has five characters and passes.
  const std::string base = ToUpper(Trim(name.substr(0, name.find('.'))));
  if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL") return true;
  return base.size() == 4 && (base.rfind("COM", 0) == 0 || base.rfind("LPT", 0) == 0) && base[3] >= '1' &&
         base[3] <= '9';
}

}  // namespace

bool IsProfileNameText(const std::string& name) {
  // An empty name, or one that starts with a dot or a blank, is refused before any character is
  // checked.
  if (name.empty() || name.front() == '.' || name.front() == ' ') return false;
  // Windows drops a trailing dot or blank, and the profiles file trims the blank.
  if (name.back() == '.' || name.back() == ' ') return false;
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7F || std::string_view(kNotInName).find(static_cast<char>(c)) != std::string_view::npos)
      return false;
  return !IsReservedDeviceName(name);
}

// The name must pass the text check, and the joined path must lie below ProfilesDir. The returned
// string is ProfilesDir with the name appended directly.
std::optional<std::string> ProfileFolder(const std::string& name) {
  if (!IsProfileNameText(name)) return std::nullopt;
  const std::filesystem::path folder = std::filesystem::path(ProfilesDir) / name;
  if (!IsStrictlyBelow(folder, ProfilesDir)) return std::nullopt;
  return ProfilesDir + name;
}

bool IsValidProfileName(const std::string& name) {
  // The length is counted in characters, not bytes, so an accented name of 15 characters is
  // accepted even though it takes more bytes.
  return CharacterCount(name) <= MaxProfileNameLength && ProfileFolder(name).has_value();
}

bool HasCurrentProfile() { return !CurProfile.Nome.empty() && !CurProfile.ProfileDir.empty(); }

int StrictInt(std::string_view text) {
  const auto v = TextToInt(text);
  // Text that does not convert, or that lies outside 32 bits, throws: "3000000000" is refused.
  if (!v || *v < INT32_MIN || *v > INT32_MAX) NotValid(text, "integer value");
  return static_cast<int>(*v);
}

bool ProfileBool(std::string_view text) {
  const std::string t = Trim(text);
  if (SameText(t, "true")) return true;
  if (SameText(t, "false")) return false;
  // Any other value must be a number, and only zero is false: "0" gives false, while "2" and "0.5"
  // give true.
  const auto v = TextToFloat(t);
  if (!v) NotValid(text, "Boolean value");
  return *v != 0;
}

TColor ColorFromName(std::string_view text) {
  const std::string t = Trim(text);
  for (const NamedColor& c : kColorNames)
    if (SameText(t, c.name)) return c.color;
  // "$FF" gives 255. The digits must fill the rest of the text, so "$12G" throws. A stoul overflow
  // is caught here and also ends at NotValid.
  if (t.size() > 1 && t.front() == '$') {
    try {
      std::size_t used = 0;
      const unsigned long v = std::stoul(t.substr(1), &used, 16);
      if (used == t.size() - 1 && v <= 0xFFFFFFFFul) return static_cast<TColor>(v);
    } catch (const std::exception&) {
    }
    NotValid(text, "colour");
  }
  // Neither a name nor "$" text: a decimal integer such as "255", cast to TColor.
  return static_cast<TColor>(StrictInt(t));
}

std::string ColorToName(TColor color) {
  for (const NamedColor& c : kColorNames)
    if (c.color == color) return c.name;
  char text[10];
  // "$" and eight digits plus the terminator fill the ten bytes exactly, for example "$00ABCDEF".
  std::snprintf(text, sizeof text, "$%08X", static_cast<unsigned>(color));
  return text;
}

void LoadProfileKeys() {
  IniFile ini;
  ini.LoadExisting(CliProfilesIni);
  const std::string section = CurProfile.Nome;
  // Every key comes from the section named by CurProfile.Nome and falls back to def when it is
  // absent.
  auto key = [&](const std::string& name, const std::string& def) { return ini.Get(section, name, def); };
  TProfileRec& p = CurProfile;

  p.IB_Ip = IBHost = key("IB_Ip", ProfileDefault::IB_Ip);
  p.VT_Ip = VisualTraderHost = key("VT_Ip", ProfileDefault::VT_Ip);
  p.IB_Port = IBPort = StrictInt(key("IB_Port", ProfileDefault::IB_Port));
  // Lingua is not read from the file: LanguageCode is used when it is below 4, otherwise
  // DefaultLanguage.
  p.Lingua = LanguageCode < 4 ? LanguageCode : DefaultLanguage;
  p.FormStyle = key("FormStyle", ProfileDefault::FormStyle);
  TDAV_BaseForm::SetFormStyleText(p.FormStyle);
  p.SingleDocument = SDIMode ? 1 : 0;
  p.PathImg = key("PathImg", "");
  p.AutoConnect = static_cast<std::uint8_t>(StrictInt(key("AutoConnect", "0")));
  p.LogoutEnable = ProfileBool(key("LogoutEnable", "false"));
  // When the key is absent or empty, LogoutTime keeps the value it had.
  if (const std::string t = key("LogoutTime", ""); !t.empty()) {
    const auto v = TextToFloat(t);
    if (!v) NotValid(t, "floating point value");
    p.LogoutTime = *v;
  }
  p.AL_FiltriVolumi1MinutoEnable = ProfileBool(key("AL_FiltriVolumi1MinutoEnable", "false"));
  p.BaseHttp = key("BaseHttp", "");
  if (p.BaseHttp.empty()) p.BaseHttp = WebBasePath;
  p.BaseUrl = "http:/" + p.BaseHttp;
  ReadFilterAlarmKeys(ini, section, p);
}

void ReadFilterAlarmKeys(const IniFile& ini, const std::string& section, TProfileRec& profile) {
  // The keys are numbered from 1, as in AL_FiltriVol1MinSymbols_1, while the arrays are indexed
  // from 0.
  for (int i = 0; i < FilterAlarmCount; ++i) {
    const std::string n = std::to_string(i + 1);
    profile.AL_FiltriVol1MinSymbols[i] = ini.Get(section, "AL_FiltriVol1MinSymbols_" + n, "");
    profile.AL_FiltriVol1MinAlarms[i] = ini.Get(section, "AL_FiltriVol1MinAlarms_" + n, "");
    profile.AL_FiltriVol1MinTypes[i] = ini.Get(section, "AL_FiltriVol1MinTypes_" + n, "");
  }
}

}  // namespace qv
