/*
 * Reads the rows of an executed prepared statement through one buffer bound per column: integer
 * types into a 64-bit integer, floating and decimal types into a double, all others into a
 * growable text buffer. Next fetches a row into those buffers, first enlarging and rebinding any
 * text buffer a value did not fit. The accessors then convert the fetched value to the type asked
 * for, with NULL reading as 0 or empty text. Columns are found by name, ignoring case.
 */
#include "db/Result.h"

#include <mysql.h>
#include <errmsg.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "db/Connection.h"
#include "util/Text.h"

namespace qv::db {

namespace {
// A text value longer than this makes Next grow that column's buffer to the value's length.
constexpr unsigned long InitialTextSize = 256;

std::string ColumnError(const std::string& name, const char* what) { return "column " + name + ": " + what; }

// Surrounding spaces are dropped and a decimal comma is read as a point, so " 1,5 " gives 1.5;
// empty text, trailing characters and out-of-range values fail.
bool ParseFloat(std::string_view t, double& out) {
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  std::string s(t);
  for (char& c : s)
    if (c == ',') c = '.';  // a value written with a decimal comma reads as the same number
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  // "nan" and "inf" are texts, not prices: they must not reach the engine.
  return !s.empty() && ec == std::errc() && end == s.data() + s.size() && std::isfinite(out);
}

// Surrounding spaces and one leading '+' are dropped, so " +42 " gives 42; "4.2" fails because the
// whole text must be consumed.
bool ParseInt(std::string_view t, std::int64_t& out) {
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), out);
  return !t.empty() && ec == std::errc() && end == t.data() + t.size();
}
}  // namespace

Result::Result(Connection& connection, MYSQL_STMT* stmt) : connection_(&connection), stmt_(stmt) { BindColumns(); }

Result::Result(Result&& other) noexcept
    : connection_(other.connection_),
      stmt_(other.stmt_),
      columns_(std::move(other.columns_)),
      binds_(std::move(other.binds_)) {
  // Only the new owner frees the fetched rows; the column buffers keep their storage through the
  // vector and unique_ptr moves, so the bound addresses stay valid.
  other.stmt_ = nullptr;
}

Result::~Result() {
  // Frees the statement's fetched rows; the statement itself is left open.
  if (stmt_) mysql_stmt_free_result(stmt_);
}

void Result::BindColumns() {
  MYSQL_RES* meta = mysql_stmt_result_metadata(stmt_);
  if (!meta) return;  // a statement without rows
  const unsigned n = mysql_num_fields(meta);
  MYSQL_FIELD* fields = mysql_fetch_fields(meta);
  columns_.resize(n);
  binds_ = std::make_unique<MYSQL_BIND[]>(n);
  for (unsigned k = 0; k < n; ++k) {
    Column& c = columns_[k];
    c.name.assign(fields[k].name, fields[k].name_length);
    // Kept so that Float and Text can read a 64-bit value as unsigned.
    c.isUnsigned = (fields[k].flags & UNSIGNED_FLAG) != 0;
    MYSQL_BIND& b = binds_[k];
    std::memset(&b, 0, sizeof b);
    switch (fields[k].type) {
      case MYSQL_TYPE_TINY:
      case MYSQL_TYPE_SHORT:
      case MYSQL_TYPE_INT24:
      case MYSQL_TYPE_LONG:
      case MYSQL_TYPE_LONGLONG:
      case MYSQL_TYPE_YEAR:
        c.kind = Kind::Int;
        b.buffer_type = MYSQL_TYPE_LONGLONG;
        // The bind points into the Column inside columns_, so columns_ must not be resized once
        // bound.
        b.buffer = &c.i;
        b.is_unsigned = c.isUnsigned;
        break;
      case MYSQL_TYPE_FLOAT:
      case MYSQL_TYPE_DOUBLE:
      case MYSQL_TYPE_DECIMAL:
      case MYSQL_TYPE_NEWDECIMAL:
        c.kind = Kind::Float;
        b.buffer_type = MYSQL_TYPE_DOUBLE;
        b.buffer = &c.f;
        break;
      default:
        c.kind = Kind::Text;
        c.text.resize(InitialTextSize);
        b.buffer_type = MYSQL_TYPE_STRING;
        b.buffer = c.text.data();
        b.buffer_length = c.text.size();
        break;
    }
    b.length = &c.length;
    b.is_null = reinterpret_cast<my_bool*>(&c.isNull);
    b.error = reinterpret_cast<my_bool*>(&c.error);
  }
  mysql_free_result(meta);
  if (mysql_stmt_bind_result(stmt_, binds_.get()) != 0)
    throw DbError(mysql_stmt_errno(stmt_), mysql_stmt_error(stmt_));
}

bool Result::Next() {
  if (!stmt_) return false;
  const auto start = std::chrono::steady_clock::now();
  const int rc = mysql_stmt_fetch(stmt_);
  if (rc == 0) return true;
  if (rc == MYSQL_NO_DATA) return false;
  // The reported length is the whole value's, so each text column that overflowed is fetched again
  // whole: a 300-byte value in a 256-byte buffer grows it to 300 bytes.
  if (rc == MYSQL_DATA_TRUNCATED) {
    for (int k = 0; k < ColumnCount(); ++k)
      if (columns_[k].kind == Kind::Text && columns_[k].length > columns_[k].text.size()) FetchLongText(k);
    return true;
  }
  // The elapsed time lets FromCall tell a read time-out from a lost link.
  const auto took = std::chrono::steady_clock::now() - start;
  // A link broken while streaming may leave its error on the connection only.
  if (mysql_stmt_errno(stmt_) == 0) throw connection_->LastError(took);
  throw DbError::FromCall(mysql_stmt_errno(stmt_), mysql_stmt_error(stmt_), connection_->ReadTimeout(), took);
}

void Result::FetchLongText(int index) {
  Column& c = columns_[index];
  c.text.resize(c.length);
  MYSQL_BIND b;
  std::memset(&b, 0, sizeof b);
  b.buffer_type = MYSQL_TYPE_STRING;
  b.buffer = c.text.data();
  b.buffer_length = c.text.size();
  unsigned long len = 0;
  b.length = &len;
  if (mysql_stmt_fetch_column(stmt_, &b, static_cast<unsigned>(index), 0) != 0)
    throw DbError(mysql_stmt_errno(stmt_), mysql_stmt_error(stmt_));
  // Rebind the bigger buffer for the rows that follow.
  binds_[index].buffer = c.text.data();
  binds_[index].buffer_length = c.text.size();
  if (mysql_stmt_bind_result(stmt_, binds_.get()) != 0)
    throw DbError(mysql_stmt_errno(stmt_), mysql_stmt_error(stmt_));
}

// With two columns of the same name the first wins.
int Result::IndexOf(std::string_view name) const {
  for (int k = 0; k < ColumnCount(); ++k)
    if (SameText(columns_[k].name, name)) return k;
  return -1;
}

int Result::Require(std::string_view name) const {
  const int k = IndexOf(name);
  if (k < 0) throw std::runtime_error("column not found: " + std::string(name));
  return k;
}

// at() throws std::out_of_range for an index outside the columns.
bool Result::IsNull(int index) const { return columns_.at(index).isNull != 0; }

double Result::Float(int index) const {
  const Column& c = columns_.at(index);
  if (c.isNull) return 0;
  switch (c.kind) {
    case Kind::Float:
      return c.f;
    case Kind::Int:
      // An unsigned value above the signed range sits in the signed field's bits; reading it
      // through uint64 gives 2^63 as about 9.22e18 rather than a negative number.
      return c.isUnsigned ? static_cast<double>(static_cast<std::uint64_t>(c.i)) : static_cast<double>(c.i);
    case Kind::Text: {
      double v = 0;
      if (!ParseFloat(c.TextView(), v))
        throw std::runtime_error(ColumnError(c.name, "not a number"));
      return v;
    }
  }
  return 0;
}

std::int64_t Result::Int(int index) const {
  const Column& c = columns_.at(index);
  if (c.isNull) return 0;
  switch (c.kind) {
    case Kind::Int:
      return c.i;
    case Kind::Float:
      // Rounds to nearest, halves away from zero (2.5 gives 3); NaN, infinity and magnitudes past
      // 9.2e18, near the int64 limit, are refused.
      if (!std::isfinite(c.f) || std::fabs(c.f) > 9.2e18) throw std::runtime_error(ColumnError(c.name, "not an integer"));
      return std::llround(c.f);
    case Kind::Text: {
      std::int64_t v = 0;
      if (!ParseInt(c.TextView(), v))
        throw std::runtime_error(ColumnError(c.name, "not an integer"));
      return v;
    }
  }
  return 0;
}

std::string Result::Text(int index) const {
  const Column& c = columns_.at(index);
  if (c.isNull) return {};
  switch (c.kind) {
    case Kind::Text:
      return std::string(c.TextView());
    case Kind::Int:
      return c.isUnsigned ? std::to_string(static_cast<std::uint64_t>(c.i)) : std::to_string(c.i);
    case Kind::Float: {
      char buf[32];
      // Without a format to_chars writes the shortest text that reads back as the same double, so
      // 0.1 gives "0.1"; 32 bytes hold any double.
      auto [end, ec] = std::to_chars(buf, buf + sizeof buf, c.f);
      return std::string(buf, end);
    }
  }
  // Not reached for the three kinds; it keeps every path returning.
  return {};
}

}  // namespace qv::db
