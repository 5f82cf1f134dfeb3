#pragma once
// A scripted IW T3 Open line server for tests and benchmarks: listens on 127.0.0.1 on a
// free port, records the lines its clients send (the subscribe lines name the item of
// each connection), and sends what the test tells it to one item's connection: given
// lines, raw bytes, bursts, slow trickles; it drops connections on demand.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace qv::peers {

class TT3LineServer {
 public:
  TT3LineServer();
  ~TT3LineServer();
  TT3LineServer(const TT3LineServer&) = delete;
  TT3LineServer& operator=(const TT3LineServer&) = delete;

  int Port() const { return port_; }
  // New connections are refused from now on (connections already open stay).
  void StopListening();

  // The item named by a subscribe line, or "" for a connection that sent none.
  static std::string ItemOfSubscribeLine(std::string_view line);

  // Waits until the item has an open connection that sent its subscribe line.
  bool WaitForSubscription(const std::string& item, int timeoutMs);
  // Waits until exactly n connections are open.
  bool WaitForOpenConnections(std::size_t n, int timeoutMs);
  std::size_t OpenConnections() const;
  // Subscribe lines received for the item since the start.
  std::size_t SubscriptionCount(const std::string& item) const;
  // Every line received from any client, in arrival order.
  std::vector<std::string> Received() const;

  // Sends to the newest open connection of the item ("" = a connection that subscribed to
  // nothing). False when there is none or the send failed.
  bool Send(const std::string& item, std::string_view bytes);
  bool SendLines(const std::string& item, const std::vector<std::string>& lines);
  // Sends the bytes in chunks of chunk bytes with a pause between them.
  bool SendSlowly(const std::string& item, std::string_view bytes, std::size_t chunk, int pauseMs);
  // Closes every open connection of the item.
  void Drop(const std::string& item);
  void DropAll();

 private:
  struct Connection {
    int Fd = -1;
    std::string Item;
    bool Subscribed = false;
    bool Open = true;
    std::mutex SendMutex;
    std::thread Reader;
  };

  void AcceptLoop();
  void ReadLoop(std::shared_ptr<Connection> c);
  std::shared_ptr<Connection> Newest(const std::string& item) const;
  template <class Pred>
  bool WaitUntil(int timeoutMs, Pred pred);

  int listenFd_ = -1;
  int port_ = 0;
  int wakePipe_[2] = {-1, -1};
  std::thread acceptThread_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::shared_ptr<Connection>> connections_;
  std::vector<std::string> received_;
  bool stopping_ = false;
};

}  // namespace qv::peers
