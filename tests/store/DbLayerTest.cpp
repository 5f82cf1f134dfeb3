// The db layer against a real server: binding by position, reading by name, conversions,
// time-outs and what a failure shows.
#include <gtest/gtest.h>

#include <chrono>

#include "db/Connection.h"
#include "db/SqlText.h"
#include "support/TestDatabase.h"
#include "util/Ini.h"
#include "support/TimeBudget.h"

namespace qv::db {
namespace {

// PositionalSql turns each named placeholder into a single "?". Colons inside single or double
// quotes stay as they are, so ':X', '10:30' and "a:b" survive. :Y_2 becomes one "?", because the
// underscore and the digit belong to the name. A colon followed by a digit, as in 1:2, is not a
// placeholder. Text that already uses "?" passes through unchanged.
TEST(SqlText, NamedPlaceholdersBecomePositional) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"INSERT INTO T (a,b) VALUES ( :COD, :TIP)", "INSERT INTO T (a,b) VALUES ( ?, ?)"},
      {"WHERE ( CodIB = :COD AND Data >= :DTFROM)", "WHERE ( CodIB = ? AND Data >= ?)"},
      {"WHERE a = ':X' AND b = :Y_2", "WHERE a = ':X' AND b = ?"},
      {"SELECT '10:30', \"a:b\" FROM t WHERE c = ?", "SELECT '10:30', \"a:b\" FROM t WHERE c = ?"},
      {"x = 1:2", "x = 1:2"},
  };
  for (const Case& c : cases) EXPECT_EQ(PositionalSql(c.in), c.out) << c.in;
}

// Only the Port and Socket keys are checked twice. On the second pass, the lower-case
// "mysqlcnn"/"port" must replace the stored port, which shows that section and key lookups ignore
// case. A port that does not parse falls back to 3306 rather than failing. Socket reads as empty
// until it is set.
TEST(ConnectionSettingsTest, ReadsTheSectionWithDefaults) {
  IniFile ini;
  ini.Set("MySQLCnn", "HostName", "db.local");
  ini.Set("MySQLCnn", "Port", "3307");
  ini.Set("MySQLCnn", "Database", "qvdb");
  ini.Set("MySQLCnn", "User_Name", "qv");
  ini.Set("MySQLCnn", "Password", "pw-secret");
  ConnectionSettings s = ReadConnectionSettings(ini);
  EXPECT_EQ(s.host, "db.local");
  EXPECT_EQ(s.port, 3307u);
  EXPECT_EQ(s.database, "qvdb");
  EXPECT_EQ(s.user, "qv");
  EXPECT_EQ(s.password, "pw-secret");
  EXPECT_EQ(s.socket, "");
  // The text DescribeConnection builds must not contain the password.
  EXPECT_EQ(DescribeConnection(s).find("pw-secret"), std::string::npos);
  ini.Set("mysqlcnn", "port", "not a port");
  ini.Set("MySQLCnn", "Socket", "/tmp/x.sock");
  s = ReadConnectionSettings(ini);
  EXPECT_EQ(s.port, 3306u);
  EXPECT_EQ(s.socket, "/tmp/x.sock");
}

// Each test gets a fresh TestDatabase and an open connection to it. The database is emplaced only
// after the skip check, so nothing is built when no test server is configured.
class DbLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    QV_SKIP_WITHOUT_TEST_DB();
    db_.emplace();
    c_.Open(db_->Settings());
  }
  void TearDown() override { c_.Close(); }
  std::optional<qvtest::TestDatabase> db_;
  Connection c_;
};

TEST_F(DbLayer, BindsByPositionAndReadsByNameWithoutRegardToCase) {
  Statement ins = c_.Prepare("INSERT INTO REALTIME (CodIB,Tipo,Data,Prezzo,Volume) VALUES ( :COD, :TIP, :DT, :PR, :QV)");
  // Five named placeholders count as five positional parameters.
  ASSERT_EQ(ins.ParamCount(), 5u);
  // EXPECT_EQ rather than a tolerance: the double must come back bit for bit.
  const double when = 46083.5123456789;
  const std::int64_t bigVolume = 6'000'000'000LL;  // beyond 32 bits
  // Each Bind call returns the statement, so the calls chain. Positions are zero-based and follow
  // the order of the placeholders, not their names.
  ins.BindText(0, "ES").BindInt(1, 2).BindFloat(2, when).BindFloat(3, 5012.25).BindInt(4, bigVolume);
  // Execute returns the number of rows it changed.
  EXPECT_EQ(ins.Execute(), 1u);

  Statement sel = c_.Prepare("SELECT * FROM realtime WHERE CodIB = ?");
  sel.BindText(0, "ES");
  Result r = sel.Query();
  ASSERT_TRUE(r.Next());
  EXPECT_EQ(r.AsString("codib"), "ES");
  EXPECT_EQ(r.AsInt("TIPO"), 2);
  EXPECT_EQ(r.AsFloat("data"), when);  // a double bound and read back unchanged
  EXPECT_EQ(r.AsFloat("Prezzo"), 5012.25);
  EXPECT_EQ(r.AsInt("Volume"), bigVolume);
  // A DOUBLE column read as a string gives its shortest decimal text.
  EXPECT_EQ(r.AsString("Prezzo"), "5012.25");
  EXPECT_TRUE(r.HasColumn("VOLUME"));
  EXPECT_FALSE(r.HasColumn("Missing"));
  // Reading an unknown column throws. HasColumn is the check that does not throw.
  EXPECT_THROW(r.AsFloat("Missing"), std::runtime_error);
  EXPECT_FALSE(r.Next());
}

// One prepared INSERT is rebound and run once for each code. A quote or a backslash in a bound
// value is stored and matched as plain text: "A\\'B" (a backslash before the quote) finds nothing,
// and the whole "x' OR '1'='1" matches only itself.
TEST_F(DbLayer, CodesWithQuotesAreDataNotSql) {
  Statement ins = c_.Prepare("INSERT INTO REALTIME (CodIB,Tipo,Data,Prezzo,Volume) VALUES (?, 2, 1, 1, 1)");
  for (const char* code : {"A'B", "ES", "x' OR '1'='1"}) ins.BindText(0, code).Execute();
  Statement sel = c_.Prepare("SELECT CodIB FROM REALTIME WHERE CodIB = ?");
  struct Case {
    const char* code;
    int rows;
  } cases[] = {{"A'B", 1}, {"' OR '1'='1", 0}, {"x' OR '1'='1", 1}, {"A\\'B", 0}};
  for (const Case& c : cases) {
    // Rebinding the same SELECT and querying it again starts a fresh result.
    sel.BindText(0, c.code);
    Result r = sel.Query();
    int n = 0;
    while (r.Next()) {
      EXPECT_EQ(r.AsString("CodIB"), c.code);
      ++n;
    }
    EXPECT_EQ(n, c.rows) << c.code;
  }
}

TEST_F(DbLayer, NullsTextNumbersAndLongTexts) {
  c_.Execute("CREATE TABLE conv (s VARCHAR(2000) NULL, n INT NULL, d DOUBLE NULL, t VARCHAR(20) NULL)");
  const std::string longText(1500, 'x');
  Statement ins = c_.Prepare("INSERT INTO conv VALUES (?, ?, ?, ?)");
  // First row: 1500 characters in s, and "1,5" in the text column t.
  ins.BindText(0, longText).BindInt(1, 7).BindFloat(2, 2.5).BindText(3, "1,5").Execute();
  // Second row: NULL in the first three columns, digits in t.
  ins.BindNull(0).BindNull(1).BindNull(2).BindText(3, "12").Execute();
  // Third row: t holds "nan", which the float conversion must reject.
  ins.BindText(0, "short").BindInt(1, 1).BindFloat(2, 1).BindText(3, "nan").Execute();
  Statement sel = c_.Prepare("SELECT * FROM conv");
  Result r = sel.Query();
  ASSERT_TRUE(r.Next());
  EXPECT_EQ(r.AsString("s"), longText);
  EXPECT_EQ(r.AsFloat("t"), 1.5);  // a decimal comma reads as the same number
  // "1,5" is not an integer, so AsInt throws instead of truncating it.
  EXPECT_THROW(r.AsInt("t"), std::runtime_error);
  EXPECT_EQ(r.AsInt("d"), 3);  // 2.5 rounds
  EXPECT_EQ(r.AsFloat("n"), 7.0);
  EXPECT_EQ(r.AsString("n"), "7");
  ASSERT_TRUE(r.Next());
  // Require gives the column's index, which IsNull takes.
  EXPECT_TRUE(r.IsNull(r.Require("s")));
  // A NULL reads as "", 0 or 0.0 rather than throwing.
  EXPECT_EQ(r.AsString("s"), "");
  EXPECT_EQ(r.AsInt("n"), 0);
  EXPECT_EQ(r.AsFloat("d"), 0.0);
  // A text column that holds digits converts to an integer.
  EXPECT_EQ(r.AsInt("t"), 12);
  ASSERT_TRUE(r.Next());
  EXPECT_EQ(r.AsString("s"), "short");  // the buffer grown for the long text serves later rows
  try {
    r.AsFloat("t");
    ADD_FAILURE() << "no error for a text that is not a number";
  } catch (const std::runtime_error& e) {
    // The error text must mention the column name.
    EXPECT_NE(std::string(e.what()).find("t"), std::string::npos);
  }
  EXPECT_FALSE(r.Next());
}

// With two placeholders, binding only position 0 makes Query throw. Binding position 2, one past
// the last, throws at bind time.
TEST_F(DbLayer, EveryParameterMustBeBound) {
  Statement sel = c_.Prepare("SELECT * FROM REALTIME WHERE CodIB = :COD AND Data >= :D");
  sel.BindText(0, "ES");
  EXPECT_THROW(sel.Query(), DbError);
  EXPECT_THROW(sel.BindFloat(2, 1.0), DbError);
}

TEST_F(DbLayer, AReadTimeOutIsReportedAsSuch) {
  // The statement outlasts the bound in every build: a time-out that comes late fails the
  // bound, one that never comes ends with the statement.
  const auto bound = qvtest::Budget(std::chrono::milliseconds(3500));
  // With a bound of 3500 ms, ceil gives 4 s, and the server sleeps 6 s.
  const auto sleep = std::chrono::ceil<std::chrono::seconds>(bound) + std::chrono::seconds(2);
  Connection slow;
  // The second argument gives this connection a one-second read time-out.
  slow.Open(db_->Settings(), std::chrono::seconds(1));
  Statement st = slow.Prepare("SELECT SLEEP(" + std::to_string(sleep.count()) + ") AS s");
  const auto start = std::chrono::steady_clock::now();
  try {
    Result r = st.Query();
    // The time-out may surface in Query or in the first Next, so both calls sit inside the try.
    r.Next();
    ADD_FAILURE() << "no time-out";
  } catch (const DbError& e) {
    EXPECT_TRUE(e.TimedOut()) << e.what();
    EXPECT_TRUE(e.ConnectionLost()) << e.what();
  }
  // The time-out must fire well before SLEEP would have returned.
  EXPECT_LT(std::chrono::steady_clock::now() - start, bound);
}

TEST_F(DbLayer, ALostConnectionIsToldApartFromAnSqlError) {
  try {
    // Prepare already fails for an unknown table. That is an SQL error, neither a lost link nor a
    // time-out.
    c_.Prepare("SELECT * FROM no_such_table");
    ADD_FAILURE();
  } catch (const DbError& e) {
    EXPECT_FALSE(e.ConnectionLost());
    EXPECT_FALSE(e.TimedOut());
  }
  Connection victim;
  victim.Open(db_->Settings());
  // CONNECTION_ID gives the server-side id that KILL CONNECTION needs.
  Statement id = victim.Prepare("SELECT CONNECTION_ID() AS id");
  Result r = id.Query();
  ASSERT_TRUE(r.Next());
  const std::int64_t victimId = r.AsInt("id");
  // The result is read to its end before the kill, so nothing is pending on the victim.
  ASSERT_FALSE(r.Next());
  c_.Execute("KILL CONNECTION " + std::to_string(victimId));
  EXPECT_FALSE(victim.Broken());  // not known before the next call
  try {
    victim.Prepare("SELECT 1");
    ADD_FAILURE();
  } catch (const DbError& e) {
    EXPECT_TRUE(e.ConnectionLost()) << e.Code() << " " << e.what();
  }
  // After the failed call, Broken turns true for the victim only. c_, which issued the KILL, stays
  // usable.
  EXPECT_TRUE(victim.Broken());
  EXPECT_FALSE(c_.Broken());
}

TEST(DbLayerLogin, AWrongPasswordFailsWithoutShowingIt) {
  QV_SKIP_WITHOUT_TEST_DB();
  // A copy of the test server's settings with only the password changed, so the failure can come
  // only from the login.
  ConnectionSettings s = *qvtest::TestServer();
  s.password = "Wr0ng-Secret-77";
  Connection c;
  try {
    c.Open(s);
    ADD_FAILURE() << "login accepted";
  } catch (const DbError& e) {
    EXPECT_EQ(std::string(e.what()).find("Wr0ng-Secret-77"), std::string::npos) << e.what();
    // After a failed Open, the connection does not count as open.
    EXPECT_FALSE(c.IsOpen());
  }
}

}  // namespace
}  // namespace qv::db
