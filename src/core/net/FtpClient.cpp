/*
 * Runs FTP operations on the client's worker thread over one libcurl easy handle, which an
 * FtpSession keeps between calls so the open control connection can be reused. Each public
 * operation hands Run a step. Run snapshots the account, passive flag and limits into an FtpJob,
 * creates the handle on first use, runs the step, then checks whether the server closed the
 * control socket and publishes the login state to connected_. Every step builds a Transfer, which
 * resets the handle and reapplies the shared options before using a URL built from the session's
 * folder state. The folder is tracked locally as a list of names and committed only after the
 * server accepts it.
 */
#include "net/FtpClient.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdio>

#include "net/CurlText.h"
#include "util/CheckedFile.h"
#include "util/DateTimeSerial.h"
#include "util/SafeNames.h"
#include "util/Text.h"
#include "util/Trace.h"

namespace qv::net {

namespace detail {

// State carried from one step to the next: Run hands this same object to every step, and the
// worker's exit hook frees easy.
struct FtpSession {  // worker thread only
  NetWorker* worker = nullptr;
  CURL* easy = nullptr;
  bool loggedIn = false;
  bool absolute = false;           // dir counts from the root, else from the login folder
  // Only a successful ChangeDir overwrites this, so List, Download and Upload build URLs from a
  // folder the server last accepted.
  std::vector<std::string> dir;    // plain names
};

// A copy of the client's settings taken when the operation is queued, so a later SetAccount or
// SetPassive affects only operations called after it.
struct FtpJob {
  FtpAccount account;
  bool passive = true;
  NetLimits limits;
};

}  // namespace detail

using detail::FtpJob;
using detail::FtpSession;

namespace {

FtpReply Failure(NetError error, std::string text) {
  FtpReply r;
  r.error = error;
  r.errorText = std::move(text);
  return r;
}

// Control characters shown as "?": a name from the server may hold anything.
std::string Printable(std::string_view text) {
  // Cut to 200 bytes so a very long name cannot fill a trace line or an error text.
  std::string out(text.substr(0, 200));
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  return out;
}

// Allows only letters, digits, '.', '-', '_' and ':', so the host cannot bring a path, user info
// or '@' into the URL that BaseUrl builds; an empty host fails.
bool PlainHost(const std::string& host) {
  if (host.empty()) return false;
  for (char c : host)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_' && c != ':') return false;
  return true;
}

std::string BaseUrl(const FtpAccount& a) {
  const std::string host = a.host.find(':') != std::string::npos ? "[" + a.host + "]" : a.host;
  return "ftp://" + host + ":" + std::to_string(a.port) + "/";
}

// Every folder URL ends in "/", which makes libcurl treat it as a folder; Download and Upload
// append the encoded file name after it.
std::string FolderUrl(const FtpAccount& a, bool absolute, const std::vector<std::string>& dir) {
  std::string url = BaseUrl(a);
  if (absolute) url += "%2F/";  // curl starts with "CWD /"
  for (const std::string& part : dir) url += PercentEncodeSegment(part) + "/";
  return url;
}

// The server closed the control connection (it may have said why first).
bool PeerClosed(int fd) {
  // A zero time-out makes poll only look without waiting; POLLRDHUP, a hang-up or an error means
  // the peer has shut its side.
  pollfd p{fd, POLLIN | POLLRDHUP, 0};
  if (::poll(&p, 1, 0) <= 0) return false;
  if (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) return true;
  char c;
  // If the socket is readable, a peek returning 0 means end of stream; a pending reply byte (peek
  // returns 1) still counts as open and stays unread.
  return ::recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

// One transfer on the session's handle with the options every operation shares.
class Transfer {
 public:
  // curl_easy_reset clears every option left by the previous operation (NOBODY, UPLOAD, read
  // callbacks) but keeps the handle's live connections, so the control connection is reused and no
  // earlier setting carries into this transfer.
  Transfer(CURL* easy, NetWorker& worker, const FtpJob& job, const std::string& url) : easy_(easy), job_(job) {
    curl_easy_reset(easy_);
    curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, errorBuffer_);
    worker.Prepare(easy_, job.limits);
    curl_easy_setopt(easy_, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(easy_, CURLOPT_USERNAME, job.account.user.c_str());
    curl_easy_setopt(easy_, CURLOPT_PASSWORD, job.account.password.c_str());
    // CURLUSESSL_TRY asks for TLS and continues in plain text when the server declines it.
    curl_easy_setopt(easy_, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_TRY));
    // "-" lets libcurl choose the local address of the control connection for active-mode data
    // connections.
    if (!job.passive) curl_easy_setopt(easy_, CURLOPT_FTPPORT, "-");
    sink_.Attach(easy_, job.limits.maxBytes);
  }
  // The handle lives on in the session after this object is gone, so libcurl must not keep a
  // pointer to the buffer that dies here.
  ~Transfer() { curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, nullptr); }

  CURL* Easy() { return easy_; }
  std::string& Body() { return sink_.data; }

  // A transfer that ended past the cap is a failure even when libcurl reports success. TooLarge
  // gets its own text; any other libcurl text goes through Redacted with the password, user and
  // host.
  FtpReply Perform(NetWorker& worker, const std::atomic<bool>& cancelled) {
    const CURLcode rc = worker.Perform(easy_, cancelled);
    if (rc == CURLE_OK && !sink_.overCap) return {};
    const NetError kind = KindOf(rc, sink_.overCap);
    if (kind == NetError::TooLarge) return Failure(kind, "more than " + std::to_string(job_.limits.maxBytes) + " bytes");
    const FtpAccount& a = job_.account;
    return Failure(kind, Redacted(CurlErrorText(rc, errorBuffer_), {a.password, a.user, a.host}));
  }

 private:
  CURL* easy_;
  // A reference is enough because the FtpJob lives in Run's lambda for the whole step, longer than
  // any Transfer.
  const FtpJob& job_;
  char errorBuffer_[CURL_ERROR_SIZE] = {};
  BodySink sink_;
};

FtpReply NotConnected() { return Failure(NetError::Other, "Not connected."); }

// Splits the body on '\n' and skips blank lines and the "total N" header. For example "total
// 8\r\n-rw-r--r-- 1 u g 5 Mar  5 14:07 a.txt\r\n" yields one entry named "a.txt". Lines that do
// not parse, and names IsPlainFtpName refuses, are traced and dropped, so each returned name
// passes the same check that Download and Upload make. now is read once, so every line is dated
// against the same clock reading.
std::vector<FtpEntry> ReadListing(const std::string& body) {
  std::vector<FtpEntry> entries;
  const DateTime now = Now();
  std::size_t start = 0;
  while (start < body.size()) {
    std::size_t end = body.find('\n', start);
    if (end == std::string::npos) end = body.size();
    const std::string_view line(body.data() + start, end - start);
    // When the last line has no '\n', end + 1 steps past the size and the loop test ends the loop.
    start = end + 1;
    if (line.find_first_not_of(" \t\r") == std::string_view::npos || line.rfind("total ", 0) == 0) continue;
    std::optional<FtpEntry> e = ParseListingLine(line, now);
    if (!e) {
      WriteTrace("FtpClient.List : listing line skipped --> " + Printable(line));
    } else if (!IsPlainFtpName(e->name)) {
      WriteTrace("FtpClient.List : name refused --> " + Printable(e->name));
    } else {
      entries.push_back(std::move(*e));
    }
  }
  return entries;
}

// libcurl read callback: copies at most size*count bytes from the stored offset and advances the
// offset. Once the offset reaches the string's end it returns 0, which tells libcurl the upload is
// complete.
size_t ReadFromString(char* buffer, size_t size, size_t count, void* user) {
  auto* source = static_cast<std::pair<const std::string*, std::size_t>*>(user);
  const std::size_t n = std::min(size * count, source->first->size() - source->second);
  std::copy_n(source->first->data() + source->second, n, buffer);
  source->second += n;
  return n;
}

}  // namespace

// The session's handle is freed through the worker's exit hook, not by this object directly; the
// hook captures a raw pointer into session_.
FtpClient::FtpClient(QObject* parent) : NetClient(parent), session_(std::make_unique<FtpSession>()) {
  session_->worker = &Worker();
  Worker().SetExitHook([s = session_.get()] {
    if (s->easy) curl_easy_cleanup(s->easy);
    s->easy = nullptr;
  });
}

// CloseWorker runs in the destructor body, before any members are destroyed, because queued steps
// and the exit hook point into session_.
FtpClient::~FtpClient() { CloseWorker(); }

// The job is built here on the calling thread. The lambda reaches session_ only when the worker
// runs it.
void FtpClient::Run(QObject* receiver, Done done, Step step) {
  FtpJob job{account_, passive_, Limits()};
  Start<FtpReply>(receiver, std::move(done),
                  [this, job = std::move(job), step = std::move(step)](const std::atomic<bool>& cancelled) {
                    FtpSession& s = *session_;
                    if (!s.easy) s.easy = curl_easy_init();
                    // The handle is created lazily and then kept. If curl_easy_init fails, the
                    // step is skipped and the next operation tries again.
                    FtpReply reply = s.easy ? step(s, job, cancelled) : Failure(NetError::Other, "libcurl could not start");
                    // A failure, a cancel or the server may have closed the control connection.
                    const int control = s.worker->OldestSocket();
                    // loggedIn survives only if the step left it set and the oldest socket, taken
                    // as the control connection, is still open. A server that timed out the
                    // session therefore shows as Connected() false after the next operation.
                    s.loggedIn = s.loggedIn && control >= 0 && !PeerClosed(control);
                    // Atomic, so Connected() can read it on the client's thread while the worker
                    // writes it.
                    connected_.store(s.loggedIn);
                    return reply;
                  });
}

void FtpClient::Connect(QObject* receiver, Done done) {
  Run(receiver, std::move(done), [](FtpSession& s, const FtpJob& job, const std::atomic<bool>& cancelled) {
    // Drops any earlier connection so the login below opens a fresh control connection with the
    // current account.
    s.worker->CloseConnections();
    s.loggedIn = false;
    s.absolute = false;
    s.dir.clear();
    // Checked before any URL is built, so an odd host never reaches libcurl.
    if (!PlainHost(job.account.host)) return Failure(NetError::Refused, "Bad host name.");
    Transfer t(s.easy, *s.worker, job, BaseUrl(job.account));
    // NOBODY on the root folder URL makes libcurl connect and log in without fetching a listing,
    // which is how the login is tested.
    curl_easy_setopt(t.Easy(), CURLOPT_NOBODY, 1L);
    FtpReply reply = t.Perform(*s.worker, cancelled);
    s.loggedIn = reply.Ok();
    return reply;
  });
}

void FtpClient::Disconnect(QObject* receiver, Done done) {
  Run(receiver, std::move(done), [](FtpSession& s, const FtpJob&, const std::atomic<bool>&) {
    const int control = s.worker->OldestSocket();
    // This must be checked before CloseConnections, which removes the socket. Without a login the
    // result is success.
    const bool closedFirst = s.loggedIn && control >= 0 && PeerClosed(control);
    s.worker->CloseConnections();
    s.loggedIn = false;
    return closedFirst ? Failure(NetError::ClosedByServer, "Connection Closed Gracefully.") : FtpReply{};
  });
}

// Works on copies of absolute and dir, so a refused path leaves the session's folder unchanged.
// For example, from relative {"site"}, "levels/old" tries {"site","levels","old"}, and "/pub"
// tries absolute {"pub"}.
void FtpClient::ChangeDir(const std::string& path, QObject* receiver, Done done) {
  Run(receiver, std::move(done), [path](FtpSession& s, const FtpJob& job, const std::atomic<bool>& cancelled) {
    if (!s.loggedIn) return NotConnected();
    bool absolute = s.absolute;
    std::vector<std::string> dir = s.dir;
    if (!path.empty() && path.front() == '/') {
      absolute = true;
      dir.clear();
    }
    for (const std::string& part : SplitString('/', path)) {
      // Skips the empty parts that "//" or a leading or trailing "/" produce.
      if (part.empty()) continue;
      // This check also refuses "." and "..", so the stored folder only ever goes downward and
      // never needs resolving.
      if (!IsPlainFtpName(part)) return Failure(NetError::Refused, "Not a plain folder name: " + Printable(part));
      dir.push_back(part);
    }
    Transfer t(s.easy, *s.worker, job, FolderUrl(job.account, absolute, dir));
    // With NOBODY, libcurl changes into each folder of the URL without listing, so a missing
    // folder fails here.
    curl_easy_setopt(t.Easy(), CURLOPT_NOBODY, 1L);
    FtpReply reply = t.Perform(*s.worker, cancelled);
    if (reply.Ok()) {
      s.absolute = absolute;
      s.dir = std::move(dir);
    }
    return reply;
  });
}

void FtpClient::List(QObject* receiver, Done done) {
  Run(receiver, std::move(done), [](FtpSession& s, const FtpJob& job, const std::atomic<bool>& cancelled) {
    if (!s.loggedIn) return NotConnected();
    Transfer t(s.easy, *s.worker, job, FolderUrl(job.account, s.absolute, s.dir));
    // Without NOBODY, a URL ending in "/" makes libcurl fetch the detailed listing as the body,
    // capped like any other body.
    FtpReply reply = t.Perform(*s.worker, cancelled);
    if (reply.Ok()) reply.entries = ReadListing(t.Body());
    return reply;
  });
}

void FtpClient::Download(const std::string& remoteName, const std::filesystem::path& localFile, QObject* receiver,
                         Done done) {
  Run(receiver, std::move(done),
      [remoteName, localFile](FtpSession& s, const FtpJob& job, const std::atomic<bool>& cancelled) {
        if (!s.loggedIn) return NotConnected();
        if (!IsPlainFtpName(remoteName)) return Failure(NetError::Refused, "Not a plain file name: " + Printable(remoteName));
        Transfer t(s.easy, *s.worker, job, FolderUrl(job.account, s.absolute, s.dir) + PercentEncodeSegment(remoteName));
        FtpReply reply = t.Perform(*s.worker, cancelled);
        // The body is held in memory up to the cap and written only after the whole transfer
        // succeeded, so a failed download leaves localFile alone.
        if (reply.Ok() && !WriteFileAtomic(localFile, t.Body()))
          return Failure(NetError::LocalFile, "Cannot write " + localFile.string());
        return reply;
      });
}

void FtpClient::Upload(const std::filesystem::path& localFile, const std::string& remoteName, QObject* receiver,
                       Done done) {
  Run(receiver, std::move(done),
      [localFile, remoteName](FtpSession& s, const FtpJob& job, const std::atomic<bool>& cancelled) {
        if (!s.loggedIn) return NotConnected();
        if (!IsPlainFtpName(remoteName)) return Failure(NetError::Refused, "Not a plain file name: " + Printable(remoteName));
        // A negative cap is read as 0. The file is read whole before the server is contacted, so a
        // file that is too big or unreadable fails without any transfer.
        TCheckedText text = ReadCheckedFile(localFile, static_cast<std::uintmax_t>(std::max<std::int64_t>(job.limits.maxBytes, 0)));
        if (text.Check == TFileCheck::TooBig)
          return Failure(NetError::TooLarge, "more than " + std::to_string(job.limits.maxBytes) + " bytes");
        if (!text) return Failure(NetError::LocalFile, "Cannot read " + localFile.string());
        const std::string content = std::move(text.Text);

        Transfer t(s.easy, *s.worker, job, FolderUrl(job.account, s.absolute, s.dir) + PercentEncodeSegment(remoteName));
        // source lives in this lambda and outlives Perform, the only time libcurl calls
        // ReadFromString with it.
        std::pair<const std::string*, std::size_t> source{&content, 0};
        curl_easy_setopt(t.Easy(), CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(t.Easy(), CURLOPT_READFUNCTION, &ReadFromString);
        curl_easy_setopt(t.Easy(), CURLOPT_READDATA, &source);
        curl_easy_setopt(t.Easy(), CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(content.size()));
        return t.Perform(*s.worker, cancelled);
      });
}

}  // namespace qv::net
