// Hostile answers of the analysis server through every reader of its files, each a table:
// non-finite and impossible numbers, an empty body, a cut transfer, a 1 MB line, mixed
// decimal separators, files far larger than any chart shows. Each case ends with the GUI
// thread never held for long, the reading bounded to what the chart can show, at most one
// summary trace line for the file, and the previous drawing kept when nothing usable came.

#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <qcustomplot.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>

#include "AccCumFiles.h"
#include "ChartTestKit.h"
#include "FrameServices.h"
#include "ServerListFiles.h"
#include "ServerTestKit.h"
#include "TChart.h"
#include "TColouredLine.h"
#include "TFrameStatusBar.h"
#include "TRadarPlot.h"
#include "TfraG30Statistiche.h"
#include "TfraGAccCumulate8gg.h"
#include "TfraGFiltri1Minuto.h"
#include "TfraGHeatMapGIF.h"
#include "TfraGPercentili.h"
#include "TfraGRadar.h"
#include "dispatch/SelectedGraph.h"
#include "util/Trace.h"
#include "support/TimeBudget.h"

namespace {

using qvtest::HttpRoute;
using Fault = HttpRoute::Fault;

// Wall-clock bound of the longest GUI pause, for the ASan build on a loaded machine.
constexpr qint64 MaxPauseMs = qvtest::BudgetMs(400);

const std::string OneMegabyteLine(1 << 20, '7');

class Hostile : public qvtest::ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    ProgramLimits();
    qv::OpenTrace(qv::TraceDir, 1);
    qv::InstallEngineServices({&clock_});
    clock_.now = qv::EncodeDateTime(2026, 12, 15, 10, 30, 12, 0);
  }
  void TearDown() override {
    frames_.clear();
    qv::InstallEngineServices({});
    qv::SetServerDownloadLimits(qvtest::ShortServerLimits());
  }
  // Lets files up to 32 MiB through, as the program does.
  static void ProgramLimits() {
    qv::net::NetLimits l = qvtest::ShortServerLimits();
    l.maxBytes = 32 << 20;
    qv::SetServerDownloadLimits(l);
  }
  template <class T>
  T* New(qv::GStyle style) {
    T* f = qvtest::NewServerFrame<T>(host_, style, "FDAX");
    f->resize(900, 600);
    frames_.emplace_back(f);
    return f;
  }
  // Runs start to the end of the step's run; the longest GUI pause meanwhile.
  static qint64 Run(qv::TServerDownload& step, const std::function<void()>& start) {
    qvtest::LongestPause pause;
    qvtest::AwaitRun(step, start);
    return pause.Ms();
  }
  static std::string Trace() { return TempAppPath::ReadFile(qv::TraceFilePath()); }
  // Summary lines of bad lines written since mark that name file.
  static int SummaryLines(std::size_t mark, const std::string& file) {
    std::istringstream in(Trace().substr(mark));
    int n = 0;
    for (std::string l; std::getline(in, l);)
      n += l.find(file) != std::string::npos && l.find(" righe scartate") != std::string::npos ? 1 : 0;
    return n;
  }
  static std::size_t Mark() { return Trace().size(); }

  qvtest::TTestClock clock_;
  qvtest::HostWindow host_;
  std::vector<std::unique_ptr<qv::TfraGBase>> frames_;

 private:
  using TempAppPath = qvtest::TempAppPath;
};

// ---- the percentile file ----

std::string PercentLine(int m, const std::string& price) {
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "12/12/2026|%02d:%02d", 10 + m / 60 % 14, m % 60);
  return std::string(stamp) + "|" + price + "|40|45|50|55|20\r\n";
}

std::string PercentFile(int n, int badAt = -1, const std::string& bad = "") {
  std::string t;
  for (int i = 0; i < n; ++i) t += i == badAt ? bad : PercentLine(i, std::to_string(5000 + i));
  return t;
}

TEST_F(Hostile, PercentileAnswers) {
  struct Case {
    const char* name;
    HttpRoute route;
    int points;       // points of "Prezzo" afterwards; -1: the previous drawing (4 points) stays
    int summaries;    // summary trace lines naming the file
    bool stale;       // the strip says since when the data are old
  };
  qvtest::DotDecimalLocale locale;
  const std::vector<Case> cases = {
      {"InfPrice", {.body = PercentFile(5, 2, PercentLine(2, "inf"))}, 4, 1, false},
      {"NaNPrice", {.body = PercentFile(5, 2, PercentLine(2, "nan"))}, 4, 1, false},
      {"OverflowingPrice", {.body = PercentFile(5, 2, PercentLine(2, "1e309"))}, 4, 1, false},
      {"HugePrice", {.body = PercentFile(5, 2, PercentLine(2, "1e308"))}, 4, 1, false},
      {"FlatteningPrice", {.body = PercentFile(5, 2, PercentLine(2, "9e249"))}, 4, 1, false},
      {"SubnormalPrice", {.body = PercentFile(5, 2, PercentLine(2, "1e-320"))}, 4, 1, false},
      {"MixedSeparators", {.body = PercentLine(0, "5000,5") + PercentLine(1, "5001.5")}, 2, 0, false},
      {"OneMegabyteLine", {.body = PercentFile(3) + OneMegabyteLine + "\r\n" + PercentLine(4, "5004")}, 4, 1, false},
      // Refused before it replaces anything: nothing read, so no summary.
      {"OnlyBadLines", {.body = PercentLine(0, "inf") + PercentLine(1, "-1e999")}, -1, 0, true},
      {"EmptyBody", {.body = ""}, -1, 0, true},
      {"Truncated", {.body = PercentFile(50), .fault = Fault::ShortBody}, -1, 0, true},
      {"ErrorPage", {.status = 500, .body = "<html>errore</html>"}, -1, 0, true},
      // More lines than the chart takes: the newest ones, with the rest said once.
      {"PastTheLineLimit",
       {.body = PercentFile(static_cast<int>(qv::TfraGPercentili::MaxLines) + 2000)},
       static_cast<int>(qv::TfraGPercentili::MaxLines), 1, false},
  };
  const std::string path = "/Analisi1minuto/FDAX_acc30.txt";
  http_.Serve(path, {.body = PercentFile(4)});
  auto* f = New<qv::TfraGPercentili>(qv::PERCENTILI);
  qv::TRecSymbol s;
  s.CodDB = "FDAX";
  Run(*f->Download(), [&] { f->LoadHistory(s); });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    http_.Serve(path, {.body = PercentFile(4)});
    Run(*f->Download(), [&] { f->BitBtn1Click(); });
    ASSERT_EQ(f->Series1->Count(), 4);
    http_.Serve(path, c.route);
    const std::size_t mark = Mark();
    EXPECT_LT(Run(*f->Download(), [&] { f->BitBtn1Click(); }), MaxPauseMs);
    EXPECT_EQ(f->Series1->Count(), c.points < 0 ? 4 : c.points);
    for (int p = 0; p < f->Series1->Count(); ++p) {
      EXPECT_GT(f->Series1->ValueAt(p), 0);
      EXPECT_LE(f->Series1->ValueAt(p), 1e9) << "no price beyond any market";
    }
    EXPECT_EQ(SummaryLines(mark, "FDAX_acc30.txt"), c.summaries) << Trace().substr(mark);
    EXPECT_EQ(f->stStale->isVisibleTo(f), c.stale);
    if (c.stale) { EXPECT_EQ(f->stStale->text().toStdString(), f->Download()->StaleText()); }
  }
  EXPECT_NE(Trace().find("righe oltre il limite"), std::string::npos);
}

// ---- the radar file ----

TEST_F(Hostile, RadarAnswers) {
  struct Case {
    const char* name;
    std::string body;
    std::vector<double> first;  // series 0 afterwards (the previous 10 .. 50 when kept)
    std::string panel0;
    bool refused;
  };
  qvtest::DotDecimalLocale locale;
  auto file = [](const std::string& values) { return "x|12:30|y|" + values + "\r\nfine\r\n"; };
  // A file that stops the reading is refused: the drawing before stays.
  const std::vector<double> kept = {10, 20, 30, 40, 50};
  const std::vector<Case> cases = {
      {"Huge", file("1e308|20|30|40|50"), {100, 20, 30, 40, 50}, "100", false},
      {"HugeNegative", file("-1e308|20|30|40|50"), {0, 20, 30, 40, 50}, "0", false},
      {"BeyondTheCircle", file("150|-5|30|40|50"), {100, 0, 30, 40, 50}, "100", false},
      {"Inf", file("inf|20|30|40|50"), kept, "10", true},
      {"NaN", file("nan|20|30|40|50"), kept, "10", true},
      {"OneMegabyteLine", OneMegabyteLine + "\r\nfine\r\n", kept, "10", true},
      {"EmptyBody", "", kept, "10", true},
  };
  const std::string path = "/Analisi1minuto/FDAX_radar.txt";
  http_.Serve(path, {.body = file("10|20|30|40|50")});
  auto* f = New<qv::TfraGRadar>(qv::CINQUE_DIM_RADAR);
  qv::TRecSymbol s;
  s.CodDB = "FDAX";
  Run(*f->Download(), [&] { f->LoadHistory(s); });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    http_.Serve(path, {.body = file("10|20|30|40|50")});
    Run(*f->Download(), [&] { f->BitBtn1Click(); });
    http_.Serve(path, {.body = c.body});
    const std::size_t mark = Mark();
    EXPECT_LT(Run(*f->Download(), [&] { f->BitBtn1Click(); }), MaxPauseMs);
    std::vector<double> first;
    for (const auto& p : f->Series[0]->Points()) first.push_back(p.Value);
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(f->ValuePanels[0]->text().toStdString(), c.panel0) << "the panels show what is drawn";
    EXPECT_EQ(f->stStale->isVisibleTo(f), c.refused);
    EXPECT_EQ(f->StatusBar()->Text(1).rfind(qv::TfraGRadar::ReadErrorText, 0), std::string::npos) << f->StatusBar()->Text(1);
    EXPECT_EQ(SummaryLines(mark, "FDAX_radar.txt"), 0);
    EXPECT_LT(Trace().size() - mark, 2000u) << "a bad line is traced cut";
  }
}

// ---- the cumulative profiles and the last prices ----

std::string LevelsFile(int levels, const std::string& extra = "") {
  std::string t;
  for (int i = 0; i < levels; ++i)
    t += std::to_string(10000 + i) + "|x|" + std::to_string(1 + i % 50) + (i % 2 ? "|L|Livello" : "|") + "\r\n";
  return t + extra + "Aggiornato 10:00\r\nProfilo FDAX\r\n";
}

int ItemTexts(const qv::TChart& g) {
  int n = 0;
  for (int k = 0; k < g.itemCount(); ++k) n += qobject_cast<QCPItemText*>(g.item(k)) ? 1 : 0;
  return n;
}

TEST_F(Hostile, ProfileAnswers) {
  struct Case {
    const char* name;
    std::string body;
    int bars;  // -1: the previous drawing (20 bars) stays
    int summaries;
  };
  const std::vector<Case> cases = {
      {"HundredThousandLevels", LevelsFile(100000), static_cast<int>(qv::MaxAccLevels), 1},
      {"ImpossibleNumbers",
       LevelsFile(20, "inf|x|5|\r\n1e308|x|5|\r\n1e-320|x|5|\r\n5000|x|nan|\r\n5001|x|1e300|\r\n" + OneMegabyteLine + "\r\n"),
       20, 1},
      {"MixedSeparators", LevelsFile(20, "20000,5|x|3,25|\r\n20001.5|x|3.5|\r\n"), 22, 0},
      {"Truncated", "", -1, 0},
  };
  ProgramLimits();
  qv::AccumulateList = {{"acc9", "Nove prodotti"}};
  qv::AccProductList = {{"FDAX", 1}};
  const std::string path = "/ita/AccCum/1_acc9.txt";
  http_.Serve(path, {.body = LevelsFile(20)});
  auto* f = New<qv::TfraGAccCumulate8gg>(qv::ACCCUM_8GG);
  host_.show();
  f->show();
  Run(*f->ProfileDownload(), [&] { f->LoadHistory({}); });
  f->LastPriceDownload()->Stop();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    http_.Serve(path, {.body = LevelsFile(20, "0|x|1|\r\n")});  // another stamp line: drawn again
    Run(*f->ProfileDownload(), [&] { f->BitBtn1Click(); });
    ASSERT_EQ(f->ProfileBars(0)->data()->size(), 21);
    if (std::string(c.name) == "Truncated")
      http_.Serve(path, {.body = LevelsFile(3000), .fault = Fault::ShortBody});
    else
      http_.Serve(path, {.body = c.body});
    const std::size_t mark = Mark();
    qint64 pause = Run(*f->ProfileDownload(), [&] { f->BitBtn1Click(); });
    // A repaint of what is drawn costs little too.
    qvtest::LongestPause repaint;
    f->Chart()->replot();
    pause = std::max(pause, repaint.Ms());
    EXPECT_LT(pause, MaxPauseMs);
    EXPECT_EQ(f->ProfileBars(0)->data()->size(), c.bars < 0 ? 21 : c.bars);
    // Texts only where the column has room: a row of text each.
    EXPECT_LE(ItemTexts(*f->Chart()), f->ProfileRect(0)->height() / 10 + 2);
    EXPECT_EQ(SummaryLines(mark, "1_acc9.txt"), c.summaries) << Trace().substr(mark);
  }
  EXPECT_NE(Trace().find("95000 livelli oltre il limite"), std::string::npos);
}

TEST_F(Hostile, LastPriceAnswers) {
  ProgramLimits();
  qv::AccumulateList = {{"acc9", "Nove prodotti"}};
  qv::AccProductList = {{"FDAX", 1}};
  http_.Serve("/ita/AccCum/1_acc9.txt", {.body = LevelsFile(20)});
  auto* f = New<qv::TfraGAccCumulate8gg>(qv::ACCCUM_8GG);
  Run(*f->ProfileDownload(), [&] { f->LoadHistory({}); });
  f->LastPriceDownload()->Stop();
  const std::string path = "/ita/AccCum/LastServerUpdate.txt";
  // Four MiB of bad lines after a good one, read every ten seconds: one summary, not one
  // line each, and the same faults again are not traced again.
  std::string bad;
  for (int i = 0; bad.size() < (4u << 20); ++i) bad += i % 2 ? "FDAX|x|nan\r\n" : "rotta " + std::to_string(i) + "\r\n";
  http_.Serve(path, {.body = "FDAX|x|10005\r\n" + bad});
  std::size_t mark = Mark();
  EXPECT_LT(Run(*f->LastPriceDownload(), [&] { f->ReadLastServerUpdate(); }), MaxPauseMs);
  EXPECT_EQ(SummaryLines(mark, "LastServerUpdate.txt"), 1);
  EXPECT_LT(Trace().size() - mark, 4096u);
  Run(*f->LastPriceDownload(), [&] { f->ReadLastServerUpdate(); });
  EXPECT_EQ(SummaryLines(mark, "LastServerUpdate.txt"), 1);
  ASSERT_FALSE(f->MarkerBars(0)->data()->isEmpty());
  EXPECT_DOUBLE_EQ(f->MarkerBars(0)->data()->begin()->key, 10005);
  // Nothing but bad lines in the lines its reader takes: refused, the copy and the marker
  // stay, and the refusal is said once while it lasts.
  const std::string copy = qvtest::TempAppPath::ReadFile(Local("LastServerUpdate.txt").string());
  http_.Serve(path, {.body = bad + "FDAX|x|10006\r\n"});
  mark = Mark();
  for (int run = 0; run < 2; ++run) {
    EXPECT_LT(Run(*f->LastPriceDownload(), [&] { f->ReadLastServerUpdate(); }), MaxPauseMs);
    EXPECT_DOUBLE_EQ(f->MarkerBars(0)->data()->begin()->key, 10005);
  }
  EXPECT_EQ(qvtest::TempAppPath::ReadFile(Local("LastServerUpdate.txt").string()), copy);
  EXPECT_EQ(SummaryLines(mark, "LastServerUpdate.txt"), 0);
  EXPECT_EQ(qvtest::Occurrences(Trace().substr(mark), "file non leggibile: nessuna riga valida"), 1);
  // The marker comes from the good lines only; the 10,000 lines read are the limit.
  struct Case {
    const char* name;
    std::string body;
    double marked;
  };
  const std::vector<Case> cases = {
      {"Good", "FDAX|x|10003\r\n", 10003},
      {"InfKeepsTheMarker", "FDAX|x|inf\r\n", 10003},
      {"HugeKeepsTheMarker", "FDAX|x|1e308\r\n", 10003},
      {"CommaDecimals", "FDAX|x|10004,0\r\n", 10004},
      {"OneMegabyteLine", "FDAX|x|" + OneMegabyteLine + "\r\n", 10004},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    http_.Serve(path, {.body = c.body});
    EXPECT_LT(Run(*f->LastPriceDownload(), [&] { f->ReadLastServerUpdate(); }), MaxPauseMs);
    ASSERT_FALSE(f->MarkerBars(0)->data()->isEmpty());
    EXPECT_DOUBLE_EQ(f->MarkerBars(0)->data()->begin()->key, c.marked);
  }
}

// ---- the texts: statistics and signal list ----

TEST_F(Hostile, StatisticsTexts) {
  struct Case {
    const char* name;
    std::string body;
    bool kept;  // the text before stays
  };
  std::string long_;
  for (int i = 0; long_.size() < (3u << 20); ++i) long_ += "riga di statistica numero " + std::to_string(i) + "\r\n";
  const std::vector<Case> cases = {
      {"OneMegabyteLine", "inizio\r\n" + OneMegabyteLine + "\r\nfine\r\n", false},
      {"ThreeMegabytes", long_, false},
      {"EmptyBody", "", true},
  };
  ProgramLimits();
  const std::string path = "/ita/AccCum/FDAX_acc30statistiche.txt";
  auto* f = New<qv::TfraG30Statistiche>(qv::STATISTICHE_ACC30);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    http_.Serve(path, {.body = "prima\r\n"});
    Run(*f->Download(), [&] { f->DownloadAndReadFromHTTP(); });
    ASSERT_EQ(f->memoStatistiche->toPlainText(), "prima\n");
    http_.Serve(path, {.body = c.body});
    EXPECT_LT(Run(*f->Download(), [&] { f->DownloadAndReadFromHTTP(); }), MaxPauseMs);
    const QString shown = f->memoStatistiche->toPlainText();
    if (c.kept) {
      EXPECT_EQ(shown, "prima\n");
      continue;
    }
    EXPECT_TRUE(shown.startsWith(QString::fromStdString(c.body.substr(0, 6))));
    EXPECT_LE(shown.size(), static_cast<qsizetype>(qv::TfraG30Statistiche::MaxBytes + 16)) << "a bounded head";
    EXPECT_TRUE(shown.contains("...")) << "what was left out is said";
  }
}

TEST_F(Hostile, SignalListAnswers) {
  struct Case {
    const char* name;
    HttpRoute route;
    int blocks;  // lines shown afterwards + 1; 3: the list before stays
    bool stale;
  };
  std::string many;
  for (int i = 0; i < 3000; ++i) many += "15/1210:00:00|ES|3|segnale " + std::to_string(i) + "\r\n";
  const std::vector<Case> cases = {
      {"OneMegabyteLine", {.body = "15/1210:00:00|ES|3|t\r\n" + OneMegabyteLine + "\r\n"}, 3, true},
      {"BadLine", {.body = "15/1210:00:00|ES|x|t\r\n"}, 3, true},
      {"NotFound", {.status = 404}, 3, true},
      {"Truncated", {.body = many, .fault = Fault::ShortBody}, 3, true},
      {"ThreeThousandSignals", {.body = many}, static_cast<int>(qv::TfraGFiltri1Minuto::MaxLines) + 1, false},
  };
  ProgramLimits();
  qv::CurProfile.AL_FiltriVolumi1MinutoEnable = false;
  const std::string path = "/Analisi1minuto/test_filtri_vol1minuto.txt";
  auto* f = New<qv::TfraGFiltri1Minuto>(qv::FILTRI_VOL_1_MINUTO);
  f->LoadHistory({});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    http_.Serve(path, {.body = "15/1210:00:00|ES|3|uno\r\n15/1210:00:01|NQ|2|due\r\n"});
    Run(*f->Download(), [&] { f->btnRefreshClick(); });
    ASSERT_EQ(f->RC->document()->blockCount(), 3);
    http_.Serve(path, c.route);
    EXPECT_LT(Run(*f->Download(), [&] { f->btnRefreshClick(); }), MaxPauseMs);
    EXPECT_EQ(f->RC->document()->blockCount(), c.blocks);
    EXPECT_EQ(f->StatusBar()->Text(1).rfind("Dati non aggiornati dalle ", 0) == 0, c.stale) << f->StatusBar()->Text(1);
  }
}

// ---- pictures ----

TEST_F(Hostile, PictureAnswers) {
  // A GIF whose header claims 30000 x 30000 pixels is refused before it is decoded.
  std::string huge = qvtest::MakeGif(4, 4);
  // The screen's and the picture's width and height (after the 128 colours of its table).
  for (std::size_t at : {6u, 8u, 6u + 7u + 384u + 5u, 6u + 7u + 384u + 7u}) {
    huge[at] = static_cast<char>(30000 & 0xFF);
    huge[at + 1] = static_cast<char>(30000 >> 8);
  }
  struct Case {
    const char* name;
    std::string body;
    bool shown;  // else refused: the good picture before stays
  };
  const std::vector<Case> cases = {
      {"Good", qvtest::MakeGif(40, 20), true},
      {"HugeHeader", huge, false},
      {"NoGif", OneMegabyteLine, false},
  };
  auto* f = New<qv::TfraGHeatMapGIF>(qv::HEATMAP);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    http_.Serve("/ita/AccCum/heatmap.gif", {.body = c.body});
    EXPECT_LT(Run(*f->Download(), [&] { f->DownloadAndReadFromHTTP(); }), MaxPauseMs);
    ASSERT_FALSE(f->ImgHeatMap->pixmap().isNull());
    EXPECT_EQ(f->ImgHeatMap->pixmap().size(), QSize(40, 20));
    EXPECT_EQ(f->StatusBar()->Text(1).empty(), c.shown) << "a picture that does not come says since when";
    if (!c.shown) { EXPECT_NE(f->StatusBar()->Text(1).find(" (file non leggibile)"), std::string::npos); }
  }
}

// ---- the start-up lists ----

TEST(HostileLists, EveryListIsBoundedAndSaysWhatItLeftOut) {
  std::vector<std::string> lines = {"K1|K2"};
  for (int i = 0; i < 5000; ++i) lines.push_back("P" + std::to_string(i) + "|" + std::to_string(i));
  lines.push_back(std::string(300, 'n') + "|7");  // a name no list holds
  std::vector<std::string> kinds;
  std::vector<qv::TNamedId> products;
  qv::ReadProductFile(lines, kinds, products, "T");
  EXPECT_EQ(products.size(), qv::MaxListEntries);
  std::vector<std::string> futures = {"Futures"};
  for (int i = 0; i < 3000; ++i) futures.push_back("F" + std::to_string(i));
  EXPECT_EQ(qv::ReadFutureList(futures, "T").size(), qv::MaxListEntries);
  EXPECT_TRUE(qv::ReadAccumulateList({std::string(300, 'a') + "|titolo", "b|" + std::string(300, 't')}).empty());
}

TEST_F(Hostile, ListFileLines) {
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "riga " + std::to_string(i) + "\r\n";
  WriteLocal("lista.txt", "prima\r\n" + OneMegabyteLine + "\r\n" + text);
  const std::size_t mark = Mark();
  const std::vector<std::string> kept = qv::ReadListLines(Local("lista.txt"), "T");
  ASSERT_EQ(kept.size(), qv::MaxListEntries);
  EXPECT_EQ(kept[0], "prima");
  EXPECT_EQ(kept[1], "") << "the long line keeps its place, empty";
  EXPECT_EQ(kept[2], "riga 0");
  EXPECT_EQ(qv::ReadListLines(Local("lista.txt"), "T", nullptr, false)[1], "riga 0");
  EXPECT_EQ(SummaryLines(mark, "lista.txt"), 2);
}

}  // namespace
