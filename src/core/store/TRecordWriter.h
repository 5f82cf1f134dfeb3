#pragma once
// Writes batches of recorder rows in one transaction each, on its own connection. Owned
// and used by the writer thread only.
//
// A batch is written whole or not at all: when the link to the server breaks, WriteBatch
// returns false and the caller hands the same rows again later. When the link breaks
// during COMMIT the outcome is unknown; before writing the rows again the writer checks
// whether the last row it inserted is stored, so that nothing is written twice. A row the
// server refuses for any other reason is traced and skipped.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <utility>

#include "db/Connection.h"
#include "store/RecordRows.h"
#include "store/StoredTickRows.h"

namespace qv {

class TRecordWriter {
 public:
  // Test seam: called before COMMIT, just before it (outcome then unknown) and after it;
  // may throw a db::DbError to stand for a link that breaks there.
  enum class Stage { BeforeCommit, Commit, AfterCommit };
  using StageHook = std::function<void(Stage)>;

  // linkTimeout: read and write time-out of the connection (0: none). columnsCheck: how often
  // a REALTIME without some verdict column is looked at again (another program may add them).
  explicit TRecordWriter(db::ConnectionSettings settings, StageHook hook = {},
                         std::chrono::seconds linkTimeout = std::chrono::seconds(0),
                         std::chrono::seconds columnsCheck = std::chrono::seconds(60));
  ~TRecordWriter();
  TRecordWriter(const TRecordWriter&) = delete;
  TRecordWriter& operator=(const TRecordWriter&) = delete;

  // True when every row is settled (stored or skipped); false when the server cannot be
  // reached now: nothing of the batch is stored and the rows must be given again.
  bool WriteBatch(std::span<const TRecordRow> rows);
  void Disconnect();
  // Any thread: breaks the link for good, so that a write waiting on a server that
  // stopped answering fails at once (and every later one too).
  void Abort() { connection_.Abort(); }

  std::uint64_t Written() const { return written_; }
  std::uint64_t Skipped() const { return skipped_; }

 private:
  // The first row of the last insert of a batch whose COMMIT may or may not have happened.
  struct Unsettled {
    RecTable table;
    std::int64_t id;
    TRecordRow row;
    std::uint64_t inserted;
    std::uint64_t skipped;
  };
  struct LastInsert {
    RecTable table;
    const TRecordRow* first;
  };

  void EnsureOpen();
  void CheckVerdictColumns();
  bool IsStored(const Unsettled& u);
  void WriteInTransaction(std::span<const TRecordRow> rows);
  void InsertTable(RecTable table, std::span<const TRecordRow* const> rows, std::optional<LastInsert>& last,
                   std::uint64_t& inserted, std::uint64_t& skipped);
  void InsertChunk(RecTable table, std::span<const TRecordRow* const> rows);
  db::Statement& StatementFor(RecTable table, std::size_t rows);
  std::int64_t LastInsertId();
  void HandleFailure(const db::DbError& e);

  db::ConnectionSettings settings_;
  StageHook hook_;
  std::chrono::seconds linkTimeout_;
  std::chrono::seconds columnsCheck_;
  db::Connection connection_;
  std::map<std::pair<RecTable, std::size_t>, db::Statement> statements_;
  std::optional<Unsettled> unsettled_;
  bool outageReported_ = false;
  // The verdict columns REALTIME has, into which the step's verdict of each trade goes, and
  // when they were last looked at.
  TTickVerdicts verdicts_;
  std::chrono::steady_clock::time_point verdictsChecked_;
  std::uint64_t written_ = 0;
  std::uint64_t skipped_ = 0;
};

}  // namespace qv
