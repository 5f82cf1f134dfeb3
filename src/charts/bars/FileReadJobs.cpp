/*
 * Holds at most one background read per slot, each with a rising id and its cancel flag. Starting
 * a slot sets the running job's flag and forgets it. A finished job clears its slot, traces its
 * error and runs its show closure only while the slot still holds its id. The destructor sets
 * every running job's flag.
 */
#include "FileReadJobs.h"

#include <string>

#include "util/Trace.h"

namespace qv {

TFileReadJobs::TFileReadJobs(QObject* owner) : QObject(owner) {}

TFileReadJobs::~TFileReadJobs() {
  for (auto& [slot, job] : running_) job.Cancel->store(true);
}

void TFileReadJobs::Start(int slot, const char* where, Work work) {
  Cancel(slot);
  const std::uint64_t id = ++nextId_;
  TCancelFlag cancel = RunInBackground(this, std::move(work), [this, slot, id, where](Show show, const std::string& error) {
    const auto it = running_.find(slot);
    if (it == running_.end() || it->second.Id != id) return;
    running_.erase(it);
    if (!error.empty()) WriteTrace(std::string(where) + " : " + error);
    if (show) show();
  });
  running_[slot] = {id, std::move(cancel)};
}

void TFileReadJobs::Cancel(int slot) {
  const auto it = running_.find(slot);
  if (it == running_.end()) return;
  it->second.Cancel->store(true);
  running_.erase(it);
}

}  // namespace qv
