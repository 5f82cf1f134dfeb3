// The store's recorder (live subscriptions, write queue) and offline replay.
#include "store/RecordRows.h"
#include "store/TQVDatabase.h"
#include "store/TRecorder.h"
#include "store/TReplay.h"

namespace qv {

// The recorder is created on the first call, with the connection settings of that moment.
TRecorder& TQVDatabase::EnsureRecorder() {
  if (!recorder_) recorder_ = std::make_unique<TRecorder>(ConnectionSettings());
  return *recorder_;
}

void TQVDatabase::RegisterStore() { EnsureRecorder().RegisterStore(); }

// Does nothing when no recorder was ever created; it does not create one to shut it down.
void TQVDatabase::ShutdownRecorder() {
  if (recorder_) recorder_->Shutdown();
}

void TQVDatabase::InstallRecorderMethods() {
  // Each record call builds the row on the calling thread and pushes it to the recorder's queue.
  // Bar series outside 1 to 3 are dropped here, before BarTable would map them to BarreB.
  Methods.RecordTick = [this](TBlockRT b) { EnsureRecorder().Queue().Push(TickRow(b)); };
  Methods.RecordBars = [this](TBlockRT b, int series) {
    if (series >= 1 && series <= 3) EnsureRecorder().Queue().Push(ClosedBarRow(b, series));
  };
  Methods.RecordExtraBar = [this](TBlockRT b, int series) {
    if (series >= 1 && series <= 3) EnsureRecorder().Queue().Push(FillerBarRow(b, series));
  };
  Methods.RecordBidAsk = [this](TBlockBA q) { EnsureRecorder().Queue().Push(QuoteRow(q)); };
}

// The timer is made first because TReplay is constructed with it. The flags are pointers to this
// object's fields, so the replay reads and sets them in place.
TReplay& TQVDatabase::Replay() {
  if (!replay_) {
    replayTimer_ = std::make_unique<TQtReplayTimer>();
    replay_ = std::make_unique<TReplay>(*replayTimer_, TReplayFlags{&ReplayDelay, &Paused, &Stopped, &Running});
  }
  return *replay_;
}

// The connection settings are read again on each call to play.
void TQVDatabase::PlayOffline(std::int32_t symbolIndex, DateTime start) {
  Replay().PlayOffline(symbolIndex, ConnectionSettings(), start);
}

void TQVDatabase::SetPlaySpeed(int code) { Replay().SetPlaySpeed(code); }

}  // namespace qv
