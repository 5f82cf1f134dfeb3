#pragma once
// One connection to the server, used by one thread at a time (its owner). Not
// reconnecting by itself: the owner decides whether a lost connection is opened again.

#include <atomic>
#include <chrono>
#include <mutex>
#include <string_view>

#include "db/ConnectionSettings.h"
#include "db/DbError.h"

typedef struct st_mysql MYSQL;

namespace qv::db {

class Statement;

// The longest an Open waits for connect, handshake and login together.
inline constexpr std::chrono::seconds ConnectTimeout{10};

class Connection {
 public:
  Connection() = default;
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // A time-out 0: that direction waits as long as the server takes. Throws DbError; also
  // when Abort is called meanwhile (a server that accepts but never answers the
  // handshake does not hold the owner).
  void Open(const ConnectionSettings& settings, std::chrono::seconds readTimeout = std::chrono::seconds(0),
            std::chrono::seconds writeTimeout = std::chrono::seconds(0));
  // Closes the connection. Destroy the statements prepared on it first.
  void Close();
  // Breaks the link at once, so that a streamed result is not read to its end: every
  // later call on the connection and its statements fails quickly, an Open in progress
  // fails and so does every later Open. The one call that another thread may make.
  void Abort();
  bool Aborted() const { return aborted_.load(); }
  bool IsOpen() const { return mysql_ != nullptr; }
  // Open, but the link was found broken by an earlier call: it must be opened again.
  bool Broken() const;

  // Runs a statement without parameters and without result (DDL, test set-up). Throws DbError.
  void Execute(std::string_view sql);
  // Prepares a statement written with "?" or ":NAME" placeholders. Throws DbError.
  Statement Prepare(std::string_view text);

  std::chrono::seconds ReadTimeout() const { return readTimeout_; }
  MYSQL* Handle() const { return mysql_; }
  // A DbError from the connection's last error; timedOut when the failed call took at
  // least the read time-out.
  DbError LastError(std::chrono::steady_clock::duration callTime = {}) const;

 private:
  MYSQL* Connect(const ConnectionSettings& s, std::chrono::seconds readTimeout, std::chrono::seconds writeTimeout);

  MYSQL* mysql_ = nullptr;
  std::chrono::seconds readTimeout_{0};
  std::atomic<bool> aborted_{false};
  // Guards the handle against Abort from another thread while it is set or closed.
  mutable std::mutex handleMutex_;
};

}  // namespace qv::db

// Prepare returns a Statement by value.
#include "db/Statement.h"
