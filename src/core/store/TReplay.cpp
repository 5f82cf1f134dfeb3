#include "store/TReplay.h"

#include "db/DbThreadScope.h"
#include "dispatch/SymbolMaster.h"
#include "dispatch/TSubscribeItems.h"
#include "store/ReplayRows.h"
#include "util/Reports.h"
#include "util/QueuedCall.h"
#include "util/Trace.h"

namespace qv {

TReplay::TReplay(IReplayTimer& timer, QObject* parent)
    : QObject(parent), timer_(timer), flags_{&ownDelay_, &ownPaused_, &ownStopped_, &ownRunning_} {}

TReplay::TReplay(IReplayTimer& timer, TReplayFlags flags, QObject* parent)
    : QObject(parent), timer_(timer), flags_(flags) {}

TReplay::~TReplay() {
  *alive_ = false;
  timer_.Cancel();
  if (loader_.joinable()) loader_.join();
}

void TReplay::PlayOffline(std::int32_t symbolIndex, const db::ConnectionSettings& settings, DateTime start) {
  if (Running() || symbolIndex < 0 || static_cast<std::size_t>(symbolIndex) >= SymbolMaster.size()) return;
  if (loader_.joinable()) loader_.join();  // the read of a replay stopped while loading
  Begin(symbolIndex);
  loading_ = true;
  const std::uint64_t generation = generation_;
  loader_ = std::thread([this, generation, settings, code = SymbolMaster[symbolIndex].CodDB, start] {
    std::vector<TBlockRT> rows;
    std::string error;
    {
      db::DbThreadScope scope;
      try {
        rows = ReadReplayRows(settings, code, start);
      } catch (const std::exception& e) {
        error = e.what();
        if (error.empty()) error = "errore lettura";
      }
    }
    PostQueued(this,
               [this, generation, rows = std::move(rows), error]() mutable { Loaded(generation, std::move(rows), error); });
  });
}

void TReplay::Loaded(std::uint64_t generation, std::vector<TBlockRT> rows, const std::string& error) {
  if (generation != generation_ || !loading_) return;
  loading_ = false;
  if (!error.empty()) {
    WriteTrace("TQVDatabase.PlayOffline : " + error);
    ShowStatusMessage(0, error);
    Finish();
    return;
  }
  rows_ = std::move(rows);
  next_ = 0;
  if (rows_.empty())
    Finish();
  else
    Arm(1);
}

void TReplay::Begin(std::int32_t symbolIndex) {
  ++generation_;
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
  loading_ = false;
  *flags_.Running = false;
  rows_.clear();
  rows_.shrink_to_fit();
  emit Finished();
}

}  // namespace qv
