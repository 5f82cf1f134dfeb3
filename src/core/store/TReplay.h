#pragma once
// The offline replay: one stored day of one instrument handed row by row to the
// subscribers of its slot in OfflineItems, at the chosen pace. A timer-driven state
// machine on the GUI thread: idle -> running <-> paused -> idle.
//
// The pace follows the speed code: a row, then 1 ms + ReplayDelay until the next; while
// paused the flags are looked at again every ReplayDelay. The flags may also be changed
// directly (the remote control toggles Paused, sets Stopped); they are read at every step.

#include <QObject>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "Dispatchers.h"
#include "MarketRecords.h"
#include "db/ConnectionSettings.h"
#include "store/ReaderHandle.h"
#include "store/ReplayTimer.h"

namespace qv {

// Where the replay keeps its state; the store's own fields in the program.
struct TReplayFlags {
  int* ReplayDelay;
  bool* Paused;
  bool* Stopped;
  bool* Running;
};

class TReplay final : public QObject {
  Q_OBJECT
 public:
  static constexpr int DefaultDelay = 500;

  // Without flags the replay keeps its own.
  explicit TReplay(IReplayTimer& timer, QObject* parent = nullptr);
  TReplay(IReplayTimer& timer, TReplayFlags flags, QObject* parent = nullptr);
  ~TReplay() override;

  // Starts the replay of the day from start on for master entry symbolIndex: the rows are
  // read on a reader thread (bound query, own connection) while the replay counts as
  // running; the first row follows once they are in. A read error is a red status
  // message and ends the replay. Does nothing while a replay runs or for an unknown index.
  // A replay stopped while its rows are read cancels the read; nothing waits for it.
  void PlayOffline(std::int32_t symbolIndex, const db::ConnectionSettings& settings, DateTime start);
  bool Loading() const { return loading_; }
  // Starts replaying rows already read. False (nothing changes) while a replay runs.
  bool Play(std::int32_t symbolIndex, std::vector<TBlockRT> rows);

  // Speed codes 3..7: 160, 80, 40, 20, 2 ms; any other code changes nothing.
  void SetPlaySpeed(int code);
  void TogglePause();
  // Ends the running replay now.
  void Stop();

  bool Running() const { return *flags_.Running; }
  bool Paused() const { return *flags_.Paused; }
  int Delay() const { return *flags_.ReplayDelay; }
  std::size_t Delivered() const { return next_; }

 signals:
  // The replay ended: rows exhausted, stopped, nothing to replay or a read error.
  void Finished();

 private:
  void Begin(std::int32_t symbolIndex);
  // Takes the rows of the load on the GUI thread.
  class LoadSink final : public HRealtimeDispatcher {
   public:
    explicit LoadSink(TReplay& replay) : replay_(replay) {}
    void SendData(const TBlockRT& row) override { rows.push_back(row); }
    void SendDataBatch(std::span<const TBlockRT> batch) override { rows.insert(rows.end(), batch.begin(), batch.end()); }
    void SendDataDone() override { replay_.Loaded({}); }
    void SendDataError(const std::string& text) override { replay_.Loaded(text); }
    std::vector<TBlockRT> rows;

   private:
    TReplay& replay_;
  };

  void Loaded(const std::string& error);
  void CancelLoad();
  void Step();
  void Arm(int ms);
  void Finish();

  IReplayTimer& timer_;
  int ownDelay_ = DefaultDelay;
  bool ownPaused_ = false, ownStopped_ = false, ownRunning_ = false;
  TReplayFlags flags_;
  std::int32_t symbolIndex_ = -1;
  std::vector<TBlockRT> rows_;
  std::size_t next_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  bool loading_ = false;
  LoadSink sink_{*this};
  ReaderHandle load_;
};

}  // namespace qv
