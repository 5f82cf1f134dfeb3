/*
 * Relays loopback TCP connections to an upstream port, or swallows them, all on one poll thread.
 * The constructor binds a free loopback port, opens a wake pipe and starts Run, which polls the
 * pipe, the listening socket and both sockets of each link with a 100 ms timeout. Accept adds
 * links, Move copies one read at a time, and after each round closed links are removed and the
 * waiting count is recomputed. links_ is used only by that thread; the test thread sees only the
 * atomics. The destructor sets stop_, writes to the pipe so poll returns, joins, then closes what
 * is left.
 */
#include "peers/silent/SilentPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

namespace qv::peers {

namespace {

int ConnectLoopback(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
  if (fd >= 0) ::close(fd);
  return -1;
}

}  // namespace

TSilentPeer::TSilentPeer(int upstreamPort) : upstreamPort_(upstreamPort) {
  listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  // sin_port is still 0 from the zeroed struct, so bind picks a free port and getsockname writes
  // it back into a; any failure, the wake pipe included, throws before the thread starts.
  if (listen_ < 0 || ::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listen_, 16) != 0 ||
      ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len) != 0 || ::pipe(wake_) != 0)
    throw std::runtime_error("TSilentPeer: cannot listen on 127.0.0.1");
  port_ = ntohs(a.sin_port);
  thread_ = std::thread([this] { Run(); });
}

TSilentPeer::~TSilentPeer() {
  // stop_ is set before the wake byte, so the loop sees it right after poll returns.
  stop_.store(true);
  char c = 0;
  (void)!::write(wake_[1], &c, 1);
  thread_.join();
  for (const Link& l : links_) {
    ::close(l.client);
    if (l.upstream >= 0) ::close(l.upstream);
  }
  ::close(listen_);
  ::close(wake_[0]);
  ::close(wake_[1]);
}

void TSilentPeer::Run() {
  while (!stop_.load()) {
    // A link without upstream still gets a slot with no events, keeping link k at 2+2k and 3+2k;
    // poll skips negative descriptors.
    std::vector<pollfd> fds{{wake_[0], POLLIN, 0}, {listen_, POLLIN, 0}};
    for (const Link& l : links_) {
      fds.push_back({l.client, POLLIN, 0});
      fds.push_back({l.upstream, static_cast<short>(l.upstream >= 0 ? POLLIN : 0), 0});
    }
    // A timeout or an error goes round again so stop_ is rechecked and the set is rebuilt.
    if (::poll(fds.data(), fds.size(), 100) <= 0) continue;
    // Accept may append a link that has no entry in fds, so only the links present at poll time
    // are checked.
    const std::size_t polled = links_.size();
    if (fds[1].revents & POLLIN) Accept();
    for (std::size_t k = 0; k < polled; ++k) {
      Link& l = links_[k];
      bool open = true;
      // POLLHUP and POLLERR also go to Move, whose read then returns 0 or fails, ending the link.
      if (fds[2 + 2 * k].revents & (POLLIN | POLLHUP | POLLERR)) {
        open = Move(l.client, l.upstream);
        l.spoke = true;
      }
      if (open && l.upstream >= 0 && (fds[3 + 2 * k].revents & (POLLIN | POLLHUP | POLLERR)))
        open = Move(l.upstream, l.client);
      if (!open) {
        ::close(l.client);
        if (l.upstream >= 0) ::close(l.upstream);
        // Closed links are only marked here and erased after the loop, so index k keeps matching
        // fds.
        l = {-1, -1};
      }
    }
    std::erase_if(links_, [](const Link& l) { return l.client < 0; });
    CountWaiting();
  }
}

void TSilentPeer::CountWaiting() {
  waiting_.store(static_cast<int>(std::count_if(links_.begin(), links_.end(), [](const Link& l) { return !l.spoke; })));
}

void TSilentPeer::Accept() {
  const int c = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
  if (c < 0) return;
  accepted_.fetch_add(1);
  // A client accepted after Silence, or with upstream port 0, never gets an upstream; a failed
  // connect gives -1 too.
  const int u = upstreamPort_ > 0 && !silent_.load() ? ConnectLoopback(upstreamPort_) : -1;
  links_.push_back({c, u, false});
}

bool TSilentPeer::Move(int from, int to) {
  char buf[16384];
  const ssize_t n = ::read(from, buf, sizeof buf);
  if (n <= 0) return false;
  // The data is still read so poll stops reporting it; returning true keeps the client connected.
  if (silent_.load() || to < 0) return true;  // dropped: nothing answers
  for (ssize_t done = 0; done < n;) {
    const ssize_t w = ::send(to, buf + done, static_cast<std::size_t>(n - done), MSG_NOSIGNAL);
    if (w <= 0) return false;
    done += w;
  }
  return true;
}

}  // namespace qv::peers
