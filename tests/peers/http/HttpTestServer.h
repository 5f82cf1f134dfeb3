#pragma once
// A scripted HTTP server for tests: listens on 127.0.0.1 on a free port, on a thread of
// its own (the test's thread may block or run its own event loop), and answers each path
// as the test scripts it, with the faults a client must survive. Paths not scripted are
// served from a folder when one is set, else answered 404. Every answer closes its
// connection. Methods GET and HEAD.
//
//   qvtest::HttpTestServer http;
//   http.Serve("/a.txt", {.body = "hello"});
//   http.Serve("/slow", {.body = big, .fault = HttpRoute::Fault::Trickle});
//   client.Get(http.Url("/a.txt"), ...);

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QThread;

namespace qvtest {

struct HttpRoute {
  enum class Fault {
    None,         // status, headers and body as given
    StallBefore,  // reads the request and never answers
    StallInBody,  // headers and the first half of the body, then silence
    ShortBody,    // announces the whole body, sends half, closes
    Trickle,      // the body in small pieces with pauses
    Drop,         // closes the connection without a word
  };
  int status = 200;
  std::string body;
  Fault fault = Fault::None;
  std::string location;            // Location header (give a 3xx status with it)
  std::string lastModified;        // Last-Modified header when not empty (see HttpDate)
  std::string setCookie;           // Set-Cookie header when not empty
  std::int64_t generatedBytes = 0; // > 0: a body of that many bytes made while sending
  bool announceLength = true;      // false: no Content-Length, the body ends with the connection
  int trickleBytes = 16;           // Trickle: bytes per piece ...
  int tricklePauseMs = 250;        // ... and the pause between pieces
};

struct HttpShared;

class HttpTestServer {
 public:
  HttpTestServer();
  ~HttpTestServer();
  HttpTestServer(const HttpTestServer&) = delete;
  HttpTestServer& operator=(const HttpTestServer&) = delete;

  int Port() const { return port_; }
  // "http://127.0.0.1:<port>" + path.
  std::string Url(std::string_view path) const;

  // Scripts one path (without query); replaces an earlier script of it.
  void Serve(const std::string& path, HttpRoute route);
  // Paths not scripted: the file below folder with that relative path, or 404.
  void ServeFolder(const std::filesystem::path& folder);

  // Requests received for the path (any method) since the start.
  int Hits(const std::string& path) const;
  // "GET /a.txt", "HEAD /b" ... in arrival order.
  std::vector<std::string> Requests() const;
  // The request line and header lines of each request, in arrival order.
  std::vector<std::string> RequestHeads() const;
  // Connections the server still holds open (a stalled answer stays open until the
  // client goes away).
  int OpenConnections() const;

  // The server stops: it listens no more and connections to its port are refused, until
  // Restart listens on the same port again. Both return once done.
  void Stop();
  void Restart();

  // An HTTP date ("Tue, 05 Mar 2024 14:07:00 GMT") for Last-Modified.
  static std::string HttpDate(std::time_t t);

 private:
  std::unique_ptr<HttpShared> shared_;
  std::unique_ptr<QThread> thread_;
  int port_ = 0;
};

}  // namespace qvtest
