#pragma once
// The market-data store: its own connection (used on the GUI thread only), the twelve
// prepared statements, the operation table and the replay flags. One global instance,
// Store, created by the main window at start-up. Operations report failures as a red
// status message and a trace line; none throws to its caller.

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>

#include "MarketRecords.h"
#include "db/Connection.h"
#include "db/ConnectionSettings.h"
#include "store/TStoreMethods.h"

namespace qv {

class IReplayTimer;
class TRecorder;
class TReplay;

class TQVDatabase {
 public:
  static constexpr int StatementCount = 12;
  // Read and write time-out of the store's own connection, used on the GUI thread: a
  // server that stops answering holds the window no longer than this.
  static constexpr std::chrono::seconds LinkTimeout{20};

  TQVDatabase();
  ~TQVDatabase();
  TQVDatabase(const TQVDatabase&) = delete;
  TQVDatabase& operator=(const TQVDatabase&) = delete;

  int ReplayDelay = 500;  // milliseconds after each replayed row
  bool Paused = false;
  bool Stopped = false;
  bool Running = false;
  std::vector<std::string>* ExportLines = nullptr;  // assigned by the user of ExportHistoryLines
  bool ConnectionCreated = false;
  std::array<std::string, 3> Params;  // [1] host name, [2] database name; not read by the store
  TStoreMethods Methods;

  // Kind 0 (MySQL) fills the store's own entries of the operation table; any other kind
  // leaves it empty. InitStoreMethods of the engine host adds entries 5 to 10.
  void InitMethods(std::uint8_t kind);

  bool Connect();                                                                 // entry 1
  bool IsReady() const { return true; }                                           // entry 2
  bool ReadAnagMySQL();                                                           // entry 3
  DateTime GetOlderDateFromSymbol(const std::string& code, const std::string& table);  // entry 12
  DateTime GetOlderDateFromIsto(const std::string& code);

  // Maintenance (StoreMaintenance.cpp); the exports and rebuilds (entries 5 to 10, of
  // which 5, 6 and 10 run the engine) live in the engine host (storeengine/StoreEngineOps.h). Each call
  // opens a connection of its own, so it may run on any thread; results go to the status
  // message, the log window and the trace.
  bool DeleteHistory(const TRecSymbol& symbol, bool isto, DateTime dateFrom, DateTime dateTo, bool barreA,
                     bool barreB, bool barreTT, bool barreD);  // entry 4
  bool InsertHistoryRow(const std::string& code, Volume volume, DateTime data, double open, double high, double low,
                        double close, double vsi, double x1, double x2, double x3, double x4, Volume volume2,
                        double vWap, double vWap2, bool isto, bool barreA, bool barreB, bool barreD);  // entry 11
  bool InsertRealtimeRow(const std::string& code, int tipo, DateTime data, double price, Volume volume);  // entry 13
  bool DeleteRealtime(const std::string& code, DateTime dateFrom, DateTime dateTo);                     // entry 14
  bool AddColumn(const std::string& column, const std::string& columnType, const std::string& table,
                 std::string& errorText);                                                       // entry 19
  bool DropColumn(const std::string& column, const std::string& table, std::string& errorText);  // entry 20

  // Test seam of the rebuilds: called on the rebuild's connection after each insert of
  // its transaction with the rows written so far.
  std::function<void(db::Connection&, std::uint64_t rowsWritten)> RebuildWriteHook;

  // Text of prepared statement 1..12.
  static const char* StatementText(int number);

  // The settings the store connects with (read once from DbxConnectionsIni); the history
  // readers open their own connections with them.
  const db::ConnectionSettings& ConnectionSettings();
  // Sets them instead of reading the file (tests, tools).
  void UseConnectionSettings(const db::ConnectionSettings& settings) { settings_ = settings; }

  // The data length the server reports for a table of this database; nullopt when it
  // knows no such table. Throws db::DbError.
  std::optional<std::int64_t> TableDataLength(const std::string& table);
  bool ConnectionOpen() const { return connection_.IsOpen(); }

  // Prepared statement 1..12, on a connection opened again (with its statements) when an
  // earlier use found it lost. Throws db::DbError.
  db::Statement& PreparedStatement(int number);
  void DropConnection();

  // Recorder and offline replay (StoreRecording.cpp).
  void RegisterStore();
  // Writes what the recorder has queued and ends its writer thread.
  void ShutdownRecorder();
  TRecorder* Recorder() const { return recorder_.get(); }
  TReplay& Replay();
  void PlayOffline(std::int32_t symbolIndex, DateTime start);
  void SetPlaySpeed(int code);

 private:
  void InstallRecorderMethods();
  void InstallMaintenanceMethods();
  TRecorder& EnsureRecorder();

  bool CreateConnection();
  void EnsureOpen();
  // Runs op on the store's connection; when the connection turns out lost it is dropped
  // and, if retry allows, opened again and op run once more.
  template <class F>
  void WithConnection(F&& op, const bool& retryAllowed);

  std::optional<db::ConnectionSettings> settings_;
  // The trade step's memory asks through it while the store is connected; its answers come
  // back while it lives.
  std::unique_ptr<QObject> questionReceiver_;
  db::Connection connection_;
  std::vector<db::Statement> statements_;  // destroyed before the connection closes
  std::unique_ptr<TRecorder> recorder_;
  std::unique_ptr<IReplayTimer> replayTimer_;
  std::unique_ptr<TReplay> replay_;
};

// The one store of the program; created by the main window.
extern TQVDatabase* Store;

}  // namespace qv
