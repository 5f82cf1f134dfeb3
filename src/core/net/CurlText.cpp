/*
 * Collects a curl transfer's body in a BodySink with a byte cap, and turns curl result codes into
 * NetError kinds and readable text. Attach registers WriteToSink with the sink itself as curl's
 * user pointer, so the sink must outlive the transfer. If a chunk would go past the cap, the
 * callback sets overCap and refuses the chunk. KindOf then reports TooLarge instead of the write
 * error curl returns.
 */
#include "net/CurlText.h"

namespace qv::net {

namespace {

// Worked case: max 1000, 900 bytes held, a 200-byte chunk gives 1100 > 1000, so the chunk is
// refused whole and data keeps its 900 bytes.
size_t WriteToSink(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<BodySink*>(user);
  const size_t n = size * count;
  if (static_cast<std::int64_t>(sink->data.size() + n) > sink->max) {
    sink->overCap = true;
    return CURL_WRITEFUNC_ERROR;
  }
  sink->data.append(data, n);
  return n;
}

}  // namespace

void BodySink::Attach(CURL* easy, std::int64_t maxBytes) {
  max = maxBytes;
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &WriteToSink);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
}

// overCap is checked first because the aborted write shows up as CURLE_WRITE_ERROR, which would
// otherwise map to LocalFile.
NetError KindOf(CURLcode code, bool overCap) {
  if (overCap) return NetError::TooLarge;
  switch (code) {
    case CURLE_OK:
      return NetError::None;
    case CURLE_ABORTED_BY_CALLBACK:
      return NetError::Cancelled;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
    case CURLE_TOO_MANY_REDIRECTS:
      return NetError::Refused;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
      return NetError::Connect;
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_FTP_ACCEPT_TIMEOUT:
      return NetError::Timeout;
    case CURLE_FILESIZE_EXCEEDED:
      return NetError::TooLarge;
    case CURLE_PARTIAL_FILE:
      return NetError::Cut;
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
      return NetError::ClosedByServer;
    case CURLE_LOGIN_DENIED:
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_FTP_COULDNT_RETR_FILE:
    case CURLE_UPLOAD_FAILED:
    case CURLE_QUOTE_ERROR:
    case CURLE_REMOTE_DISK_FULL:
      return NetError::Remote;
    case CURLE_WRITE_ERROR:
    case CURLE_READ_ERROR:
      return NetError::LocalFile;
    default:
      return NetError::Other;
  }
}

// A non-empty error buffer is preferred, with trailing CR and LF removed; a null or empty one
// falls back to curl's generic text for the code.
std::string CurlErrorText(CURLcode code, const char* errorBuffer) {
  if (errorBuffer && *errorBuffer) {
    std::string text(errorBuffer);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
  }
  return curl_easy_strerror(code);
}

}  // namespace qv::net
