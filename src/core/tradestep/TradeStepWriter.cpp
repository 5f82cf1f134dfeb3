#include "tradestep/TradeStepWriter.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "tradestep/TradeStepFile.h"
#include "util/SafeNames.h"

namespace qv {

namespace {

// The word: a flag byte ('1' written whole, '0' not) and the same in words with the cause.
constexpr std::string_view WrittenWord = "1 scritta";
constexpr std::string_view FailedWord = "0 non scritta: ";

}  // namespace

TMemoryWord ReadMemoryWord(int fd) {
  if (fd < 0) return {};
  char buf[StepMemoryWordBytes];
  const ssize_t n = ::pread(fd, buf, sizeof buf, 0);
  // A word that cannot be read tells nothing of the last write: as one that failed.
  if (n < 0) return {false, std::error_code(errno, std::generic_category()).message()};
  if (n == 0 || buf[0] != FailedWord[0]) return {};
  std::string_view text(buf, static_cast<std::size_t>(n));
  text = text.substr(0, text.find('\n'));
  TMemoryWord word{false, {}};
  // The flag alone where its words could not be written.
  if (text.starts_with(FailedWord)) word.Cause = text.substr(FailedWord.size());
  // What another hand left there is shown as a cause: printable characters only.
  std::erase_if(word.Cause, [](char c) { return static_cast<unsigned char>(c) < 0x20; });
  while (!word.Cause.empty() && word.Cause.back() == ' ') word.Cause.pop_back();
  return word;
}

bool WriteMemoryWord(int fd, const TMemoryWord& word) {
  if (fd < 0) return false;
  std::string text(word.Written ? WrittenWord : FailedWord);
  if (!word.Written) text += word.Cause;
  text.resize(StepMemoryWordBytes - 1, ' ');
  text += '\n';
  // One write from the flag on: no moment where a new flag stands over old words or the other
  // way round, and where no more than a byte can be written (a file that may not grow past it)
  // that byte is the flag.
  const ssize_t n = ::pwrite(fd, text.data(), text.size(), 0);
  return n == static_cast<ssize_t>(text.size()) && ::fdatasync(fd) == 0;
}

TStepMemoryWriter::TStepMemoryWriter(std::filesystem::path file, int lockFd, TMemoryWord first)
    : file_(std::move(file)), lockFd_(lockFd), said_(std::move(first)), thread_([this] { Run(); }) {}

void TStepMemoryWriter::Post(const std::string& code, std::optional<TTradeStep> step, std::int64_t newest, bool live) {
  bool wake = false;
  {
    std::lock_guard lock(mutex_);
    waiting_[code] = {std::move(step), live};
    newest_ = newest;
    wake = !busy_;
  }
  if (wake) wake_.notify_one();
}

void TStepMemoryWriter::Wait() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [&] { return waiting_.empty() && !busy_; });
}

void TStepMemoryWriter::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

std::optional<std::string> TStepMemoryWriter::TakeFailure() {
  std::lock_guard lock(mutex_);
  return std::exchange(failure_, std::nullopt);
}

bool TStepMemoryWriter::TakeRecovered() {
  std::lock_guard lock(mutex_);
  return std::exchange(recovered_, false);
}

void TStepMemoryWriter::Run() {
  // The word's bytes on the disk before anything can fail: the last program's word until a
  // write of this one.
  Say(said_);
  std::unique_lock lock(mutex_);
  busy_ = false;
  idle_.notify_all();
  for (;;) {
    wake_.wait(lock, [&] { return !waiting_.empty() || stopping_; });
    if (waiting_.empty()) break;  // stopping, nothing waits
    auto posted = std::move(waiting_);
    waiting_.clear();
    const std::int64_t newest = newest_;
    busy_ = true;
    lock.unlock();
    const std::optional<std::string> cause = Write(posted, newest);
    Say(cause ? TMemoryWord{false, *cause} : TMemoryWord{});
    lock.lock();
    busy_ = false;
    if (!cause && failing_) recovered_ = true;
    if (cause && !failing_) failure_ = *cause;
    failing_ = cause.has_value();
    if (waiting_.empty()) idle_.notify_all();
  }
  idle_.notify_all();
}

std::optional<std::string> TStepMemoryWriter::Write(std::map<std::string, TPosted>& posted, std::int64_t newest) {
  for (auto& [code, p] : posted) {
    const std::optional<TTradeStep>& step = p.Step;
    if (step && step->Knows() && stepfile::Writable(code)) {
      const bool held = !step->Held.empty();
      texts_[code] = {step->Day, stepfile::EntryText(code, *step), held && !step->AwaitsStore, held && p.Live};
    } else {
      texts_.erase(code);
    }
  }
  // A week of memory after the newest day the program lived; days past it (ahead of the
  // clock) are kept, and count for nothing. A subscribed instrument's held records stay until
  // its step releases them into their day.
  std::erase_if(texts_, [&](const auto& kv) { return !kv.second.Kept && StepMemoryTooOld(kv.second.Day, newest); });
  std::string text;
  std::size_t n = 0;
  for (const auto& [code, entry] : texts_) {
    text += "[Strumento";
    text += std::to_string(++n);
    text += "]\r\n";
    text += entry.Text;
    // No word vouches for this file: a later start asks the store for its held records.
    if (!wordKnown_ && entry.Held) text += "Verifica=1\r\n";
  }
  std::error_code ec;
  if (n == 0 && !std::filesystem::exists(file_, ec)) return std::nullopt;
  std::filesystem::create_directories(file_.parent_path(), ec);
  std::error_code failure;
  if (!WriteFileAtomic(file_, text, failure)) return failure.message();
  // The rename on the disk before any word says the file was written: a power cut after it
  // no longer brings back the file before.
  if (const auto synced = SyncFolder(file_.parent_path())) return synced->message();
  return std::nullopt;
}

void TStepMemoryWriter::Say(const TMemoryWord& word) {
  if (wordKnown_ && word.Written == said_.Written && word.Cause == said_.Cause) return;
  wordKnown_ = false;
  said_ = word;
  wordKnown_ = WriteMemoryWord(lockFd_, word);
}

}  // namespace qv
