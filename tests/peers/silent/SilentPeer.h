#pragma once
// A TCP peer on 127.0.0.1 (free port) that accepts connections and never answers. Given
// an upstream port it relays every connection to that server instead, both ways, until
// Silence(): from then on what clients send is read and dropped and nothing comes back,
// while their connections stay open. A server that stops answering mid-statement.

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace qv::peers {

class TSilentPeer {
 public:
  // upstreamPort 0: silent from the start.
  explicit TSilentPeer(int upstreamPort = 0);
  ~TSilentPeer();
  TSilentPeer(const TSilentPeer&) = delete;
  TSilentPeer& operator=(const TSilentPeer&) = delete;

  int Port() const { return port_; }
  void Silence() { silent_.store(true); }
  // Connections accepted so far.
  int Accepted() const { return accepted_.load(); }
  // Open connections whose client has sent nothing yet: a database client waiting in its
  // handshake for the server's first word.
  int Waiting() const { return waiting_.load(); }

 private:
  struct Link {
    int client = -1;
    int upstream = -1;
    bool spoke = false;  // the client sent something
  };
  void CountWaiting();
  void Run();
  void Accept();
  // False when the link ended.
  bool Move(int from, int to);

  int upstreamPort_;
  int listen_ = -1;
  int port_ = 0;
  int wake_[2] = {-1, -1};
  std::atomic<bool> silent_{false};
  std::atomic<bool> stop_{false};
  std::atomic<int> accepted_{0};
  std::atomic<int> waiting_{0};
  std::vector<Link> links_;  // peer thread only
  std::thread thread_;
};

}  // namespace qv::peers
