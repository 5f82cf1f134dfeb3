#pragma once
// What a chart frame reads of the program around it: the profile in use, its folders and
// settings files, the market-data store, the instrument master, the analysis server's
// lists, the program's modes and the shell's services. The chart window fills it from the
// program's state when it creates the frame; a test or a benchmark gives its own. What
// the program changes while a chart is open is reached through a pointer or a getter and
// read at each use, never copied.

#include <functional>
#include <string>
#include <vector>

#include "EngineInterfaces.h"
#include "MarketRecords.h"
#include "app/ServerListRecords.h"

class QObject;

namespace qv {

class IDailyBarShell;
class IDailyComparisonShell;
class IFrameShell;
class ILineChartShell;
class TQVDatabase;
struct TProfileRec;

namespace frame_context {
// What an unfilled member points to: nothing listed.
template <class T>
const T& Empty() {
  static const T empty{};
  return empty;
}
// The engines' services with no program around: the system clock and the trace file.
const EngineServices& DefaultServices();
}  // namespace frame_context

// The analysis server's lists a frame shows. They are refreshed at run time: read at each
// use. Never null.
struct TFrameServerLists {
  // The folder URL of the server pictures.
  const std::string* ImagesUrl = &frame_context::Empty<std::string>();
  // The cumulative-acceleration configurations, by a window's AccCumulatID.
  const std::vector<TAccumulateDynamic>* Accumulate = &frame_context::Empty<std::vector<TAccumulateDynamic>>();
  // The kinds of the one-product acceleration profile, in file order.
  const std::vector<std::string>* AccKinds = &frame_context::Empty<std::vector<std::string>>();
  const std::vector<TNamedId>* AccProducts = &frame_context::Empty<std::vector<TNamedId>>();
  // The futures of the tick-by-tick pictures with their tab numbers.
  const std::vector<TNamedId>* TbTFutures = &frame_context::Empty<std::vector<TNamedId>>();
  // Asks the server again for the lists whose last answer was not read (a start while it
  // failed) or was taken shorter; a frame that reads them asks at each run.
  std::function<void()> AskAgain = [] {};
  // Asks the server for every list now: the "Refresh" of a frame that reads them.
  std::function<void()> Refresh = [] {};
  // changed runs each time the lists were read again, as long as receiver lives.
  std::function<void(QObject* receiver, std::function<void()> changed)> Watch = [](QObject*, std::function<void()>) {};
};

struct TFrameContext {
  // The profile in use, read at each use: a setting changed while the chart is open
  // counts from then on. Never null.
  const TProfileRec* Profile = nullptr;
  std::string DownloadDir;  // ends with the separator
  // The store whose connection settings the readers take, asked at each load; none (or
  // a null store) fails the load with its error.
  std::function<TQVDatabase*()> Store;

  // The instrument master; reloaded at run time, so read at each use. Never null.
  const std::vector<TRecSymbol>* Instruments = &frame_context::Empty<std::vector<TRecSymbol>>();
  TFrameServerLists ServerLists;

  // The program's modes, each asked at its use: the user and the feeds change them while
  // a chart is open.
  std::function<bool()> Eccomi = [] { return false; };        // the "Eccomi" start-up mode
  std::function<bool()> SoundsOn = [] { return true; };       // alarm sounds switched on
  std::function<bool()> LiveSourceOn = [] { return false; };  // a live feed is in use
  std::function<bool()> BrandHidden = [] { return false; };   // the status bar shows no brand

  // Settings files and folders of the program, read at each use. Never null.
  const std::string* TimeZoneIni = &frame_context::Empty<std::string>();        // the exchanges' time zones
  const std::string* ClientProfilesIni = &frame_context::Empty<std::string>();  // the client's profile settings
  // Where pictures go when the profile names no folder; ends with the separator.
  const std::string* DefaultImageDir = &frame_context::Empty<std::string>();

  // The services the shell installs, asked at each use (a test installs its fakes at any
  // time): what every new engine is created with, and the shell's windows a frame opens
  // (null: none, the step does nothing).
  std::function<const EngineServices&()> Services = []() -> const EngineServices& {
    return frame_context::DefaultServices();
  };
  std::function<IFrameShell*()> Shell = [] { return static_cast<IFrameShell*>(nullptr); };
  std::function<ILineChartShell*()> LineShell = [] { return static_cast<ILineChartShell*>(nullptr); };
  std::function<IDailyBarShell*()> DailyBarShell = [] { return static_cast<IDailyBarShell*>(nullptr); };
  std::function<IDailyComparisonShell*()> ComparisonShell = [] {
    return static_cast<IDailyComparisonShell*>(nullptr);
  };
  // Runs 100 ms after a frame ended its load (the profile restore opens the next window).
  std::function<void()> LoadEnd = [] {};
};

}  // namespace qv
