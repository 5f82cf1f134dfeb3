// The store object: start-up steps, the instrument master, the latest-date look-ups and
// how failures are shown.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ReaderTestSupport.h"
#include "app/Globals.h"
#include "dispatch/SymbolMaster.h"
#include "store/TQVDatabase.h"
#include "storeengine/DatabaseStartup.h"
#include "support/EventLoop.h"
#include "support/TestDatabase.h"
#include "util/Ini.h"

namespace qv {
namespace {

// DateTime counts days, with the fraction as the time of day, so the tests below build their dates
// as Day0 plus a fraction.
constexpr DateTime Day0 = 46083;  // 2026-03-02

class StoreTest : public ::testing::Test {
 protected:
  // The test database is built only after the skip check. The temporary folder is named after that
  // database, so db_ must exist before dir_ is formed.
  void SetUp() override {
    QV_SKIP_WITHOUT_TEST_DB();
    qvtest::CoreApp();
    db_.emplace();
    dir_ = std::filesystem::temp_directory_path() / ("qvstore_" + db_->Name());
    std::filesystem::create_directories(dir_);
    // DbxConnectionsIni is global: it is pointed at a file in the temporary folder here and
    // restored in TearDown, so no test reads or overwrites the real settings file.
    savedIni_ = DbxConnectionsIni;
    DbxConnectionsIni = (dir_ / "dbxconnections.ini").string();
    // WriteIni saves to DbxConnectionsIni, so it has to run after the global is redirected.
    WriteIni(db_->Settings().password);
    // SymbolMaster is global; clearing it here and in TearDown keeps instruments read by one test
    // out of the next.
    ClearSymbolMaster();
  }
  void TearDown() override {
    DbxConnectionsIni = savedIni_;
    ClearSymbolMaster();
    // The error_code overload of remove_all reports a failure in ec instead of throwing from
    // TearDown.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  // The password is a parameter so a test can write a wrong one. ASSERT_TRUE in a void helper only
  // returns from the helper, not from the test.
  void WriteIni(const std::string& password) {
    const db::ConnectionSettings& s = db_->Settings();
    IniFile ini;
    ini.Set("MySQLCnn", "DriverName", "MySQL");
    ini.Set("MySQLCnn", "HostName", s.host);
    ini.Set("MySQLCnn", "Port", std::to_string(s.port));
    ini.Set("MySQLCnn", "Database", s.database);
    ini.Set("MySQLCnn", "User_Name", s.user);
    ini.Set("MySQLCnn", "Password", password);
    ASSERT_TRUE(ini.Save(DbxConnectionsIni, true));
  }
  // In SQL the doubled quote stores the second code as A'B, which later tests use to check that
  // codes with a quote are read and looked up intact.
  void AddInstruments() {
    db_->Execute(
        "INSERT INTO Anagrafica (CodDB, Descr, BarreA, OraOpen1, Tick) VALUES "
        "('ES', 'E-mini', 500, '15:30:00', 0.25), ('A''B', 'quoted', 100, '09:00', 0.01)");
  }
  // Held in an optional so that nothing is built when SetUp skips the test.
  std::optional<qvtest::TestDatabase> db_;
  std::filesystem::path dir_;
  std::string savedIni_;
};

// The start-up order: ReadServerSettings fills Params (index 1 host, index 2 database) from the
// ini, then OpenDatabase connects and loads Anagrafica into SymbolMaster, logging one level-1 [OK]
// line per step.
TEST_F(StoreTest, StartUpReadsTheSettingsConnectsAndReadsTheMaster) {
  AddInstruments();
  qvtest::StatusRecorder report;
  TQVDatabase store;
  ASSERT_TRUE(store.ConnectionCreated);
  ASSERT_TRUE(DatabaseStartup::ReadServerSettings(store));
  EXPECT_EQ(store.Params[1], db_->Settings().host);
  EXPECT_EQ(store.Params[2], db_->Name());
  ASSERT_TRUE(DatabaseStartup::OpenDatabase(store));
  ASSERT_EQ(SymbolMaster.size(), 2u);
  // The order in which the master rows arrive is not fixed, so the codes are sorted before
  // comparing.
  std::vector<std::string> codes{SymbolMaster[0].CodDB, SymbolMaster[1].CodDB};
  std::sort(codes.begin(), codes.end());
  EXPECT_EQ(codes, (std::vector<std::string>{"A'B", "ES"}));
  EXPECT_EQ(report.log, (std::vector<std::pair<int, std::string>>{{1, " [OK] Apertura Database..."},
                                                                   {1, " [OK] Lettura Anagrafica..."}}));
  EXPECT_TRUE(report.status.empty());
}

// Kind 0 fills the Methods table; kind 1 leaves every entry checked here empty.
TEST_F(StoreTest, TheOperationTableHoldsTheEntriesOfKindZeroOnly) {
  TQVDatabase store;
  store.InitMethods(0);
  EXPECT_TRUE(store.Methods.Connect);
  EXPECT_TRUE(store.Methods.IsReady);
  EXPECT_TRUE(store.Methods.ReadAnagMySQL);
  EXPECT_TRUE(store.Methods.GetOlderDateFromSymbol);
  EXPECT_TRUE(store.Methods.IsReady());
  store.InitMethods(1);
  EXPECT_FALSE(store.Methods.Connect);
  EXPECT_FALSE(store.Methods.IsReady);
  EXPECT_FALSE(store.Methods.ReadAnagMySQL);
  EXPECT_FALSE(store.Methods.GetOlderDateFromSymbol);
  EXPECT_FALSE(store.Methods.DeleteHistory);
  EXPECT_FALSE(store.Methods.RecordTick);
  EXPECT_FALSE(store.Methods.DropColumn);
}

// Only HostName is written, so reading fails, yet the values that were found are already stored in
// Params.
TEST_F(StoreTest, MissingSettingsKeysAreReported) {
  IniFile ini;
  ini.Set("MySQLCnn", "HostName", "127.0.0.1");
  ASSERT_TRUE(ini.Save(DbxConnectionsIni, true));
  TQVDatabase store;
  EXPECT_FALSE(DatabaseStartup::ReadServerSettings(store));
  EXPECT_EQ(store.Params[1], "127.0.0.1");
  EXPECT_TRUE(store.Methods.Connect);  // the table is filled all the same
}

// With ConnectionCreated false, OpenDatabase returns false before logging any step or reading the
// master.
TEST_F(StoreTest, WithoutConnectionObjectsNothingIsOpened) {
  qvtest::StatusRecorder report;
  TQVDatabase store;
  DatabaseStartup::ReadServerSettings(store);
  store.ConnectionCreated = false;
  EXPECT_FALSE(DatabaseStartup::OpenDatabase(store));
  EXPECT_TRUE(report.log.empty());
  EXPECT_TRUE(SymbolMaster.empty());
}

// A wrong password gives one level-0 status message and a level-0 [ERR] log line for the opening
// step; the text must not contain the password written to the ini.
TEST_F(StoreTest, AFailedLoginIsShownWithoutThePassword) {
  WriteIni("Not-The-Pw-991");
  qvtest::StatusRecorder report;
  TQVDatabase store;
  DatabaseStartup::ReadServerSettings(store);
  EXPECT_FALSE(DatabaseStartup::OpenDatabase(store));
  ASSERT_EQ(report.status.size(), 1u);
  EXPECT_EQ(report.status[0].first, 0);
  EXPECT_FALSE(report.status[0].second.empty());
  EXPECT_EQ(report.status[0].second.find("Not-The-Pw-991"), std::string::npos);
  EXPECT_EQ(report.log, (std::vector<std::pair<int, std::string>>{{0, " [ERR] Apertura Database..."}}));
}

// No instruments are inserted: the connection succeeds, and the second step fails with its own
// message.
TEST_F(StoreTest, AnEmptyMasterIsAnErrorAndAddsNothing) {
  qvtest::StatusRecorder report;
  TQVDatabase store;
  DatabaseStartup::ReadServerSettings(store);
  EXPECT_FALSE(DatabaseStartup::OpenDatabase(store));
  EXPECT_TRUE(SymbolMaster.empty());
  EXPECT_EQ(report.status, (std::vector<std::pair<int, std::string>>{{0, "Tabella anagrafica vuota"}}));
  EXPECT_EQ(report.log.back(), std::make_pair(0, std::string(" [ERR] Lettura Anagrafica...")));
}

// With BarreA dropped the rows cannot be read, which gives a different message from the
// empty-table case.
TEST_F(StoreTest, AnUnreadableMasterIsAnError) {
  AddInstruments();
  db_->Execute("ALTER TABLE Anagrafica DROP COLUMN BarreA");
  qvtest::StatusRecorder report;
  TQVDatabase store;
  store.InitMethods(0);
  ASSERT_TRUE(store.Connect());
  EXPECT_FALSE(store.ReadAnagMySQL());
  EXPECT_EQ(report.status, (std::vector<std::pair<int, std::string>>{{0, "Errore lettura anagrafica"}}));
}

// The result is the greatest Data for the code, or 0 with no row. ES in REALTIME has 46083.25 and
// 46084.5, giving 46084.5. NQ is never asked for. Table names match in any case (barred finds
// barreD). barreA holds no ES row, so 0.
TEST_F(StoreTest, LatestDateOfASymbolInATable) {
  db_->Execute(
      "INSERT INTO REALTIME (CodIB,Tipo,Data,Prezzo,Volume) VALUES ('ES',2,46083.25,1,1), ('ES',2,46084.5,1,1), "
      "('A''B',2,46090.125,1,1), ('NQ',2,46099,1,1)");
  db_->Execute("INSERT INTO barreD (CodIB,OP,HI,LO,CL,Data) VALUES ('ES',1,1,1,1,46080)");
  db_->Execute("INSERT INTO ISTO (CodIB,Prezzo,Data,Volume) VALUES ('ES',1,46081,1), ('ES',1,46082,1)");
  qvtest::StatusRecorder report;
  TQVDatabase store;
  store.InitMethods(0);
  ASSERT_TRUE(store.Connect());
  struct Case {
    const char* code;
    const char* table;
    DateTime latest;
  } cases[] = {
      {"ES", "realtime", 46084.5}, {"ES", "barred", 46080},  {"A'B", "REALTIME", 46090.125},
      {"XX", "realtime", 0},       {"ES", "barreA", 0},      {"ES", "Isto", 46082},
  };
  for (const Case& c : cases) EXPECT_EQ(store.Methods.GetOlderDateFromSymbol(c.code, c.table), c.latest) << c.code;
  EXPECT_EQ(store.GetOlderDateFromIsto("ES"), 46082);
  EXPECT_TRUE(report.status.empty());
  // A table name outside the store's tables is refused, not run.
  EXPECT_EQ(store.GetOlderDateFromSymbol("ES", "REALTIME; DROP TABLE ISTO"), 0);
  // The refused name raises the same status as a failed master read.
  EXPECT_EQ(report.status, (std::vector<std::pair<int, std::string>>{{0, "Errore lettura anagrafica"}}));
  // ISTO is still there and unchanged after the refused name.
  EXPECT_EQ(store.GetOlderDateFromIsto("ES"), 46082);
}

// Statement 1 inserts ticks. The last value bound is 3,000,000,000, beyond the 32-bit range.
// Statement 12 deletes a code's rows between two dates.
TEST_F(StoreTest, ThePreparedStatementsBindDatesAsNumbers) {
  TQVDatabase store;
  store.InitMethods(0);
  ASSERT_TRUE(store.Connect());
  db::Statement& tick = store.PreparedStatement(1);
  for (double t : {Day0 + 0.5, Day0 + 1.25, Day0 + 2.0})
    tick.BindText(0, "ES").BindInt(1, 2).BindFloat(2, t).BindFloat(3, 10).BindInt(4, 3'000'000'000LL).Execute();
  // Noon of a day lies between that day and the next.
  db::Statement& del = store.PreparedStatement(12);
  // Only Day0 + 0.5 lies between Day0 and Day0 + 1, so exactly one row is deleted.
  EXPECT_EQ(del.BindText(0, "ES").BindFloat(1, Day0).BindFloat(2, Day0 + 1).Execute(), 1u);
  EXPECT_EQ(store.GetOlderDateFromSymbol("ES", "realtime"), Day0 + 2.0);
  // 12 is the highest index; 13 throws std::out_of_range.
  EXPECT_THROW(store.PreparedStatement(13), std::out_of_range);
}

// A store of an earlier version, without some or all of the columns that carry the source
// step's verdict, gets the missing ones at the connection, in a statement MySQL runs too.
TEST_F(StoreTest, TheConnectionAddsTheVerdictColumnsAStoreLacks) {
  // Counts which of the three columns REALTIME has in the current schema: 3 means none is missing.
  const auto columns = [&] {
    return db_->Number(
        "SELECT COUNT(*) FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 'REALTIME' "
        "AND COLUMN_NAME IN ('VolPrima', 'Primo', 'Giorno')");
  };
  // Each Connect restores all three columns, so every iteration drops its set from a complete
  // table.
  for (const char* drop : {"DROP COLUMN VolPrima, DROP COLUMN Primo, DROP COLUMN Giorno", "DROP COLUMN VolPrima",
                           "DROP COLUMN Primo", "DROP COLUMN Giorno", "DROP COLUMN Primo, DROP COLUMN Giorno"}) {
    SCOPED_TRACE(drop);
    db_->Execute(std::string("ALTER TABLE REALTIME ") + drop);
    ASSERT_LT(columns(), 3);
    TQVDatabase store;
    store.InitMethods(0);
    ASSERT_TRUE(store.Connect());
    EXPECT_EQ(columns(), 3);
  }
}

}  // namespace
}  // namespace qv
