#include "store/TReplay.h"

#include "dispatch/SymbolMaster.h"
#include "dispatch/TSubscribeItems.h"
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
}

void TReplay::PlayOffline(std::int32_t symbolIndex, const db::ConnectionSettings& settings, DateTime start) {
  if (Running() || symbolIndex < 0 || static_cast<std::size_t>(symbolIndex) >= SymbolMaster.size()) return;
  std::vector<TBlockRT> rows;
  bool read = false;
  std::string error;
  guarded("TQVDatabase.PlayOffline", [&] {
    try {
      rows = ReadReplayRows(settings, SymbolMaster[symbolIndex].CodDB, start);
      read = true;
    } catch (const std::exception& e) {
      error = e.what();
      throw;
    }
  });
  if (!read) {
    ShowStatusMessage(0, error);
    rows.clear();
  }
  Play(symbolIndex, std::move(rows));
}

bool TReplay::Play(std::int32_t symbolIndex, std::vector<TBlockRT> rows) {
  if (Running()) return false;
  *flags_.Paused = false;
  *flags_.Stopped = false;
  *flags_.Running = true;
  *flags_.ReplayDelay = DefaultDelay;
  symbolIndex_ = symbolIndex;
  rows_ = std::move(rows);
  next_ = 0;
  if (rows_.empty()) {
    Finish();
    return true;
  }
  Arm(1);
  return true;
}

void TReplay::SetPlaySpeed(int code) {
  static constexpr int Delays[] = {160, 80, 40, 20, 2};
  if (code >= 3 && code <= 7) *flags_.ReplayDelay = Delays[code - 3];
}

void TReplay::TogglePause() { *flags_.Paused = !*flags_.Paused; }

void TReplay::Stop() {
  *flags_.Stopped = true;
  if (Running()) Finish();
}

void TReplay::Arm(int ms) {
  std::weak_ptr<bool> alive = alive_;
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
  *flags_.Running = false;
  rows_.clear();
  rows_.shrink_to_fit();
  emit Finished();
}

}  // namespace qv
