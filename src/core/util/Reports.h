#pragma once
// The status message, the connection panel and the log window, as seen from core.
// The shell registers the widgets behind these sinks; calls from other threads are
// queued to the GUI thread. Before a sink exists the text goes to the trace.

#include <cstdint>
#include <string>
#include <string_view>

#include "Colors.h"

namespace qv {

// kind 0 red (errors), 1 yellow (warnings), 2 lime (success); other kinds restart the fade only.
void ShowStatusMessage(int kind, std::string_view text);
// Time-stamped log line "hh.nn.ss.zzz|text": kind 0 red bold, 1 lime, 2 white, 3 yellow.
void AddRich(int kind, std::string_view text);
// A log line without time stamp.
void AddRichPlain(int kind, std::string_view text, bool scroll);
// The feed-connection panel of the main status bar: colour as 0x00BBGGRR, text.
void SetConnectionState(std::uint32_t color, std::string_view text);


std::uint32_t BlendColors(std::uint32_t from, std::uint32_t to, double position, double minimum, double maximum);

// Implemented by the shell.
class IReportSink {
 public:
  virtual ~IReportSink() = default;
  virtual void StatusMessage(int kind, const std::string& text) = 0;
  virtual void LogLine(int kind, const std::string& text, bool timestamp, bool scroll) = 0;
  virtual void ConnectionState(std::uint32_t color, const std::string& text) = 0;
};
// Registers the sink (nullptr to remove). The sink is called on the thread that registered it.
void SetReportSink(IReportSink* sink);
IReportSink* InstalledReportSink();

}  // namespace qv
