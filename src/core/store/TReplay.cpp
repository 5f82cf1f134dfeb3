/*
 * Replays one symbol's trade rows to its OfflineItems dispatcher, one row per timer shot. Rows
 * come either straight from Play or from PlayOffline, which starts a reader thread that fills
 * sink_; the replay resumes in Loaded. The delay, pause, stop and running flags are either this
 * object's own or pointers given by the owner, so others can read and change them. Step dispatches
 * a row and re-arms the timer, and Finish is the single end path, cancelling the timer and any
 * load before emitting Finished.
 */
#include "store/TReplay.h"

#include "IntakeBounds.h"
#include "dispatch/SymbolMaster.h"
#include "dispatch/TSubscribeItems.h"
#include "store/ReaderThreads.h"
#include "store/ReplayRows.h"
#include "util/Reports.h"
#include "util/Trace.h"

namespace qv {

TReplay::TReplay(IReplayTimer& timer, QObject* parent)
    : QObject(parent), timer_(timer), flags_{&ownDelay_, &ownPaused_, &ownStopped_, &ownRunning_} {}

TReplay::TReplay(IReplayTimer& timer, TReplayFlags flags, QObject* parent)
    : QObject(parent), timer_(timer), flags_(flags) {}

TReplay::~TReplay() {
  *alive_ = false;
  timer_.Cancel();
  CancelLoad();
}

void TReplay::CancelLoad() {
  load_.Cancel();
  load_ = {};
  sink_.rows.clear();
}

void TReplay::PlayOffline(std::int32_t symbolIndex, const db::ConnectionSettings& settings, DateTime start) {
  // A replay already running or an index outside SymbolMaster ignores the call.
  if (Running() || symbolIndex < 0 || static_cast<std::size_t>(symbolIndex) >= SymbolMaster.size()) return;
  CancelLoad();  // a read left by a replay stopped while loading
  Begin(symbolIndex);
  loading_ = true;
  load_ = ReaderThreads::Instance().Start(
      sink_, *this,
      [settings, symbol = SymbolMaster[symbolIndex], start](ReaderChannel& channel) {
        ReadReplayRows(channel, settings, symbol, start);
      });
}

void TReplay::Loaded(const std::string& error) {
  // A result arriving after Finish or CancelLoad is ignored.
  if (!loading_) return;
  loading_ = false;
  load_ = {};
  if (!error.empty()) {
    WriteTrace("TQVDatabase.PlayOffline : " + error);
    ShowStatusMessage(0, error);
    sink_.rows.clear();
    Finish();
    return;
  }
  rows_ = std::move(sink_.rows);
  sink_.rows.clear();
  next_ = 0;
  if (rows_.empty())
    Finish();
  else
    Arm(1);
}

void TReplay::Begin(std::int32_t symbolIndex) {
  *flags_.Paused = false;
  *flags_.Stopped = false;
  *flags_.Running = true;
  *flags_.ReplayDelay = DefaultDelay;
  symbolIndex_ = symbolIndex;
  rows_.clear();
  next_ = 0;
}

bool TReplay::Play(std::int32_t symbolIndex, std::vector<TBlockRT> rows) {
  if (Running()) return false;
  Begin(symbolIndex);
  rows_ = std::move(rows);
  if (rows_.empty()) {
    Finish();
    return true;
  }
  Arm(1);
  return true;
}

void TReplay::SetPlaySpeed(int code) {
  static constexpr int Delays[] = {160, 80, 40, 20, 2};
  // Codes 3 to 7 map to 160 down to 2 ms (code 5 gives 40); any other code leaves the delay
  // unchanged.
  if (code >= 3 && code <= 7) *flags_.ReplayDelay = Delays[code - 3];
}

void TReplay::TogglePause() { *flags_.Paused = !*flags_.Paused; }

void TReplay::Stop() {
  *flags_.Stopped = true;
  // When nothing is running only the flag is set; Begin clears it again.
  if (Running()) Finish();
}

void TReplay::Arm(int ms) {
  std::weak_ptr<bool> alive = alive_;
  // Step runs only while alive_ still exists, so a shot firing after destruction does nothing.
  timer_.Start(ms, [this, alive] {
    if (alive.lock()) Step();
  });
}

void TReplay::Step() {
  if (!Running()) return;
  if (*flags_.Stopped || next_ >= rows_.size()) {
    Finish();
    return;
  }
  if (*flags_.Paused) {
    // While paused, the timer keeps polling at the current delay without advancing next_.
    Arm(*flags_.ReplayDelay);
    return;
  }
  const TBlockRT& row = rows_[next_++];
  // Looked up anew for every row: a reset of the set replaces its lists.
  DispatchBlockOffline(OfflineItems.DispatcherAt(symbolIndex_), row);
  if (!Running()) return;  // a receiver stopped the replay
  if (next_ >= rows_.size())
    Finish();
  else
    Arm(1 + *flags_.ReplayDelay);
}

void TReplay::Finish() {
  timer_.Cancel();
  // Stopping during a load also cancels the reader.
  if (loading_) CancelLoad();
  loading_ = false;
  *flags_.Running = false;
  rows_.clear();
  // shrink_to_fit releases the rows' memory as well as emptying them.
  rows_.shrink_to_fit();
  emit Finished();
}

}  // namespace qv
