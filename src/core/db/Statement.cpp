/*
 * Prepares one statement, keeps each parameter's value in params_, and at every execution builds
 * the client library's bind array pointing into those values. Execute reports changed rows and
 * discards any rows, while Query hands the same statement handle to a Result for row-by-row
 * reading. The Statement alone closes the handle, on destruction or move-assignment.
 */
#include "db/Statement.h"

#include <mysql.h>
#include <errmsg.h>

#include <cstring>

#include "db/Connection.h"

namespace qv::db {

Statement::Statement(Connection& connection, const std::string& sql) : connection_(&connection) {
  stmt_ = mysql_stmt_init(connection.Handle());
  if (!stmt_) throw connection.LastError();
  // The error number and text are copied before Release, since they are read from the handle that
  // Release closes.
  if (mysql_stmt_prepare(stmt_, sql.data(), sql.size()) != 0) {
    DbError e(mysql_stmt_errno(stmt_), mysql_stmt_error(stmt_));
    Release();
    throw e;
  }
  // One unbound slot per "?" the server counted, so executing before binding every one of them
  // throws.
  params_.resize(mysql_stmt_param_count(stmt_));
}

Statement::Statement(Statement&& other) noexcept
    : connection_(other.connection_), stmt_(other.stmt_), params_(std::move(other.params_)) {
  // Nulling the source's handle keeps its destructor from closing the handle a second time.
  other.stmt_ = nullptr;
}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    Release();
    connection_ = other.connection_;
    stmt_ = other.stmt_;
    params_ = std::move(other.params_);
    other.stmt_ = nullptr;
  }
  return *this;
}

Statement::~Statement() { Release(); }

void Statement::Release() {
  if (stmt_) mysql_stmt_close(stmt_);
  stmt_ = nullptr;
}

Statement::Param& Statement::At(std::size_t index) {
  // The index is 0-based but the message counts from 1, so index 2 reports "parameter 3".
  if (index >= params_.size())
    throw DbError(CR_INVALID_PARAMETER_NO, "parameter " + std::to_string(index + 1) + " out of range");
  return params_[index];
}

Statement& Statement::BindFloat(std::size_t index, double value) {
  Param& p = At(index);
  p.kind = Param::Kind::Float;
  p.f = value;
  return *this;
}

Statement& Statement::BindInt(std::size_t index, std::int64_t value) {
  Param& p = At(index);
  p.kind = Param::Kind::Int;
  p.i = value;
  return *this;
}

Statement& Statement::BindText(std::size_t index, std::string_view value) {
  Param& p = At(index);
  p.kind = Param::Kind::Text;
  p.text.assign(value);
  return *this;
}

Statement& Statement::BindNull(std::size_t index) {
  At(index).kind = Param::Kind::Null;
  return *this;
}

void Statement::RunExecute() {
  if (!stmt_) throw DbError(CR_SERVER_GONE_ERROR, "statement not prepared");
  // The binds and lengths are rebuilt for each run and point into params_ and lengths, both alive
  // until the execute below has returned.
  std::vector<MYSQL_BIND> binds(params_.size());
  std::vector<unsigned long> lengths(params_.size());
  for (std::size_t k = 0; k < params_.size(); ++k) {
    Param& p = params_[k];
    MYSQL_BIND& b = binds[k];
    std::memset(&b, 0, sizeof b);
    switch (p.kind) {
      case Param::Kind::Unbound:
        // Checked before anything reaches the server, so a half-bound statement is never executed.
        throw DbError(CR_PARAMS_NOT_BOUND, "parameter " + std::to_string(k + 1) + " not bound");
      case Param::Kind::Null:
        b.buffer_type = MYSQL_TYPE_NULL;
        break;
      case Param::Kind::Float:
        b.buffer_type = MYSQL_TYPE_DOUBLE;
        b.buffer = &p.f;
        break;
      case Param::Kind::Int:
        b.buffer_type = MYSQL_TYPE_LONGLONG;
        b.buffer = &p.i;
        break;
      case Param::Kind::Text:
        b.buffer_type = MYSQL_TYPE_STRING;
        b.buffer = p.text.data();
        b.buffer_length = p.text.size();
        lengths[k] = p.text.size();
        b.length = &lengths[k];
        break;
    }
  }
  // A statement without parameters skips binding entirely.
  if (!binds.empty() && mysql_stmt_bind_param(stmt_, binds.data()) != 0)
    throw DbError(mysql_stmt_errno(stmt_), mysql_stmt_error(stmt_));
  // The elapsed time is passed to DbError::FromCall together with the connection's read timeout.
  const auto start = std::chrono::steady_clock::now();
  if (mysql_stmt_execute(stmt_) != 0) {
    throw DbError::FromCall(mysql_stmt_errno(stmt_), mysql_stmt_error(stmt_), connection_->ReadTimeout(),
                            std::chrono::steady_clock::now() - start);
  }
}

std::uint64_t Statement::Execute() {
  RunExecute();
  const my_ulonglong n = mysql_stmt_affected_rows(stmt_);
  // A statement that returned rows anyway: drop them so the next statement can run.
  if (mysql_stmt_field_count(stmt_) > 0) mysql_stmt_free_result(stmt_);
  // The client returns all bits set when no count applies; that case is reported as 0.
  return n == static_cast<my_ulonglong>(-1) ? 0 : n;
}

Result Statement::Query() {
  RunExecute();
  // The Result reads from this statement's handle, which this Statement still closes when
  // destroyed, so the Statement must outlive the rows being read.
  return Result(*connection_, stmt_);
}

}  // namespace qv::db
