#pragma once
// Files of the bar chart read off the GUI thread (RunInBackground): a job reads on a pool
// thread with what it needs copied into it and returns what the GUI thread then does
// (swap the finished, bounded result in and draw). One job per slot: a new one replaces
// the one running, whose result is dropped; nothing reaches an owner that went.
//
//   jobs_->Start(TradesSlot, "TfraGHLOC.ReadTradesFile", [path, code](const std::atomic<bool>& cancelled) {
//     auto marks = ReadTrades(path, code, cancelled);          // worker
//     return [this, marks] { ShowTrades(marks); };             // GUI thread
//   });

#include <QObject>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>

#include "util/BackgroundJob.h"

namespace qv {

class TFileReadJobs : public QObject {
  Q_OBJECT

 public:
  using Show = std::function<void()>;
  // Runs on a pool thread; stops early once cancelled turns true. Throwing drops the job
  // after tracing "<where> : <message>".
  using Work = std::function<Show(const std::atomic<bool>& cancelled)>;

  explicit TFileReadJobs(QObject* owner);
  ~TFileReadJobs() override;

  void Start(int slot, const char* where, Work work);
  void Cancel(int slot);
  bool Busy(int slot) const { return running_.count(slot) > 0; }
  bool AnyBusy() const { return !running_.empty(); }

 private:
  struct TJob {
    std::uint64_t Id = 0;
    TCancelFlag Cancel;
  };
  std::map<int, TJob> running_;
  std::uint64_t nextId_ = 0;
};

}  // namespace qv
