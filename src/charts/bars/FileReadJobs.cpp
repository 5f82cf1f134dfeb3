#include "FileReadJobs.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <string>

#include "util/QueuedCall.h"
#include "util/Trace.h"

namespace qv {

TFileReadJobs::TFileReadJobs(QObject* owner) : QObject(owner) {}

TFileReadJobs::~TFileReadJobs() {
  for (auto& [slot, cancel] : running_) cancel->store(true);
}

void TFileReadJobs::Start(int slot, const char* where, Work work) {
  Cancel(slot);
  auto cancel = std::make_shared<std::atomic<bool>>(false);
  running_[slot] = cancel;
  QPointer<TFileReadJobs> self(this);
  auto job = [self, slot, cancel, where = std::string(where), work = std::move(work)] {
    { std::lock_guard handedOver(QueuedCallMutex()); }
    Show show;
    try {
      show = work(*cancel);
    } catch (const std::exception& e) {
      WriteTrace(where + " : " + e.what());
    } catch (...) {
      WriteTrace(where + " : unknown error");
    }
    if (cancel->load()) return;
    PostQueued(QCoreApplication::instance(), [self, slot, cancel, show = std::move(show)]() mutable {
      // GUI thread: an owner that went or a job replaced takes nothing.
      if (self && !cancel->load()) self->Done(slot, cancel, std::move(show));
    });
  };
  std::lock_guard post(QueuedCallMutex());
  QThreadPool::globalInstance()->start(std::move(job));
}

void TFileReadJobs::Cancel(int slot) {
  const auto it = running_.find(slot);
  if (it == running_.end()) return;
  it->second->store(true);
  running_.erase(it);
}

void TFileReadJobs::Done(int slot, const std::shared_ptr<std::atomic<bool>>& cancel, Show show) {
  const auto it = running_.find(slot);
  if (it == running_.end() || it->second != cancel) return;
  running_.erase(it);
  if (show) show();
}

}  // namespace qv
