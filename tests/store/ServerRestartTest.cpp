// A server restart between two loads: the store opens its connection again on its next
// use, and readers (each with a connection of its own) load as before. Restarts the
// shared test server, so this program runs alone.
#include <gtest/gtest.h>

#include <cstdlib>

#include "ReaderTestSupport.h"
#include "store/ReaderThreads.h"
#include "support/RequireServers.h"
#include "store/TLinDBThread.h"
#include "store/TQVDatabase.h"
#include "support/EventLoop.h"
#include "support/TestDatabase.h"

namespace qv {
namespace {

constexpr DateTime Day0 = 46083;

void RestartServer() {
  const std::string ctl = qvtest::EnvOr("QV_TEST_DB_CTL");
  ASSERT_EQ(std::system((ctl + " restart >/dev/null 2>&1").c_str()), 0);
}

std::vector<double> LoadTicks(const db::ConnectionSettings& s) {
  qvtest::RecordingReceiver rec;
  TLinDBThread::Start(s, HistoryRequest{HistoryTable::Realtime, "ES", Day0, Day0 + 1, HistoryFilter::None}, rec, rec);
  EXPECT_TRUE(qvtest::WaitUntil([&] { return rec.Ended(); }));
  EXPECT_EQ(rec.done, 1);
  EXPECT_TRUE(rec.errors.empty());
  return rec.Times();
}

TEST(ServerRestart, StoreAndReadersWorkAgainAfterARestart) {
  QV_SKIP_WITHOUT_TEST_DB();
  if (qvtest::EnvOr("QV_TEST_DB_CTL").empty()) QV_SKIP_OR_FAIL("QV_TEST_DB_CTL not set");
  qvtest::CoreApp();
  qvtest::TestDatabase db;
  db.Execute(
      "INSERT INTO REALTIME (CodIB,Tipo,Data,Prezzo,Volume) VALUES ('ES',2,46083.25,1,1), ('ES',2,46083.5,1,2)");
  qvtest::StatusRecorder report;
  TQVDatabase store;
  store.UseConnectionSettings(db.Settings());
  store.InitMethods(0);
  ASSERT_TRUE(store.Connect());
  EXPECT_EQ(store.GetOlderDateFromSymbol("ES", "realtime"), 46083.5);
  const std::vector<double> before = LoadTicks(db.Settings());
  ASSERT_EQ(before.size(), 2u);

  RestartServer();

  // The store's first use after the restart finds its connection gone, opens it again
  // with its statements and answers.
  EXPECT_EQ(store.GetOlderDateFromSymbol("ES", "realtime"), 46083.5);
  EXPECT_NO_THROW(store.PreparedStatement(1)
                      .BindText(0, "ES")
                      .BindInt(1, 2)
                      .BindFloat(2, Day0 + 0.75)
                      .BindFloat(3, 1)
                      .BindInt(4, 3)
                      .Execute());
  EXPECT_TRUE(report.status.empty()) << report.status[0].second;

  // A statement of the store that meets the restart fails once; the next use opens the
  // connection and prepares the statements again.
  RestartServer();
  EXPECT_THROW(store.PreparedStatement(1)
                   .BindText(0, "ES")
                   .BindInt(1, 2)
                   .BindFloat(2, Day0 + 0.875)
                   .BindFloat(3, 1)
                   .BindInt(4, 4)
                   .Execute(),
               db::DbError);
  EXPECT_NO_THROW(store.PreparedStatement(1)
                      .BindText(0, "ES")
                      .BindInt(1, 2)
                      .BindFloat(2, Day0 + 0.875)
                      .BindFloat(3, 1)
                      .BindInt(4, 4)
                      .Execute());
  EXPECT_EQ(LoadTicks(db.Settings()), (std::vector<double>{46083.25, 46083.5, 46083.75, 46083.875}));
  ReaderThreads::Instance().CancelAndJoinAll();
}

}  // namespace
}  // namespace qv
