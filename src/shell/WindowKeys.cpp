// The window keys of a profile's layout: a new window's key, and the list of open windows'
// keys in ActiveWindows.txt as a restore reads it and the chooser's "RIPARA" rebuilds it.
#include "ProfileLayout.h"

#include <random>
#include <set>
#include <sstream>
#include <stdexcept>

#include "LayoutReport.h"
#include "ProfileKeys.h"
#include "ProfileLayoutFiles.h"
#include "TfrmContainer.h"
#include "app/Globals.h"
#include "util/CheckedFile.h"
#include "util/DateTimeSerial.h"
#include "util/Ini.h"
#include "util/SafeNames.h"
#include "util/Text.h"
#include "util/Trace.h"

namespace qv {

namespace {

using layout_files::I;
using layout_files::InFolder;
using layout_files::KeyListText;

// ---- the window key ----

std::function<DateTime()>& KeyClock() {
  static std::function<DateTime()> clock;
  return clock;
}

std::function<int()>& KeyRandom() {
  static std::function<int()> random;
  return random;
}

int ProgramRandom() {
  static std::mt19937 generator{std::random_device{}()};
  return static_cast<int>(generator() % 1000);
}

std::string KeyText(std::int32_t code, DateTime t, int random) {
  const DateTimeParts p = DecodeDateTime(t);
  std::string key = I(code);
  for (int v : {p.year, p.month, p.day, p.hour, p.minute, p.second, p.msec}) key += I(v);
  return key + I(static_cast<long long>(random) * p.msec);
}

// ---- files ----

// A window key read from a file: something that can name a section of WindowsInfo.txt.
bool IsWindowKey(const std::string& key) {
  if (key.empty() || key.size() > MaxWindowKeyChars || key.front() == ';') return false;
  for (unsigned char c : key)
    if (c < 0x20 || c == 0x7F || c == '[' || c == ']' || c == '=') return false;
  return true;
}

// The longest line of WindowsInfo.txt looked into: a section line is far shorter.
constexpr std::size_t MaxLayoutLine = 64 * 1024;

void WriteKeyList(const std::string& file, const std::vector<std::string>& keys) {
  if (!WriteFileAtomic(file, KeyListText(keys))) throw std::runtime_error("scrittura di " + file + " non riuscita");
}

}  // namespace

// ---- the window key ----

void SetWindowKeySources(std::function<DateTime()> clock, std::function<int()> random) {
  KeyClock() = std::move(clock);
  KeyRandom() = std::move(random);
}

std::pair<std::function<DateTime()>, std::function<int()>> InstalledWindowKeySources() {
  return {KeyClock(), KeyRandom()};
}

std::string MakeWindowKey(std::int32_t Code) {
  IniFile ini;
  // A file that cannot be read (traced by its reader) leaves only the open windows' keys to avoid.
  if (HasCurrentProfile()) quietly([&] { LoadWindowsInfo(ini, ProfileWindowsInfoFile()); });
  return MakeWindowKey(Code, ini);
}

std::string MakeWindowKey(std::int32_t Code, const IniFile& Info) {
  std::set<std::string> taken;
  for (TfrmContainer* w : TfrmContainer::OpenChartWindows())
    if (!w->WindowKey.empty()) taken.insert(ToUpper(w->WindowKey));
  for (const std::string& s : Info.Sections()) taken.insert(ToUpper(s));
  // The millisecond moves on between tries, so even a fixed random number ends the loop.
  for (int attempt = 0; attempt < 100000; ++attempt) {
    const DateTime t = KeyClock() ? KeyClock()() : qv::Now();
    const int random = KeyRandom() ? KeyRandom()() : ProgramRandom();
    const std::string key = KeyText(Code, t + attempt / MSecsPerDay, random);
    if (!taken.count(ToUpper(key))) return key;
  }
  throw std::runtime_error("nessuna chiave di finestra libera");
}

// ---- files of the current profile ----

std::string ProfileWindowsInfoFile() { return InFolder(CurProfile.ProfileDir, WindowsInfoName); }
std::string ProfileActiveWindowsFile() { return InFolder(CurProfile.ProfileDir, ActiveWindowsName); }

// ---- the list of open windows ----

std::vector<std::string> ReadActiveWindows(const std::string& file, TLayoutReport& report) {
  std::vector<std::string> keys;
  std::set<std::string> seen;
  const TCheckedText text = ReadCheckedFile(file, MaxLayoutFileBytes);
  if (text.Check != TFileCheck::Ok) {
    if (text.Check != TFileCheck::Missing) report.NotRead(text.Problem);
    return keys;
  }
  std::istringstream in(text.Text);
  for (std::string line; std::getline(in, line);) {
    const std::string key = Trim(line);
    if (key.empty()) continue;
    if (!IsWindowKey(key)) {
      report.Add(BadLinesText, key);
    } else if (!seen.insert(ToUpper(key)).second) {
      report.Add(BadLinesText, key + " (ripetuta)");
    } else if (keys.size() >= MaxRestoredWindows) {
      report.Add(BadLinesText, key + " (oltre " + I(static_cast<long long>(MaxRestoredWindows)) + " finestre)");
    } else {
      keys.push_back(key);
    }
  }
  return keys;
}

// ---- repair ----

std::string RepairActiveWindowsFile() {
  const std::string info = ProfileWindowsInfoFile();
  if (!HasCurrentProfile()) return "File WindowsInfo.txt non presente per il profilo selezionato!";
  std::vector<std::string> keys;
  std::string problem;
  bool cut = false;
  // Read no further than a read of the file for a restore would, nor past the last key taken.
  const TFileCheck check = ForEachCheckedLine(info, MaxLayoutFileBytes, MaxLayoutLine, nullptr,
                                              [&](std::size_t lineNo, std::string_view line, bool) {
    if (lineNo >= MaxLayoutLines) {
      cut = true;
      return false;
    }
    if (line.find(']') == std::string::npos || line.find("_T]") != std::string_view::npos) return true;
    std::string key;
    for (char c : line)
      if (c != '[' && c != ']') key += c;
    key = Trim(key);
    if (IsWindowKey(key)) keys.push_back(key);
    return keys.size() < MaxRestoredWindows;
  }, &problem);
  if (check == TFileCheck::Missing) return "File WindowsInfo.txt non presente per il profilo selezionato!";
  if (check != TFileCheck::Ok) {
    TraceFileOnce("RepairActiveWindows", info, problem);
    return "File WindowsInfo.txt non leggibile per il profilo selezionato!";
  }
  if (cut) TraceFileOnce("RepairActiveWindows", info, "più di " + I(static_cast<long long>(MaxLayoutLines)) + " righe, lette le prime");
  if (keys.empty()) return "Nessun grafico trovato per il profilo selezionato!";
  WriteKeyList(ProfileActiveWindowsFile(), keys);
  return "Profilo Riparato!!";
}

}  // namespace qv
