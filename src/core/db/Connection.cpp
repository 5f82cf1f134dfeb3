#include "db/Connection.h"

#include <mysql.h>
#include <mysqld_error.h>
#include <errmsg.h>

#include <poll.h>

#include <algorithm>
#include <mutex>

#include "db/DbThreadScope.h"
#include "db/SqlText.h"

namespace qv::db {

namespace {
// How often a connection being opened looks at the abort flag.
constexpr int PollSliceMs = 20;
}

void InitClientLibrary() {
  static std::once_flag once;
  std::call_once(once, [] { mysql_library_init(0, nullptr, nullptr); });
}

DbThreadScope::DbThreadScope() {
  InitClientLibrary();
  mysql_thread_init();
}

DbThreadScope::~DbThreadScope() { mysql_thread_end(); }

bool DbError::ConnectionLost() const {
  switch (code_) {
    case CR_CONNECTION_ERROR:
    case CR_CONN_HOST_ERROR:
    case CR_SERVER_GONE_ERROR:
    case CR_SERVER_LOST:
    case CR_SERVER_LOST_EXTENDED:
    case CR_ERR_NET_READ:
    case CR_ERR_NET_WRITE:
    case ER_SERVER_SHUTDOWN:
    case ER_CONNECTION_KILLED:
      return true;
    default:
      return false;
  }
}

DbError DbError::FromCall(unsigned code, const std::string& text, std::chrono::seconds readTimeout,
                          std::chrono::steady_clock::duration took) {
  const bool lostRead = code == CR_SERVER_LOST || code == CR_ERR_NET_READ;
  const bool timedOut = readTimeout.count() > 0 && lostRead && took >= readTimeout - std::chrono::milliseconds(250);
  return DbError(code, text, timedOut);
}

Connection::~Connection() { Close(); }

void Connection::Open(const ConnectionSettings& s, std::chrono::seconds readTimeout,
                      std::chrono::seconds writeTimeout) {
  Close();
  InitClientLibrary();
  MYSQL* m = Connect(s, readTimeout, writeTimeout);
  std::lock_guard lock(handleMutex_);
  mysql_ = m;
  readTimeout_ = readTimeout;
  // An Abort that came while the last step ran must still break the link.
  if (aborted_.load()) mariadb_cancel(mysql_);
}

// The handshake runs through the client library's non-blocking calls, so that the wait
// for a silent server can look at the abort flag between short polls.
MYSQL* Connection::Connect(const ConnectionSettings& s, std::chrono::seconds readTimeout,
                           std::chrono::seconds writeTimeout) {
  if (aborted_.load()) throw DbError(CR_CONNECTION_ERROR, "connection aborted");
  MYSQL* m = mysql_init(nullptr);
  if (!m) throw DbError(CR_OUT_OF_MEMORY, "mysql_init failed");
  unsigned connectTimeout = static_cast<unsigned>(ConnectTimeout.count());
  mysql_optionsv(m, MYSQL_OPT_CONNECT_TIMEOUT, &connectTimeout);
  if (readTimeout.count() > 0) {
    unsigned rt = static_cast<unsigned>(readTimeout.count());
    mysql_optionsv(m, MYSQL_OPT_READ_TIMEOUT, &rt);
  }
  if (writeTimeout.count() > 0) {
    unsigned wt = static_cast<unsigned>(writeTimeout.count());
    mysql_optionsv(m, MYSQL_OPT_WRITE_TIMEOUT, &wt);
  }
  mysql_optionsv(m, MYSQL_SET_CHARSET_NAME, "utf8mb4");
  mysql_optionsv(m, MYSQL_OPT_NONBLOCK, 0);
  // With a socket the host stays unset: the client library uses the socket only for
  // the local host.
  const char* socket = s.socket.empty() ? nullptr : s.socket.c_str();
  const char* host = socket || s.host.empty() ? nullptr : s.host.c_str();
  auto fail = [&](DbError e) {
    if (mysql_get_socket(m) != MARIADB_INVALID_SOCKET) mariadb_cancel(m);
    mysql_close(m);
    throw e;
  };
  using Clock = std::chrono::steady_clock;
  // The whole of connect, handshake and login.
  const auto deadline = Clock::now() + ConnectTimeout;
  MYSQL* ret = nullptr;
  int status = mysql_real_connect_start(&ret, m, host, s.user.c_str(), s.password.c_str(),
                                        s.database.empty() ? nullptr : s.database.c_str(), s.port, socket, 0);
  auto waitStart = Clock::now();
  while (status != 0) {
    if (aborted_.load()) fail(DbError(CR_CONNECTION_ERROR, "connection aborted"));
    const auto now = Clock::now();
    if (now > deadline) fail(DbError(CR_CONN_HOST_ERROR, "the server did not answer the connection in time"));
    int waitMs = PollSliceMs;
    bool libraryTimeout = false;
    if (status & MYSQL_WAIT_TIMEOUT) {
      const auto left = std::chrono::milliseconds(mysql_get_timeout_value_ms(m)) -
                        std::chrono::duration_cast<std::chrono::milliseconds>(now - waitStart);
      libraryTimeout = left.count() <= 0;
      waitMs = std::clamp(static_cast<int>(left.count()), 0, PollSliceMs);
    }
    int events = 0;
    if (libraryTimeout) {
      events = MYSQL_WAIT_TIMEOUT;
    } else {
      pollfd p{mysql_get_socket(m), 0, 0};
      if (status & MYSQL_WAIT_READ) p.events |= POLLIN;
      if (status & MYSQL_WAIT_WRITE) p.events |= POLLOUT;
      if (status & MYSQL_WAIT_EXCEPT) p.events |= POLLPRI;
      if (::poll(&p, 1, waitMs) > 0) {
        if (p.revents & (POLLIN | POLLHUP | POLLERR)) events |= MYSQL_WAIT_READ;
        if (p.revents & (POLLOUT | POLLERR | POLLHUP)) events |= MYSQL_WAIT_WRITE;
        if (p.revents & POLLPRI) events |= MYSQL_WAIT_EXCEPT;
      }
    }
    if (events == 0) continue;
    status = mysql_real_connect_cont(&ret, m, events);
    waitStart = Clock::now();
  }
  if (!ret) fail(DbError(mysql_errno(m), mysql_error(m)));
  return m;
}

void Connection::Close() {
  std::lock_guard lock(handleMutex_);
  if (!mysql_) return;
  mysql_close(mysql_);
  mysql_ = nullptr;
}

bool Connection::Broken() const {
  // The client library drops its socket when it sees the link fail.
  return mysql_ && mysql_get_socket(mysql_) == MARIADB_INVALID_SOCKET;
}

void Connection::Abort() {
  // Once: the first call breaks the link, and the reader's failed read then has the client
  // library free it on the reader's thread, where a second cancel would meet it half freed.
  if (aborted_.exchange(true)) return;
  std::lock_guard lock(handleMutex_);
  if (mysql_) mariadb_cancel(mysql_);
  // An Open in progress sees the flag at its next poll slice.
}

void Connection::Execute(std::string_view sql) {
  if (!mysql_) throw DbError(CR_SERVER_GONE_ERROR, "connection not open");
  const auto start = std::chrono::steady_clock::now();
  if (mysql_real_query(mysql_, sql.data(), sql.size()) != 0) throw LastError(std::chrono::steady_clock::now() - start);
  // Statements run here return no rows, but a stray result must not block the next one.
  if (MYSQL_RES* r = mysql_store_result(mysql_)) mysql_free_result(r);
}

Statement Connection::Prepare(std::string_view text) {
  if (!mysql_) throw DbError(CR_SERVER_GONE_ERROR, "connection not open");
  return Statement(*this, PositionalSql(text));
}

DbError Connection::LastError(std::chrono::steady_clock::duration callTime) const {
  if (!mysql_) return DbError(CR_SERVER_GONE_ERROR, "connection not open");
  return DbError::FromCall(mysql_errno(mysql_), mysql_error(mysql_), readTimeout_, callTime);
}

}  // namespace qv::db
