/*
 * Helpers shared by the store's operations: trace and stamp formatting, bound history SELECTs, a
 * batching inserter and a transaction wrapper. TRowInserter splits a numbered insert statement
 * into its prefix and a one-row tuple, then collects typed cells row by row. It sends them in
 * multi-row INSERTs whose texts it prepares once per row count on its connection. InTransaction
 * brackets a callback with START TRANSACTION and COMMIT, and rolls back when the callback throws.
 */
#include "store/StoreOperations.h"

#include <algorithm>
#include <stdexcept>

#include "db/SqlText.h"
#include "store/TQVDatabase.h"
#include "util/DateTimeSerial.h"
#include "util/Trace.h"

namespace qv::storeops {

namespace {
// Rows per INSERT; smaller remainders go in powers of two, so that few texts are prepared.
constexpr std::size_t MaxChunkRows = 512;
}  // namespace

void TraceWithTime(const std::string& text) { WriteTrace(FormatDateTime("dd/mm/yyyy hh.nn.ss", Now()) + text); }

std::string Stamp(DateTime t) { return FormatDateTime("yyyymmdd_hhnnsszzz", t); }

THistoryRows::THistoryRows(db::Connection& c, const HistoryRequest& request, std::string_view columns)
    : statement_([&] {
        const HistorySelect sel = BuildHistorySelect(request, columns);
        db::Statement st = c.Prepare(sel.sql);
        st.BindText(0, sel.code);
        for (std::size_t k = 0; k < sel.dates.size(); ++k) st.BindFloat(k + 1, sel.dates[k]);
        return st;
      }()),
      rows_(statement_.Query()) {}

TRowInserter::TRowInserter(db::Connection& c, int statementNumber, std::uint64_t& counter,
                           std::function<void(std::uint64_t)> afterInsert)
    : connection_(c), counter_(counter), afterInsert_(std::move(afterInsert)) {
  const std::string text = db::PositionalSql(TQVDatabase::StatementText(statementNumber));
  const std::size_t values = text.find(" VALUES ");
  if (values == std::string::npos) throw std::invalid_argument("statement " + std::to_string(statementNumber));
  // With values at the space before "VALUES", values + 7 is the space after it. prefix_ ends with
  // "VALUES" and tuple_ starts at that space; columns_ is the count of "?" in the tuple.
  prefix_ = text.substr(0, values + 7);
  tuple_ = text.substr(values + 7);
  columns_ = static_cast<std::size_t>(std::count(tuple_.begin(), tuple_.end(), '?'));
}

TRowInserter& TRowInserter::Text(std::string_view v) {
  pending_.push_back(Cell{Cell::Kind::Text, 0, 0, std::string(v)});
  return *this;
}

TRowInserter& TRowInserter::Float(double v) {
  pending_.push_back(Cell{Cell::Kind::Float, v, 0, {}});
  return *this;
}

TRowInserter& TRowInserter::Int(std::int64_t v) {
  pending_.push_back(Cell{Cell::Kind::Int, 0, v, {}});
  return *this;
}

void TRowInserter::EndRow() {
  ++pendingRows_;
  // The total cell count must equal rows times columns, so a short or long row throws at its own
  // EndRow.
  if (pending_.size() != pendingRows_ * columns_) throw std::logic_error("row of the wrong width");
  if (pendingRows_ == MaxChunkRows) Flush();
}

void TRowInserter::Flush() {
  std::size_t sent = 0;
  while (sent < pendingRows_) {
    std::size_t k = MaxChunkRows;
    while (k > pendingRows_ - sent) k >>= 1;
    db::Statement& st = StatementFor(k);
    std::size_t p = 0;
    for (std::size_t c = sent * columns_; c < (sent + k) * columns_; ++c, ++p) {
      const Cell& cell = pending_[c];
      switch (cell.kind) {
        case Cell::Kind::Text: st.BindText(p, cell.text); break;
        case Cell::Kind::Float: st.BindFloat(p, cell.f); break;
        case Cell::Kind::Int: st.BindInt(p, cell.i); break;
      }
    }
    st.Execute();
    sent += k;
    // The counter may be shared by several inserters, so afterInsert gets their running total
    // after each INSERT.
    counter_ += k;
    if (afterInsert_) afterInsert_(counter_);
  }
  pending_.clear();
  pendingRows_ = 0;
}

db::Statement& TRowInserter::StatementFor(std::size_t rows) {
  auto it = statements_.find(rows);
  if (it != statements_.end()) return it->second;
  std::string text = prefix_;
  for (std::size_t i = 0; i < rows; ++i) {
    if (i) text += ',';
    text += tuple_;
  }
  // Chunk sizes are powers of two from 1 to 512, so at most ten texts are prepared for each
  // inserter.
  return statements_.emplace(rows, connection_.Prepare(text)).first->second;
}

void InTransaction(db::Connection& c, const std::function<void()>& fn) {
  c.Execute("START TRANSACTION");
  try {
    fn();
    c.Execute("COMMIT");
  } catch (...) {
    // The server undoes the transaction of a lost link by itself; a link still open is
    // rolled back here.
    try {
      // ROLLBACK is skipped on a closed or broken link, and its own error is swallowed, so the
      // caller always gets fn's exception.
      if (c.IsOpen() && !c.Broken()) c.Execute("ROLLBACK");
    } catch (const db::DbError&) {
    }
    throw;
  }
}

}  // namespace qv::storeops
