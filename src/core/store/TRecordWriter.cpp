/*
 * Writes recorder rows to their tables in one transaction per batch. WriteBatch opens the link and
 * refreshes the known verdict columns. It then settles a batch whose COMMIT outcome was unknown by
 * looking up that batch's last inserted row, and only otherwise calls WriteInTransaction. That
 * method groups the rows by table, and InsertTable cuts each group into power-of-two chunks bound
 * by BindRow into multi-row statements cached by StatementFor. Transient errors abort the whole
 * batch and reach HandleFailure, leaving the rows to the caller; other refusals are retried row by
 * row and skipped.
 */
#include "store/TRecordWriter.h"

#include <string>
#include <vector>

#include "store/StoredTickRows.h"
#include "util/Reports.h"
#include "util/Trace.h"

namespace qv {

namespace {

// Rows per multi-row insert; a batch is cut into powers of two up to this.
constexpr std::size_t MaxChunkRows = 1024;
// Server error codes read from db::DbError::Code; IsTransient and IsLockConflict sort failures by
// them.
constexpr unsigned ErTooManyConnections = 1040;
constexpr unsigned ErLockWaitTimeout = 1205;
constexpr unsigned ErLockDeadlock = 1213;
constexpr unsigned ErQueryInterrupted = 1317;  // e.g. while the server shuts down
constexpr unsigned ErNeedReprepare = 1615;

// After a lock wait time-out or deadlock the link stays usable, so HandleFailure rolls back
// instead of reconnecting.
bool IsLockConflict(const db::DbError& e) {
  return e.Code() == ErLockWaitTimeout || e.Code() == ErLockDeadlock;
}

// Failures that say nothing about the rows: the whole batch is tried again later.
bool IsTransient(const db::DbError& e) {
  return e.ConnectionLost() || IsLockConflict(e) || e.Code() == ErTooManyConnections ||
         e.Code() == ErQueryInterrupted || e.Code() == ErNeedReprepare;
}

// verdicts: the columns of the step's verdict REALTIME has.
std::string InsertText(RecTable table, std::size_t rows, TTickVerdicts verdicts) {
  // For Realtime with both verdict flags and rows = 2 this gives "INSERT INTO <name>
  // (CodIB,Tipo,Data,Prezzo,Volume,VolPrima,Primo,Giorno) VALUES
  // (?,?,?,?,?,?,?,?),(?,?,?,?,?,?,?,?)"; the placeholders per tuple must equal what BindRow binds
  // per row with the same verdicts.
  std::string text = std::string("INSERT INTO ") + TableName(table);
  std::string tuple;
  if (table != RecTable::Realtime) {
    text += " (CodIB,OP,HI,LO,CL,Data,VSI) VALUES ";
    tuple = "(?,?,?,?,?,?,?)";
  } else {
    text += " (CodIB,Tipo,Data,Prezzo,Volume";
    tuple = "(?,?,?,?,?";
    if (verdicts.Verdict) {
      text += ",VolPrima,Primo";
      tuple += ",?,?";
    }
    if (verdicts.Day) {
      text += ",Giorno";
      tuple += ",?";
    }
    text += ") VALUES ";
    tuple += ')';
  }
  for (std::size_t i = 0; i < rows; ++i) {
    if (i) text += ',';
    text += tuple;
  }
  return text;
}

// p runs on across rows, so one call per row fills a multi-row statement in tuple order.
void BindRow(db::Statement& st, std::size_t& p, const TRecordRow& r, TTickVerdicts verdicts) {
  st.BindText(p++, r.CodIB);
  if (r.Table == RecTable::Realtime) {
    st.BindInt(p++, r.Tipo);
    st.BindFloat(p++, r.Data);
    st.BindFloat(p++, r.Prezzo);
    st.BindInt(p++, r.Volume);
    if (verdicts.Verdict) {
      // A negative VolPrima means the trade has no verdict, so both columns get NULL.
      if (r.VolPrima < 0) {
        st.BindNull(p++);
        st.BindNull(p++);
      } else {
        st.BindInt(p++, r.VolPrima);
        st.BindInt(p++, r.Primo);
      }
    }
    if (!verdicts.Day) return;
    // Giorno is written only when it is nonzero and the row has a verdict; otherwise it is NULL.
    if (r.Giorno != 0 && r.VolPrima >= 0)
      st.BindInt(p++, r.Giorno);
    else
      st.BindNull(p++);
  } else {
    st.BindFloat(p++, r.OP);
    st.BindFloat(p++, r.HI);
    st.BindFloat(p++, r.LO);
    st.BindFloat(p++, r.CL);
    st.BindFloat(p++, r.Data);
    // VSI is always written as 0.0.
    st.BindFloat(p++, 0.0);
  }
}

void ReportSkippedRow(const TRecordRow& r, const db::DbError& e) {
  WriteTrace(std::string("TRecordWriter.WriteBatch : row of ") + TableName(r.Table) + " for '" + r.CodIB +
             "' skipped: " + e.what());
  ShowStatusMessage(0, e.what());
}

}  // namespace

TRecordWriter::TRecordWriter(db::ConnectionSettings settings, StageHook hook, std::chrono::seconds linkTimeout,
                             std::chrono::seconds columnsCheck)
    : settings_(std::move(settings)), hook_(std::move(hook)), linkTimeout_(linkTimeout), columnsCheck_(columnsCheck) {}

TRecordWriter::~TRecordWriter() { Disconnect(); }

void TRecordWriter::Disconnect() {
  statements_.clear();  // statements go before their connection
  connection_.Close();
}

// Each new link reads the verdict columns afresh and restarts the check interval.
void TRecordWriter::EnsureOpen() {
  if (connection_.IsOpen()) return;
  connection_.Open(settings_, linkTimeout_, linkTimeout_);
  verdicts_ = TickVerdictsOf(connection_);
  verdictsChecked_ = std::chrono::steady_clock::now();
}

// A column another program added since is written from the next batch on, on the same link.
void TRecordWriter::CheckVerdictColumns() {
  const auto now = std::chrono::steady_clock::now();
  // Once every verdict column exists there is nothing left to find; otherwise the table is looked
  // at no more than once per columnsCheck_.
  if (verdicts_.All() || now - verdictsChecked_ < columnsCheck_) return;
  verdictsChecked_ = now;
  const TTickVerdicts verdicts = TickVerdictsOf(connection_);
  if (verdicts == verdicts_) return;
  verdicts_ = verdicts;
  // The cached statements carry the old column list; clearing them makes StatementFor prepare text
  // with the new placeholders.
  statements_.clear();
}

bool TRecordWriter::WriteBatch(std::span<const TRecordRow> rows) {
  // An empty batch succeeds without touching the connection.
  if (rows.empty()) return true;
  try {
    EnsureOpen();
    CheckVerdictColumns();
    if (unsettled_) {
      // If this check throws, unsettled_ is kept and the check runs again on the next call.
      const bool stored = IsStored(*unsettled_);
      const Unsettled u = *unsettled_;
      unsettled_.reset();
      // The earlier COMMIT did happen: the same rows are given again, so they are counted from the
      // saved totals and not written twice.
      if (stored) {
        written_ += u.inserted;
        skipped_ += u.skipped;
        outageReported_ = false;
        return true;
      }
    }
    WriteInTransaction(rows);
    if (outageReported_) WriteTrace("TRecordWriter.WriteBatch : writing again after the outage");
    outageReported_ = false;
    return true;
  } catch (const db::DbError& e) {
    HandleFailure(e);
    return false;
  }
}

void TRecordWriter::HandleFailure(const db::DbError& e) {
  // Only the first failure of an outage is traced and shown; the flag stays set until a batch
  // succeeds.
  if (!outageReported_) {
    WriteTrace(std::string("TRecordWriter.WriteBatch : ") + e.what() + "; the rows are kept");
    ShowStatusMessage(0, e.what());
    outageReported_ = true;
  }
  // A lock conflict leaves a usable link; anything else starts again on a new one.
  if (IsLockConflict(e)) {
    try {
      // If the rollback itself fails, the code falls through to Disconnect.
      connection_.Execute("ROLLBACK");
      return;
    } catch (const db::DbError&) {
    }
  }
  // Disconnect also drops the cached statements, so the next EnsureOpen rebuilds everything on a
  // fresh link.
  Disconnect();
}

bool TRecordWriter::IsStored(const Unsettled& u) {
  // The row is matched by the id that LAST_INSERT_ID gave, together with its code and date.
  db::Statement st = connection_.Prepare(std::string("SELECT COUNT(*) FROM ") + TableName(u.table) +
                                         " WHERE Id = ? AND CodIB = ? AND Data = ?");
  st.BindInt(0, u.id).BindText(1, u.row.CodIB).BindFloat(2, u.row.Data);
  db::Result r = st.Query();
  const bool stored = r.Next() && r.Int(0) > 0;
  while (r.Next()) {
  }
  return stored;
}

std::int64_t TRecordWriter::LastInsertId() {
  db::Statement st = connection_.Prepare("SELECT LAST_INSERT_ID()");
  db::Result r = st.Query();
  // 0 when the query returns no row.
  std::int64_t id = r.Next() ? r.Int(0) : 0;
  while (r.Next()) {
  }
  return id;
}

void TRecordWriter::WriteInTransaction(std::span<const TRecordRow> rows) {
  std::vector<const TRecordRow*> byTable[RecTableCount];
  // The vectors point into rows, so the caller's span must live until this returns.
  for (const TRecordRow& r : rows) byTable[static_cast<int>(r.Table)].push_back(&r);

  connection_.Execute("START TRANSACTION");
  std::optional<LastInsert> last;
  std::uint64_t inserted = 0, skipped = 0;
  for (int t = 0; t < RecTableCount; ++t)
    if (!byTable[t].empty()) InsertTable(static_cast<RecTable>(t), byTable[t], last, inserted, skipped);

  std::optional<Unsettled> pending;
  // The id is taken before COMMIT, since after a failed COMMIT the link may be gone; for a
  // multi-row insert LAST_INSERT_ID belongs to its first row, which is why last keeps chunk[0].
  if (last) pending = Unsettled{last->table, LastInsertId(), *last->first, inserted, skipped};
  // A throw here leaves unsettled_ empty: nothing was committed, so the rows are simply written
  // again.
  if (hook_) hook_(Stage::BeforeCommit);
  try {
    if (hook_) hook_(Stage::Commit);
    connection_.Execute("COMMIT");
    if (hook_) hook_(Stage::AfterCommit);
  } catch (const db::DbError&) {
    // The server may have committed before the failure reached us: check before
    // writing again (the check is safe whatever happened).
    unsettled_ = pending;
    throw;
  }
  // Totals change only after a successful COMMIT.
  written_ += inserted;
  skipped_ += skipped;
}

void TRecordWriter::InsertTable(RecTable table, std::span<const TRecordRow* const> rows,
                                std::optional<LastInsert>& last, std::uint64_t& inserted, std::uint64_t& skipped) {
  std::size_t i = 0;
  while (i < rows.size()) {
    std::size_t k = MaxChunkRows;
    while (k > rows.size() - i) k >>= 1;
    const auto chunk = rows.subspan(i, k);
    try {
      InsertChunk(table, chunk);
      last = LastInsert{table, chunk[0]};
      inserted += k;
    } catch (const db::DbError& e) {
      // A transient error ends the whole transaction; the batch is retried later.
      if (IsTransient(e)) throw;
      // The failed insert was undone alone; find the refused rows one by one.
      for (const TRecordRow* row : chunk) {
        try {
          InsertChunk(table, std::span<const TRecordRow* const>(&row, 1));
          last = LastInsert{table, row};
          ++inserted;
        } catch (const db::DbError& e1) {
          if (IsTransient(e1)) throw;
          // A refused row is skipped inside the same transaction; the rows around it still commit.
          ReportSkippedRow(*row, e1);
          ++skipped;
        }
      }
    }
    i += k;
  }
}

void TRecordWriter::InsertChunk(RecTable table, std::span<const TRecordRow* const> rows) {
  db::Statement& st = StatementFor(table, rows.size());
  std::size_t p = 0;
  for (const TRecordRow* r : rows) BindRow(st, p, *r, verdicts_);
  st.Execute();
}

db::Statement& TRecordWriter::StatementFor(RecTable table, std::size_t rows) {
  // Statements are kept per table and row count until Disconnect or a change of verdict columns.
  const auto key = std::make_pair(table, rows);
  auto it = statements_.find(key);
  if (it == statements_.end()) it = statements_.emplace(key, connection_.Prepare(InsertText(table, rows, verdicts_))).first;
  return it->second;
}

}  // namespace qv
