#pragma once
// The common run of the four history readers: its own connection, one SELECT with the
// code and dates bound, rows streamed one by one and handed to the receiver on the GUI
// thread in batches, then exactly one SendDataDone or SendDataError.

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "Dispatchers.h"
#include "db/ConnectionSettings.h"
#include "store/HistoryRequest.h"
#include "store/ReaderHandle.h"

class QObject;

namespace qv {

namespace db {
class Connection;
class Result;
}  // namespace db
class ReaderChannel;

class TDBReaderThread {
 public:
  static constexpr std::size_t BatchRows = 4096;
  virtual ~TDBReaderThread() = default;

 protected:
  TDBReaderThread(db::ConnectionSettings settings, HistorySelect select, std::chrono::seconds readTimeout);
  // Runs the reader on its own thread, delivering to receiver (whose QObject is
  // receiverObject, usually the same frame). GUI thread only.
  static ReaderHandle Launch(std::shared_ptr<TDBReaderThread> reader, HRealtimeDispatcher& receiver,
                             QObject& receiverObject);

  // Looks the reader's columns up once per result.
  virtual void MapColumns(const db::Result& result) = 0;
  // Fills the reader's fields of the row record from the current row.
  virtual void ReadRow(const db::Result& result, TBlockRT& row) const = 0;
  // The statement of this run, on the run's connection (which may tell what the table holds).
  virtual std::string SelectText(db::Connection&, const HistorySelect& select) { return select.sql; }
  // The row as read, before it goes out; false: the row is left out.
  virtual bool Keep(TBlockRT&) { return true; }

  // Row flow. By default rows go out in batches as they come; the histogram reader
  // keeps only its periods and sends them at the end. False: the reader was cancelled.
  virtual void BeginAttempt() {}
  virtual bool TakeRow(const TBlockRT& row, ReaderChannel& channel);
  virtual bool Finish(ReaderChannel& channel);
  // Not empty: a read time-out ends the run with this text and no status message.
  virtual std::string TimeoutText() const { return {}; }

  bool Send(std::vector<TBlockRT>&& rows, ReaderChannel& channel);

 private:
  void Run(ReaderChannel& channel);
  // One run of the query; returns early, delivering nothing more, once cancelled.
  void Attempt(ReaderChannel& channel);

  db::ConnectionSettings settings_;
  HistorySelect select_;
  std::chrono::seconds readTimeout_;
  std::vector<TBlockRT> batch_;
};

}  // namespace qv
