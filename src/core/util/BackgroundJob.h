#pragma once
// Work that must not hold the GUI thread (reading a file from outside into a finished,
// bounded result) runs on the background readers' own pool (BackgroundPool.h: a read that
// blocks does not starve the others); what it returns is handed to the receiver's
// thread, unless the receiver is gone or the job was cancelled by then:
//
//   auto cancel = RunInBackground(this,
//       [path](const std::atomic<bool>& cancelled) { return ReadRows(path, cancelled); },
//       [this](Rows rows, const std::string& error) { ... });
//   cancel->store(true);   // nothing is delivered any more
//
// work must take everything it needs by value: it runs while the receiver goes on. An
// exception from work is delivered as error (the result then default-made).

#include <QCoreApplication>
#include <QPointer>

#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "util/BackgroundPool.h"
#include "util/QueuedCall.h"

namespace qv {

using TCancelFlag = std::shared_ptr<std::atomic<bool>>;

template <class Work, class Done>
TCancelFlag RunInBackground(QObject* receiver, Work work, Done done) {
  using Result = decltype(work(std::declval<const std::atomic<bool>&>()));
  auto cancel = std::make_shared<std::atomic<bool>>(false);
  QPointer<QObject> guard(receiver);
  auto job = [guard, cancel, work = std::move(work), done = std::move(done)]() mutable {
    { std::lock_guard handedOver(QueuedCallMutex()); }
    auto result = std::make_shared<Result>();
    std::string error;
    try {
      *result = work(*cancel);
    } catch (const std::exception& e) {
      error = e.what();
    } catch (...) {
      error = "unknown error";
    }
    if (cancel->load()) return;
    // Delivered through the application object, which outlives every receiver; the
    // receiver is looked at on its own (the GUI) thread only.
    PostQueued(QCoreApplication::instance(),
               [guard, cancel, result, error, done = std::move(done)]() mutable {
                 if (!guard || cancel->load()) return;
                 done(std::move(*result), error);
               });
  };
  std::lock_guard post(QueuedCallMutex());
  StartInBackground(std::move(job));
  return cancel;
}

}  // namespace qv
