#pragma once
// Failures of the db layer. Texts come from the client library or the server and never
// carry the password.

#include <chrono>
#include <stdexcept>
#include <string>

namespace qv::db {

class DbError : public std::runtime_error {
 public:
  DbError(unsigned code, const std::string& text, bool timedOut = false)
      : std::runtime_error(text), code_(code), timedOut_(timedOut) {}
  // The error of a call that took `took`: a lost link after waiting the whole read
  // time-out is a time-out.
  static DbError FromCall(unsigned code, const std::string& text, std::chrono::seconds readTimeout,
                          std::chrono::steady_clock::duration took);
  unsigned Code() const { return code_; }
  // The link to the server is gone (server stopped, connection killed, network broken):
  // the connection must be opened again before the next use.
  bool ConnectionLost() const;
  // A read waited longer than the connection's read time-out.
  bool TimedOut() const { return timedOut_; }

 private:
  unsigned code_;
  bool timedOut_;
};

}  // namespace qv::db
