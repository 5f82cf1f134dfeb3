#pragma once
// What the tests of the store's maintenance, exports and rebuilds share: a throwaway
// database with a store set up on it, temporary download and FTP folders, the block-trade
// bands, ticks inserted and rows read back.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "app/Globals.h"
#include "store/TQVDatabase.h"
#include "storeengine/StoreEngineOps.h"
#include "support/EventLoop.h"
#include "support/TestDatabase.h"
#include "util/DateTimeSerial.h"

namespace qvtest {

using Table = std::vector<std::vector<double>>;

// One REALTIME row: Tipo 2 a trade (Volume the day's cumulative volume), 0 or 1 a quote.
struct Tick {
  qv::DateTime Data;
  double Prezzo;
  qv::Volume Volume;
  int Tipo = 2;
};

// The instrument of the tests: bar sizes 5, 10, 20; BlockTrade 50; session 1 09:00-17:30,
// session 2 15:30-22:00.
inline qv::TRecSymbol TestSymbol() {
  qv::TRecSymbol s;
  s.CodDB = "ES";
  s.Descr = "E-mini";
  s.BlockTrade = 50;
  s.BarreTT = 5;
  s.BarreA = 10;
  s.BarreB = 20;
  s.Overshooting = 1;
  s.OvershootingB = 2;
  s.DecayMM = 0.1;
  s.BarreMM = 10;
  s.SecIndVolumi = 30;
  s.OraOpen1 = qv::EncodeTime(9, 0, 0, 0);
  s.OraClose1 = qv::EncodeTime(17, 30, 0, 0);
  s.OraOpen2 = qv::EncodeTime(15, 30, 0, 0);
  s.OraClose2 = qv::EncodeTime(22, 0, 0, 0);
  return s;
}

class StoreOpsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QV_SKIP_WITHOUT_TEST_DB();
    CoreApp();
    db_.emplace();
    dir_ = std::filesystem::temp_directory_path() / ("qvops_" + db_->Name());
    std::filesystem::create_directories(dir_ / "download");
    std::filesystem::create_directories(dir_ / "ftp");
    saved_ = {qv::DownloadDir, qv::FTPDir, qv::FirstParam};
    savedBands_ = qv::BlockTradeBands;
    qv::DownloadDir = (dir_ / "download").string() + "/";
    qv::FTPDir = (dir_ / "ftp").string() + "/";
    qv::FirstParam.clear();
    qv::BlockTradeBands = {qv::EncodeTime(11, 59, 0, 0), qv::EncodeTime(12, 1, 0, 0)};
    report_.emplace();
    store_.emplace();
    store_->UseConnectionSettings(db_->Settings());
    qv::InitStoreMethods(*store_, 0);
  }
  void TearDown() override {
    if (!db_) return;
    store_.reset();
    report_.reset();
    qv::DownloadDir = saved_[0];
    qv::FTPDir = saved_[1];
    qv::FirstParam = saved_[2];
    qv::BlockTradeBands = savedBands_;
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // Every column of every row as a number, in the query's order.
  Table Rows(const std::string& sql) {
    qv::db::Statement st = db_->Admin().Prepare(sql);
    qv::db::Result r = st.Query();
    Table out;
    while (r.Next()) {
      std::vector<double> row;
      for (int k = 0; k < r.ColumnCount(); ++k) row.push_back(r.Float(k));
      out.push_back(std::move(row));
    }
    return out;
  }
  // Ticks in recording order (ascending Id).
  void InsertTicks(const std::string& code, const std::vector<Tick>& ticks) {
    qv::db::Statement st =
        db_->Admin().Prepare("INSERT INTO REALTIME (CodIB,Tipo,Data,Prezzo,Volume) VALUES (?,?,?,?,?)");
    for (const Tick& t : ticks)
      st.BindText(0, code).BindInt(1, t.Tipo).BindFloat(2, t.Data).BindFloat(3, t.Prezzo).BindInt(4, t.Volume).Execute();
  }
  bool Logged(int kind, const std::string& text) const {
    for (const auto& l : report_->log)
      if (l.first == kind && l.second == text) return true;
    return false;
  }

  std::optional<TestDatabase> db_;
  std::optional<StatusRecorder> report_;
  std::optional<qv::TQVDatabase> store_;
  std::filesystem::path dir_;

 private:
  std::vector<std::string> saved_;
  std::vector<qv::DateTime> savedBands_;
};

}  // namespace qvtest
