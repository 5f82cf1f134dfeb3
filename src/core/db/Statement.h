#pragma once
// A prepared statement with "?" parameters bound by position (0-based). Every parameter
// must be bound before each execution. Belongs to its connection's thread.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "db/Result.h"

typedef struct st_mysql_stmt MYSQL_STMT;

namespace qv::db {

class Connection;

class Statement {
 public:
  Statement(Connection& connection, const std::string& positionalSql);  // throws DbError
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  ~Statement();

  Statement& BindFloat(std::size_t index, double value);
  Statement& BindInt(std::size_t index, std::int64_t value);
  Statement& BindText(std::size_t index, std::string_view value);
  Statement& BindNull(std::size_t index);

  // Runs a statement that returns no rows; the count of changed rows. Throws DbError.
  std::uint64_t Execute();
  // Runs a SELECT; its rows are fetched one by one from the server as Next() asks
  // (only one open result per connection). Throws DbError.
  Result Query();

  std::size_t ParamCount() const { return params_.size(); }

 private:
  struct Param {
    enum class Kind { Unbound, Null, Float, Int, Text } kind = Kind::Unbound;
    double f = 0;
    std::int64_t i = 0;
    std::string text;
  };
  Param& At(std::size_t index);
  void RunExecute();
  void Release();

  Connection* connection_ = nullptr;
  MYSQL_STMT* stmt_ = nullptr;
  std::vector<Param> params_;
};

}  // namespace qv::db
