#pragma once
// What the history-reader tests share: a receiver that records what reaches it, a report
// sink that records status messages, and bulk inserts of generated rows.

#include <QObject>

#include <algorithm>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "Dispatchers.h"
#include "db/Connection.h"
#include "util/Reports.h"

namespace qvtest {

class RecordingReceiver : public QObject, public qv::HRealtimeDispatcher {
 public:
  std::vector<qv::TBlockRT> rows;
  int batches = 0;
  int done = 0;
  std::vector<std::string> errors;
  std::function<void()> onBatch;  // called after each batch was recorded
  std::function<void()> onDone;   // called after the end was recorded

  void SendData(const qv::TBlockRT& row) override { rows.push_back(row); }
  void SendDataBatch(std::span<const qv::TBlockRT> batch) override {
    ++batches;
    rows.insert(rows.end(), batch.begin(), batch.end());
    if (onBatch) onBatch();
  }
  void SendDataDone() override {
    ++done;
    if (onDone) onDone();
  }
  void SendDataError(const std::string& text) override { errors.push_back(text); }
  bool Ended() const { return done + errors.size() > 0; }
  std::vector<double> Times() const {
    std::vector<double> t;
    for (const qv::TBlockRT& r : rows) t.push_back(r.Time);
    return t;
  }
};

class StatusRecorder : public qv::IReportSink {
 public:
  StatusRecorder() { qv::SetReportSink(this); }
  ~StatusRecorder() override { qv::SetReportSink(nullptr); }
  std::vector<std::pair<int, std::string>> status;
  std::vector<std::pair<int, std::string>> log;
  void StatusMessage(int kind, const std::string& text) override { status.emplace_back(kind, text); }
  void LogLine(int kind, const std::string& text, bool, bool) override { log.emplace_back(kind, text); }
  void ConnectionState(std::uint32_t, const std::string&) override {}
};

// One generated row of any market-data table: values by column, in column order.
struct GenRow {
  std::string code;
  std::vector<double> values;
};

// Inserts rows into table (CodIB first, then columns) with multi-row prepared statements.
inline void InsertRows(qv::db::Connection& c, const std::string& table, const std::vector<std::string>& columns,
                       const std::vector<GenRow>& rows) {
  constexpr std::size_t Chunk = 500;
  std::string cols = "CodIB";
  for (const std::string& col : columns) cols += "," + col;
  std::string one = "(?";
  for (std::size_t k = 0; k < columns.size(); ++k) one += ",?";
  one += ")";
  for (std::size_t start = 0; start < rows.size(); start += Chunk) {
    const std::size_t n = std::min(Chunk, rows.size() - start);
    std::string sql = "INSERT INTO " + table + " (" + cols + ") VALUES " + one;
    for (std::size_t k = 1; k < n; ++k) sql += "," + one;
    qv::db::Statement st = c.Prepare(sql);
    std::size_t p = 0;
    for (std::size_t k = start; k < start + n; ++k) {
      st.BindText(p++, rows[k].code);
      for (double v : rows[k].values) st.BindFloat(p++, v);
    }
    st.Execute();
  }
}

}  // namespace qvtest
