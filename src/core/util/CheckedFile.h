#pragma once
// The one way to read a file that a user can edit or a server can send. Such a file may
// be anything a name can stand for: a FIFO (whose open or read waits for a writer for
// good), a link to /dev/zero (endless), a huge file. The open does not wait, what is not
// a regular file is refused, and a reading never goes past its byte bound:
//
//   TCheckedText t = ReadCheckedFile(path, 16u << 20);
//   if (!t) { TraceFileOnce("TfrmHelp.ShowHelp", path, t.Problem); return; }
//
// Problems are in Italian, ready for the trace; TraceFileOnce writes each file and cause
// once per run, however often the file is read.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace qv {

enum class TFileCheck : std::uint8_t { Ok, Missing, NotRegular, TooBig, Unreadable };

struct TCheckedText {
  TFileCheck Check = TFileCheck::Missing;
  std::string Text;     // the whole file when Ok
  std::string Problem;  // why not, for the trace; empty when Ok
  explicit operator bool() const { return Check == TFileCheck::Ok; }
};

// An open regular file, read in blocks, never beyond the bound given to Open.
class TCheckedFile {
 public:
  TCheckedFile() = default;
  TCheckedFile(const TCheckedFile&) = delete;
  TCheckedFile& operator=(const TCheckedFile&) = delete;
  ~TCheckedFile();

  // Opens file without waiting on it; refuses what is not a regular file and a file of
  // more than maxBytes (cut: keep its first maxBytes instead).
  TFileCheck Open(const std::filesystem::path& file, std::uintmax_t maxBytes, bool cut = false);
  // Up to n bytes; 0 at the end or at the bound; throws when the read fails.
  std::size_t Read(char* into, std::size_t n);
  std::uintmax_t Size() const { return size_; }
  bool Cut() const { return cut_; }
  const std::string& Problem() const { return problem_; }

 private:
  int fd_ = -1;
  std::uintmax_t size_ = 0;
  std::uintmax_t left_ = 0;
  bool cut_ = false;
  std::string problem_;
};

// The whole of a file of at most maxBytes.
TCheckedText ReadCheckedFile(const std::filesystem::path& file, std::uintmax_t maxBytes,
                             const std::atomic<bool>* cancelled = nullptr);

// Calls f for every line of a file of at most maxBytes (CR, LF or CR LF end a line; a
// line longer than maxLine is cut to it and flagged) until f returns false or cancelled
// turns true. Returns the check of the open; problem: why not Ok; endsWithBreak: the last
// byte read was a line break; crBreaks false: only LF ends a line (a CR before it is
// dropped, a lone CR stays in the line).
TFileCheck ForEachCheckedLine(const std::filesystem::path& file, std::uintmax_t maxBytes, std::size_t maxLine,
                              const std::atomic<bool>* cancelled,
                              const std::function<bool(std::size_t lineNo, std::string_view line, bool cut)>& f,
                              std::string* problem = nullptr, bool* endsWithBreak = nullptr,
                              bool crBreaks = true);

// Writes "<where> : <file> : <problem>" the first time this file has this problem in the
// run; true when written. Safe from any thread.
bool TraceFileOnce(std::string_view where, const std::filesystem::path& file, std::string_view problem);
// Forgets what TraceFileOnce wrote, as at the program's start.
void ResetTraceFileOnce();

}  // namespace qv
