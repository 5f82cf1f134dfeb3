#pragma once
// The rows of one executed statement, fetched one at a time. Columns are found by name
// without regard to case; hot loops look the index up once and read by index.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/ColumnReader.h"

typedef struct st_mysql_stmt MYSQL_STMT;
typedef struct st_mysql_bind MYSQL_BIND;

namespace qv::db {

class Connection;

class Result final : public ColumnReader {
 public:
  Result(Connection& connection, MYSQL_STMT* stmt);  // after a successful execute
  Result(Result&& other) noexcept;
  Result& operator=(Result&&) = delete;
  ~Result() override;

  // Moves to the next row; false after the last one. Throws DbError.
  bool Next();

  int ColumnCount() const { return static_cast<int>(columns_.size()); }
  // -1 when there is no such column.
  int IndexOf(std::string_view name) const;
  // Throws std::runtime_error naming the column when there is none.
  int Require(std::string_view name) const;

  bool IsNull(int index) const;
  double Float(int index) const;
  std::int64_t Int(int index) const;
  std::string Text(int index) const;

  bool HasColumn(std::string_view name) const override { return IndexOf(name) >= 0; }
  std::string AsString(std::string_view name) const override { return Text(Require(name)); }
  std::int64_t AsInt(std::string_view name) const override { return Int(Require(name)); }
  double AsFloat(std::string_view name) const override { return Float(Require(name)); }

 private:
  enum class Kind { Float, Int, Text };
  struct Column {
    std::string name;
    Kind kind = Kind::Text;
    bool isUnsigned = false;
    double f = 0;
    std::int64_t i = 0;
    std::vector<char> text;
    unsigned long length = 0;
    char isNull = 0;  // my_bool
    char error = 0;
    // The fetched text, never past the buffer even when the server reported more.
    std::string_view TextView() const { return {text.data(), std::min<std::size_t>(length, text.size())}; }
  };
  void BindColumns();
  void FetchLongText(int index);

  Connection* connection_;
  MYSQL_STMT* stmt_;
  std::vector<Column> columns_;
  std::unique_ptr<MYSQL_BIND[]> binds_;
};

}  // namespace qv::db
