#include "dispatch/TradeStepMemory.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "IntakeBounds.h"
#include "app/Globals.h"
#include "util/CheckedFile.h"
#include "util/FileLock.h"
#include "util/Ini.h"
#include "util/SafeNames.h"
#include "util/Text.h"
#include "util/Trace.h"

namespace qv {

// Named apart: the sources of the library are compiled together in batches.
namespace stepmemory {
namespace {

// A file a user can edit holds at most this: more instruments than any master.
constexpr std::size_t MaxKept = 10000;
// A day's memory is kept for a week after the newest day the memory knows: an instrument
// subscribed again later starts afresh.
constexpr std::int64_t KeptDays = 7;

std::filesystem::path FilePath() { return std::filesystem::path(AppPath) / "QVSettings" / "QVTradeStep.ini"; }
std::filesystem::path LockPath() { return std::filesystem::path(AppPath) / "QVSettings" / "QVTradeStep.lock"; }

bool TooOld(std::int64_t day, std::int64_t newest) { return day != 0 && day < newest - KeptDays; }
bool Forgotten(const TTradeStep& s, std::int64_t newest) { return !s.Knows() || TooOld(s.Day, newest); }

// ---- the text of one instrument, as the reader below reads it back

std::string Number(double v) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

std::string Rises(const TRefusedRises& r) {
  std::string out;
  for (const Volume v : r.Rises) out += (out.empty() ? "" : ",") + std::to_string(v);
  return out;
}

std::string HeldText(const THeldTrade& h) {
  std::string out;
  for (const double v : {h.Time, h.Last, h.Open, h.High, h.Low}) out += Number(v) + ";";
  for (const Volume v : {h.LastSize, h.Cum, h.Day}) out += std::to_string(v) + ";";
  for (const bool b : {h.SourceInBand, h.Tipo != 0, h.Print}) out += b ? "1;" : "0;";
  out += h.Whole ? "1" : "0";
  return out;
}

class TText {
 public:
  void Key(std::string_view key, std::string_view value) {
    text_ += key;
    text_ += '=';
    text_ += value;
    text_ += "\r\n";
  }
  std::string Take() { return std::move(text_); }

 private:
  std::string text_;
};

void PutRefused(TText& out, std::string key, const TRefusedRises& r) {
  out.Key(key, Rises(r));
  key += "Esclusi";
  out.Key(key, std::to_string(r.Held - r.Listed()));
}

void PutRecords(TText& out, const std::string& key, const std::vector<THeldTrade>& v) {
  out.Key(key, std::to_string(v.size()));
  for (std::size_t i = 0; i < v.size(); ++i) out.Key(key + std::to_string(i + 1), HeldText(v[i]));
}

// The keys of one instrument's section, its header aside.
std::string EntryText(const std::string& code, const TTradeStep& s) {
  TText out;
  out.Key("Codice", code);
  out.Key("Giorno", std::to_string(s.Day));
  out.Key("VolumeGiorno", std::to_string(s.DayVolume));
  out.Key("Volume", std::to_string(s.Level.Source));
  PutRefused(out, "Salti", s.Level.Refused);
  if (!s.Held.empty()) {
    out.Key("Sotto", std::to_string(s.Held.Before.Source));
    PutRefused(out, "SaltiSotto", s.Held.Before.Refused);
    out.Key("Ripreso", s.Held.Before.Resumed ? "1" : "0");
    PutRecords(out, "Posto", s.Held.Placed);
    PutRecords(out, "Tenuto", s.Held.Records);
  }
  return out.Take();
}

// A code the file cannot hold on one line is not kept (no master has one).
bool Writable(const std::string& code) { return !code.empty() && code.find_first_of("\r\n") == std::string::npos; }

// ---- reading: a file a user can edit, every value checked

std::optional<Volume> VolumeOf(std::string_view text) {
  const auto v = TextToInt(text);
  return v && IsMarketVolume(*v) ? std::optional<Volume>(*v) : std::nullopt;
}

std::vector<std::string_view> Split(std::string_view text, char sep) {
  std::vector<std::string_view> out;
  if (text.empty()) return out;
  for (std::size_t at = 0;;) {
    const std::size_t next = text.find(sep, at);
    out.push_back(text.substr(at, next == std::string_view::npos ? std::string_view::npos : next - at));
    if (next == std::string_view::npos) return out;
    at = next + 1;
  }
}

bool ReadRefused(const IniFile& ini, const std::string& s, const std::string& key, TRefusedRises& out) {
  const std::string text = ini.Get(s, key, "");
  const auto parts = Split(text, ',');
  if (parts.size() > TRefusedRises::Depth) return false;
  for (const std::string_view p : parts) {
    const auto v = VolumeOf(p);
    if (!v || *v <= 0) return false;
    out.Refuse(*v);
  }
  const auto left = VolumeOf(ini.Get(s, key + "Esclusi", "0"));
  if (!left) return false;
  out.LeaveOut(*left);
  return true;
}

// A price as a source's adapter may have left it: none (0) or one a market has.
bool IsHeldPrice(double p) { return p == 0 || IsMarketPrice(p); }

std::optional<bool> FlagOf(std::string_view f) {
  if (f == "0") return false;
  if (f == "1") return true;
  return std::nullopt;
}

// One held record; a record of an earlier version has no Whole field.
std::optional<THeldTrade> ParseHeld(std::string_view text) {
  const auto f = Split(text, ';');
  if (f.size() != 11 && f.size() != 12) return std::nullopt;
  THeldTrade h;
  double* prices[] = {&h.Time, &h.Last, &h.Open, &h.High, &h.Low};
  for (std::size_t i = 0; i < 5; ++i) {
    const auto v = TextToFloat(f[i]);
    if (!v) return std::nullopt;
    *prices[i] = *v;
  }
  if (!IsMarketTime(h.Time) || !IsHeldPrice(h.Last) || !IsHeldPrice(h.Open) || !IsHeldPrice(h.High) ||
      !IsHeldPrice(h.Low))
    return std::nullopt;
  // The adapter's size as it came, a negative one too; the volumes as the step counted them.
  const auto size = TextToInt(f[5]);
  const auto cum = VolumeOf(f[6]);
  const auto day = TextToInt(f[7]);
  if (!size || std::abs(*size) > MaxMarketVolume || !cum || !day || std::abs(*day) > MaxMarketVolume)
    return std::nullopt;
  h.LastSize = *size;
  h.Cum = *cum;
  h.Day = *day;
  std::optional<bool> flags[4] = {FlagOf(f[8]), FlagOf(f[9]), FlagOf(f[10]), f.size() == 12 ? FlagOf(f[11]) : false};
  for (const auto& b : flags)
    if (!b) return std::nullopt;
  h.SourceInBand = *flags[0];
  h.Tipo = *flags[1] ? 1 : 0;
  h.Print = *flags[2];
  h.Whole = *flags[3];
  return h;
}

bool ReadRecords(const IniFile& ini, const std::string& s, const std::string& key, std::vector<THeldTrade>& out) {
  const auto count = VolumeOf(ini.Get(s, key, "0"));
  if (!count || static_cast<std::size_t>(*count) > MaxHeldRecords) return false;
  for (Volume i = 1; i <= *count; ++i) {
    const auto h = ParseHeld(ini.Get(s, key + std::to_string(i), ""));
    if (!h) return false;
    out.push_back(*h);
  }
  return true;
}

bool ReadHeld(const IniFile& ini, const std::string& s, THeldFirst& held) {
  const auto below = VolumeOf(ini.Get(s, "Sotto", ""));
  const auto resumed = FlagOf(ini.Get(s, "Ripreso", ""));
  if (!below || !resumed || !ReadRefused(ini, s, "SaltiSotto", held.Before.Refused) ||
      !ReadRecords(ini, s, "Posto", held.Placed) || !ReadRecords(ini, s, "Tenuto", held.Records))
    return false;
  held.Before.Source = *below;
  held.Before.Resumed = *resumed;
  return !held.Records.empty() && held.Records.size() + held.Placed.size() <= MaxHeldRecords;
}

bool ReadEntry(const IniFile& ini, const std::string& s, std::string& code, TTradeStep& k) {
  code = ini.Get(s, "Codice", "");
  const auto source = VolumeOf(ini.Get(s, "Volume", ""));
  if (code.empty() || !source || !ReadRefused(ini, s, "Salti", k.Level.Refused)) return false;
  k.Level.Source = *source;
  if (ini.HasKey(s, "Tenuto") && !ReadHeld(ini, s, k.Held)) return false;
  if (ini.HasKey(s, "Giorno")) {
    const auto day = TextToInt(ini.Get(s, "Giorno", ""));
    const auto volume = VolumeOf(ini.Get(s, "VolumeGiorno", "0"));
    if (!day || !IsMarketTime(static_cast<double>(*day)) || !volume) return false;
    k.Day = *day;
    k.DayVolume = *volume;
    return true;
  }
  // An earlier version wrote no day: held records tell theirs, refusals of no known day go.
  if (k.Held.empty()) return false;
  k.Day = static_cast<std::int64_t>(std::floor(k.Held.Records.front().Time));
  return true;
}

// ---- the writer's thread: the file from the copies handed to it

class TWriter {
 public:
  // The file is named on the GUI thread, once: the writer's thread reads no global.
  explicit TWriter(std::filesystem::path file) : file_(std::move(file)) {}
  ~TWriter() { Stop(); }

  // A copy of code's step; nullopt: nothing to keep for it.
  void Post(const std::string& code, std::optional<TTradeStep> step) {
    bool wake = false;
    {
      std::lock_guard lock(mutex_);
      waiting_[code] = std::move(step);
      wake = !busy_;
      if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
    }
    if (wake) wake_.notify_one();
  }

  void Wait() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [&] { return waiting_.empty() && !busy_; });
  }

  // Writes what waits, then ends the thread.
  void Stop() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

  // The cause of the last failed write since the previous call; a file that keeps failing
  // is told once, until a write succeeds.
  std::optional<std::string> TakeFailure() {
    std::lock_guard lock(mutex_);
    return std::exchange(failure_, std::nullopt);
  }
  bool TakeRecovered() {
    std::lock_guard lock(mutex_);
    return std::exchange(recovered_, false);
  }

 private:
  void Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return !waiting_.empty() || stopping_; });
      if (waiting_.empty()) break;  // stopping, nothing waits
      auto posted = std::move(waiting_);
      waiting_.clear();
      busy_ = true;
      lock.unlock();
      const bool ok = Write(posted);
      lock.lock();
      busy_ = false;
      if (ok && failing_) recovered_ = true;
      if (!ok && !failing_) failure_ = "file non scritto";
      failing_ = !ok;
      if (waiting_.empty()) idle_.notify_all();
    }
    idle_.notify_all();
  }

  bool Write(std::map<std::string, std::optional<TTradeStep>>& posted) {
    for (auto& [code, step] : posted) {
      if (step && step->Knows() && Writable(code))
        texts_[code] = {step->Day, EntryText(code, *step)};
      else
        texts_.erase(code);
    }
    std::int64_t newest = 0;
    for (const auto& [code, entry] : texts_) newest = std::max(newest, entry.first);
    std::erase_if(texts_, [&](const auto& kv) { return TooOld(kv.second.first, newest); });
    std::string text;
    std::size_t n = 0;
    for (const auto& [code, entry] : texts_) text += "[Strumento" + std::to_string(++n) + "]\r\n" + entry.second;
    std::error_code ec;
    if (n == 0 && !std::filesystem::exists(file_, ec)) return true;
    std::filesystem::create_directories(file_.parent_path(), ec);
    return WriteFileAtomicUnsynced(file_, text);
  }

  const std::filesystem::path file_;
  std::mutex mutex_;
  std::condition_variable wake_, idle_;
  std::map<std::string, std::optional<TTradeStep>> waiting_;
  bool busy_ = false, stopping_ = false, failing_ = false, recovered_ = false;
  std::optional<std::string> failure_;
  std::thread thread_;
  // The writer's own: each instrument's text with its day.
  std::map<std::string, std::pair<std::int64_t, std::string>> texts_;
};

// ---- the program's memory

struct TEntry {
  TTradeStep Step;
  bool FromFile = false;  // read at the start: the store may have moved past it
};

struct TMemory {
  bool loaded = false;  // the file was read (or found locked) since the start
  int lock = -1;        // the open lock file: the memory is this program's
  bool locked = false;  // another program holds it: nothing read, nothing written
  std::map<std::string, TEntry> kept;  // instruments without a live slot, by code
  std::unique_ptr<TWriter> writer;
  std::vector<std::string> said;  // what the GUI thread is still to say
};

TMemory& Memory() {
  static TMemory memory;
  return memory;
}

TStoredTradeCheck& StoredCheck() {
  static TStoredTradeCheck check;
  return check;
}

TStepMemoryFailureHandler& FailureHandler() {
  static TStepMemoryFailureHandler handler;
  return handler;
}

// The lock of the program folder's memory, held until the memory is reset; false when another
// program holds it.
bool TakeLock(TMemory& m) {
  const int fd = TryLockFile(LockPath());
  if (fd == FileLockHeldElsewhere) return false;
  m.lock = fd;  // a folder without rights: no lock, and the write says so
  return true;
}

void Say(TMemory& m, std::string text) { m.said.push_back(std::move(text)); }

void Load(TMemory& m) {
  m.loaded = true;
  if (AppPath.empty()) return;
  if (!TakeLock(m)) {
    m.locked = true;
    TraceFileOnce("TradeStepMemory.Load", FilePath(), "usato da un altro programma aperto da questa cartella");
    Say(m, "La memoria degli scambi (" + FilePath().string() +
               ") è usata da un altro programma aperto da questa cartella: questo programma non la legge e non la "
               "scrive, e dopo una sua chiusura i primi scambi sono giudicati come alla prima partenza.");
    return;
  }
  const std::filesystem::path path = FilePath();
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return;
  IniFile ini;
  try {
    ini.LoadExisting(path.string());
  } catch (const std::exception& e) {
    TraceFileOnce("TradeStepMemory.Load", path, std::string("file non letto: ") + e.what());
    return;
  }
  std::size_t bad = 0, old = 0;
  std::int64_t newest = 0;
  for (const std::string& s : ini.Sections()) {
    if (m.kept.size() >= MaxKept) break;
    std::string code;
    TTradeStep k;
    if (!ReadEntry(ini, s, code, k)) {
      ++bad;
      continue;
    }
    newest = std::max(newest, k.Day);
    m.kept[code] = {std::move(k), true};
  }
  old = std::erase_if(m.kept, [&](const auto& kv) { return Forgotten(kv.second.Step, newest); });
  if (bad > 0) TraceFileOnce("TradeStepMemory.Load", path, std::to_string(bad) + " strumenti scartati");
  if (old > 0)
    WriteTrace("TradeStepMemory.Load : " + std::to_string(old) + " strumenti di giorni passati da oltre " +
               std::to_string(KeptDays) + " giorni non ripresi");
  // The writer writes the file from what it is handed: what was read, first (an entry left
  // out is gone from the file at that write).
  if (!m.writer) m.writer = std::make_unique<TWriter>(FilePath());
  for (const auto& [code, e] : m.kept) m.writer->Post(code, e.Step);
}

void Post(TMemory& m, const std::string& code, const TTradeStep& step) {
  if (!m.loaded) Load(m);
  if (m.locked || AppPath.empty() || !Writable(code)) return;
  if (!m.writer) m.writer = std::make_unique<TWriter>(FilePath());
  m.writer->Post(code, step.Knows() ? std::optional<TTradeStep>(step) : std::nullopt);
}

// Held records the store holds already were released and stored while the file could not
// be written: the memory of that instrument is older than the store and is not taken.
bool StoreMovedPast(const std::string& code, const TTradeStep& s) {
  const TStoredTradeCheck& check = StoredCheck();
  if (!check || s.Held.empty()) return false;
  const DateTime since = s.Held.Placed.empty() ? s.Held.Records.front().Time : s.Held.Placed.front().Time;
  return check(code, since);
}

}  // namespace
}  // namespace stepmemory

void RememberTradeStep(const std::string& code, const TTradeStep& step) {
  if (code.empty()) return;
  stepmemory::TMemory& m = stepmemory::Memory();
  if (!m.loaded) stepmemory::Load(m);
  if (step.Knows()) {
    TTradeStep kept = step;
    kept.Unsaved = false;
    m.kept[code] = {std::move(kept), false};
  } else {
    m.kept.erase(code);
  }
  stepmemory::Post(m, code, step);
}

void SaveTradeStep(const std::string& code, const TTradeStep& step) {
  if (code.empty()) return;
  stepmemory::Post(stepmemory::Memory(), code, step);
}

bool RestoreTradeStep(const std::string& code, TTradeStep& step) {
  stepmemory::TMemory& m = stepmemory::Memory();
  if (!m.loaded) stepmemory::Load(m);
  const auto it = m.kept.find(code);
  if (it == m.kept.end()) return false;
  stepmemory::TEntry entry = std::move(it->second);
  m.kept.erase(it);
  if (entry.FromFile && stepmemory::StoreMovedPast(code, entry.Step)) {
    WriteTrace("TradeStepMemory.Restore : " + code +
               " : scambi tenuti già nel database (la memoria non era stata scritta), non ripresi");
    stepmemory::Post(m, code, TTradeStep{});
    return false;
  }
  step = std::move(entry.Step);
  step.Unsaved = false;
  // Its next record is a start's first, judged against what is kept.
  step.Level.Resumed = true;
  return true;
}

void WaitTradeStepMemory() {
  stepmemory::TMemory& m = stepmemory::Memory();
  if (m.writer) m.writer->Wait();
}

void ResetTradeStepMemory() {
  stepmemory::TMemory& m = stepmemory::Memory();
  if (m.writer) m.writer->Stop();
  if (m.lock >= 0) ::close(m.lock);
  m = stepmemory::TMemory();
}

std::size_t TradeStepKept() { return stepmemory::Memory().kept.size(); }

void ReportTradeStepMemoryFailures() {
  stepmemory::TMemory& m = stepmemory::Memory();
  if (m.writer) {
    if (const auto failure = m.writer->TakeFailure()) {
      TraceFileOnce("TradeStepMemory.Write", stepmemory::FilePath(), *failure);
      stepmemory::Say(m, "La memoria degli scambi non può essere scritta (" + stepmemory::FilePath().string() +
                             "): controllare lo spazio su disco e i permessi del file e della sua cartella. Finché "
                             "la causa resta, dopo una chiusura del programma i primi scambi possono essere "
                             "giudicati su ciò che il file teneva prima.");
    }
    if (m.writer->TakeRecovered()) WriteTrace("TradeStepMemory.Write : " + stepmemory::FilePath().string() + " : file scritto di nuovo");
  }
  if (m.said.empty()) return;
  const std::vector<std::string> said = std::exchange(m.said, {});
  if (const TStepMemoryFailureHandler& handler = stepmemory::FailureHandler())
    for (const std::string& text : said) handler(text);
}

void SetStoredTradeCheck(TStoredTradeCheck check) { stepmemory::StoredCheck() = std::move(check); }
const TStoredTradeCheck& InstalledStoredTradeCheck() { return stepmemory::StoredCheck(); }

void SetStepMemoryFailureHandler(TStepMemoryFailureHandler handler) {
  stepmemory::FailureHandler() = std::move(handler);
}
const TStepMemoryFailureHandler& InstalledStepMemoryFailureHandler() { return stepmemory::FailureHandler(); }

}  // namespace qv
