#include "db/Connection.h"

#include <mysql.h>
#include <mysqld_error.h>
#include <errmsg.h>

#include <mutex>

#include "db/DbThreadScope.h"
#include "db/SqlText.h"

namespace qv::db {

namespace {
constexpr unsigned ConnectTimeoutSeconds = 10;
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

void Connection::Open(const ConnectionSettings& s, std::chrono::seconds readTimeout) {
  Close();
  InitClientLibrary();
  MYSQL* m = mysql_init(nullptr);
  if (!m) throw DbError(CR_OUT_OF_MEMORY, "mysql_init failed");
  unsigned connectTimeout = ConnectTimeoutSeconds;
  mysql_optionsv(m, MYSQL_OPT_CONNECT_TIMEOUT, &connectTimeout);
  if (readTimeout.count() > 0) {
    unsigned rt = static_cast<unsigned>(readTimeout.count());
    mysql_optionsv(m, MYSQL_OPT_READ_TIMEOUT, &rt);
  }
  mysql_optionsv(m, MYSQL_SET_CHARSET_NAME, "utf8mb4");
  // With a socket the host stays unset: the client library uses the socket only for
  // the local host.
  const char* socket = s.socket.empty() ? nullptr : s.socket.c_str();
  const char* host = socket || s.host.empty() ? nullptr : s.host.c_str();
  if (!mysql_real_connect(m, host, s.user.c_str(), s.password.c_str(),
                          s.database.empty() ? nullptr : s.database.c_str(), s.port, socket, 0)) {
    DbError e(mysql_errno(m), mysql_error(m));
    mysql_close(m);
    throw e;
  }
  mysql_ = m;
  readTimeout_ = readTimeout;
}

void Connection::Close() {
  if (!mysql_) return;
  mysql_close(mysql_);
  mysql_ = nullptr;
}

bool Connection::Broken() const {
  // The client library drops its socket when it sees the link fail.
  return mysql_ && mysql_get_socket(mysql_) == MARIADB_INVALID_SOCKET;
}

void Connection::Abort() {
  if (mysql_) mariadb_cancel(mysql_);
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
