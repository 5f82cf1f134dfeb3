#pragma once
// The thread that writes the trade step's memory file from copies the step hands it, so that
// no write waits on the per-record path, and the word it leaves in the memory's lock file on
// how the last write went: the next program reads it before the file.
//
// The file is replaced whole and synced before the rename: after a power cut it is the last
// file that reached the disk, never an empty one. The word is written in place in a lock file
// whose few bytes were on the disk before any failure, so a full disk does not silence it.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "tradestep/TradeStep.h"

namespace qv {

// A day's memory is kept for a week after the newest day the program lived: an instrument
// subscribed again later starts afresh. One rule for the reader and the writer.
inline constexpr std::int64_t StepMemoryKeptDays = 7;
inline bool StepMemoryTooOld(std::int64_t day, std::int64_t newest) {
  return day != 0 && day < newest - StepMemoryKeptDays;
}

// The word's room in the lock file: written whole each time, so that it never grows the file.
inline constexpr std::size_t StepMemoryWordBytes = 256;

// How the memory's file was left by its last writer: whole, or not written since a failure
// (the system's words for why).
struct TMemoryWord {
  bool Written = true;
  std::string Cause;
};

// The word of the lock file fd (a file without one, a program's first: written whole).
TMemoryWord ReadMemoryWord(int fd);
// Writes the word over the old one, in place; false when it could not.
bool WriteMemoryWord(int fd, const TMemoryWord& word);

class TStepMemoryWriter {
 public:
  // The file is named on the GUI thread, once: the writer's thread reads no global. lockFd:
  // the memory's lock file, where the writer leaves its word (-1: none); first: the word it
  // starts from, the last program's until a write of its own.
  TStepMemoryWriter(std::filesystem::path file, int lockFd, TMemoryWord first);
  ~TStepMemoryWriter() { Stop(); }
  TStepMemoryWriter(const TStepMemoryWriter&) = delete;
  TStepMemoryWriter& operator=(const TStepMemoryWriter&) = delete;

  // A copy of code's step; nullopt: nothing to keep for it. newest: the newest day the
  // program lived, from which a week of memory is counted.
  void Post(const std::string& code, std::optional<TTradeStep> step, std::int64_t newest);
  // Returns once everything posted so far is written, or failed.
  void Wait();
  // Writes what waits, then ends the thread.
  void Stop();

  // The cause of a failed write since the previous call; a file that keeps failing is told
  // once, until a write succeeds.
  std::optional<std::string> TakeFailure();
  bool TakeRecovered();

 private:
  void Run();
  // The file from the texts kept; the system's cause when it could not be written.
  std::optional<std::string> Write(std::map<std::string, std::optional<TTradeStep>>& posted, std::int64_t newest);
  void Say(const TMemoryWord& word);

  const std::filesystem::path file_;
  const int lockFd_;
  std::mutex mutex_;
  std::condition_variable wake_, idle_;
  std::map<std::string, std::optional<TTradeStep>> waiting_;
  std::int64_t newest_ = 0;
  bool busy_ = false, stopping_ = false, failing_ = false, recovered_ = false;
  std::optional<std::string> failure_;
  std::thread thread_;
  // The writer thread's own: each instrument's text with its day, and the word it left.
  std::map<std::string, std::pair<std::int64_t, std::string>> texts_;
  TMemoryWord said_;
  bool wordKnown_ = false;  // said_ stands in the lock file (its bytes on the disk)
};

}  // namespace qv
