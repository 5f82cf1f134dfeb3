/*
 * Runs a line server on loopback for tests, with one accept thread and one reader thread per
 * connection. They share connections_, received_ and stopping_ under mutex_ and notify changed_ on
 * each change, so the Wait functions can block on a predicate. Readers split bytes into lines,
 * record each and take a connection's item from its first subscribe line; Send and its wrappers
 * write to the newest open connection of an item under that connection's SendMutex. StopListening
 * and the destructor wake AcceptLoop through wakePipe_ so it closes the listener; the destructor
 * then shuts down, joins and closes every connection.
 */
#include "peers/t3/T3LineServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <stdexcept>

namespace qv::peers {

TT3LineServer::TT3LineServer() {
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0) throw std::runtime_error("T3 server: socket");
  const int one = 1;
  ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 makes bind pick a free port, read back by getsockname.
  addr.sin_port = 0;
  if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listenFd_, 64) != 0)
    throw std::runtime_error("T3 server: bind/listen");
  socklen_t len = sizeof addr;
  ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  if (::pipe2(wakePipe_, O_CLOEXEC) != 0) throw std::runtime_error("T3 server: pipe");
  acceptThread_ = std::thread([this] { AcceptLoop(); });
}

TT3LineServer::~TT3LineServer() {
  {
    std::lock_guard lock(mutex_);
    // Set under the lock because AcceptLoop reads it under mutex_ after waking.
    stopping_ = true;
  }
  const char b = 0;
  (void)!::write(wakePipe_[1], &b, 1);
  if (acceptThread_.joinable()) acceptThread_.join();
  // Copied out so the joins run without mutex_; each reader locks it before it exits, so joining
  // with it held would deadlock.
  std::vector<std::shared_ptr<Connection>> all;
  {
    std::lock_guard lock(mutex_);
    all = connections_;
  }
  // Shutdown makes each blocked recv return 0 so its reader ends; the descriptors are closed only
  // after the joins.
  for (auto& c : all) ::shutdown(c->Fd, SHUT_RDWR);
  for (auto& c : all)
    if (c->Reader.joinable()) c->Reader.join();
  for (auto& c : all) ::close(c->Fd);
  // AcceptLoop sets listenFd_ to -1 when it closes it, so this closes it only if the loop left by
  // a poll error.
  if (listenFd_ >= 0) ::close(listenFd_);
  ::close(wakePipe_[0]);
  ::close(wakePipe_[1]);
}

void TT3LineServer::StopListening() {
  std::lock_guard lock(mutex_);
  if (listenFd_ >= 0) ::shutdown(listenFd_, SHUT_RDWR);
  // Byte 1 makes AcceptLoop close the listener even though stopping_ is false; the destructor
  // sends 0 and relies on stopping_.
  const char b = 1;
  (void)!::write(wakePipe_[1], &b, 1);
}

void TT3LineServer::AcceptLoop() {
  for (;;) {
    pollfd p[2] = {{listenFd_, POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
    if (::poll(p, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // The wake byte is handled before accept, so a stop seen in the same round as a new client
    // refuses it.
    if (p[1].revents) {
      char b = 0;
      (void)!::read(wakePipe_[0], &b, 1);
      std::lock_guard lock(mutex_);
      if (stopping_ || b == 1) {
        // Stop listening: close the socket so that connects are refused.
        ::close(listenFd_);
        listenFd_ = -1;
        return;
      }
    }
    if (!(p[0].revents & POLLIN)) continue;
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    auto c = std::make_shared<Connection>();
    c->Fd = fd;
    std::lock_guard lock(mutex_);
    // A client accepted while the destructor runs is closed instead of getting a reader that would
    // never be joined.
    if (stopping_) {
      ::close(fd);
      return;
    }
    connections_.push_back(c);
    // The lambda holds its own shared_ptr, and the connection is already in connections_, so the
    // destructor's copy sees this reader.
    c->Reader = std::thread([this, c] { ReadLoop(c); });
    changed_.notify_all();
  }
}

// "function=subscribe|item=ABC|x" gives "ABC", "function=subscribe|item=ABC" gives "ABC" as find
// returns npos, and any other line gives "".
std::string TT3LineServer::ItemOfSubscribeLine(std::string_view line) {
  constexpr std::string_view head = "function=subscribe|item=";
  if (line.substr(0, head.size()) != head) return {};
  line.remove_prefix(head.size());
  return std::string(line.substr(0, line.find('|')));
}

void TT3LineServer::ReadLoop(std::shared_ptr<Connection> c) {
  std::string pending;
  char buf[4096];
  for (;;) {
    // Returns 0 when the client closes or after a shutdown; EINTR is retried.
    const ssize_t n = ::recv(c->Fd, buf, sizeof buf, 0);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      break;
    }
    pending.append(buf, static_cast<std::size_t>(n));
    std::size_t lf;
    // A line may span reads, so an unfinished tail stays in pending; a trailing CR is dropped, so
    // CRLF and LF lines are recorded the same.
    while ((lf = pending.find('\n')) != std::string::npos) {
      std::string line = pending.substr(0, lf);
      pending.erase(0, lf + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      std::lock_guard lock(mutex_);
      received_.push_back(line);
      const std::string item = ItemOfSubscribeLine(line);
      // Only the first subscribe line sets Item; later ones are still recorded and counted by
      // SubscriptionCount.
      if (!item.empty() && !c->Subscribed) {
        c->Item = item;
        c->Subscribed = true;
      }
      changed_.notify_all();
    }
  }
  std::lock_guard lock(mutex_);
  // The connection stays in connections_ with Open false; its descriptor is closed only by the
  // destructor.
  c->Open = false;
  changed_.notify_all();
}

template <class Pred>
bool TT3LineServer::WaitUntil(int timeoutMs, Pred pred) {
  std::unique_lock lock(mutex_);
  // The predicate runs under mutex_, and the result is its value when the wait ends, true or timed
  // out.
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), pred);
}

bool TT3LineServer::WaitForSubscription(const std::string& item, int timeoutMs) {
  return WaitUntil(timeoutMs, [&] {
    for (const auto& c : connections_)
      if (c->Open && c->Subscribed && c->Item == item) return true;
    return false;
  });
}

bool TT3LineServer::WaitForOpenConnections(std::size_t n, int timeoutMs) {
  return WaitUntil(timeoutMs, [&] {
    std::size_t open = 0;
    for (const auto& c : connections_) open += c->Open ? 1 : 0;
    // Exactly n: waiting for 0 succeeds only once every connection has closed.
    return open == n;
  });
}

std::size_t TT3LineServer::OpenConnections() const {
  std::lock_guard lock(mutex_);
  std::size_t open = 0;
  for (const auto& c : connections_) open += c->Open ? 1 : 0;
  return open;
}

std::size_t TT3LineServer::SubscriptionCount(const std::string& item) const {
  std::lock_guard lock(mutex_);
  std::size_t n = 0;
  // Counts lines, not connections, so a client that subscribes twice counts twice.
  for (const auto& line : received_) n += ItemOfSubscribeLine(line) == item ? 1 : 0;
  return n;
}

std::vector<std::string> TT3LineServer::Received() const {
  std::lock_guard lock(mutex_);
  return received_;
}

std::shared_ptr<TT3LineServer::Connection> TT3LineServer::Newest(const std::string& item) const {
  std::lock_guard lock(mutex_);
  // Scans from the back to find the connection accepted last; item "" matches connections that
  // never subscribed.
  for (auto it = connections_.rbegin(); it != connections_.rend(); ++it)
    if ((*it)->Open && (*it)->Item == item) return *it;
  return nullptr;
}

bool TT3LineServer::Send(const std::string& item, std::string_view bytes) {
  const auto c = Newest(item);
  if (!c) return false;
  // SendMutex keeps writes to one connection from interleaving without holding mutex_;
  // MSG_NOSIGNAL makes a send to a closed peer fail instead of raising SIGPIPE.
  std::lock_guard lock(c->SendMutex);
  while (!bytes.empty()) {
    const ssize_t n = ::send(c->Fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool TT3LineServer::SendLines(const std::string& item, const std::vector<std::string>& lines) {
  std::string all;
  // {"a", "b"} becomes "a\nb\n", sent in one Send.
  for (const auto& l : lines) all.append(l).append("\n");
  return Send(item, all);
}

bool TT3LineServer::SendSlowly(const std::string& item, std::string_view bytes, std::size_t chunk, int pauseMs) {
  // Each chunk looks up the newest connection again, so a reconnect mid-way gets the rest; 10
  // bytes in chunks of 4 go as 4, 4, 2 with two pauses.
  if (chunk == 0) chunk = 1;
  while (!bytes.empty()) {
    const std::size_t n = std::min(chunk, bytes.size());
    if (!Send(item, bytes.substr(0, n))) return false;
    bytes.remove_prefix(n);
    if (!bytes.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
  }
  return true;
}

void TT3LineServer::Drop(const std::string& item) {
  std::lock_guard lock(mutex_);
  for (const auto& c : connections_)
    if (c->Open && c->Item == item) ::shutdown(c->Fd, SHUT_RDWR);
}

void TT3LineServer::DropAll() {
  std::lock_guard lock(mutex_);
  for (const auto& c : connections_)
    if (c->Open) ::shutdown(c->Fd, SHUT_RDWR);
}

}  // namespace qv::peers
