/*
 * Holds one program-wide trace target, a file and its folder, in globals guarded by gTraceMutex.
 * Each line is added by opening the file, appending and closing it again. Before OpenTrace sets
 * the target, lines go to stderr. A failed write is passed to a handler that is kept under a
 * second mutex and called only after the trace lock has been released, so a handler may itself
 * write trace lines.
 */
#include "util/Trace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <stdexcept>

#include "util/DateTimeSerial.h"

namespace qv {

namespace {

// Every append runs under this lock, so lines from different threads never mix, and the file and
// folder are always read as a pair.
std::mutex gTraceMutex;
std::string gTraceFile;  // guarded by gTraceMutex
std::string gTraceDir;   // the folder of gTraceFile, recreated when it goes missing
std::mutex gHandlerMutex;
std::function<void(const std::string&)> gFailureHandler;  // guarded by gHandlerMutex

void ReportFailure(const std::string& error) {
  // The handler is copied, then called outside gHandlerMutex, so a handler that calls
  // SetTraceFailureHandler does not deadlock.
  std::function<void(const std::string&)> handler;
  {
    std::lock_guard lock(gHandlerMutex);
    handler = gFailureHandler;
  }
  if (handler) handler(error);
}

constexpr const char* kLineTimeFormat = "dd/mm/yyyy hh:nn:ss";

std::string MakeLine(std::string_view text) {
  std::string line = FormatDateTime(kLineTimeFormat, Now());
  line += ' ';
  line.append(text);
  line += '\n';
  return line;
}

// One write() per line on an O_APPEND descriptor: the line lands whole at the end.
bool AppendLine(const std::string& file, const std::string& line, std::string& error) {
  // Opening the file for every line lets O_CREAT make it again if it was deleted. 0644 is still
  // reduced by the umask.
  const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  size_t done = 0;
  bool ok = true;
  // write may take only part of the line, so the loop goes on from done; an EINTR is tried again.
  while (done < line.size()) {
    const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = std::strerror(errno);
      ok = false;
      break;
    }
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  return ok;
}

}  // namespace

std::string TraceFileName(double t, unsigned programMode) {
  const DateTimeParts p = DecodeDateTime(t);
  // The fields carry no zero padding; any mode other than 0 gives the client prefix.
  return std::string(programMode == 0 ? "QVServer" : "QVClient") + std::to_string(p.year) + "_" +
         std::to_string(p.month) + "_" + std::to_string(p.day) + "_" + std::to_string(p.hour) + "_" +
         std::to_string(p.minute) + "_" + std::to_string(p.second) + "_" + std::to_string(p.msec) + ".log";
}

void OpenTrace(const std::string& dir, unsigned programMode) {
  const std::string file = (std::filesystem::path(dir) / TraceFileName(Now(), programMode)).string();
  std::error_code ec;
  // create_directories reports no error when the folder already exists.
  std::filesystem::create_directories(dir, ec);
  if (ec) throw std::runtime_error("Impossibile creare la cartella " + dir + ": " + ec.message());
  std::lock_guard lock(gTraceMutex);
  std::string error;
  if (!AppendLine(file, MakeLine("Start Trace"), error))
    throw std::runtime_error("Impossibile creare il file " + file + ": " + error);
  // The globals change only after "Start Trace" is written, so a throw leaves the previous target
  // in use.
  gTraceFile = file;
  gTraceDir = dir;
}

void WriteTrace(std::string_view text) {
  std::string failure;
  try {
    const std::string line = MakeLine(text);
    std::lock_guard lock(gTraceMutex);
    if (gTraceFile.empty()) {
      // Before the first OpenTrace, lines go to stderr and no failure is reported.
      std::fputs(line.c_str(), stderr);
      return;
    }
    std::error_code ec;
    // The folder is made again if it was removed; an error here is ignored, because AppendLine
    // then fails and reports it.
    if (!std::filesystem::exists(gTraceDir, ec)) std::filesystem::create_directories(gTraceDir, ec);
    std::string error;
    if (!AppendLine(gTraceFile, line, error)) {
      std::fprintf(stderr, "WriteTrace %s: %s\n", gTraceFile.c_str(), error.c_str());
      std::fputs(line.c_str(), stderr);
      // The failed line still reaches stderr, and the next call tries the file again.
      failure = gTraceFile + ": " + error;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "WriteTrace: %s\n", e.what());
    failure = e.what();
  } catch (...) {
    std::fputs("WriteTrace: unknown error\n", stderr);
    failure = "unknown error";
  }
  // By this point the lock_guard's scope has ended, so ReportFailure runs without gTraceMutex
  // held.
  if (failure.empty()) return;
  try {
    ReportFailure(failure);
  } catch (...) {
    std::fputs("WriteTrace: failure handler threw\n", stderr);
  }
}

void SetTraceFailureHandler(std::function<void(const std::string& error)> handler) {
  std::lock_guard lock(gHandlerMutex);
  gFailureHandler = std::move(handler);
}

std::function<void(const std::string& error)> InstalledTraceFailureHandler() {
  std::lock_guard lock(gHandlerMutex);
  return gFailureHandler;
}

std::string TraceFilePath() {
  std::lock_guard lock(gTraceMutex);
  return gTraceFile;
}

TTraceTarget CurrentTraceTarget() {
  std::lock_guard lock(gTraceMutex);
  return {gTraceFile, gTraceDir};
}

// No "Start Trace" line is written and no folder is created; the folder is made only when a later
// line finds it missing.
void SetTraceTarget(const TTraceTarget& target) {
  std::lock_guard lock(gTraceMutex);
  gTraceFile = target.File;
  gTraceDir = target.Dir;
}

}  // namespace qv
