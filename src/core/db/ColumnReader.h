#pragma once
// One result row read by column name, without regard to case. The store's result rows
// implement it; tests feed plain maps through it.

#include <cstdint>
#include <string>
#include <string_view>

namespace qv::db {

class ColumnReader {
 public:
  virtual ~ColumnReader() = default;
  virtual bool HasColumn(std::string_view name) const = 0;
  // Each accessor throws std::runtime_error naming the column when it is missing or its
  // value does not convert; NULL reads as empty text or 0.
  virtual std::string AsString(std::string_view name) const = 0;
  virtual std::int64_t AsInt(std::string_view name) const = 0;
  virtual double AsFloat(std::string_view name) const = 0;
};

}  // namespace qv::db
