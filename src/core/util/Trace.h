#pragma once
// The program-wide trace file: one line per call, date-time, a blank, the text.
// Safe from any thread; lines never interleave.

#include <exception>
#include <functional>
#include <string>
#include <string_view>

namespace qv {

// Starts a new trace file in TraceDir named from the current time. Throws when the
// folder or file cannot be created.
void OpenTrace();
// Appends one line. Never throws; a failed write goes to stderr and to the failure
// handler, and the next line is tried again normally.
void WriteTrace(std::string_view text);
// Told the error text of every failed trace write, on the writing thread and outside the
// trace's lock (the shell shows it in a message box on the GUI thread). Empty: none.
void SetTraceFailureHandler(std::function<void(const std::string& error)> handler);
// Path of the current trace file.
std::string TraceFilePath();
// "QVClient" ("QVServer" in mode 0) + y_m_d_h_n_s_z + ".log" of the serial time t.
std::string TraceFileName(double t, unsigned programMode);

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

}  // namespace qv
