/*
 * Turns a host and port into socket addresses. A numeric host is parsed on the caller's thread,
 * while a name is resolved on a detached thread that fills a shared PendingLookup. The caller
 * meanwhile asks keepWaiting between short waits. Failures leave their reason in why.
 */
#include "sources/HostResolve.h"

#include <netdb.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

namespace qv {

namespace {

// How often the waiting caller asks keepWaiting, so giving up takes at most about this long.
constexpr auto WaitSlice = std::chrono::milliseconds(20);

std::vector<TResolvedAddress> Lookup(const std::string& host, int port, int flags, std::string& why, int* rcOut) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = flags;
  addrinfo* found = nullptr;
  const int rc = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
  if (rcOut) *rcOut = rc;
  std::vector<TResolvedAddress> out;
  if (rc != 0 || !found) {
    why = "indirizzo " + host + ": " + ::gai_strerror(rc);
    return out;
  }
  for (addrinfo* a = found; a; a = a->ai_next) {
    // Keeps the copy into sockaddr_storage within its size.
    if (a->ai_addrlen > sizeof(sockaddr_storage)) continue;
    TResolvedAddress r;
    r.family = a->ai_family;
    std::memcpy(&r.addr, a->ai_addr, a->ai_addrlen);
    r.len = a->ai_addrlen;
    out.push_back(r);
  }
  ::freeaddrinfo(found);
  return out;
}

// What the helper thread and the waiting caller share; the last one to let go frees it.
struct PendingLookup {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  std::vector<TResolvedAddress> addresses;
  std::string why;
};

}  // namespace

std::vector<TResolvedAddress> SystemHostLookup(const std::string& host, int port, std::string& why) {
  return Lookup(host, port, 0, why, nullptr);
}

std::vector<TResolvedAddress> ResolveHost(const std::string& host, int port, const std::function<bool()>& keepWaiting,
                                          std::string& why, const THostLookup& lookup) {
  int rc = 0;
  // With AI_NUMERICHOST no resolver is asked; EAI_NONAME means the host is a name, and any other
  // failure is final.
  std::vector<TResolvedAddress> numeric = Lookup(host, port, AI_NUMERICHOST, why, &rc);
  if (!numeric.empty() || rc != EAI_NONAME) return numeric;
  // Drops the reason left by the numeric attempt.
  why.clear();

  auto pending = std::make_shared<PendingLookup>();
  THostLookup look = lookup ? lookup : THostLookup(SystemHostLookup);
  // Detached on purpose: a resolver that hangs must not hold whoever waits; the thread
  // touches only the shared state and ends with the look-up.
  std::thread([pending, look, host, port] {
    std::string w;
    auto found = look(host, port, w);
    {
      std::lock_guard lock(pending->mutex);
      pending->addresses = std::move(found);
      pending->why = std::move(w);
      pending->finished = true;
    }
    pending->done.notify_all();
  }).detach();

  std::unique_lock lock(pending->mutex);
  // wait_for returns false after each slice that ends without a result; for example, keepWaiting
  // turning false at 50 ms ends the wait at the 60 ms check.
  while (!pending->done.wait_for(lock, WaitSlice, [&] { return pending->finished; })) {
    if (!keepWaiting()) {
      why = "indirizzo " + host + ": ricerca interrotta";
      return {};
    }
  }
  why = pending->why;
  // The helper set finished under the lock after its last write, so the addresses can be moved
  // out.
  return std::move(pending->addresses);
}

}  // namespace qv
