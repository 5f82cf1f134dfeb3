#include "app/WindowsInfo.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "app/Globals.h"
#include "util/CheckedFile.h"
#include "util/DateTimeSerial.h"
#include "util/Text.h"
#include "util/SafeNames.h"
#include "util/Trace.h"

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

std::optional<std::string> LoadWindowsInfoUpTo(IniFile& ini, const std::string& file, std::string* cut) {
  std::optional<std::string> text = ReadText(file);
  if (!text) {
    ini = IniFile();
    return text;
  }
  if (const auto beyond = ini.ParseUpTo(*text, WindowsInfoBounds)) {
    TraceFileOnce(ReadName, file, *beyond + ", letto fino all'ultima sezione intera");
    if (cut) *cut = *beyond;
  }
  return text;
}

std::string WindowsInfoText(const IniFile& ini, const std::string& file) {
  if (const auto beyond = ini.Beyond(WindowsInfoBounds)) throw std::runtime_error(file + ": " + *beyond + ", non scritto");
  return ini.Text();
}

void SaveWindowsInfo(const IniFile& ini, const std::string& file) {
  if (!WriteFileAtomic(file, WindowsInfoText(ini, file))) throw std::runtime_error("scrittura di " + file + " non riuscita");
}

namespace {

namespace fs = std::filesystem;

// A file written unsynced earlier, now on the disk.
bool SyncFile(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  return synced;
}

// The kept copies beside file, oldest first (their names sort by time).
std::vector<fs::path> KeptLayouts(const fs::path& folder) {
  std::vector<fs::path> kept;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.starts_with(KeptLayoutPrefix) && name.ends_with(".txt") && it->is_regular_file(ec)) kept.push_back(it->path());
  }
  // By the name before ".txt": a second copy of the same second ("-002") after the first.
  std::sort(kept.begin(), kept.end(), [](const fs::path& a, const fs::path& b) { return a.stem() < b.stem(); });
  return kept;
}

}  // namespace

std::string KeepRefusedWindowsInfo(const std::string& file, bool durable) {
  const TCheckedText text = ReadCheckedFile(file, MaxKeptLayoutBytes);
  if (!text) throw std::runtime_error(file + " non conservato: " + (text.Problem.empty() ? "file mancante" : text.Problem));
  const fs::path folder = fs::path(file).parent_path();
  std::vector<fs::path> kept = KeptLayouts(folder);
  for (const fs::path& copy : kept) {
    std::error_code ec;
    if (fs::file_size(copy, ec) != text.Text.size() || ec) continue;
    const TCheckedText same = ReadCheckedFile(copy, MaxKeptLayoutBytes);
    if (!same || same.Text != text.Text) continue;
    if (durable && !SyncFile(copy)) throw std::runtime_error(file + " non conservato: " + copy.string() + " non scritto su disco");
    return copy.string();
  }
  const std::string stamp = FormatDateTime("yyyymmdd-hhnnss", Now());
  const std::string base = KeptLayoutPrefix + stamp;
  // A second copy of the same second: "-002", ... (of one width, so that the names sort),
  // after the newest of that second also when older ones went: a freed name would sort
  // before the copies that stay, and go first.
  int last = 0;
  for (const fs::path& k : kept) {
    const std::string s = k.stem().string();
    if (s == base) last = std::max(last, 1);
    if (s.size() == base.size() + 4 && s.starts_with(base + "-"))
      last = std::max(last, static_cast<int>(TextToInt(s.substr(base.size() + 1)).value_or(0)));
  }
  const auto named = [&](int n) {
    if (n == 1) return folder / (base + ".txt");
    const std::string count = std::to_string(n);
    return folder / (base + "-" + std::string(3 - count.size(), '0') + count + ".txt");
  };
  int n = last + 1;
  while (fs::exists(named(n)))
    if (++n > 999) throw std::runtime_error(file + " non conservato: troppe copie in un secondo");
  const fs::path copy = named(n);
  if (!(durable ? WriteFileAtomic(copy, text.Text) : WriteFileAtomicUnsynced(copy, text.Text)))
    throw std::runtime_error(file + " non conservato: scrittura di " + copy.string() + " non riuscita");
  WriteTrace("WindowsInfo : " + file + " rifiutato, conservato in " + copy.string());
  kept.push_back(copy);
  for (std::size_t i = 0; i + MaxKeptLayouts < kept.size(); ++i) {
    std::error_code ec;
    fs::remove(kept[i], ec);
  }
  return copy.string();
}

}  // namespace qv
