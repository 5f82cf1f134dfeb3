#include "tradestep/TradeStepMemory.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "TradingDay.h"
#include "app/Globals.h"
#include "tradestep/TradeStepFile.h"
#include "tradestep/TradeStepWriter.h"
#include "util/CheckedFile.h"
#include "util/DateTimeSerial.h"
#include "util/FileLock.h"
#include "util/Ini.h"
#include "util/SafeNames.h"
#include "util/Trace.h"

namespace qv {

// Named apart: the sources of the library are compiled together in batches.
namespace stepmemory {
namespace {

// A file a user can edit holds at most this: more instruments than any master, and no more
// bytes than such a file of full holds.
constexpr std::size_t MaxKept = 10000;
constexpr std::uintmax_t MaxFileBytes = 64u << 20;

std::filesystem::path FilePath() { return std::filesystem::path(AppPath) / "QVSettings" / "QVTradeStep.ini"; }
std::filesystem::path LockPath() { return std::filesystem::path(AppPath) / "QVSettings" / "QVTradeStep.lock"; }

// The last day the clock can be on for any instrument: a trading day runs at most one day
// ahead of the calendar's. A day past it is a day the program cannot have lived.
std::int64_t LastPossibleDay() { return static_cast<std::int64_t>(std::floor(Now())) + 1; }

struct TEntry {
  TTradeStep Step;
  DateTime DayFrom = 0;  // an earlier version's entry: the time its trading day is reckoned from
};

struct TMemory {
  bool loaded = false;  // the file was read (or found locked) since the start
  int lock = -1;        // the open lock file: the memory is this program's
  bool locked = false;  // another program holds it: nothing read, nothing written
  std::string unlocked;  // why no lock could be taken: the memory is read and written unlocked
  std::map<std::string, TEntry> kept;  // instruments without a live slot, by code
  std::unique_ptr<TStepMemoryWriter> writer;
  std::vector<std::string> said;  // what the GUI thread is still to say
  std::int64_t newest = 0;        // the newest day the program lived, in the file or since
  std::int64_t released = 0;      // the newest day the live steps' holds were released against
  // Records held that a failed write may have left behind, by code, as the store would hold
  // them, until the store says whether it holds them; its answers not taken yet (Unknown: it
  // could not say, and is asked again when a store is installed); the codes whose step went on
  // without the answer (set aside), which a later answer only traces.
  std::map<std::string, std::vector<TStoredTradeKey>> pending;
  std::map<std::string, TStoreAnswer> answers;
  std::set<std::string> asked, aside;
  unsigned generation = 0;  // answers to an earlier memory (before a reset) are not taken
};

TMemory& Memory() {
  static TMemory memory;
  return memory;
}

TStoredTradeQuestion& Question() {
  static TStoredTradeQuestion question;
  return question;
}

TStepMemoryFailureHandler& FailureHandler() {
  static TStepMemoryFailureHandler handler;
  return handler;
}

void Say(TMemory& m, std::string text) { m.said.push_back(std::move(text)); }

// A day the program lived: none ahead of the clock.
void Lived(TMemory& m, std::int64_t day) {
  if (day != 0 && day <= LastPossibleDay()) m.newest = std::max(m.newest, day);
}

void Post(TMemory& m, const std::string& code, const TTradeStep& step, bool live);
void AskPending(TMemory& m);

// The lock of the program folder's memory, held until the memory is reset, and the word the
// last program left in it; false when another program holds it. Where no lock can be taken
// the memory is read and written all the same, and trusted no more than after a failed
// write: no word tells how the last program left the file, and another program of the folder
// may be writing it too.
bool TakeLock(TMemory& m, TMemoryWord& word) {
  std::error_code cause;
  const int fd = TryLockFile(LockPath(), &cause);
  if (fd == FileLockHeldElsewhere) return false;
  if (fd < 0) {
    m.unlocked = cause.message();
    word = {false, m.unlocked};
    return true;
  }
  m.lock = fd;
  word = ReadMemoryWord(fd);
  // No write of the file can be in progress now: what a kill left in the middle of one goes.
  RemoveTemporariesOf(FilePath());
  return true;
}

DateTime FileTime(const std::filesystem::path& path) {
  std::error_code ec;
  const auto t = std::filesystem::last_write_time(path, ec);
  if (ec) return Now();
  return FromTimePoint(std::chrono::file_clock::to_sys(t));
}

// The file's sections, each checked; what cannot be read is said with its cause.
void ReadFile(TMemory& m) {
  const std::filesystem::path path = FilePath();
  std::error_code ec;
  if (!std::filesystem::exists(path, ec) && !ec) return;
  const TCheckedText text = ReadCheckedFile(path, MaxFileBytes);
  if (!text) {
    TraceFileOnce("TradeStepMemory.Load", path, "file non letto: " + text.Problem);
    Say(m, "La memoria degli scambi (" + path.string() + ") non può essere letta: " + text.Problem +
               ". I primi scambi di ogni strumento sono giudicati come alla prima partenza del programma.");
    return;
  }
  IniFile ini;
  ini.Parse(text.Text);
  const DateTime fileTime = FileTime(path);
  std::size_t bad = 0;
  for (const std::string& s : ini.Sections()) {
    if (m.kept.size() >= MaxKept) break;
    std::optional<stepfile::TReadEntry> e = stepfile::ReadEntry(ini, s, fileTime);
    if (!e) {
      ++bad;
      continue;
    }
    Lived(m, e->Step.Day);
    m.kept[e->Code] = {std::move(e->Step), e->DayFrom};
  }
  if (bad > 0) TraceFileOnce("TradeStepMemory.Load", path, std::to_string(bad) + " strumenti scartati");
}

// Entries of a day more than a week before the newest day lived go, at a start and as the
// program lives a later day. A first trade still held goes with its records, which no chart
// and no row will have: traced by instrument. where: the trace's.
void DropTheWeekGone(TMemory& m, const std::string& where) {
  std::size_t old = 0;
  for (auto it = m.kept.begin(); it != m.kept.end();) {
    const TTradeStep& s = it->second.Step;
    if (s.Knows() && !StepMemoryTooOld(s.Day, m.newest)) {
      ++it;
      continue;
    }
    if (s.Knows()) ++old;
    if (!s.Held.empty())
      WriteTrace(where + " : " + it->first + " : " + std::to_string(s.Held.Records.size() + s.Held.Placed.size()) +
                 " scambi tenuti di un giorno di oltre " + std::to_string(StepMemoryKeptDays) +
                 " giorni fa persi (lo strumento non è stato sottoscritto da allora)");
    it = m.kept.erase(it);
  }
  if (old > 0)
    WriteTrace(where + " : " + std::to_string(old) + " strumenti di giorni passati da oltre " +
               std::to_string(StepMemoryKeptDays) + " giorni non ripresi");
}

void Load(TMemory& m) {
  m.loaded = true;
  if (AppPath.empty()) return;
  TMemoryWord word;
  if (!TakeLock(m, word)) {
    m.locked = true;
    TraceFileOnce("TradeStepMemory.Load", FilePath(), "usato da un altro programma aperto da questa cartella");
    Say(m, "La memoria degli scambi (" + FilePath().string() +
               ") è usata da un altro programma aperto da questa cartella: questo programma non la legge e non la "
               "scrive, e dopo una sua chiusura i primi scambi sono giudicati come alla prima partenza.");
    return;
  }
  if (!m.unlocked.empty()) {
    TraceFileOnce("TradeStepMemory.Load", LockPath(), "blocco non preso: " + m.unlocked);
    Say(m, "La memoria degli scambi (" + FilePath().string() + ") non può essere riservata a questo programma: il blocco " +
               LockPath().string() + " non può essere preso (" + m.unlocked +
               "). Un altro programma aperto da questa cartella può scriverla insieme a questo; gli scambi che teneva "
               "sono ripresi solo se il database non li ha già.");
  } else if (!word.Written) {
    const std::string cause = word.Cause.empty() ? "causa non registrata" : word.Cause;
    TraceFileOnce("TradeStepMemory.Load", FilePath(), "non scritto per intero prima della chiusura precedente: " + cause);
    Say(m, "La memoria degli scambi (" + FilePath().string() +
               ") non era stata scritta per intero prima della chiusura precedente: " + cause +
               ". Gli scambi che teneva allora sono ripresi solo se il database non li ha già.");
  }
  ReadFile(m);
  DropTheWeekGone(m, "TradeStepMemory.Load");
  m.released = m.newest;
  // Records held in a file whose last write failed may have been released and stored since.
  for (auto& [code, e] : m.kept) {
    TTradeStep& s = e.Step;
    s.AwaitsStore = !s.Held.empty() && (s.AwaitsStore || !word.Written);
    if (!s.AwaitsStore) continue;
    // A placed trade's Cum is its day's volume; every record but the first trade may have gone
    // out under a later record, lower.
    std::vector<TStoredTradeKey>& keys = m.pending[code];
    for (const THeldTrade& h : s.Held.Placed) keys.push_back({h.Time, h.Last, h.Cum, true});
    for (std::size_t k = 0; k < s.Held.Records.size(); ++k) {
      const THeldTrade& h = s.Held.Records[k];
      if (!h.Print) keys.push_back({h.Time, h.Last, h.Day, k > 0});
    }
  }
  // The writer writes the file from what it is handed: what was read, first (an entry left
  // out is gone from the file at that write).
  m.writer = std::make_unique<TStepMemoryWriter>(FilePath(), m.lock, word);
  const std::int64_t newest = std::min(m.newest, LastPossibleDay());
  for (const auto& [code, e] : m.kept) m.writer->Post(code, e.Step, newest);
  AskPending(m);
}

// live: the step of a subscribed instrument (its slot's), else one kept for a later slot.
void Post(TMemory& m, const std::string& code, const TTradeStep& step, bool live) {
  if (!m.loaded) Load(m);
  if (m.locked || AppPath.empty() || !stepfile::Writable(code)) return;
  if (!m.writer) m.writer = std::make_unique<TStepMemoryWriter>(FilePath(), m.lock, TMemoryWord{});
  const std::int64_t newest = m.newest;
  Lived(m, step.Day);
  if (m.newest != newest) DropTheWeekGone(m, "TradeStepMemory.Save");
  // Days lived while the clock stood ahead count for nothing once it came back.
  m.writer->Post(code, step.Knows() ? std::optional<TTradeStep>(step) : std::nullopt,
                 std::min(m.newest, LastPossibleDay()), live);
}

// The store's answer for code, taken on the GUI thread.
void Answered(unsigned generation, const std::string& code, TStoreAnswer answer) {
  TMemory& m = Memory();
  if (generation != m.generation) return;
  m.asked.erase(code);
  if (answer == TStoreAnswer::Unknown) {
    // Asked again when a store can say; the records waiting for it wait no more.
    if (m.aside.count(code) == 0) m.answers[code] = answer;
    return;
  }
  m.pending.erase(code);
  if (m.aside.erase(code) == 0) {
    m.answers[code] = answer;
    return;
  }
  // The step went on without it: the held records' volume went whole into its first record.
  if (answer == TStoreAnswer::HoldsNot)
    WriteTrace("TradeStepMemory.Store : " + code +
               " : scambi tenuti da parte non nel database: il loro volume è nel primo scambio dopo la partenza");
  else
    WriteTrace("TradeStepMemory.Store : " + code + " : scambi tenuti da parte già nel database");
}

// Asks the store about the held records it has not answered for, once while no answer came.
// An answer may come at once and take its code out of what is pending, and a question may
// install another: the codes are collected and the question copied before anything is asked.
void AskPending(TMemory& m) {
  const TStoredTradeQuestion question = Question();
  if (!question) return;
  std::vector<std::pair<std::string, std::vector<TStoredTradeKey>>> ask;
  for (const auto& [code, keys] : m.pending)
    if (m.asked.insert(code).second) ask.emplace_back(code, keys);
  const unsigned generation = m.generation;
  for (auto& [code, keys] : ask) {
    if (m.generation != generation) return;  // the memory was reset meanwhile
    question(code, std::move(keys), [generation, code](TStoreAnswer answer) { Answered(generation, code, answer); });
  }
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
    m.kept[code] = {std::move(kept), 0};
  } else {
    m.kept.erase(code);
  }
  stepmemory::Post(m, code, step, false);
}

void SaveTradeStep(const std::string& code, const TTradeStep& step) {
  if (code.empty()) return;
  stepmemory::Post(stepmemory::Memory(), code, step, true);
}

bool RestoreTradeStep(const TRecSymbol& symbol, TTradeStep& step) {
  stepmemory::TMemory& m = stepmemory::Memory();
  if (!m.loaded) stepmemory::Load(m);
  const auto it = m.kept.find(symbol.CodDB);
  if (it == m.kept.end()) return false;
  stepmemory::TEntry entry = std::move(it->second);
  m.kept.erase(it);
  step = std::move(entry.Step);
  if (entry.DayFrom != 0) step.Day = TradingDay(symbol, entry.DayFrom);
  step.Unsaved = false;
  // Its next record is a start's first, judged against what is kept.
  step.Level.Resumed = true;
  // Its held records are a subscribed instrument's from here: kept until its step lets them go.
  if (!step.Held.empty()) stepmemory::Post(m, symbol.CodDB, step, true);
  return true;
}

bool AwaitsStoresAnswer(const std::string& code) {
  const stepmemory::TMemory& m = stepmemory::Memory();
  return m.pending.count(code) > 0 && m.answers.count(code) == 0 && m.aside.count(code) == 0;
}

bool TakeStoresAnswer(const std::string& code, TTradeStep& step) {
  stepmemory::TMemory& m = stepmemory::Memory();
  step.AwaitsStore = false;
  std::optional<TStoreAnswer> answer;
  if (const auto it = m.answers.find(code); it != m.answers.end()) {
    answer = it->second;
    m.answers.erase(it);
  }
  if (step.Held.empty() || answer == TStoreAnswer::HoldsNot) return true;
  if (answer == TStoreAnswer::Holds) {
    WriteTrace("TradeStepMemory.Restore : " + code +
               " : scambi tenuti già nel database (la memoria non era stata scritta), non ripresi");
  } else {
    WriteTrace("TradeStepMemory.Restore : " + code +
               " : scambi tenuti da parte finché il database non dice se li ha (la memoria non era stata scritta); "
               "il loro volume è preso per intero dal primo scambio dopo di loro");
    m.aside.insert(code);
  }
  return false;
}

void WaitTradeStepMemory() {
  stepmemory::TMemory& m = stepmemory::Memory();
  if (m.writer) m.writer->Wait();
}

void ResetTradeStepMemory() {
  stepmemory::TMemory& m = stepmemory::Memory();
  if (m.writer) {
    m.writer->Stop();
    // The stop's own write: what failed there is traced now, and the word it left in the
    // lock file tells the next start.
    if (const auto failure = m.writer->TakeFailure())
      TraceFileOnce("TradeStepMemory.Write", stepmemory::FilePath(), "file non scritto: " + *failure);
  }
  if (m.lock >= 0) ::close(m.lock);
  const unsigned generation = m.generation + 1;
  m = stepmemory::TMemory();
  m.generation = generation;
}

bool TradeStepDayGone(std::int64_t day) {
  const stepmemory::TMemory& m = stepmemory::Memory();
  return StepMemoryTooOld(day, std::min(m.newest, stepmemory::LastPossibleDay())) && !StepMemoryTooOld(day, m.released);
}

void TradeStepDaysReleased() {
  stepmemory::TMemory& m = stepmemory::Memory();
  m.released = std::min(m.newest, stepmemory::LastPossibleDay());
}

std::size_t TradeStepKept() { return stepmemory::Memory().kept.size(); }

void ReportTradeStepMemoryFailures() {
  stepmemory::TMemory& m = stepmemory::Memory();
  if (m.writer) {
    if (const auto failure = m.writer->TakeFailure()) {
      TraceFileOnce("TradeStepMemory.Write", stepmemory::FilePath(), "file non scritto: " + *failure);
      stepmemory::Say(m, "La memoria degli scambi non può essere scritta (" + stepmemory::FilePath().string() +
                             "): " + *failure +
                             ". Finché la causa resta, dopo una chiusura del programma i primi scambi possono "
                             "essere giudicati su ciò che il file teneva prima.");
    }
    if (m.writer->TakeRecovered())
      WriteTrace("TradeStepMemory.Write : " + stepmemory::FilePath().string() + " : file scritto di nuovo");
  }
  if (m.said.empty()) return;
  const std::vector<std::string> said = std::exchange(m.said, {});
  // Copied: what the handler shows may install another.
  if (const TStepMemoryFailureHandler handler = stepmemory::FailureHandler())
    for (const std::string& text : said) handler(text);
}

void SetStoredTradeQuestion(TStoredTradeQuestion question) {
  stepmemory::Question() = std::move(question);
  stepmemory::AskPending(stepmemory::Memory());
}
const TStoredTradeQuestion& InstalledStoredTradeQuestion() { return stepmemory::Question(); }

void SetStepMemoryFailureHandler(TStepMemoryFailureHandler handler) {
  stepmemory::FailureHandler() = std::move(handler);
}
const TStepMemoryFailureHandler& InstalledStepMemoryFailureHandler() { return stepmemory::FailureHandler(); }

}  // namespace qv
