// The ten-session profile chart against the scripted analysis server: the file's name, its
// numbers and lines, the ten-session limit, and the faults that must leave the drawing.

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTimer>

#include <optional>

#include "ServerTestKit.h"
#include "TestFrameContext.h"
#include "TCalcClass.h"
#include "TChart.h"
#include "TFrameStatusBar.h"
#include "TPriceLineTool.h"
#include "TProfileBars.h"
#include "TfraGIst10.h"
#include "dispatch/SelectedGraph.h"
#include "util/DateTimeSerial.h"

namespace {

using qv::TfraGIst10;

TEST(SessionFile, Numbers) {
  struct Case {
    const char* text;
    double value;
  };
  const Case good[] = {{"1,5", 1.5}, {"1.5", 1.5}, {"", 0}, {"-3.7", -3.7}, {"45000.5", 45000.5}, {"12", 12}};
  for (const Case& c : good) EXPECT_DOUBLE_EQ(TfraGIst10::ServerStrToFloat(c.text), c.value) << c.text;
  for (const char* bad : {"nan", "inf", "12x", "x", "1.2.3", " 1"})
    EXPECT_THROW(TfraGIst10::ServerStrToFloat(bad), std::invalid_argument) << bad;
}

TEST(SessionFile, Names) {
  const std::vector<qv::TNamedId> products = {{"FESX", 1}, {"FDAXH6", 2}, {"FDAX25", 3}};
  struct Case {
    const char* code;
    const char* file;
    const char* product;
  };
  const Case cases[] = {
      {"FDAX", "FDAXH6_isto.txt", "FDAXH6"},  // the first entry that is the code plus two
      {"FE", "FESX_isto.txt", "FESX"},
      {"AB.C", "ABC_isto.txt", "ABC"},        // no entry: the code without its points
      {"../x", "_x_isto.txt", "/x"},          // never a path
      {"fdax", "fdax_isto.txt", "fdax"},      // letter case counts
  };
  for (const Case& c : cases) {
    std::string product;
    EXPECT_EQ(TfraGIst10::SessionFileName(products, c.code, product), c.file) << c.code;
    EXPECT_EQ(product, c.product) << c.code;
  }
}

// A price line of day d (days since 1899), at hour h.
std::string PriceLine(int d, double price, const std::string& volume, double h = 10) {
  return "a|" + std::to_string(d + h / 24) + "|" + std::to_string(price) + "|" + volume + "\r\n";
}

class SessionServer : public qvtest::ServerTest {
 protected:
  static constexpr const char* Path = "/ita/AccCum/barreA_lite/FDAX_isto.txt";

  TfraGIst10* Open() {
    frame_.reset(qv::CreateFrame<TfraGIst10>(nullptr, qv::VOLUME_PROFILE_10_SESSIONS, qvtest::TestContext()));
    qv::TSelectedGraph request;
    request.Style = qv::VOLUME_PROFILE_10_SESSIONS;
    request.Symbol.CodDB = "FDAX";
    request.DateTo = qv::Now();
    frame_->SetSelectedGraph(request);
    frame_->SetDecimals(2);
    frame_->resize(1200, 500);
    frame_->show();
    frame_->ApplyViewSettings();
    frame_->LoadHistory(request.Symbol);
    return frame_.get();
  }
  // Waits for the end of the next run; true when it read the file.
  bool NextRun() {
    std::optional<bool> outcome;
    auto c = QObject::connect(frame_->Download(), &qv::TServerDownload::RunFinished, [&](bool ok) { outcome = ok; });
    EXPECT_TRUE(qvtest::WaitFor([&] { return outcome.has_value(); }, 15000));
    QObject::disconnect(c);
    return outcome.value_or(false);
  }
  bool Refresh() {
    std::optional<bool> outcome;
    auto c = QObject::connect(frame_->Download(), &qv::TServerDownload::RunFinished, [&](bool ok) { outcome = ok; });
    frame_->BitBtn1->click();
    EXPECT_TRUE(qvtest::WaitFor([&] { return outcome.has_value(); }, 15000));
    QObject::disconnect(c);
    return outcome.value_or(false);
  }
  std::vector<std::string> Titles() const {
    std::vector<std::string> t;
    for (int c = 0; c < 10; ++c) t.push_back(frame_->Axes[static_cast<std::size_t>(c)].Key->label().toStdString());
    return t;
  }
  int FilledSlots() const {
    int n = 0;
    for (int c = 0; c < 10; ++c) n += frame_->Slot(c).Empty ? 0 : 1;
    return n;
  }

  std::unique_ptr<TfraGIst10> frame_;
};

// Day 45000 is Wednesday 15 March 2023.
TEST_F(SessionServer, TheFileIsReadAsTheChartShowsIt) {
  std::string body;
  body += "x||-1|0|100.25\r\n";                    // OP1 opens the first session
  body += PriceLine(45000, 100, "10");
  body += PriceLine(45000, 100.5, "12.9", 11);  // "12.9" counts 12
  body += "a|45000,5|101,5|7|\r\n";               // commas as decimal points
  body += "x|45000.5|0|0|0|101.25\r\n";           // the open slot's OP2
  body += PriceLine(45001, 200, "5");
  body += PriceLine(45001, 201, "-3.7");           // -3: no volume, the engine takes no level
  body += "x|45001.5||0|0|0|202\r\n";             // CL1 of the second session
  body += PriceLine(45003, 300, "1");
  body += PriceLine(45003, 300.5, "2");
  body += "15/03/2023 10:00\r\n";  // the last two lines are never data
  body += "trailer\r\n";
  http_.Serve(Path, {.body = body});
  auto* f = Open();
  EXPECT_FALSE(f->pnl10Ist->isVisible());
  EXPECT_TRUE(f->pnlRefresh->isVisible());
  EXPECT_EQ(f->Download()->Timer()->interval(), qv::TServerDownload::FirstRunDelayMs);
  ASSERT_TRUE(NextRun());
  EXPECT_EQ(http_.Hits(Path), 1);
  EXPECT_EQ(f->ServerFileName, "FDAX_isto.txt");
  EXPECT_TRUE(std::filesystem::exists(Local("_Isto10FDAX_isto.txt")));
  ASSERT_EQ(FilledSlots(), 3);
  const qv::TArrIstOggiIeri& s0 = f->Slot(0);
  ASSERT_EQ(s0.LevelCount(), 3);
  EXPECT_DOUBLE_EQ(s0.Prezzi[1], 100.5);
  EXPECT_DOUBLE_EQ(s0.Volumi[1], 12);
  EXPECT_DOUBLE_EQ(s0.Prezzi[2], 101.5);
  EXPECT_DOUBLE_EQ(s0.OP2, 101.25);
  EXPECT_DOUBLE_EQ(s0.OP1, 100.25);
  const qv::TArrIstOggiIeri& s1 = f->Slot(1);
  ASSERT_EQ(s1.LevelCount(), 1);
  EXPECT_DOUBLE_EQ(s1.CL1, 202);
  // The stamp and the trailer are the last two lines: not read.
  ASSERT_EQ(f->Slot(2).LevelCount(), 2);
  EXPECT_DOUBLE_EQ(f->Slot(2).High, 300.5);
  const std::vector<std::string> titles = {"15-mar", "16-mar", "18-mar", "-----", "-----",
                                           "-----",  "-----",  "-----",  "-----", "-----"};
  EXPECT_EQ(Titles(), titles);
  EXPECT_EQ(f->Columns[0].Series->LevelCount(), 3);
  // The next run comes five minutes after this one; no subscription, no load end.
  EXPECT_TRUE(f->Download()->Timer()->isActive());
  EXPECT_EQ(f->Download()->Timer()->interval(), TfraGIst10::ServerPeriodMs);
  EXPECT_FALSE(f->LoadEnded());
  EXPECT_TRUE(f->LiveSubscription().Empty());
  EXPECT_EQ(f->StatusBar()->Text(1), "");
}

TEST_F(SessionServer, TheEleventhDayEndsTheReading) {
  std::string body;
  for (int d = 0; d < 12; ++d) body += PriceLine(45000 + d, 100 + d, "10");
  body += "t1\r\nt2\r\n";
  http_.Serve(Path, {.body = body});
  auto* f = Open();
  ASSERT_TRUE(NextRun());
  EXPECT_EQ(FilledSlots(), 10);
  EXPECT_DOUBLE_EQ(f->Slot(9).Prezzi[0], 109);
  EXPECT_EQ(Titles().back(), "24-mar");
}

TEST_F(SessionServer, AFaultKeepsTheDrawingAndTheNextRunComesOnePeriodLater) {
  std::string good;
  for (int d = 0; d < 3; ++d) good += PriceLine(45000 + d, 100 + d, "10");
  good += "t1\r\nt2\r\n";
  http_.Serve(Path, {.body = good});
  auto* f = Open();
  f->Download()->PeriodMs = 400;
  ASSERT_TRUE(NextRun());
  ASSERT_EQ(FilledSlots(), 3);
  const std::vector<std::string> drawn = Titles();
  // A saved level line comes back once per read, not once more each time.
  f->LastClickPrice = 101;
  f->HorizontalLineCommand(0);
  ASSERT_EQ(f->LevelLineCount(), 1);

  struct Fault {
    const char* name;
    qvtest::HttpRoute route;
  };
  const Fault faults[] = {
      {"404", {.status = 404, .body = "no"}},
      {"stall", {.body = good, .fault = qvtest::HttpRoute::Fault::StallBefore}},
      {"cut body", {.body = good + std::string(4000, 'x'), .fault = qvtest::HttpRoute::Fault::ShortBody}},
      {"bad number", {.body = "a|45000.4|1x0|10\r\n" + good}},
      {"nan", {.body = "a|45000.4|nan|10\r\n" + good}},
      {"too few fields", {.body = "a|45000.4|100\r\n" + good}},
      {"open/close line cut short", {.body = "x|45000.4|0|0|0\r\n" + good}},
      // A file cut on the server: its last lines are data, or its last line has no end.
      {"cut at a line end", {.body = good.substr(0, good.find("t1"))}},
      {"cut before its last line", {.body = good.substr(0, good.find("t2"))}},
      {"cut inside its last line", {.body = good.substr(0, good.size() - 3)}},
  };
  for (const Fault& k : faults) {
    SCOPED_TRACE(k.name);
    http_.Serve(Path, k.route);
    EXPECT_FALSE(Refresh());
    EXPECT_EQ(FilledSlots(), 3);
    EXPECT_EQ(Titles(), drawn);
    EXPECT_EQ(f->Columns[2].Series->LevelCount(), 1);
    EXPECT_EQ(f->LevelLineCount(), 1);
    EXPECT_TRUE(f->Download()->Timer()->isActive());
    EXPECT_EQ(f->Download()->Timer()->interval(), 400);
  }
  // The server is back: the automatic run reads it again.
  http_.Serve(Path, {.body = good});
  ASSERT_TRUE(NextRun());
  ASSERT_TRUE(NextRun());
  EXPECT_EQ(FilledSlots(), 3);
  EXPECT_EQ(f->LevelLineCount(), 1);
}

// Opened while the server answers with an HTML page: the last good copy is drawn and the
// status says since when; later failures keep the drawing; the server good again draws
// what it gives.
TEST_F(SessionServer, AWindowOpenedWhileTheServerFailsDrawsTheLastGoodCopy) {
  std::string copy;
  for (int d = 0; d < 3; ++d) copy += PriceLine(45000 + d, 100 + d, "10");
  WriteLocal("_Isto10FDAX_isto.txt", copy + "t1\r\nt2\r\n");
  const auto written = qvtest::WrittenAgo(std::chrono::minutes(40));
  qvtest::SetWritten(Local("_Isto10FDAX_isto.txt"), written);
  http_.Serve(Path, {.body = "<html><body>Manutenzione</body></html>\r\n"});
  auto* f = Open();
  EXPECT_FALSE(NextRun());
  EXPECT_EQ(FilledSlots(), 3);
  const std::string stale = "Dati non aggiornati dalle " + qvtest::SinceText(written) + " (file non leggibile)";
  EXPECT_EQ(f->StatusBar()->Text(1), stale);
  EXPECT_FALSE(Refresh());
  EXPECT_EQ(FilledSlots(), 3);
  EXPECT_EQ(f->StatusBar()->Text(1), stale);

  std::string fresh;
  for (int d = 0; d < 5; ++d) fresh += PriceLine(45000 + d, 100 + d, "10");
  http_.Serve(Path, {.body = fresh + "t1\r\nt2\r\n"});
  EXPECT_TRUE(Refresh());
  EXPECT_EQ(FilledSlots(), 5);
  EXPECT_EQ(f->StatusBar()->Text(1), "");
}

}  // namespace
