// Store maintenance and exports: deletes and single-row inserts, export files and lines
// compared byte for byte, the engine log, ALTER TABLE with hostile names refused, and the
// operation table.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

#include "StoreOpsTestKit.h"
#include "engine/EngineTestKit.h"
#include "support/TestFiles.h"
#include "util/SafeNames.h"

namespace qv {
namespace {

using test::At;
using qvtest::Table;

// Serial day used as the base of every range below; D + 1 is the next day, so a range from D to D
// + 1 spans one whole day.
constexpr DateTime D = 46083;  // 2026-03-02
// Suffix that each export file name carries for a request from D to D + 1; the export tests append
// it to the code-derived name before ".txt" or ".log".
const std::string Stamps = "_Da_20260302_000000000_A_20260303_000000000";

// Fixture for the maintenance and export tests; db_, store_ and report_ are not declared here and
// so come from qvtest::StoreOpsTest.
class MaintenanceTest : public qvtest::StoreOpsTest {
 protected:
  // Runs sql on the admin connection and returns column 0 of each row as text, in the order the
  // server returns them; a query with no rows gives an empty vector.
  std::vector<std::string> Texts(const std::string& sql) {
    db::Statement st = db_->Admin().Prepare(sql);
    db::Result r = st.Query();
    std::vector<std::string> out;
    while (r.Next()) out.push_back(r.Text(0));
    return out;
  }
  // Every column of every table of the database, with its type.
  std::vector<std::string> Schema() {
    // Sorting by lowercased table name and then column position gives a stable list, so two
    // snapshots compare equal exactly when no column was added, dropped or retyped. Each entry
    // reads like "isto.CL2 double".
    return Texts(
        "SELECT CONCAT(LOWER(TABLE_NAME), '.', COLUMN_NAME, ' ', COLUMN_TYPE) FROM information_schema.COLUMNS "
        "WHERE TABLE_SCHEMA = DATABASE() ORDER BY LOWER(TABLE_NAME), ORDINAL_POSITION");
  }
  // DownloadDir and name are joined by plain concatenation, so name must be the bare file name.
  std::string Download(const std::string& name) { return qvtest::ReadFile(DownloadDir + name); }
};

// The store reaches this test with all 20 entries set, as the first check shows; InitMethods(1)
// then leaves every entry empty.
TEST_F(MaintenanceTest, EveryEntryIsFilledForKindZeroOnly) {
  const auto entries = [](const TStoreMethods& m) {
    // Each entry is turned into bool, true when it is set. The list has a fixed order, so a
    // mismatch shows which position differs.
    return std::vector<bool>{bool(m.Connect),           bool(m.IsReady),
                             bool(m.ReadAnagMySQL),     bool(m.DeleteHistory),
                             bool(m.InsertIstoMySQL),   bool(m.InsertDailyFromIsto),
                             bool(m.CreateFilesFromDBHistory), bool(m.ExportHistoryLines),
                             bool(m.CreateFileFromDBRealtime), bool(m.CreateLogFromDBRealtime),
                             bool(m.InsertHistoryRow),  bool(m.GetOlderDateFromSymbol),
                             bool(m.InsertRealtimeRow), bool(m.DeleteRealtime),
                             bool(m.RecordTick),        bool(m.RecordBars),
                             bool(m.RecordExtraBar),    bool(m.RecordBidAsk),
                             bool(m.AddColumn),         bool(m.DropColumn)};
  };
  EXPECT_EQ(entries(store_->Methods), std::vector<bool>(20, true));
  store_->InitMethods(1);
  EXPECT_EQ(entries(store_->Methods), std::vector<bool>(20, false));
}

// Rows at D, D + 0.5, D + 1 and D + 1.5 in every table; DateFrom D, DateTo D + 1.
TEST_F(MaintenanceTest, DeletesAndInsertsAsATableOfCases) {
  // Only CodDB is filled, which is what DeleteHistory is given to select the symbol.
  TRecSymbol es;
  es.CodDB = "ES";
  const std::vector<std::string> tables = {"ISTO", "barreA", "barreB", "barrett", "barreD", "REALTIME"};
  const std::vector<double> all = {D, D + 0.5, D + 1, D + 1.5};
  // The history delete keeps DateTo: of rows at D, D + 0.5, D + 1 and D + 1.5, a delete from D to
  // D + 1 removes D and D + 0.5 and leaves these two.
  const std::vector<double> fromTo = {D + 1, D + 1.5};  // left by a delete of [D, D + 1)
  using Kept = std::map<std::string, std::vector<double>>;
  // Expected rows where every table keeps all four rows except the one table named.
  const auto allBut = [&](const std::string& table, std::vector<double> rows) {
    Kept k;
    for (const std::string& t : tables) k[t] = all;
    k[table] = std::move(rows);
    return k;
  };
  // Expected rows where the five history tables keep the same rows and REALTIME keeps its own set.
  const auto every = [&](std::vector<double> rows, std::vector<double> realtime) {
    Kept k;
    for (const std::string& t : tables) k[t] = rows;
    k["REALTIME"] = std::move(realtime);
    return k;
  };
  // One case: action is run once, and result is what it must return. kept gives, per table, the
  // Data values left for 'ES', and log the report entries it must produce, in order.
  struct Case {
    const char* name;
    std::function<bool()> action;
    bool result;
    Kept kept;
    std::vector<std::pair<int, std::string>> log;
  } cases[] = {
      {"BarreTT alone, DateTo excluded",
       [&] { return store_->Methods.DeleteHistory(es, false, D, D + 1, false, false, true, false); }, true,
       allBut("barrett", fromTo), {{1, "Cancellazione Barre TT completata"}}},
      {"every history table",
       [&] { return store_->Methods.DeleteHistory(es, true, D, D + 1, true, true, true, true); }, true,
       every(fromTo, all),
       {{1, "Cancellazione Istogrammi completata"},
        {1, "Cancellazione Barre A completata"},
        {1, "Cancellazione Barre B completata"},
        {1, "Cancellazione Barre TT completata"},
        {1, "Cancellazione Barre Daily completata"}}},
      {"no table asked", [&] { return store_->Methods.DeleteHistory(es, false, D, D + 1, false, false, false, false); },
       false, every(all, all), {}},
      {"realtime delete includes DateTo", [&] { return store_->Methods.DeleteRealtime("ES", D, D + 1); }, true,
       allBut("REALTIME", {D + 1.5}), {}},
      {"only the first flag of InsertHistoryRow: BarreA before BarreD",
       [&] {
         // Flags are Isto, BarreA, BarreB and BarreD in that order, and only the first set flag is
         // written: with BarreA and BarreD both set, only barreA gains the row at D + 2.
         return store_->Methods.InsertHistoryRow("ES", 5, D + 2, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, false, true,
                                                 false, true);
       },
       true, allBut("barreA", {D, D + 0.5, D + 1, D + 1.5, D + 2}), {}},
      {"only the first flag of InsertHistoryRow: Isto before BarreA",
       [&] {
         // With both Isto and BarreA set, only ISTO gains the row.
         return store_->Methods.InsertHistoryRow("ES", 5, D + 2, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, true, true,
                                                 false, false);
       },
       true, allBut("ISTO", {D, D + 0.5, D + 1, D + 1.5, D + 2}), {}},
      {"InsertHistoryRow without a table",
       [&] {
         // With no flag set, the call returns false and writes nothing.
         return store_->Methods.InsertHistoryRow("ES", 5, D + 2, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, false, false,
                                                 false, false);
       },
       false, every(all, all), {}},
      {"InsertRealtimeRow", [&] { return store_->Methods.InsertRealtimeRow("ES", 2, D + 2, 4500.25, 3'000'000'000LL); },
       true, allBut("REALTIME", {D, D + 0.5, D + 1, D + 1.5, D + 2}), {}},
  };
  // Each case starts from the same tables, so one case's deletes or inserts cannot change what the
  // next one sees.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& t : tables) {
      db_->Execute("DELETE FROM " + t);
      // The bar tables share one column list; ISTO and REALTIME have their own.
      const std::vector<std::string> cols = t == "REALTIME" ? std::vector<std::string>{"Tipo", "Data", "Prezzo", "Volume"}
                                            : t == "ISTO"   ? std::vector<std::string>{"Prezzo", "Data", "Volume"}
                                                            : std::vector<std::string>{"OP", "HI", "LO", "CL", "Data"};
      std::vector<qvtest::GenRow> rows;
      for (double d : all) {
        std::vector<double> v(cols.size(), 1);
        // Data is the fifth column of the bar list and the second in the other two lists; every
        // other column stays 1.
        v[cols[0] == "OP" ? 4 : 1] = d;  // Data
        rows.push_back({"ES", v});
      }
      // Every column of this row, Data included, is D + 0.5, which falls inside each range
      // deleted. The NQ count check below shows that no action touches another code.
      rows.push_back({"NQ", std::vector<double>(cols.size(), D + 0.5)});  // another symbol: never touched
      qvtest::InsertRows(db_->Admin(), t, cols, rows);
    }
    // The log is cleared so that each case is compared only with the entries its own action wrote.
    report_->log.clear();
    EXPECT_EQ(c.action(), c.result);
    for (const std::string& t : tables) {
      Table expected;
      for (double d : c.kept.at(t)) expected.push_back({d});
      // Rows are read back ordered by Data, so expected must list the kept values in ascending
      // order.
      EXPECT_EQ(Rows("SELECT Data FROM " + t + " WHERE CodIB = 'ES' ORDER BY Data"), expected) << t;
      EXPECT_EQ(Rows("SELECT COUNT(*) FROM " + t + " WHERE CodIB = 'NQ'"), (Table{{1}})) << t;
    }
    // The history deletes log one "completata" entry per table. The realtime delete and the
    // single-row inserts log nothing.
    EXPECT_EQ(report_->log, c.log);
    EXPECT_TRUE(report_->status.empty());
  }
  // What the single-row inserts write, field by field.
  ASSERT_TRUE(store_->Methods.InsertHistoryRow("ES", 5, D + 3, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, true, false,
                                               false, false));
  // In ISTO the row takes the 4th to 9th values (4..9), in the order Prezzo, Volume, OP1, OP2,
  // CL1, CL2.
  EXPECT_EQ(Rows("SELECT Prezzo, Volume, OP1, OP2, CL1, CL2 FROM ISTO WHERE Data = " + std::to_string(D + 3)),
            (Table{{4, 5, 6, 7, 8, 9}}));
  ASSERT_TRUE(store_->Methods.InsertHistoryRow("ES", 5, D + 3, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, false, false,
                                               true, false));
  // In barreB the row takes the first five values (1..5), in the order OP, HI, LO, CL, VSI.
  EXPECT_EQ(Rows("SELECT OP, HI, LO, CL, VSI FROM barreB WHERE Data = " + std::to_string(D + 3)),
            (Table{{1, 2, 3, 4, 5}}));
  ASSERT_TRUE(store_->Methods.InsertHistoryRow("ES", 5, D + 3, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, false, false,
                                               false, true));
  // In barreD the row takes all twelve values, in order.
  EXPECT_EQ(Rows("SELECT OP, HI, LO, CL, Volume, OP2, HI2, LO2, CL2, Volume2, vWap, vWap2 FROM barreD WHERE Data = " +
                 std::to_string(D + 3)),
            (Table{{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}}));
  // A volume of 3e9 is above the 32-bit signed maximum of 2147483647, and it reads back intact.
  EXPECT_EQ(Rows("SELECT Tipo, Prezzo, Volume FROM REALTIME WHERE Data = " + std::to_string(D + 2)),
            (Table{{2, 4500.25, 3e9}}));
}

TEST_F(MaintenanceTest, FailuresAreReportedWithTheirTexts) {
  db::ConnectionSettings bad = db_->Settings();
  bad.password = "not-the-password";
  // With a wrong password, every call below fails while connecting.
  store_->UseConnectionSettings(bad);
  TRecSymbol es;
  es.CodDB = "ES";
  bool flag = false;
  EXPECT_FALSE(store_->DeleteHistory(es, true, D, D + 1, false, false, true, false));
  EXPECT_FALSE(store_->InsertHistoryRow("ES", 1, D, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, false, false, true, false));
  EXPECT_FALSE(CreateFilesFromDBHistory(*store_, "ES", false, D, D + 1, true, false, false, flag));
  EXPECT_FALSE(CreateFileFromDBRealtime(*store_, "ES", flag, D, D + 1, false));
  EXPECT_FALSE(InsertIstoMySQL(*store_, es, true, D, false, false, false, false, flag));
  // Three of the five calls add a log entry; the two file exports add only status entries.
  EXPECT_EQ(report_->log, (std::vector<std::pair<int, std::string>>{
                              {1, "Errore nella cancellazione degli Istogrammi"},
                              {1, "Errore nella cancellazione delle Barre TT"},
                              {0, "Si è verificato un'errore durante l'inserimento delle Barre B"}}));
  // Six status entries come from five calls, and each one has code 0.
  ASSERT_EQ(report_->status.size(), 6u);
  for (const auto& s : report_->status) {
    EXPECT_EQ(s.first, 0);
    // No status text repeats the password that was given.
    EXPECT_EQ(s.second.find("not-the-password"), std::string::npos);
  }
  EXPECT_EQ(report_->status[3].second, "Errore Lettura Tabella barreA da DB");
  EXPECT_EQ(report_->status[4].second, "Errore Lettura Tabella Realtime da DB");
  EXPECT_EQ(report_->status[5].second, "Errore Inserimento Istogrammi/CVBars sul DB");
}

class ExportTest : public MaintenanceTest {
 protected:
  // Seeds codes holding a quote and path characters, so the exports must handle both in SQL and in
  // file names.
  void SetUp() override {
    MaintenanceTest::SetUp();
    // When the base setup left no database, nothing is inserted.
    if (!db_) return;
    for (const std::string code : {"A'B", "../x"}) {
      // The fourth value, where given, is Tipo; the others default to 2, as TickLines shows. The
      // row at D + 1.5 lies past DateTo and is left out.
      InsertTicks(code, {{D + 0.25, 4500.25, 3'000'000'000LL},
                         {D + 0.5, 4500.5, 0, 1},
                         {D + 1, 4501, 3'000'000'010LL},  // at DateTo: included
                         {D + 1.5, 4502, 3'000'000'020LL}});
    }
    // The row at D + 2 lies outside the range and is not exported; the first row has -1 in Prezzo
    // and Volume and is exported as it stands.
    qvtest::InsertRows(db_->Admin(), "ISTO", {"Prezzo", "Data", "Volume", "OP1", "OP2", "CL1", "CL2"},
                       {{"A'B", {-1, D, -1, 4500.25, 0, 0, 0}},
                        {"A'B", {4500.25, D, 12, 0, 0, 0, 0}},
                        {"A'B", {4500.5, D, 7, 0, 0, 0, 0}},
                        {"A'B", {4501, D + 1, 3, 0, 0, 0, 0}},
                        {"A'B", {4502, D + 2, 3, 0, 0, 0, 0}}});
    qvtest::InsertRows(db_->Admin(), "barreA", {"OP", "HI", "LO", "CL", "Data", "VSI"},
                       {{"A'B", {4500, 4501, 4499.5, 4500.75, D + 0.4, -2.5}}});
    qvtest::InsertRows(db_->Admin(), "barreD",
                       {"OP", "HI", "LO", "CL", "Data", "Volume", "OP2", "HI2", "LO2", "CL2", "Volume2", "vWap", "vWap2"},
                       {{"A'B", {1, 2, 0.5, 1.5, D, 100, 1.25, 2.5, 1, 2, 50, 1.2, 1.75}}});
  }
};

// Fields are code|Tipo|Data|Prezzo|Volume|, each line ends with CRLF, and 3e9 is printed in full
// digits with no exponent.
const std::string TickLines =
    "A'B|2|46083.25|4500.25|3000000000|\r\n"
    "A'B|1|46083.5|4500.5|0|\r\n"
    "A'B|2|46084|4501|3000000010|\r\n";
// The field order is code|Data|Prezzo|Volume|OP1|OP2|CL1|CL2|. The file keeps the insertion order
// of the rows, while the line export at 642 lists them latest first.
const std::string IstoLines =
    "A'B|46083|-1|-1|4500.25|0|0|0|\r\n"
    "A'B|46083|4500.25|12|0|0|0|0|\r\n"
    "A'B|46083|4500.5|7|0|0|0|0|\r\n"
    "A'B|46084|4501|3|0|0|0|0|\r\n";
const std::string BarreALines = "A'B|46083.4|4500|4501|4499.5|4500.75|-2.5|\r\n";
const std::string BarreDLines = "A'B|46083|1|2|0.5|1.5|100|1.25|2.5|1|2|50|1.2|1.75|\r\n";

TEST_F(ExportTest, TickFilesByteForByteAndInsideTheirFolder) {
  bool empty = true;
  // The flag starts true and the export clears it when rows were found.
  ASSERT_TRUE(store_->Methods.CreateFileFromDBRealtime("A'B", empty, D, D + 1, false));
  EXPECT_FALSE(empty);
  // In the file name the quote becomes "_", while the lines inside keep the code "A'B" unchanged.
  EXPECT_EQ(Download("A_B" + Stamps + ".txt"), TickLines);
  // With the last argument true, the same bytes are written under FTPDir.
  ASSERT_TRUE(store_->Methods.CreateFileFromDBRealtime("A'B", empty, D, D + 1, true));
  EXPECT_EQ(qvtest::ReadFile(FTPDir + "A_B" + Stamps + ".txt"), TickLines);

  // A code that reads as a path stays a name inside the folder.
  ASSERT_TRUE(store_->Methods.CreateFileFromDBRealtime("../x", empty, D, D + 1, false));
  std::vector<std::string> files;
  // Listing dir_ shows that "../x" wrote nothing beside the two folders.
  for (const auto& f : std::filesystem::directory_iterator(dir_)) files.push_back(f.path().filename().string());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"download", "ftp"}));
  std::string expected = TickLines;
  // The expected lines for "../x" are TickLines with the code replaced; p is assigned inside the
  // loop condition before each use.
  for (std::size_t p; (p = expected.find("A'B")) != std::string::npos;) expected.replace(p, 3, "../x");
  // The code "../x" is written as the file name "_._x": the first dot and the slash become
  // underscores, and the second dot stays.
  EXPECT_EQ(Download("_._x" + Stamps + ".txt"), expected);

  // A range with no rows returns false, sets empty, and writes no file, so download still holds
  // exactly the two earlier files.
  EXPECT_FALSE(store_->Methods.CreateFileFromDBRealtime("A'B", empty, D + 5, D + 6, false));
  EXPECT_TRUE(empty);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_ / "download"), {}), 2);
  EXPECT_TRUE(report_->status.empty());
}

TEST_F(ExportTest, HistoryFilesAndLinesByteForByte) {
  bool empty = true;
  // BarreB has no rows for "A'B", so its file is not created, while the three tables with rows
  // each get a file.
  ASSERT_TRUE(store_->Methods.CreateFilesFromDBHistory("A'B", true, D, D + 1, true, true, true, empty));
  EXPECT_FALSE(empty);  // barreD, the last table, had rows
  EXPECT_EQ(Download("A_BIsto" + Stamps + ".txt"), IstoLines);
  EXPECT_EQ(Download("A_BBarreA" + Stamps + ".txt"), BarreALines);
  EXPECT_FALSE(std::filesystem::exists(DownloadDir + "A_BBarreB" + Stamps + ".txt"));
  EXPECT_EQ(Download("A_BBarreD" + Stamps + ".txt"), BarreDLines);
  // A selection that finds no rows returns false and sets the flag to true.
  EXPECT_FALSE(store_->Methods.CreateFilesFromDBHistory("A'B", false, D, D + 1, false, true, false, empty));
  EXPECT_TRUE(empty);

  // Lines: ISTO latest first, bars in time order, appended to the list given.
  bool nothing = false;
  // With ExportLines null there is nothing to fill, so the call returns false.
  EXPECT_FALSE(store_->Methods.ExportHistoryLines("A'B", true, D, D + 1, true, true, true, nothing));
  EXPECT_TRUE(nothing);  // no list to fill
  // The entry already in the list stays first; exported lines are appended after it.
  std::vector<std::string> lines = {"kept"};
  store_->ExportLines = &lines;
  ASSERT_TRUE(store_->Methods.ExportHistoryLines("A'B", true, D, D + 1, true, true, true, nothing));
  EXPECT_FALSE(nothing);
  // Each line is prefixed with its table tag and carries no CRLF. ISTO comes first with the newest
  // rows first, then BarreA and BarreD.
  EXPECT_EQ(lines, (std::vector<std::string>{"kept", "ISTO|A'B|46084|4501|3|0|0|0|0|",
                                             "ISTO|A'B|46083|4500.5|7|0|0|0|0|", "ISTO|A'B|46083|4500.25|12|0|0|0|0|",
                                             "ISTO|A'B|46083|-1|-1|4500.25|0|0|0|",
                                             "BARRE_A|A'B|46083.4|4500|4501|4499.5|4500.75|-2.5|",
                                             "BARRE_D|A'B|46083|1|2|0.5|1.5|100|1.25|2.5|1|2|50|1.2|1.75|"}));
  // An empty range appends nothing and leaves the six lines added above, seven in all.
  EXPECT_FALSE(store_->Methods.ExportHistoryLines("A'B", true, D + 5, D + 6, true, true, true, nothing));
  EXPECT_TRUE(nothing);
  EXPECT_EQ(lines.size(), 7u);
  // The store holds a pointer to a local vector, so it is cleared before that vector goes out of
  // scope.
  store_->ExportLines = nullptr;
  EXPECT_TRUE(report_->status.empty());
}

TEST_F(ExportTest, EngineLogInBothForms) {
  const TRecSymbol es = qvtest::TestSymbol();  // BarreA 10, BlockTrade 50
  InsertTicks("ES", {{At(D, 10, 0, 0), 100.5, 0, 1},  // ask
                     {At(D, 10, 0, 1), 100.5, 24},    // first point: 4 above the bar base 20
                     {At(D, 10, 0, 2), 100.25, 0, 0},  // bid
                     {At(D, 10, 0, 3), 100.25, 32},   // closes bar 0 at 30, opens bar 1
                     {At(D, 10, 0, 4), 100.75, 300},  // a block jump: no point, the last one's volume moves
                     {At(D, 10, 0, 5), 100.4375, 308}});
  const std::string name = "Logs_ES" + Stamps + ".log";
  // The old 5000-byte file must be replaced rather than appended to, since the check below
  // compares the whole file.
  ASSERT_TRUE(WriteFileAtomic(DownloadDir + name, std::string(5000, 'x')));  // an old log: replaced
  bool empty = true;
  ASSERT_TRUE(store_->Methods.CreateLogFromDBRealtime(es, empty, D, D + 1, false));
  EXPECT_FALSE(empty);
  const std::string head = "E-mini\r\n--------------------------\r\n\r\n";
  // Only trades make lines: the ask and bid ticks at 10:00:00 and 10:00:02 give none, and the jump
  // at 10:00:04 gives no line of its own; its volume 300 shows on the 10:00:03 line.
  EXPECT_EQ(Download(name), head +
                                " 10:00:01   100.5   24   4   100.5\r\n"
                                " 10:00:03   100.25   300   8   100.25\r\n"
                                " 10:00:05   100.4375   308   8   100.25\r\n");
  // The two progress entries come in this order: reading the table, then saving the logs.
  EXPECT_EQ(report_->log, (std::vector<std::pair<int, std::string>>{{1, "Lettura tabella Realtime....."},
                                                                    {1, "Salvataggio logs....."}}));

  // With the book-pressure fields: the first trade came after an ask alone, its side is not
  // known ("n.d."), and buyers minus sellers count only the trades after the bid.
  FirstParam = "PB_Yes";
  ASSERT_TRUE(store_->Methods.CreateLogFromDBRealtime(es, empty, D, D + 1, true));
  // The last argument is true, so this form is read from FTPDir.
  EXPECT_EQ(qvtest::ReadFile(FTPDir + name), head +
                                                 " 10:00:01   100.5   24   4   n.d.   100.5   100.5\r\n"
                                                 " 10:00:03   100.25   300   8   -8   100.25   100.4375\r\n"
                                                 " 10:00:05   100.4375   308   8   0   100.25   100.4375\r\n");
  // A range with no ticks returns false and sets the flag.
  EXPECT_FALSE(store_->Methods.CreateLogFromDBRealtime(es, empty, D + 5, D + 6, false));
  EXPECT_TRUE(empty);
  EXPECT_TRUE(report_->status.empty());
}

TEST_F(MaintenanceTest, ColumnsAddedAndDroppedOnlyWithCheckedNames) {
  const std::vector<std::string> before = Schema();
  ASSERT_FALSE(before.empty());
  // Each entry is one refused request: with type set it goes to AddColumn, and with type null to
  // DropColumn.
  struct Hostile {
    const char* column;
    const char* type;  // null: DropColumn
    const char* table;
  } hostile[] = {
      {"x; DROP TABLE ISTO", "INT", "ISTO"},
      {"x` INT, DROP COLUMN `Prezzo", "INT", "ISTO"},
      {"1abc", "INT", "ISTO"},
      {"", "INT", "ISTO"},
      {"a b", "INT", "ISTO"},
      {"\xc3\xa4", "INT", "ISTO"},
      {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "INT", "ISTO"},  // 65 letters
      {"Extra", "INT; DROP TABLE ISTO", "ISTO"},
      {"Extra", "INT NOT NULL DEFAULT 1", "ISTO"},
      {"Extra", "TEXT", "ISTO"},
      {"Extra", "VARCHAR(0)", "ISTO"},
      {"Extra", "VARCHAR(256)", "ISTO"},
      {"Extra", "VARCHAR(10) CHARACTER SET latin1", "ISTO"},
      {"Extra", "INT", "ISTO; DROP TABLE barreA"},
      {"Extra", "INT", "Anagrafica"},
      {"Extra", "INT", "mysql.user"},
      {"Extra", "INT", ""},
      {"Prezzo`; DROP TABLE ISTO; --", nullptr, "ISTO"},
      {"CodIB", nullptr, "ISTO WHERE 1"},
      {"CodDB", nullptr, "Anagrafica"},
  };
  // Each attempt must fail, fill error and add exactly the one status entry, so status is cleared
  // first.
  for (const Hostile& h : hostile) {
    SCOPED_TRACE(std::string(h.column) + " / " + (h.type ? h.type : "drop") + " / " + h.table);
    report_->status.clear();
    std::string error;
    const bool ok = h.type ? store_->Methods.AddColumn(h.column, h.type, h.table, error)
                           : store_->Methods.DropColumn(h.column, h.table, error);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(report_->status, (std::vector<std::pair<int, std::string>>{{0, "Errore inserimento colonna"}}));
  }
  // The schema is compared after all twenty attempts, so any one of them changing a column makes
  // this check fail.
  EXPECT_EQ(Schema(), before);

  std::string error;
  // A lowercase table name and type are accepted: "isto" and "varchar(20)" are valid here.
  ASSERT_TRUE(store_->Methods.AddColumn("Extra_1", "varchar(20)", "isto", error)) << error;
  ASSERT_TRUE(store_->Methods.AddColumn("_n2", "BIGINT", "REALTIME", error)) << error;
  std::vector<std::string> added = before;
  // The new column is expected right after CL2, which is ISTO's last column in the snapshot.
  added.insert(std::find(added.begin(), added.end(), "isto.CL2 double") + 1, "isto.Extra_1 varchar(20)");
  const auto volume = std::find_if(added.begin(), added.end(),
                                   [](const std::string& c) { return c.rfind("realtime.Volume ", 0) == 0; });
  ASSERT_NE(volume, added.end());
  // The type text is taken from the existing Volume column, leading space included, so the
  // expectation matches however the server prints BIGINT.
  const std::string bigint = volume->substr(volume->find(' '));  // as the server writes BIGINT
  // After the table's last column.
  const auto last = std::find_if(added.begin(), added.end(),
                                 [](const std::string& c) { return c.rfind("realtime.Giorno ", 0) == 0; });
  ASSERT_NE(last, added.end());
  added.insert(last + 1, "realtime._n2" + bigint);
  EXPECT_EQ(Schema(), added);
  // The column added through "isto" is dropped through "ISTO", and the schema returns to its first
  // state.
  EXPECT_TRUE(store_->Methods.DropColumn("Extra_1", "ISTO", error)) << error;
  EXPECT_TRUE(store_->Methods.DropColumn("_n2", "realtime", error)) << error;
  EXPECT_EQ(Schema(), before);

  // The server's own refusal reaches the caller.
  report_->status.clear();
  error.clear();
  // The server's own error text, naming the column, is passed back in error; the status entry
  // reads the same as for a refused add.
  EXPECT_FALSE(store_->Methods.DropColumn("NoSuchColumn", "ISTO", error));
  EXPECT_NE(error.find("NoSuchColumn"), std::string::npos) << error;
  EXPECT_EQ(report_->status, (std::vector<std::pair<int, std::string>>{{0, "Errore inserimento colonna"}}));
}

}  // namespace
}  // namespace qv
