#pragma once
// What the store's maintenance, export and rebuild operations share: a connection of
// their own for each call, history SELECTs with their values bound, multi-row inserts of
// the store's insert statements, the trace line with the time and the file-name stamp.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "MarketRecords.h"
#include "db/Connection.h"
#include "db/DbThreadScope.h"
#include "store/HistoryRequest.h"

namespace qv::storeops {

// Trace texts of the store's operations start with the date and time.
void TraceWithTime(const std::string& text);

// "yyyymmdd_hhnnsszzz": the stamp of a date in export file names.
std::string Stamp(DateTime t);

// The connection of one call, opened on the calling thread and closed with the call.
class TOwnConnection {
 public:
  explicit TOwnConnection(const db::ConnectionSettings& settings) { connection_.Open(settings); }
  db::Connection& operator*() { return connection_; }
  db::Connection* operator->() { return &connection_; }

 private:
  db::DbThreadScope scope_;  // outlives the connection
  db::Connection connection_;
};

// The rows of a history SELECT (code and dates bound), fetched as Next() asks.
class THistoryRows {
 public:
  THistoryRows(db::Connection& c, const HistoryRequest& request, std::string_view columns);
  THistoryRows(const THistoryRows&) = delete;
  THistoryRows& operator=(const THistoryRows&) = delete;
  bool Next() { return rows_.Next(); }
  db::Result& operator*() { return rows_; }
  db::Result* operator->() { return &rows_; }

 private:
  db::Statement statement_;
  db::Result rows_;  // after the statement it reads
};

// Rows of one of the store's prepared insert statements (numbered as the store numbers
// them), sent many rows to one INSERT. Values are given in the statement's parameter
// order; Flush sends what is pending.
class TRowInserter {
 public:
  // afterInsert: told the rows written by every inserter sharing the counter, after
  // each INSERT (the rebuild's test seam).
  TRowInserter(db::Connection& c, int statementNumber, std::uint64_t& counter,
               std::function<void(std::uint64_t)> afterInsert = {});
  TRowInserter& Text(std::string_view v);
  TRowInserter& Float(double v);
  TRowInserter& Int(std::int64_t v);
  // Ends a row; sends a full chunk.
  void EndRow();
  void Flush();

 private:
  struct Cell {
    enum class Kind : std::uint8_t { Text, Float, Int } kind;
    double f = 0;
    std::int64_t i = 0;
    std::string text;
  };
  db::Statement& StatementFor(std::size_t rows);

  db::Connection& connection_;
  std::string prefix_;  // "INSERT INTO t (...) VALUES"
  std::string tuple_;   // "( ?, ?, ...)"
  std::size_t columns_ = 0;
  std::uint64_t& counter_;
  std::function<void(std::uint64_t)> afterInsert_;
  std::vector<Cell> pending_;
  std::size_t pendingRows_ = 0;
  std::map<std::size_t, db::Statement> statements_;
};

// Runs fn inside one transaction on c: committed when fn returns, rolled back when it
// throws (the exception goes on to the caller).
void InTransaction(db::Connection& c, const std::function<void()>& fn);

}  // namespace qv::storeops
