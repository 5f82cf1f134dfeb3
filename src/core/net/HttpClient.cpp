/*
 * Runs each HTTP GET or HEAD on the client's worker with a fresh libcurl easy handle; the cookie
 * store is the only state shared between requests. Send copies the URL, target, verdict, limits
 * and cookie share into an HttpJob. RunHttp sets the options, performs the transfer and maps the
 * outcome to a NetError, accepting only 2xx statuses; it then either puts the body in the reply or
 * hands it to SaveJudged. SaveJudged writes the body beside the target, asks the verdict, and
 * renames only an accepted copy over the target.
 */
#include "net/HttpClient.h"

#include <chrono>
#include <exception>
#include <optional>
#include <string_view>
#include <system_error>

#include "net/CurlText.h"
#include "util/DateTimeSerial.h"
#include "util/SafeNames.h"

namespace qv::net {

namespace {

// Moved by value into the worker lambda, so the request needs none of the caller's objects once
// Send returns.
struct HttpJob {
  std::string url;
  bool head = false;
  std::filesystem::path saveTo;
  HttpClient::Verdict verdict;
  NetLimits limits;
  CURLSH* cookies = nullptr;  // the client's, used by one transfer at a time
};

void SetHttpOptions(CURL* easy, const HttpJob& job) {
  curl_easy_setopt(easy, CURLOPT_URL, job.url.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  // At most 5 redirects, each only to http or https, so a redirect cannot switch to another
  // protocol.
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
  // Makes libcurl read Last-Modified, which is then available through CURLINFO_FILETIME_T.
  curl_easy_setopt(easy, CURLOPT_FILETIME, 1L);
  curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");  // cookies on, in memory only
  if (job.cookies) curl_easy_setopt(easy, CURLOPT_SHARE, job.cookies);  // kept between requests
  curl_easy_setopt(easy, CURLOPT_USERAGENT, "Mozilla/3.0 (compatible; Indy Library)");
  if (job.head) curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
}

// Turns any throw into a refusal so a failing reader cannot end the worker. An exception with an
// empty what() gets a fixed text, because an empty string would mean the copy was accepted.
std::string VerdictOn(const HttpJob& job, const std::filesystem::path& copy, const std::atomic<bool>& cancelled) {
  try {
    return job.verdict(copy, cancelled);
  } catch (const std::exception& e) {
    return e.what()[0] ? e.what() : "refused by its reader";
  } catch (...) {
    return "refused by its reader";
  }
}

// The body on disk beside the target, judged by the verdict, then renamed over the target;
// a refused or unwritable copy is removed and the target stays as it was.
void SaveJudged(const HttpJob& job, std::string_view body, const std::atomic<bool>& cancelled, HttpReply& reply) {
  const std::optional<std::filesystem::path> copy = WriteFileAside(job.saveTo, body);
  if (!copy) {
    reply.error = NetError::LocalFile;
    reply.errorText = "cannot write " + job.saveTo.string();
    return;
  }
  const std::string refused = job.verdict ? VerdictOn(job, *copy, cancelled) : std::string();
  std::error_code ec;
  // rename replaces the target in one step. If it fails, the copy is removed below and the target
  // keeps its old content.
  if (refused.empty()) std::filesystem::rename(*copy, job.saveTo, ec);
  if (refused.empty() && !ec) return;
  std::error_code removed;
  std::filesystem::remove(*copy, removed);
  // Unreadable when the verdict refused the copy, LocalFile when the rename failed.
  reply.error = refused.empty() ? NetError::LocalFile : NetError::Unreadable;
  reply.errorText = refused.empty() ? "cannot write " + job.saveTo.string() : refused;
}

// A new handle for every request, so no option carries over from an earlier one.
HttpReply RunHttp(NetWorker& worker, const HttpJob& job, const std::atomic<bool>& cancelled) {
  HttpReply reply;
  CURL* easy = curl_easy_init();
  if (!easy) {
    reply.error = NetError::Other;
    reply.errorText = "libcurl could not start a transfer";
    return reply;
  }
  // The buffer must outlive every libcurl call on easy; the last is curl_easy_cleanup below.
  char errorBuffer[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer);
  worker.Prepare(easy, job.limits);
  SetHttpOptions(easy, job);
  // Never a copy kept by a proxy or cache: the server's files change under the same name.
  curl_slist* headers = curl_slist_append(nullptr, "Accept: text/html, */*");
  headers = curl_slist_append(headers, "Cache-Control: no-cache");
  headers = curl_slist_append(headers, "Pragma: no-cache");
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
  BodySink sink;
  sink.Attach(easy, job.limits.maxBytes);

  const CURLcode rc = worker.Perform(easy, cancelled);
  // The status and file time are read even after a failure, so the reply can still carry the
  // status of a cut transfer.
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &reply.status);
  curl_off_t filetime = -1;
  // A file time of -1 means the server sent no Last-Modified, and lastModified stays empty.
  if (curl_easy_getinfo(easy, CURLINFO_FILETIME_T, &filetime) == CURLE_OK && filetime >= 0)
    reply.lastModified = FromTimePoint(std::chrono::system_clock::from_time_t(static_cast<std::time_t>(filetime)));
  // overCap is tested before rc, so a transfer ended at the cap reports the size text instead of
  // libcurl's error.
  reply.error = KindOf(rc, sink.overCap);
  if (sink.overCap)
    reply.errorText = "more than " + std::to_string(job.limits.maxBytes) + " bytes";
  else if (rc != CURLE_OK)
    reply.errorText = Redacted(CurlErrorText(rc, errorBuffer));
  else if (reply.status < 200 || reply.status > 299) {
    reply.error = NetError::HttpStatus;
    reply.errorText = "HTTP " + std::to_string(reply.status);
  }
  // Freed only after the transfer and getinfo, because libcurl uses the header list while
  // performing.
  curl_slist_free_all(headers);
  curl_easy_cleanup(easy);

  // A failed request never writes the target file.
  if (!reply.Ok()) return reply;
  if (!job.saveTo.empty()) {
    SaveJudged(job, sink.data, cancelled, reply);
  } else {
    reply.body = std::move(sink.data);
  }
  return reply;
}

}  // namespace

// The share holds only cookies and is given to each handle RunHttp creates. No lock callbacks are
// set, so it depends on transfers running one at a time.
HttpClient::HttpClient(QObject* parent) : NetClient(parent), cookies_(curl_share_init()) {
  if (cookies_) curl_share_setopt(cookies_, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
}

HttpClient::~HttpClient() {
  CloseWorker();  // no transfer uses the cookies any more
  if (cookies_) curl_share_cleanup(cookies_);
}

void HttpClient::Get(const std::string& url, QObject* receiver, Done done, const std::filesystem::path& saveTo,
                     Verdict verdict) {
  Send(url, false, saveTo, std::move(verdict), receiver, std::move(done));
}

void HttpClient::Head(const std::string& url, QObject* receiver, Done done) {
  Send(url, true, {}, {}, receiver, std::move(done));
}

void HttpClient::Send(const std::string& url, bool head, const std::filesystem::path& saveTo, Verdict verdict,
                      QObject* receiver, Done done) {
  // Limits() is read now, so a changed limit affects only requests sent afterwards.
  HttpJob job{url, head, saveTo, std::move(verdict), Limits(), cookies_};
  Start<HttpReply>(receiver, std::move(done), [this, job = std::move(job)](const std::atomic<bool>& cancelled) {
    return RunHttp(Worker(), job, cancelled);
  });
}

}  // namespace qv::net
