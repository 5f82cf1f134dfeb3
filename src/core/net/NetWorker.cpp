#include "net/NetWorker.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace qv::net {

namespace {

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

NetWorker::NetWorker() { GlobalInit(); }

NetWorker::~NetWorker() { Close(); }

void NetWorker::SetExitHook(std::function<void()> hook) {
  std::lock_guard lock(mutex_);
  exitHook_ = std::move(hook);
}

void NetWorker::Post(CancelFlag flag, std::function<void()> job) {
  std::lock_guard lock(mutex_);
  if (closing_) return;
  queue_.emplace_back(std::move(flag), std::move(job));
  if (!thread_.joinable()) {
    multi_ = curl_multi_init();
    thread_ = std::thread([this] { Run(); });
  }
  wake_.notify_one();
}

void NetWorker::Wake() {
  std::lock_guard lock(mutex_);
  if (multi_) curl_multi_wakeup(multi_);
  wake_.notify_one();
}

void NetWorker::Close() {
  {
    std::lock_guard lock(mutex_);
    if (closing_ && !thread_.joinable()) return;
    closing_ = true;
    for (auto& [flag, job] : queue_) flag->store(true);
    queue_.clear();
    if (multi_) curl_multi_wakeup(multi_);
    wake_.notify_one();
  }
  {
    // A transfer or a polite QUIT waiting on a silent server ends now.
    std::lock_guard lock(socketsMutex_);
    socketsShut_ = true;
    for (curl_socket_t fd : sockets_) ::shutdown(fd, SHUT_RDWR);
  }
  if (thread_.joinable()) thread_.join();
}

void NetWorker::Run() {
  for (;;) {
    std::pair<CancelFlag, std::function<void()>> item;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return closing_ || !queue_.empty(); });
      if (closing_) break;
      item = std::move(queue_.front());
      queue_.pop_front();
    }
    if (!item.first->load()) item.second();
  }
  std::function<void()> hook;
  {
    std::lock_guard lock(mutex_);
    hook = std::move(exitHook_);
  }
  if (hook) hook();
  CURLM* multi = nullptr;
  {
    std::lock_guard lock(mutex_);
    std::swap(multi, multi_);
  }
  curl_multi_cleanup(multi);
}

void NetWorker::Prepare(CURL* easy, const NetLimits& limits) {
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L);  // never wait for a name look-up to finish
  curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, &NetWorker::OpenSocket);
  curl_easy_setopt(easy, CURLOPT_OPENSOCKETDATA, this);
  curl_easy_setopt(easy, CURLOPT_CLOSESOCKETFUNCTION, &NetWorker::CloseSocket);
  curl_easy_setopt(easy, CURLOPT_CLOSESOCKETDATA, this);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connectTimeout.count()));
  curl_easy_setopt(easy, CURLOPT_ACCEPTTIMEOUT_MS, static_cast<long>(limits.connectTimeout.count()));
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, limits.lowSpeedBytesPerSecond);
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits.lowSpeedTime.count()));
  curl_easy_setopt(easy, CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>(limits.lowSpeedTime.count()));
  curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBytes));
}

CURLcode NetWorker::Perform(CURL* easy, const std::atomic<bool>& cancelled) {
  CURLM* multi = nullptr;
  {
    std::lock_guard lock(mutex_);
    multi = multi_;
  }
  auto stop = [&] { return cancelled.load() || closing_.load(); };
  if (stop()) return CURLE_ABORTED_BY_CALLBACK;
  if (curl_multi_add_handle(multi, easy) != CURLM_OK) return CURLE_FAILED_INIT;
  CURLcode result = CURLE_ABORTED_BY_CALLBACK;
  for (;;) {
    int running = 0;
    if (curl_multi_perform(multi, &running) != CURLM_OK) {
      result = CURLE_FAILED_INIT;
      break;
    }
    int left = 0;
    bool done = false;
    while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
      if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy) {
        result = msg->data.result;
        done = true;
      }
    }
    if (done) break;
    if (stop()) {
      result = CURLE_ABORTED_BY_CALLBACK;
      break;
    }
    // Wakes for curl's sockets and timers and for Wake. The short cap: with TLS asked
    // for, libcurl does not always wait on the FTP data connection it opens, and the
    // transfer would idle for the whole wait.
    curl_multi_poll(multi, nullptr, 0, 20, nullptr);
    if (stop()) {
      result = CURLE_ABORTED_BY_CALLBACK;
      break;
    }
  }
  curl_multi_remove_handle(multi, easy);  // a transfer taken out early closes its connection
  return result;
}

void NetWorker::CloseConnections() {
  // Not under the lock: a QUIT may wait on the server, and Close must get in to end it.
  CURLM* old = nullptr;
  {
    std::lock_guard lock(mutex_);
    std::swap(old, multi_);
  }
  curl_multi_cleanup(old);
  CURLM* fresh = curl_multi_init();
  std::lock_guard lock(mutex_);
  multi_ = fresh;
}

int NetWorker::OldestSocket() const {
  std::lock_guard lock(socketsMutex_);
  return sockets_.empty() ? -1 : sockets_.front();
}

curl_socket_t NetWorker::OpenSocket(void* self, curlsocktype, curl_sockaddr* address) {
  auto* w = static_cast<NetWorker*>(self);
  std::lock_guard lock(w->socketsMutex_);
  if (w->socketsShut_) return CURL_SOCKET_BAD;
  const curl_socket_t fd = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
  if (fd != CURL_SOCKET_BAD) w->sockets_.push_back(fd);
  return fd;
}

int NetWorker::CloseSocket(void* self, curl_socket_t fd) {
  auto* w = static_cast<NetWorker*>(self);
  // Under the lock: Close never shuts a number down that was meanwhile given to another file.
  std::lock_guard lock(w->socketsMutex_);
  w->sockets_.erase(std::remove(w->sockets_.begin(), w->sockets_.end(), fd), w->sockets_.end());
  return ::close(fd);
}

}  // namespace qv::net
