#pragma once
// What a chart frame reads of the program around it: the profile in use, the download
// folder and the market-data store. The chart window fills it from the program's state
// when it creates the frame; a test or a benchmark gives its own.

#include <functional>
#include <string>

namespace qv {

class TQVDatabase;
struct TProfileRec;

struct TFrameContext {
  // The profile in use, read at each use: a setting changed while the chart is open
  // counts from then on. Never null.
  const TProfileRec* Profile = nullptr;
  std::string DownloadDir;  // ends with the separator
  // The store whose connection settings the readers take, asked at each load; none (or
  // a null store) fails the load with its error.
  std::function<TQVDatabase*()> Store;
};

// The program's own: its profile in use, its download folder and its store.
TFrameContext ProgramFrameContext();

}  // namespace qv
