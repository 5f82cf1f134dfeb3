#include "app/WindowsInfo.h"

#include <filesystem>
#include <stdexcept>

#include "app/Globals.h"
#include "util/CheckedFile.h"
#include "util/SafeNames.h"

namespace qv {

namespace {

// The one name every read traces a refused file under: once per file, whichever read
// meets it first.
constexpr const char* ReadName = "LoadWindowsInfo";

// The file's text within the byte bound; nullopt when it is missing.
std::optional<std::string> ReadText(const std::string& file) {
  TCheckedText text = ReadCheckedFile(file, MaxLayoutFileBytes);
  if (text.Check == TFileCheck::Missing) return std::nullopt;
  if (!text) {
    TraceFileOnce(ReadName, file, text.Problem);
    throw std::runtime_error(file + ": " + text.Problem);
  }
  return std::move(text.Text);
}

}  // namespace

std::string WindowsInfoFile() { return (std::filesystem::path(CurProfile.ProfileDir) / WindowsInfoName).string(); }

std::optional<std::string> LoadWindowsInfoText(IniFile& ini, const std::string& file) {
  std::optional<std::string> text = ReadText(file);
  if (!text) {
    ini = IniFile();
    return text;
  }
  try {
    ini.Parse(*text, WindowsInfoBounds);
  } catch (const std::exception& e) {
    TraceFileOnce(ReadName, file, e.what());
    throw std::runtime_error(file + ": " + e.what());
  }
  return text;
}

bool LoadWindowsInfo(IniFile& ini, const std::string& file) { return LoadWindowsInfoText(ini, file).has_value(); }

std::optional<std::string> LoadWindowsInfoUpTo(IniFile& ini, const std::string& file) {
  std::optional<std::string> text = ReadText(file);
  if (!text) {
    ini = IniFile();
    return text;
  }
  if (const auto cut = ini.ParseUpTo(*text, WindowsInfoBounds))
    TraceFileOnce(ReadName, file, *cut + ", letto fino all'ultima sezione intera");
  return text;
}

std::string WindowsInfoText(const IniFile& ini, const std::string& file) {
  if (const auto beyond = ini.Beyond(WindowsInfoBounds)) throw std::runtime_error(file + ": " + *beyond + ", non scritto");
  return ini.Text();
}

void SaveWindowsInfo(const IniFile& ini, const std::string& file) {
  if (!WriteFileAtomic(file, WindowsInfoText(ini, file))) throw std::runtime_error("scrittura di " + file + " non riuscita");
}

}  // namespace qv
