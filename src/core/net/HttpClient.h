#pragma once
// HTTP GET and HEAD off the GUI thread.
//
//   auto* http = new qv::net::HttpClient(frame);          // one per frame, dies with it
//   http->Get(url, frame, [](const qv::net::HttpReply& r) {
//     if (r.Ok()) ... r.body ...
//   });
//   http->Get(url, frame, done, downloadDir / name);       // body saved to that file
//   http->Get(url, frame, done, downloadDir / name, verdict); // ... once its reader takes it
//
// Only http and https are spoken, redirects included (at most 5). A transfer ends after
// the connect time-out, when slower than the low-speed limit for its time, or past the
// size cap (NetLimits). A body is a success only when it came whole with a 2xx status;
// a file target is then written under a temporary name beside it and renamed, so a cut or
// failed transfer never leaves a partial file and leaves an existing one untouched. With a
// verdict, the new copy replaces the file only when its reader takes it: a whole answer
// that does not read (empty, an error page sent with 200, a file cut on the server) fails
// with Unreadable and the file keeps its last good content.
// Requests of one client run one after the other, in the order started.

#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "MarketRecords.h"
#include "net/NetClient.h"

namespace qv::net {

struct HttpReply : NetResult {
  long status = 0;        // the last response's HTTP status, 0 when none came
  std::string body;       // the whole body, unless it was saved to a file
  // The Last-Modified header as local wall-clock time; empty when the server sent none.
  std::optional<DateTime> lastModified;
};

class HttpClient : public NetClient {
 public:
  using Done = std::function<void(const HttpReply&)>;
  // The reader's verdict on a new copy, run on the client's worker over the file written
  // beside the target before it is renamed: empty when the reader takes it, else why not
  // (the reply's errorText). It reads the file only; a throw counts as a refusal.
  using Verdict = std::function<std::string(const std::filesystem::path& copy, const std::atomic<bool>& cancelled)>;

  explicit HttpClient(QObject* parent = nullptr);
  ~HttpClient() override;

  // saveTo empty: the body comes in the reply; else it is written to that file (whose
  // folder must exist), when verdict (if any) takes it, and the reply's body stays empty.
  void Get(const std::string& url, QObject* receiver, Done done, const std::filesystem::path& saveTo = {},
           Verdict verdict = {});
  // Status and headers only (lastModified).
  void Head(const std::string& url, QObject* receiver, Done done);

 private:
  // Cookies the server set, sent again with the later requests of this client. Only the
  // worker thread touches it, one transfer at a time.
  CURLSH* cookies_ = nullptr;
  void Send(const std::string& url, bool head, const std::filesystem::path& saveTo, Verdict verdict, QObject* receiver,
            Done done);
};

}  // namespace qv::net
