/*
 * Runs one reader thread per T3 connection. Execute loops over connect, subscribe (skipped for the
 * test connection), ReadLoop and close, waiting with doubling back-off between attempts until
 * Stop. HandOver queues the parsed updates and wakes the GUI thread through LinesReady, at most
 * once until a TakeLines finds the queue empty. LinesApplied releases the flow-control count.
 * mutex_ guards fd_ and the waits, so Stop can shut the socket from another thread.
 */
#include "sources/TCsReadThread.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "sources/HostResolve.h"
#include "sources/TLineSplitter.h"
#include "util/Trace.h"

namespace qv {

namespace {

constexpr std::size_t kReadChunk = 64 * 1024;
constexpr int kPollSliceMs = 100;

// Ids start at 1, and each reader takes the next one atomically, whatever thread constructs it.
std::uint64_t NextReaderId() {
  static std::atomic<std::uint64_t> next{1};
  return next.fetch_add(1);
}

std::string ErrnoText(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

}  // namespace

TCsReadThread::TCsReadThread(std::string host, int port, std::string item, bool isTest,
                             const TIWReaderSettings& settings, const ISourceClock& clock,
                             std::atomic<DateTime>& lastDataTime, Events events)
    : id_(NextReaderId()),
      host_(std::move(host)),
      port_(port),
      item_(std::move(item)),
      isTest_(isTest),
      settings_(settings),
      clock_(clock),
      lastDataTime_(lastDataTime),
      events_(std::move(events)) {}

TCsReadThread::~TCsReadThread() { Stop(); }

void TCsReadThread::Start() {
  if (thread_.joinable()) return;
  running_ = true;  // before the thread begins, so that a quick Stop is never missed
  thread_ = std::thread([this] { Execute(); });
}

void TCsReadThread::Stop() {
  {
    std::lock_guard lock(mutex_);
    running_ = false;
    if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);  // wakes a pending read
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void TCsReadThread::LinesApplied(std::size_t n) {
  pending_.fetch_sub(static_cast<std::int64_t>(n));
  // Only a reader that waits for room needs waking; the common case takes no lock.
  if (!waitingForRoom_.load()) return;
  {
    // Taking and releasing mutex_ before notifying means a reader that checked its predicate under
    // the lock is already waiting, so the wake-up cannot slip in between.
    std::lock_guard lock(mutex_);
  }
  wake_.notify_all();
}

void TCsReadThread::Execute() {
  pthread_setname_np(pthread_self(), isTest_ ? "t3-test" : "t3-reader");
  int backoff = settings_.MinBackoffMs;
  while (running_) {
    std::string why;
    bool gotLines = false;
    // A failed connect or subscribe leaves its reason in why; && skips SendSubscribe when the
    // connect failed.
    const bool connected = ConnectOnce(why) && (isTest_ || SendSubscribe(why));
    if (connected) {
      events_.Connected();
      connectedNews_.fetch_add(1);
      gotLines = ReadLoop(why);
    }
    CloseSocket();
    if (!running_) break;
    // An item attempt that never connected reports nothing and only traces and retries; the test
    // reader always reports, then ends.
    if (connected || isTest_) events_.Disconnected(why, connected);
    if (isTest_) break;
    // Back-off restarts at MinBackoffMs only after a connection that delivered lines. With the
    // defaults, failed attempts wait 500, 1000, 2000 and so on up to 16000, then 30000, because
    // 32000 is capped.
    if (gotLines) backoff = settings_.MinBackoffMs;
    WriteTrace("TCsReadThread.Execute : " + item_ + " : " + why + "; nuova connessione fra " +
               std::to_string(backoff) + " ms");
    WaitBackoff(backoff);
    backoff = std::min(backoff * 2, settings_.MaxBackoffMs);
  }
  finished_ = true;
}

bool TCsReadThread::ConnectOnce(std::string& why) {
  // A Stop during a name look-up ends the wait at once.
  const std::vector<TResolvedAddress> found =
      ResolveHost(host_, port_, [this] { return running_.load(); }, why, settings_.Lookup);
  if (found.empty()) return false;
  bool ok = false;
  for (auto a = found.begin(); a != found.end() && !ok && running_; ++a) {
    const int fd = ::socket(a->family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
      why = ErrnoText("socket");
      continue;
    }
    {
      std::lock_guard lock(mutex_);
      fd_ = fd;
    }
    int rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&a->addr), a->len);
    if (rc != 0 && errno == EINPROGRESS) {
      // Wait in slices so that a Stop during the connect is seen at once.
      pollfd p{fd, POLLOUT, 0};
      int waited = 0;
      // Example: with ConnectTimeoutMs 5000 and 100 ms slices, there are at most 50 polls. rc
      // stays 0 when time runs out or Stop ends the loop, and both read as a timeout.
      while (running_ && waited < settings_.ConnectTimeoutMs) {
        rc = ::poll(&p, 1, kPollSliceMs);
        if (rc != 0) break;
        waited += kPollSliceMs;
      }
      int err = 0;
      socklen_t len = sizeof err;
      // A writable socket still needs SO_ERROR to tell a finished connect from a refused one.
      if (rc > 0 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0) {
        ok = true;
      } else {
        why = rc == 0 ? "connessione scaduta" : std::string("connessione fallita: ") + std::strerror(err ? err : errno);
      }
    } else if (rc == 0) {
      ok = true;
    } else {
      why = ErrnoText("connessione fallita");
    }
    if (!ok) CloseSocket();
  }
  if (!ok) return false;
  const int fd = fd_;
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return true;
}

bool TCsReadThread::SendSubscribe(std::string& why) {
  const std::string line = T3SubscribeLine(item_) + "\r\n";
  std::size_t sent = 0;
  while (sent < line.size()) {
    // send may take only part of the line, so the loop sends the rest. MSG_NOSIGNAL turns a closed
    // peer into an error instead of SIGPIPE.
    const ssize_t n = ::send(fd_, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      why = ErrnoText("invio della sottoscrizione");
      return false;
    }
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

bool TCsReadThread::ReadLoop(std::string& why) {
  TLineSplitter splitter(settings_.MaxLineLength);
  std::vector<char> buffer(kReadChunk);
  Batch batch;
  bool gotLines = false;
  std::uint64_t droppedSeen = 0;
  while (running_) {
    const ssize_t n = ::recv(fd_, buffer.data(), buffer.size(), 0);
    // Zero bytes means the peer closed or Stop shut the socket; Execute tells them apart through
    // running_ and reports only the first.
    if (n == 0) {
      why = "connessione chiusa dal server";
      return gotLines;
    }
    if (n < 0) {
      if (errno == EINTR) continue;
      why = ErrnoText("lettura");
      return gotLines;
    }
    // All lines of one read arrived together and share the time their parsing began.
    const DateTime t = clock_.Now();
    bool any = false;
    splitter.Feed(std::string_view(buffer.data(), static_cast<std::size_t>(n)), [&](std::string_view raw) {
      T3LineUpdate u = ParseT3Line(raw, t);
      // Empty lines neither count as data nor reach the queue. Ignored lines refresh lastDataTime
      // but are only traced.
      if (u.Kind == T3LineKind::Empty) return;
      any = true;
      // Bad trades and refused quotes are traced here, with the same limit; the rest of
      // such a line may still count.
      if (!u.Problem.empty()) TraceIgnored(u);
      if (u.Kind != T3LineKind::Ignored) batch.push_back(std::move(u));
    });
    if (any) lastDataTime_.store(t, std::memory_order_relaxed);
    // One trace per read covers however many over-long lines the splitter dropped in it.
    if (splitter.DroppedLines() != droppedSeen) {
      droppedSeen = splitter.DroppedLines();
      WriteTrace("TCsReadThread.Execute : " + item_ + " : riga oltre " + std::to_string(splitter.MaxLineLength()) +
                 " caratteri scartata");
    }
    if (!batch.empty()) {
      gotLines = true;
      HandOver(batch);
    }
  }
  return gotLines;
}

void TCsReadThread::HandOver(Batch& batch) {
  // Room is tested once per batch, so pending_ can exceed the limit by one batch. Example: 16380
  // pending plus 10 new gives 16390.
  if (pending_.load() >= settings_.MaxPendingLines) {
    std::unique_lock lock(mutex_);
    waitingForRoom_ = true;
    wake_.wait(lock, [&] { return !running_ || pending_.load() < settings_.MaxPendingLines; });
    waitingForRoom_ = false;
  }
  // After a Stop the batch is discarded, so a reader woken from the wait never queues lines.
  if (!running_) {
    batch.clear();
    return;
  }
  pending_.fetch_add(static_cast<std::int64_t>(batch.size()));
  bool wake = false;
  {
    std::lock_guard lock(queueMutex_);
    if (queue_.empty()) {
      queue_.swap(batch);
    } else {
      queue_.insert(queue_.end(), std::make_move_iterator(batch.begin()), std::make_move_iterator(batch.end()));
    }
    // Only the first hand-over since the queue was last found empty calls LinesReady; later ones
    // just append.
    wake = !scheduled_;
    scheduled_ = true;
  }
  batch.clear();
  if (wake) events_.LinesReady();
}

void TCsReadThread::TakeLines(Batch& out) {
  out.clear();
  std::lock_guard lock(queueMutex_);
  out.swap(queue_);
  // Only a take that finds the queue empty makes the reader announce its next lines:
  // until then the GUI thread comes back by itself.
  if (out.empty()) scheduled_ = false;
}

void TCsReadThread::WaitBackoff(int ms) {
  std::unique_lock lock(mutex_);
  wake_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return !running_; });
}

void TCsReadThread::CloseSocket() {
  std::lock_guard lock(mutex_);
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void TCsReadThread::TraceIgnored(const T3LineUpdate& u) {
  // ignoredTrace_ decides whether this line is traced; the trace carries the running total.
  if (ignoredTrace_.Count())
    WriteTrace("TCsReadThread.Execute : " + item_ + " : riga ignorata (" + u.Problem + "), " +
               std::to_string(ignoredTrace_.Total()) + " in tutto");
}

}  // namespace qv
