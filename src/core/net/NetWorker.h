#pragma once
// The worker thread of one network client. It runs the client's jobs one after the other
// with libcurl and keeps the client's connections (one curl multi handle) between jobs.
// A cancelled transfer stops at once: the wait wakes and the transfer is taken out.
// Created, fed and destroyed on the client's thread; Prepare, Perform and the connection
// calls are for the jobs, on the worker thread.

#include <curl/curl.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "net/NetTypes.h"

namespace qv::net {

using CancelFlag = std::shared_ptr<std::atomic<bool>>;

class NetWorker {
 public:
  NetWorker();
  ~NetWorker();  // Close()
  NetWorker(const NetWorker&) = delete;
  NetWorker& operator=(const NetWorker&) = delete;

  // Client's thread. The job runs after the jobs posted before it; one whose flag is set
  // by then does not run.
  void Post(CancelFlag flag, std::function<void()> job);
  // Wakes the running transfer so that it sees its flag (call after setting flags).
  void Wake();
  // Cancels the running job, shuts every socket down so nothing waits on the network,
  // runs the exit hook on the worker and joins it. Further posts are dropped.
  void Close();
  // Runs on the worker thread as it ends (the client frees its curl handles there).
  void SetExitHook(std::function<void()> hook);

  // Worker thread. What every transfer shares: no signals, sockets tracked, limits set.
  void Prepare(CURL* easy, const NetLimits& limits);
  // curl_easy_perform that gives up (CURLE_ABORTED_BY_CALLBACK) once cancelled is set or
  // the worker closes.
  CURLcode Perform(CURL* easy, const std::atomic<bool>& cancelled);
  // Closes every connection kept between jobs (politely: FTP says QUIT).
  void CloseConnections();
  // The oldest socket still open (an FTP session's control connection), or -1.
  int OldestSocket() const;

 private:
  static curl_socket_t OpenSocket(void* self, curlsocktype purpose, curl_sockaddr* address);
  static int CloseSocket(void* self, curl_socket_t fd);
  void Run();

  std::mutex mutex_;  // queue, closing_, multi_ pointer
  std::condition_variable wake_;
  std::deque<std::pair<CancelFlag, std::function<void()>>> queue_;
  std::function<void()> exitHook_;
  std::atomic<bool> closing_{false};
  CURLM* multi_ = nullptr;
  std::thread thread_;

  mutable std::mutex socketsMutex_;
  std::vector<curl_socket_t> sockets_;  // opened by curl for our transfers, oldest first
  bool socketsShut_ = false;
};

}  // namespace qv::net
