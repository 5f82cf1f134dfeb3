#pragma once
// The program-wide trace file: one line per call, date-time, a blank, the text.
// Safe from any thread; lines never interleave.

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <string_view>

namespace qv {

// Starts a new trace file in dir (created when missing) named from the current time and
// the program mode (TraceFileName). Throws when the folder or file cannot be created.
void OpenTrace(const std::string& dir, unsigned programMode);
// Appends one line. Never throws; a failed write goes to stderr and to the failure
// handler, and the next line is tried again normally.
void WriteTrace(std::string_view text);
// Told the error text of every failed trace write, on the writing thread and outside the
// trace's lock (the shell shows it in a message box on the GUI thread). Empty: none.
void SetTraceFailureHandler(std::function<void(const std::string& error)> handler);
std::function<void(const std::string& error)> InstalledTraceFailureHandler();
// Path of the current trace file.
std::string TraceFilePath();
// Where the lines go: the file and the folder made again when it goes missing; both empty
// before the first OpenTrace (lines go to stderr).
struct TTraceTarget {
  std::string File;
  std::string Dir;
};
TTraceTarget CurrentTraceTarget();
// Sends the lines where target says, without a "Start Trace" line (a test puts back the
// trace it found).
void SetTraceTarget(const TTraceTarget& target);
// "QVClient" ("QVServer" in mode 0) + y_m_d_h_n_s_z + ".log" of the serial time t.
std::string TraceFileName(double t, unsigned programMode);

// Says which occurrences of one kind of trace line to write: the first few, then one in
// every `every`, so that a peer sending nothing but bad data cannot flood the trace (the
// file is opened for every line). Not thread-safe: one per thread or per owner.
class TTraceLimit {
 public:
  explicit TTraceLimit(std::uint64_t first = 20, std::uint64_t every = 10000) : first_(first), every_(every) {}
  // Counts one occurrence; true when it is to be written.
  bool Count() {
    ++count_;
    return count_ <= first_ || count_ % every_ == 0;
  }
  std::uint64_t Total() const { return count_; }

 private:
  std::uint64_t first_;
  std::uint64_t every_;
  std::uint64_t count_ = 0;
};

// The catch-trace-and-continue of every entry point: runs f, and on an exception writes
// "<where> : <message>" to the trace. Returns false when f threw.
template <class F>
bool guarded(std::string_view where, F&& f) noexcept {
  try {
    f();
    return true;
  } catch (const std::exception& e) {
    WriteTrace(std::string(where) + " : " + e.what());
  } catch (...) {
    WriteTrace(std::string(where) + " : unknown error");
  }
  return false;
}

// guarded's quiet sibling, for failures that are expected and harmless (a command on a line
// that is gone, a read-out under a moving mouse): runs f and lets nothing it throws out,
// with no trace. Returns false when f threw.
template <class F>
bool quietly(F&& f) noexcept {
  try {
    f();
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace qv
