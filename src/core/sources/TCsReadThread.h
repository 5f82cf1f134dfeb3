#pragma once
// The reader of one IW T3 Open connection: connects, sends the item's subscribe line,
// splits what arrives into lines and parses them on its own thread, and hands the parsed
// updates, in order, to its events (which post them to the GUI thread). An item reader
// whose connection drops connects again with back-off until it is stopped; the test
// connection's reader ends with its connection.
//
// Flow control: at most MaxPendingLines parsed lines wait for the GUI thread; past that
// the reader stops reading and the server's sends slow down, so memory stays bounded.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sources/HostResolve.h"
#include "sources/SourceClock.h"
#include "sources/T3Line.h"
#include "util/Trace.h"

namespace qv {

struct TIWReaderSettings {
  int ConnectTimeoutMs = 5000;
  int MinBackoffMs = 500;
  int MaxBackoffMs = 30000;
  std::size_t MaxLineLength = 4096;
  std::int64_t MaxPendingLines = 16384;
  THostLookup Lookup;  // name look-up of the host; the system's when empty
};

class TCsReadThread {
 public:
  using Batch = std::vector<T3LineUpdate>;
  // Called on the reader thread. LinesReady tells that parsed lines wait in the queue;
  // it is called again only after a TakeLines found the queue empty, so a busy GUI
  // thread gets one wake-up for many reads.
  struct Events {
    std::function<void()> Connected;
    std::function<void(const std::string& why, bool wasConnected)> Disconnected;
    std::function<void()> LinesReady;
  };

  TCsReadThread(std::string host, int port, std::string item, bool isTest, const TIWReaderSettings& settings,
                const ISourceClock& clock, std::atomic<DateTime>& lastDataTime, Events events);
  ~TCsReadThread();  // stops and joins
  TCsReadThread(const TCsReadThread&) = delete;
  TCsReadThread& operator=(const TCsReadThread&) = delete;

  void Start();
  // Ends the read loop and closes the connection; returns when the thread has ended.
  void Stop();
  // Moves the waiting lines, in order, into out (which is cleared first). Once lines were
  // taken the caller takes again until it finds none: only then is it told of new ones.
  void TakeLines(Batch& out);
  // The GUI thread has applied n lines taken with TakeLines.
  void LinesApplied(std::size_t n);
  bool Running() const { return running_.load(); }
  // Unique for the run: tells a reader from an earlier one, even at the same address.
  std::uint64_t Id() const { return id_; }
  bool Finished() const { return finished_.load(); }
  // Connections whose Connected event has been handed over (posted) so far.
  int ConnectedNews() const { return connectedNews_.load(); }

 private:
  void Execute();
  bool ConnectOnce(std::string& why);
  bool SendSubscribe(std::string& why);
  // Reads until the connection ends; true when at least one line arrived.
  bool ReadLoop(std::string& why);
  void HandOver(Batch& batch);
  void WaitBackoff(int ms);
  void CloseSocket();
  void TraceIgnored(const T3LineUpdate& u);

  const std::uint64_t id_;
  const std::string host_;
  const int port_;
  const std::string item_;
  const bool isTest_;
  const TIWReaderSettings settings_;
  const ISourceClock& clock_;
  std::atomic<DateTime>& lastDataTime_;
  Events events_;

  std::atomic<bool> running_{false};
  std::atomic<bool> finished_{false};
  std::atomic<int> connectedNews_{0};
  std::atomic<std::int64_t> pending_{0};
  std::atomic<bool> waitingForRoom_{false};
  std::mutex queueMutex_;  // guards queue_ and scheduled_
  Batch queue_;
  bool scheduled_ = false;
  std::mutex mutex_;  // guards fd_ against a concurrent Stop, and the waits
  std::condition_variable wake_;
  int fd_ = -1;
  std::thread thread_;
  TTraceLimit ignoredTrace_;  // ignored lines are traced, but not every one
};

}  // namespace qv
