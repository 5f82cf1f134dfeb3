#pragma once
// The thread that writes the trade step's memory file from copies the step hands it, so that
// no write waits on the per-record path, and the word it leaves in the memory's lock file on
// how the last write went: the next program reads it before the file.
//
// The file is replaced whole and synced before the rename, and the folder after it, before
// the word says the file is written: after a power cut the file is the last one that reached
// the disk, never an empty one, and a word that says "written" never stands over an older
// file. The word is written in place in a lock file whose few bytes were on the disk before
// any failure, so a full disk does not silence it. While no word can be written (no lock
// file), the file's held records say themselves that the store is to be asked for them.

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

// The word of the lock file fd (a file without one, a program's first: written whole; one
// that cannot be read: not written, with the system's cause).
TMemoryWord ReadMemoryWord(int fd);
// Writes the word over the old one, in place; false when it could not.
bool WriteMemoryWord(int fd, const TMemoryWord& word);

class TStepMemoryWriter {
 public:
  // The file is named on the GUI thread, once: the writer's thread reads no global. lockFd:
  // the memory's lock file, where the writer leaves its word (-1: none); first: the word it
  // starts from, the last program's until a write of its own. The thread starts here and
  // puts the word on the disk at once: the first change's write waits for no more than its own.
  TStepMemoryWriter(std::filesystem::path file, int lockFd, TMemoryWord first);
  ~TStepMemoryWriter() { Stop(); }
  TStepMemoryWriter(const TStepMemoryWriter&) = delete;
  TStepMemoryWriter& operator=(const TStepMemoryWriter&) = delete;

  // A copy of code's step; nullopt: nothing to keep for it. newest: the newest day the
  // program lived, from which a week of memory is counted; live: the step of a subscribed
  // instrument, whose held records are kept whatever their day until the step lets them go.
  void Post(const std::string& code, std::optional<TTradeStep> step, std::int64_t newest, bool live = false);
  // Returns once everything posted so far is written, or failed.
  void Wait();
  // Writes what waits, then ends the thread.
  void Stop();

  // The cause of a failed write since the previous call; a file that keeps failing is told
  // once, until a write succeeds.
  std::optional<std::string> TakeFailure();
  bool TakeRecovered();

 private:
  struct TPosted {
    std::optional<TTradeStep> Step;
    bool Live = false;
  };

  void Run();
  // The file from the texts kept; the system's cause when it could not be written.
  std::optional<std::string> Write(std::map<std::string, TPosted>& posted, std::int64_t newest);
  void Say(const TMemoryWord& word);

  const std::filesystem::path file_;
  const int lockFd_;
  std::mutex mutex_;
  std::condition_variable wake_, idle_;
  std::map<std::string, TPosted> waiting_;
  std::int64_t newest_ = 0;
  bool busy_ = true;  // writing, the first word included
  bool stopping_ = false, failing_ = false, recovered_ = false;
  std::optional<std::string> failure_;
  // The writer thread's own: each instrument's text with its day, and the word it left.
  struct TText {
    std::int64_t Day = 0;
    std::string Text;
    bool Held = false;    // records held that the word vouches for (none waits for the store)
    bool Kept = false;    // held by a subscribed instrument's step: kept whatever its day
  };
  std::map<std::string, TText> texts_;
  TMemoryWord said_;
  bool wordKnown_ = false;  // said_ stands in the lock file (its bytes on the disk)
  std::thread thread_;      // last: it starts once everything it reads is made
};

}  // namespace qv
