/*
 * Keeps the store's one shared connection with its twelve statements prepared on it, and the store
 * operations built on it. EnsureOpen reopens a broken or closed link and prepares every statement
 * again, so PreparedStatement and WithConnection work on a live set; WithConnection runs an
 * operation once more after a lost link while its caller still allows it. Connect reopens from
 * scratch, adds the tick verdict columns and installs the stored-trade question for the trade
 * step's memory; InitMethods exposes the operations through Methods for kind 0 only.
 */
#include "store/TQVDatabase.h"

#include "app/Globals.h"
#include "db/DbThreadScope.h"
#include "db/Result.h"
#include "dispatch/SymbolMaster.h"
#include "tradestep/TradeStepMemory.h"
#include "store/HistoryRequest.h"
#include "store/StoreOperations.h"
#include "store/StoredTickRows.h"
#include "store/StoredTradeQuestion.h"
#include "store/TRecorder.h"
#include "store/TReplay.h"
#include "util/DateTimeSerial.h"
#include "util/Ini.h"
#include "util/Reports.h"
#include "util/Trace.h"

namespace qv {

using storeops::TraceWithTime;

TQVDatabase* Store = nullptr;

namespace {

// Statement texts, numbered 1..12; parameters are bound by position in this order.
constexpr const char* StatementTexts[TQVDatabase::StatementCount] = {
    "INSERT INTO REALTIME (CodIB,Tipo,Data,Prezzo,Volume) VALUES ( :COD, :TIP, :DT, :PR, :QV)",
    "INSERT INTO barrett (CodIB,OP,HI,LO,CL,Data,VSI) VALUES ( :COD, :OP, :HI, :LO, :CL, :Data, :VSI)",
    "INSERT INTO barreA (CodIB,OP,HI,LO,CL,Data,VSI) VALUES ( :COD, :OP, :HI, :LO, :CL, :Data, :VSI)",
    "INSERT INTO barreB (CodIB,OP,HI,LO,CL,Data,VSI) VALUES ( :COD, :OP, :HI, :LO, :CL, :Data, :VSI)",
    "INSERT INTO barreD (CodIB,OP,HI,LO,CL,Data,Volume,OP2,HI2,LO2,CL2,Volume2,vWap,vWap2) VALUES ( :CodIB, :OP, "
    ":HI, :LO, :CL, :Data, :Volume, :OP2, :HI2, :LO2, :CL2, :Volume2, :vWap, :vWap2)",
    "DELETE FROM ISTO WHERE ( CodIB = :COD AND Data >= :DTFROM AND Data < :DTTO)",
    "DELETE FROM barrea WHERE ( CodIB = :COD AND Data >= :DTFROM AND Data < :DTTO)",
    "DELETE FROM barreb WHERE ( CodIB = :COD AND Data >= :DTFROM AND Data < :DTTO)",
    "DELETE FROM barrett WHERE ( CodIB = :COD AND Data >= :DTFROM AND Data < :DTTO)",
    "DELETE FROM barred WHERE ( CodIB = :COD AND Data >= :DTFROM AND Data < :DTTO)",
    "INSERT INTO ISTO (CodIB,Prezzo,Data,Volume,OP1,OP2,CL1,CL2) VALUES ( :COD, :CL, :DATA, :VOLUME, :OP1, :OP2, "
    ":CL1, :CL2)",
    "DELETE FROM Realtime WHERE ( CodIB = :COD AND Data >= :DTFROM AND Data <= :DTTO)",
};

}  // namespace

TQVDatabase::TQVDatabase() {
  // Only the client library is started here; the link itself opens later, in EnsureOpen.
  if (!CreateConnection()) ShowStatusMessage(0, "Errore Creazione MySQL Connection");
}

TQVDatabase::~TQVDatabase() {
  // The question is cleared while its receiver still exists, since members are destroyed only
  // after this body; statements go before the connection they were prepared on.
  if (questionReceiver_) SetStoredTradeQuestion(nullptr);
  statements_.clear();
  connection_.Close();
}

bool TQVDatabase::CreateConnection() {
  ConnectionCreated = guarded("TQVDatabase.CreateConnection", [] { db::InitClientLibrary(); });
  return ConnectionCreated;
}

void TQVDatabase::InitMethods(std::uint8_t kind) {
  // Methods is emptied first, so any kind but 0 leaves the store with no operations installed.
  Methods = TStoreMethods{};
  if (kind != 0) return;
  Methods.Connect = [this] { return Connect(); };
  Methods.IsReady = [this] { return IsReady(); };
  Methods.ReadAnagMySQL = [this] { return ReadAnagMySQL(); };
  Methods.GetOlderDateFromSymbol = [this](const std::string& code, const std::string& table) {
    return GetOlderDateFromSymbol(code, table);
  };
  InstallMaintenanceMethods();
  InstallRecorderMethods();
}

const db::ConnectionSettings& TQVDatabase::ConnectionSettings() {
  // Settings are read once and kept; a missing file is traced, and the settings are still read
  // from the unloaded ini and kept.
  if (!settings_) {
    IniFile ini;
    if (!ini.Load(DbxConnectionsIni)) WriteTrace("TQVDatabase.Connect : file non trovato " + DbxConnectionsIni);
    settings_ = db::ReadConnectionSettings(ini);
  }
  return *settings_;
}

void TQVDatabase::DropConnection() {
  statements_.clear();
  connection_.Close();
}

void TQVDatabase::EnsureOpen() {
  if (connection_.Broken()) DropConnection();
  if (connection_.IsOpen()) return;
  try {
    connection_.Open(ConnectionSettings(), LinkTimeout, LinkTimeout);
    statements_.reserve(StatementCount);
    for (const char* text : StatementTexts) statements_.push_back(connection_.Prepare(text));
  } catch (...) {
    // A failure while opening or preparing leaves neither a half-open link nor a partial statement
    // list.
    DropConnection();
    throw;
  }
}

const char* TQVDatabase::StatementText(int number) {
  if (number < 1 || number > StatementCount) throw std::out_of_range("statement " + std::to_string(number));
  return StatementTexts[number - 1];
}

db::Statement& TQVDatabase::PreparedStatement(int number) {
  // Called for its throw only, so a bad number fails before EnsureOpen can open a link.
  StatementText(number);  // range check
  EnsureOpen();
  return statements_[static_cast<std::size_t>(number - 1)];
}

template <class F>
void TQVDatabase::WithConnection(F&& op, const bool& retryAllowed) {
  for (int attempt = 0;; ++attempt) {
    try {
      EnsureOpen();
      op();
      return;
    } catch (const db::DbError& e) {
      if (!e.ConnectionLost()) throw;
      // A server restarted since the last use: open again and, when nothing was done
      // with the lost attempt, run once more.
      DropConnection();
      // At most two attempts: a second failure, or a first one when retry is forbidden, is
      // rethrown after the link is dropped.
      if (attempt > 0 || !retryAllowed) throw;
    }
  }
}

bool TQVDatabase::Connect() {
  try {
    DropConnection();
    EnsureOpen();
    // Trades stored from now on carry the source step's verdict.
    AddTickVerdicts(connection_);
    // The trade step's memory takes back no record held that this store holds already.
    if (!questionReceiver_) questionReceiver_ = std::make_unique<QObject>();
    SetStoredTradeQuestion(StoredTradeQuestion(ConnectionSettings(), questionReceiver_.get()));
    return true;
  } catch (const std::exception& e) {
    // A failure in opening, preparing or installing is traced with the connection's description
    // and shown, and Connect returns false.
    WriteTrace(std::string("TQVDatabase.Connect : ") + e.what() + " (" + db::DescribeConnection(ConnectionSettings()) +
               ")");
    ShowStatusMessage(0, e.what());
    return false;
  }
}

bool TQVDatabase::ReadAnagMySQL() {
  bool empty = true;
  bool retry = true;
  try {
    WithConnection(
        [&] {
          db::Statement st = connection_.Prepare("SELECT * FROM Anagrafica");
          db::Result rows = st.Query();
          while (rows.Next()) {
            // Set before FillSymbols, so a link lost after the first row is rethrown rather than
            // read again from the top.
            retry = false;  // entries already appended must not be appended twice
            empty = false;
            FillSymbols(rows);
          }
        },
        retry);
  } catch (const std::exception& e) {
    TraceWithTime(std::string(" ReadAnagMySQL:") + e.what());
    ShowStatusMessage(0, "Errore lettura anagrafica");
    return false;
  }
  // A table without rows is its own failure, told apart from a read error by its message.
  if (empty) {
    ShowStatusMessage(0, "Tabella anagrafica vuota");
    return false;
  }
  return true;
}

DateTime TQVDatabase::GetOlderDateFromSymbol(const std::string& code, const std::string& table) {
  DateTime latest = 0;
  try {
    const std::optional<HistoryTable> t = TableFromName(table);
    if (!t) throw std::invalid_argument("tabella sconosciuta: " + table);
    const bool retry = true;
    WithConnection(
        [&] {
          db::Statement st = connection_.Prepare(NewestTimeSql(*t));
          st.BindText(0, code);
          db::Result r = st.Query();
          // Reset inside op, so a second attempt after a lost link keeps no value of the first.
          latest = 0;
          if (r.Next()) latest = r.AsFloat("MyMAX");
        },
        retry);
  } catch (const std::exception& e) {
    TraceWithTime(std::string(" GetOlderDateFromSymbol:") + e.what());
    ShowStatusMessage(0, "Errore lettura anagrafica");
    return 0;
  }
  return latest;
}

std::optional<std::int64_t> TQVDatabase::TableDataLength(const std::string& table) {
  std::optional<std::int64_t> length;
  const bool retry = true;
  // No catch here: every error reaches the caller; a table not found gives nullopt and a NULL
  // length gives 0.
  WithConnection(
      [&] {
        // Table names are stored in lower case by our server, as written by others.
        db::Statement st = connection_.Prepare(
            "SELECT DATA_LENGTH FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() "
            "AND LOWER(TABLE_NAME) = LOWER(?)");
        st.BindText(0, table);
        db::Result r = st.Query();
        length.reset();
        if (r.Next()) length = r.IsNull(0) ? 0 : r.Int(0);
      },
      retry);
  return length;
}

DateTime TQVDatabase::GetOlderDateFromIsto(const std::string& code) { return GetOlderDateFromSymbol(code, "Isto"); }

}  // namespace qv
