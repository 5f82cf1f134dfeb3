/*
 * Reads files of uncertain kind under a byte bound. TCheckedFile opens without blocking, refuses
 * anything but a regular file and counts down the bytes it may still read. ReadCheckedFile and
 * ForEachCheckedLine build on it to take a whole file or its lines. TraceFileOnce keeps a
 * process-wide set of messages already written, so each file and cause is traced once.
 */
#include "CheckedFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>
#include <stdexcept>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Trace.h"

namespace qv {

namespace {

// Caps the set of traced causes; once it is full, TraceFileOnce writes nothing new, so memory
// stays bounded over a long run.
constexpr std::size_t MaxTracedFiles = 10000;

std::string Bytes(std::uintmax_t n) { return std::to_string(n) + " byte"; }

}  // namespace

TCheckedFile::~TCheckedFile() {
  if (fd_ >= 0) ::close(fd_);
}

TFileCheck TCheckedFile::Open(const std::filesystem::path& file, std::uintmax_t maxBytes, bool cut) {
  // Open may be called again on the same object: the previous descriptor is closed and the state
  // reset before the new attempt.
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  cut_ = false;
  problem_.clear();
  // O_NONBLOCK: opening a FIFO without a writer returns at once instead of waiting.
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    const int err = errno;
    if (err == ENOENT || err == ENOTDIR) return TFileCheck::Missing;
    problem_ = std::strerror(err);
    return TFileCheck::Unreadable;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    problem_ = "non è un file regolare, non letto";
    return TFileCheck::NotRegular;
  }
  size_ = static_cast<std::uintmax_t>(st.st_size);
  if (size_ > maxBytes) {
    if (!cut) {
      ::close(fd);
      problem_ = "file troppo grande (" + Bytes(size_) + ", limite " + Bytes(maxBytes) + "), non letto";
      return TFileCheck::TooBig;
    }
    cut_ = true;
  }
  fd_ = fd;
  // The bound, not the size at the open, caps what Read returns: a file that grows after the open
  // can still be read up to maxBytes.
  left_ = maxBytes;
  return TFileCheck::Ok;
}

std::size_t TCheckedFile::Read(char* into, std::size_t n) {
  if (fd_ < 0 || left_ == 0) return 0;
  // With maxBytes 100 and 60 bytes already read, a request for 64 returns at most 40.
  if (n > left_) n = static_cast<std::size_t>(left_);
  for (;;) {
    const ssize_t got = ::read(fd_, into, n);
    if (got >= 0) {
      left_ -= static_cast<std::uintmax_t>(got);
      return static_cast<std::size_t>(got);
    }
    // An interrupted read is retried; any other failure throws with the system's reason.
    if (errno != EINTR) throw std::runtime_error(std::string("lettura non riuscita: ") + std::strerror(errno));
  }
}

TCheckedText ReadCheckedFile(const std::filesystem::path& file, std::uintmax_t maxBytes,
                             const std::atomic<bool>* cancelled) {
  TCheckedText out;
  TCheckedFile in;
  out.Check = in.Open(file, maxBytes);
  out.Problem = in.Problem();
  if (!out) return out;
  try {
    // The buffer is sized to the file at the open, which is no more than maxBytes for an uncut
    // open.
    out.Text.resize(static_cast<std::size_t>(in.Size()));
    std::size_t at = 0;
    // The file may grow while it is read: what is beyond its size at the open is left.
    while (at < out.Text.size()) {
      if (cancelled && cancelled->load(std::memory_order_relaxed)) break;
      // 1 MiB per read, so cancelled is looked at between chunks.
      const std::size_t got = in.Read(out.Text.data() + at, std::min<std::size_t>(out.Text.size() - at, 1u << 20));
      if (got == 0) break;
      at += got;
    }
    // Shrinks the text when the file ended early or the reading was cancelled; a cancelled reading
    // still reports Ok with what it had read.
    out.Text.resize(at);
  } catch (const std::exception& e) {
    // A failed read drops the partial text.
    out = {TFileCheck::Unreadable, {}, e.what()};
  }
  return out;
}

TFileCheck ForEachCheckedLine(const std::filesystem::path& file, std::uintmax_t maxBytes, std::size_t maxLine,
                              const std::atomic<bool>* cancelled,
                              const std::function<bool(std::size_t lineNo, std::string_view line, bool cut)>& f,
                              std::string* problem, bool* endsWithBreak,
                              bool crBreaks) {
  TCheckedFile in;
  const TFileCheck check = in.Open(file, maxBytes);
  if (problem) *problem = in.Problem();
  // Starts false, so an empty file reports no final break.
  if (endsWithBreak) *endsWithBreak = false;
  if (check != TFileCheck::Ok) return check;
  std::string line;
  bool cut = false;
  bool afterCR = false;  // an LF right after a CR ends no second line
  bool open = false;     // characters (or a cut) since the last line break
  std::size_t lineNo = 0;
  auto end = [&] {
    // lineNo is post-incremented, so the first line is passed as 0.
    const bool more = f(lineNo++, line, cut);
    line.clear();
    cut = false;
    open = false;
    return more;
  };
  std::vector<char> block(64 * 1024);
  // Only a failed read makes the file unreadable: what the caller's function throws is
  // the caller's (a reader may refuse a whole file for one bad line).
  for (;;) {
    // Cancellation is checked before each block and ends the walk with Ok.
    if (cancelled && cancelled->load(std::memory_order_relaxed)) return TFileCheck::Ok;
    std::size_t n = 0;
    try {
      n = in.Read(block.data(), block.size());
    } catch (const std::exception& e) {
      if (problem) *problem = e.what();
      return TFileCheck::Unreadable;
    }
    if (n == 0) break;
    // Rewritten for every block, so after the loop it holds the file's last byte.
    if (endsWithBreak) *endsWithBreak = block[n - 1] == '\r' || block[n - 1] == '\n';
    std::size_t i = 0;
    while (i < n) {
      const char c = block[i];
      if (!crBreaks) {
        if (c == '\n') {
          ++i;
          // A cut line's stored last byte is not the byte before the LF, so its CR is kept.
          if (!cut && !line.empty() && line.back() == '\r') line.pop_back();
          if (!end()) return TFileCheck::Ok;
          continue;
        }
        std::size_t j = i;
        while (j < n && block[j] != '\n') ++j;
        open = true;
        // With maxLine 5, a stored "abc" and a run of 4 bytes, 2 are appended and the line is
        // flagged cut.
        const std::size_t room = maxLine - std::min(maxLine, line.size());
        line.append(block.data() + i, std::min(room, j - i));
        if (j - i > room) cut = true;
        i = j;
        continue;
      }
      // afterCR lives outside the block loop, so a CR LF split across two blocks still ends one
      // line.
      if (c == '\n' && afterCR) {
        afterCR = false;
        ++i;
        continue;
      }
      afterCR = c == '\r';
      if (c == '\r' || c == '\n') {
        ++i;
        if (!end()) return TFileCheck::Ok;
        continue;
      }
      std::size_t j = i;
      while (j < n && block[j] != '\r' && block[j] != '\n') ++j;
      open = true;
      const std::size_t room = maxLine - std::min(maxLine, line.size());
      line.append(block.data() + i, std::min(room, j - i));
      if (j - i > room) cut = true;
      i = j;
    }
  }
  // A last line without a break is still delivered, a cut one too; nothing follows a final break.
  if (open) end();
  return TFileCheck::Ok;
}

namespace {

struct TTracedFiles {
  std::mutex lock;
  std::set<std::string> seen;  // guarded by lock
};

TTracedFiles& TracedFiles() {
  static TTracedFiles traced;
  return traced;
}

}  // namespace

bool TraceFileOnce(std::string_view where, const std::filesystem::path& file, std::string_view problem) {
  auto& [lock, seen] = TracedFiles();
  std::string line = std::string(where) + " : " + file.string() + " : " + std::string(problem);
  // The cause without its figures: a file that keeps growing is one cause, not many.
  std::string key;
  // Digits are dropped, so "(123 byte ...)" and "(456 byte ...)" for the same file make one key.
  for (char c : line)
    if (c < '0' || c > '9') key += c;
  {
    std::lock_guard hold(lock);
    // A full set or a key already seen gives false without writing.
    if (seen.size() >= MaxTracedFiles || !seen.insert(key).second) return false;
  }
  // Written outside the lock, so a slow trace does not hold back other threads.
  WriteTrace(line);
  return true;
}

void ResetTraceFileOnce() {
  TTracedFiles& traced = TracedFiles();
  std::lock_guard hold(traced.lock);
  traced.seen.clear();
}

}  // namespace qv
