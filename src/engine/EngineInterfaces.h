#pragma once
// What the engine needs from the world, behind small interfaces: the engine itself
// reads no clock, plays no sound and writes no file, so that the same input rows always
// give the same arrays.

#include <string>
#include <string_view>

#include "MarketRecords.h"

namespace qv {

// Local wall-clock time as a date-time serial number.
class IClock {
 public:
  virtual ~IClock() = default;
  virtual DateTime Now() const = 0;
};

// Alarm sounds. PlayAsync starts the sound and returns at once.
class ISoundPlayer {
 public:
  virtual ~ISoundPlayer() = default;
  // The main window's sound switch: while it is off no alarm sounds or changes state.
  virtual bool GlobalSoundOn() const = 0;
  virtual void PlayAsync(const std::string& soundFile) = 0;
};

// Where the engine writes its trace lines (the program's trace file in the client).
class ITraceSink {
 public:
  virtual ~ITraceSink() = default;
  virtual void WriteTrace(std::string_view text) = 0;
};

// Status messages the user is to see (the main window's status bar in the client).
class IStatusSink {
 public:
  virtual ~IStatusSink() = default;
  // kind 0 red (an error), 1 yellow, 2 green.
  virtual void ShowStatusMessage(int kind, std::string_view text) = 0;
};

// Files the engine has rewritten (the moving-average export). The writer builds the path
// from the name through the safe-name rules and replaces the file whole.
class IFileExport {
 public:
  virtual ~IFileExport() = default;
  // Replaces the file with text; throws std::runtime_error with the reason on failure.
  virtual void RewriteFile(const std::string& fileName, const std::string& text) = 0;
  // A failure the user is to see (a red status message).
  virtual void ShowError(const std::string& text) = 0;
};

// The services an engine is created with. Any of them may be left null: without a clock
// the time is 0 (no point is "today") and live points are never throttled, without a
// trace sink traces are dropped, without a player alarms stay silent, without a status
// sink status messages are dropped.
struct EngineServices {
  const IClock* Clock = nullptr;
  ITraceSink* Trace = nullptr;
  ISoundPlayer* Sound = nullptr;
  IFileExport* Export = nullptr;  // without it the export writes nothing
  IStatusSink* Status = nullptr;
};

}  // namespace qv
