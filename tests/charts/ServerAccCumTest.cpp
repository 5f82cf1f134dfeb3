// The cumulative-acceleration profiles: the profile and last-price files as tables of
// lines, and the frame against the scripted analysis server (files by number, profiles by
// product id, stamps, markers by title, the side panel, faults).

#include <gtest/gtest.h>

#include "util/Trace.h"

#include <QTimer>

#include <set>
#include <qcustomplot.h>

#include "AccCumFiles.h"
#include "TestFrameContext.h"
#include "ServerTestKit.h"
#include "TChart.h"
#include "TChartTools.h"
#include "TFrameStatusBar.h"
#include "TfraGAccCumulate2.h"
#include "TfraGAccCumulate8gg.h"
#include "dispatch/SelectedGraph.h"
#include "support/TestFiles.h"
#include "support/TimeBudget.h"

namespace {

using qv::TAccLevel;
using qv::TfraGAccCumulate8gg;

struct LineCase {
  const char* name;
  std::string line;
  bool bar;
  double price, value;
  std::string text;
  std::vector<std::string> labels;
};

TEST(AccProfileFile, DataLines) {
  const std::vector<LineCase> cases = {
      {"LabelledWithMark", "4500|x|120|L|Pivot", true, 4500, 120, "Pivot", {"4500"}},
      {"LabelledNoMark", "4500|x|120|L", true, 4500, 120, "4500", {"4500"}},
      {"PlainWithMark", "4500|x|120||Note", true, 4500, 120, "Note", {}},
      {"EmptyValue", "4500|x|||", true, 4500, 0, "", {}},
      {"CommaDecimals", "4500,5|x|12,25|", true, 4500.5, 12.25, "", {}},
      {"NoPrice", "|x|120|L", false, 0, 0, "", {}},
      {"TwoFields", "4500|x", false, 0, 0, "", {}},
      {"PriceDoesNotRead", "45x0|x|120|", false, 0, 0, "", {}},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto p = qv::ReadAccProfile({c.line, "stamp 1", "Titolo del profilo"}, false, "T");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Stamp, "stamp 1");
    EXPECT_EQ(p->Title, "profilo") << "a blank splits the header: its last word";
    ASSERT_EQ(p->Levels.size(), c.bar ? 1u : 0u);
    if (c.bar) {
      EXPECT_DOUBLE_EQ(p->Levels[0].Price, c.price);
      EXPECT_DOUBLE_EQ(p->Levels[0].Value, c.value);
      EXPECT_EQ(p->Levels[0].Text, c.text);
    }
    std::vector<std::string> labels;
    for (const auto& l : p->Labels) labels.push_back(l.second);
    EXPECT_EQ(labels, c.labels);
  }
  EXPECT_FALSE(qv::ReadAccProfile({"only one line"}, false, "T"));
  EXPECT_FALSE(qv::ReadAccProfile({}, false, "T"));
  // The side panel: price and mark in the bar text, no labels.
  const auto side = qv::ReadAccProfile({"4500|x|120|L|Pivot", "4490|x|3||", "s", "h|barreA"}, true, "T");
  ASSERT_TRUE(side);
  ASSERT_EQ(side->Levels.size(), 2u);
  EXPECT_EQ(side->Levels[0].Price, 4490) << "levels in price order";
  EXPECT_EQ(side->Levels[1].Text, "4500 Pivot");
  EXPECT_TRUE(side->Labels.empty());
}

// A file of more marks than a column is given: the file's first dozen stay (here its highest
// prices: it lists them downwards), the others an even spread, and the reader counts the
// marks it kept no text of.
TEST(AccProfileFile, ManyMarksKeepTheFilesFirstDozen) {
  std::vector<std::string> lines;
  const int marks = static_cast<int>(qv::MaxAccLabels) + 100;
  for (int i = 0; i < marks; ++i) lines.push_back(std::to_string(20000 - i) + "|x|5||M" + std::to_string(i));
  lines.push_back("stamp");
  lines.push_back("Profilo FDAX");
  const auto p = qv::ReadAccProfile(lines, false, "T");
  ASSERT_TRUE(p);
  std::set<std::string> kept;
  for (const qv::TAccLevel& l : p->Levels)
    if (!l.Text.empty()) kept.insert(l.Text);
  EXPECT_EQ(kept.size(), qv::MaxAccLabels);
  EXPECT_EQ(p->MarksDropped, 100u);
  for (std::size_t i = 0; i < qv::FirstAccMarks; ++i) EXPECT_TRUE(kept.count("M" + std::to_string(i))) << "M" << i;
  // Each level keeps its line's place in the file.
  EXPECT_EQ(p->Levels.back().Line, 0u);
  EXPECT_EQ(p->Levels.front().Line, static_cast<std::size_t>(marks - 1));
}

TEST(AccProfileFile, LastPriceScaling) {
  const std::vector<std::tuple<std::string, double, double>> table = {
      {"ESTX50", 3500.5, 3500.5}, {"ES", 45.25, 4525},     {"FDAX", 15000.7, 15000}, {"EURUSD", 1.25, 12500},
      {"BTP", 120.5, 12050},      {"GBL", 130.25, 13025},  {"NQ", 15000.9, 15000},   {"FIB", 30000.5, 30000.5},
  };
  for (const auto& [product, price, scaled] : table)
    EXPECT_DOUBLE_EQ(qv::ScaleLastPrice(product, price), scaled) << product;
  const auto prices = qv::ReadLastPrices({"FDAX|x|15000,7", "rotta", "ES|x|45.25", ""}, "T");
  ASSERT_EQ(prices.size(), 2u);
  EXPECT_DOUBLE_EQ(prices[0].Price, 15000);
  EXPECT_DOUBLE_EQ(prices[1].Price, 4525);
}

// Only a price equal to a level marks it: one between two levels, half way or a hair off,
// marks none; the rounding of a decimal text read and scaled still finds its level.
TEST(AccProfileFile, LevelOfALastPrice) {
  const std::vector<TAccLevel> levels = {{100, 1, ""}, {102, 1, ""}, {110, 1, ""}};
  std::vector<TAccLevel> fdax, cl, gbl;
  for (int i = 0; i < 40; ++i) {
    fdax.push_back({14900 + 5.0 * i, 1, ""});
    cl.push_back({74.0 + 0.05 * i, 1, ""});
    gbl.push_back({129.5 + 0.05 * i, 1, ""});
  }
  const struct {
    const char* name;
    const std::vector<TAccLevel>& levels;
    double price;
    std::optional<std::size_t> level;
  } cases[] = {
      {"on a level", levels, 102, 1},
      {"a hair above a level", levels, 102 + 1e-3, std::nullopt},
      {"a tenth of a gap below a level", levels, 101.8, std::nullopt},
      {"half way between two levels", levels, 101, std::nullopt},
      {"between levels, far from both", levels, 106, std::nullopt},
      {"half a gap below the bottom level", levels, 99.5, std::nullopt},
      {"above every level", levels, 120, std::nullopt},
      {"no levels", {}, 1, std::nullopt},
      {"the one level of a profile", {{5, 1, ""}}, 5, 0},
      {"beside the one level", {{5, 1, ""}}, 5.01, std::nullopt},
      {"FDAX half a level above its level", fdax, 15002.5, std::nullopt},
      {"FDAX on its level", fdax, 15000, 20},
      {"CL half a level above its level", cl, 75.025, std::nullopt},
      {"CL on its level, summed up in steps", cl, 74.0 + 0.05 * 20, 20},
      {"CL on its level, as the server writes it", cl, 75.0, 20},
      {"GBL's price scaled to its levels", gbl, qv::ScaleLastPrice("GBL", 1.3025), 15},
      {"GBL half a level above, scaled", gbl, qv::ScaleLastPrice("GBL", 1.30275), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(qv::MatchLevel(c.levels, c.price), c.level) << c.name;
  EXPECT_EQ(qv::MatchLevel({{5, 1, ""}, {5, 2, ""}, {6, 1, ""}}, 5), 0u) << "of equal levels, the first";
}

TEST(AccProfileFile, SidePanelLabelSteps) {
  auto points = [](std::size_t n) { return qv::SideLabelPoints(n); };
  EXPECT_EQ(points(25), (std::vector<std::size_t>{0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22}));
  EXPECT_EQ(points(100), (std::vector<std::size_t>{0, 10, 20, 30, 40, 50, 60, 70, 80}));
  EXPECT_EQ(points(5), (std::vector<std::size_t>{0, 1, 2, 3})) << "a step of at least 1";
  EXPECT_TRUE(points(0).empty());
}

// A profile file: data lines, stamp, header.
std::string ProfileText(const std::string& title, const std::string& stamp, double base) {
  std::string t;
  for (int i = 0; i < 5; ++i)
    t += std::to_string(static_cast<int>(base) + i * 10) + "|x|" + std::to_string(10 + i) + (i == 2 ? "|L" : "|") +
         "\r\n";
  return t + stamp + "\r\nProfilo " + title + "\r\n";
}

class AccCumulate : public qvtest::ServerTest {
 protected:
  TfraGAccCumulate8gg* NewFrame(qv::GStyle style, const std::string& code = "", std::int32_t kind = 0) {
    frame_.reset(qv::CreateFrame<TfraGAccCumulate8gg>(nullptr, style, qvtest::TestContext()));
    qv::TSelectedGraph request;
    request.Style = style;
    request.Symbol.CodDB = code;
    request.Info.AccCumulatID = kind;
    frame_->SetSelectedGraph(request);
    return frame_.get();
  }
  bool RunOnce(TfraGAccCumulate8gg& f) {
    std::optional<bool> outcome;
    auto c = QObject::connect(f.ProfileDownload(), &qv::TServerDownload::RunFinished, [&](bool ok) { outcome = ok; });
    f.DownloadAndReadFromHTTP();
    EXPECT_TRUE(qvtest::WaitFor([&] { return outcome.has_value(); }));
    QObject::disconnect(c);
    return outcome.value_or(false);
  }
  bool LastPricesOnce(TfraGAccCumulate8gg& f) {
    std::optional<bool> outcome;
    auto c = QObject::connect(f.LastPriceDownload(), &qv::TServerDownload::RunFinished, [&](bool ok) { outcome = ok; });
    f.ReadLastServerUpdate();
    EXPECT_TRUE(qvtest::WaitFor([&] { return outcome.has_value(); }));
    QObject::disconnect(c);
    return outcome.value_or(false);
  }
  void Serve(const std::string& name, const std::string& body) { http_.Serve("/ita/AccCum/" + name, {.body = body}); }
  static double MarkedPrice(TfraGAccCumulate8gg& f, int p) {
    auto* m = f.MarkerBars(p);
    return m->data()->isEmpty() ? -1 : m->data()->begin()->key;
  }

  std::unique_ptr<TfraGAccCumulate8gg> frame_;
};

TEST_F(AccCumulate, FiveProductsFiveProfilesByIdMarkersByTitle) {
  qv::AccumulateList = {{"acc9", "Nove prodotti"}};
  const char* names[] = {"FDAX", "FESX", "ES", "EURUSD", "FIB"};
  for (int i = 0; i < 5; ++i) {
    qv::AccProductList.push_back({names[i], i + 1});
    Serve(std::to_string(i + 1) + "_acc9.txt", ProfileText(names[i], "agg 10:00", 1000 * (i + 1)));
  }
  auto* f = NewFrame(qv::ACCCUM_8GG);
  f->LoadHistory({});
  ASSERT_TRUE(qvtest::WaitFor([&] { return f->ShownProfiles() == 5; }));
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(http_.Hits("/ita/AccCum/" + std::to_string(i) + "_acc9.txt"), 1);
  EXPECT_EQ(http_.Hits("/ita/AccCum/6_acc9.txt"), 0);
  EXPECT_EQ(f->Levels(1).size(), 5u);
  EXPECT_DOUBLE_EQ(f->Levels(1).front().Price, 2000);
  EXPECT_EQ(f->ProfileRect(1)->axis(QCPAxis::atBottom)->label(), "FESX");
  EXPECT_EQ(f->ProfileTitles.size(), 5u);
  EXPECT_EQ(f->StatusBar()->Text(1).rfind("Last Update Server : agg 10:00 Local Time Last Update : ", 0), 0u) << f->StatusBar()->Text(1);
  EXPECT_TRUE(f->ProfileDownload()->Timer()->isActive());
  EXPECT_EQ(f->ProfileDownload()->Timer()->interval(), TfraGAccCumulate8gg::PeriodMs);
  EXPECT_TRUE(f->LastPriceDownload()->Timer()->isActive()) << "the last prices start after the first run";

  // Unchanged stamps draw nothing new; the refresh button draws again.
  Serve("2_acc9.txt", ProfileText("FESX", "agg 10:00", 7000));
  ASSERT_TRUE(RunOnce(*f));
  EXPECT_DOUBLE_EQ(f->Levels(1).front().Price, 2000);
  f->BitBtn1Click();
  ASSERT_TRUE(qvtest::WaitFor([&] { return f->Levels(1).front().Price == 7000; }));

  // Last prices: by title, scaled, each on its level.
  Serve("LastServerUpdate.txt", "FESX|x|70.2\r\nFDAX|x|1030.4\r\nES|x|30.1\r\nALTRO|x|1\r\n");
  ASSERT_TRUE(LastPricesOnce(*f));
  EXPECT_DOUBLE_EQ(MarkedPrice(*f, 1), 7020);
  EXPECT_DOUBLE_EQ(MarkedPrice(*f, 0), 1030);
  EXPECT_DOUBLE_EQ(MarkedPrice(*f, 2), 3010) << "\"ES\" prices x100";
  // Each marker carries the scaled price read, in 15 significant digits.
  for (const auto& [p, text] : std::vector<std::pair<int, QString>>{{1, "7020"}, {0, "1030"}, {2, "3010"}}) {
    ASSERT_NE(f->MarkerLabel(p), nullptr) << p;
    EXPECT_EQ(f->MarkerLabel(p)->text(), text) << p;
    EXPECT_EQ(f->MarkerLabel(p)->clipAxisRect(), f->ProfileRect(p));
  }
  EXPECT_EQ(f->MarkerLabel(3), nullptr) << "no last price for EURUSD";
  // What a user sees: profile bars and the red marker inside the profile's own column.
  f->Chart()->resize(900, 400);
  f->Chart()->replot();
  const QImage shown = f->Chart()->toPixmap().toImage();
  auto pixels = [&](const QRect& r, const QColor& c) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) n += shown.pixelColor(x, y) == c ? 1 : 0;
    return n;
  };
  const QRect column = f->ProfileRect(1)->rect();
  EXPECT_GT(pixels(column, QColor(0x00, 0x80, 0xFF)), 50);
  EXPECT_GT(pixels(column, QColor(0xFF, 0x00, 0x00)), 20);
  EXPECT_EQ(pixels(f->ProfileRect(3)->rect(), QColor(0xFF, 0x00, 0x00)), 0) << "no last price for EURUSD";
  EXPECT_EQ(pixels(f->ProfileRect(7)->rect(), QColor(0x00, 0x80, 0xFF)), 0) << "no eighth product";

  // A price on no level marks none and says itself, never the price before.
  Serve("LastServerUpdate.txt", "FESX|x|99.99\r\n");
  ASSERT_TRUE(LastPricesOnce(*f));
  EXPECT_DOUBLE_EQ(MarkedPrice(*f, 1), -1);
  EXPECT_EQ(f->MarkerLabel(1)->text(), QString::fromUtf8("\u25B29999"));
  EXPECT_EQ(f->MarkerLabel(0)->text(), "1030") << "no line for FDAX: its box stays";
  // A new drawing of the profile keeps its box.
  qvtest::AwaitRun(*f->ProfileDownload(), [&] { f->BitBtn1Click(); });
  EXPECT_DOUBLE_EQ(MarkedPrice(*f, 1), -1);
  ASSERT_NE(f->MarkerLabel(1), nullptr);
  EXPECT_EQ(f->MarkerLabel(1)->text(), QString::fromUtf8("\u25B29999"));
  // Between two levels, near one: no level's bar.
  Serve("LastServerUpdate.txt", "FESX|x|70.21\r\n");
  ASSERT_TRUE(LastPricesOnce(*f));
  EXPECT_DOUBLE_EQ(MarkedPrice(*f, 1), -1);
  EXPECT_EQ(f->MarkerLabel(1)->text(), "7021");
  Serve("LastServerUpdate.txt", "FESX|x|70.2\r\n");
  ASSERT_TRUE(LastPricesOnce(*f));
  EXPECT_DOUBLE_EQ(MarkedPrice(*f, 1), 7020);

  // A tool's prompt outlives the drawings of the columns.
  f->ShowAnnotation("Selezionare il punto di partenza");
  Serve("2_acc9.txt", ProfileText("FESX", "agg 10:05", 8000));
  f->BitBtn1Click();
  ASSERT_TRUE(qvtest::WaitFor([&] { return f->Levels(1).front().Price == 8000; }));
  f->Chart()->replot();
  ASSERT_NE(f->AnnotationTool(), nullptr);
  EXPECT_EQ(f->AnnotationTool()->Text(), "Selezionare il punto di partenza");
  EXPECT_FALSE(f->AnnotationTool()->BoxRect().isEmpty());
}

TEST_F(AccCumulate, AMissingFileHidesItsProfileAndShiftsNoMarker) {
  qv::AccumulateList = {{"acc9", "Nove"}};
  for (int i = 0; i < 3; ++i) qv::AccProductList.push_back({"P" + std::to_string(i), i + 1});
  Serve("1_acc9.txt", ProfileText("P0", "s1", 100));
  http_.Serve("/ita/AccCum/2_acc9.txt", {.status = 404});
  Serve("3_acc9.txt", ProfileText("P2", "s1", 300));
  auto* f = NewFrame(qv::ACCCUM_8GG);
  f->LoadHistory({});
  EXPECT_FALSE(RunOnce(*f)) << "the second file stops the run";
  EXPECT_EQ(http_.Hits("/ita/AccCum/3_acc9.txt"), 0);
  EXPECT_TRUE(f->ProfileDownload()->Timer()->isActive()) << "a failed run stops no refresh";
  // What came is drawn; the status says why the rest is not, and since when.
  EXPECT_EQ(f->ShownProfiles(), 1);
  const std::string first = qv::FormatDateTime("hh:nn:ss", qv::FromTimePoint(std::chrono::file_clock::to_sys(
                                                                  std::filesystem::last_write_time(Local("1_acc9.txt")))));
  EXPECT_EQ(f->StatusBar()->Text(1),
            "Dati non aggiornati dalle " + first + " (profili: file non disponibile sul server, HTTP 404)");

  // An empty answer is refused as the missing file was: nothing saved, nothing drawn.
  Serve("2_acc9.txt", "");
  EXPECT_FALSE(RunOnce(*f));
  EXPECT_FALSE(std::filesystem::exists(Local("2_acc9.txt")));
  EXPECT_EQ(f->StatusBar()->Text(1).rfind("Dati non aggiornati dalle ", 0), 0u) << f->StatusBar()->Text(1);
  EXPECT_NE(f->StatusBar()->Text(1).find(" (profili: file non leggibile)"), std::string::npos) << f->StatusBar()->Text(1);
  EXPECT_FALSE(f->ProfileVisible(1));

  // The files are asked for by number and read by the entries' ids: an entry whose id no
  // run fetches has no file, and its column hides.
  Serve("2_acc9.txt", ProfileText("P1", "s1", 200));
  qv::AccProductList[1].Id = 7;
  ASSERT_TRUE(RunOnce(*f));
  EXPECT_TRUE(f->ProfileVisible(0));
  EXPECT_FALSE(f->ProfileVisible(1));
  EXPECT_TRUE(f->ProfileVisible(2));
  Serve("LastServerUpdate.txt", "P2|x|320\r\n");
  ASSERT_TRUE(LastPricesOnce(*f));
  EXPECT_DOUBLE_EQ(MarkedPrice(*f, 2), 320) << "found by its title, not by the order titles came";
  EXPECT_DOUBLE_EQ(MarkedPrice(*f, 1), -1);
}

// A profile file of nothing but bad lines is refused: the column keeps the product's name
// and drawing, its copy stays as it was, and the trace says so once while it lasts.
TEST_F(AccCumulate, AFileOfOnlyBadLinesKeepsTheColumnAndSaysSo) {
  qv::OpenTrace();
  qv::AccumulateList = {{"acc9", "Nove"}};
  for (int i = 0; i < 2; ++i) qv::AccProductList.push_back({"P" + std::to_string(i), i + 1});
  Serve("1_acc9.txt", ProfileText("P0", "s1", 100));
  Serve("2_acc9.txt", ProfileText("P1", "s1", 300));
  auto* f = NewFrame(qv::ACCCUM_8GG);
  f->LoadHistory({});
  ASSERT_TRUE(qvtest::WaitFor([&] { return f->ShownProfiles() == 2; }));
  ASSERT_EQ(f->ProfileRect(1)->axis(QCPAxis::atBottom)->label(), "P1");
  const std::string copy = qvtest::ReadFile(Local("2_acc9.txt").string());

  const std::string bad = "abc|x|1\r\n4,5,6|x|zz\r\n|x|\r\nxyz|x|1\r\n";
  Serve("2_acc9.txt", bad);
  auto said = [](const std::string& what) {
    return qvtest::Occurrences(qvtest::TempAppPath::ReadFile(qv::TraceFilePath()), what);
  };
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    EXPECT_FALSE(RunOnce(*f));
    EXPECT_TRUE(f->ProfileVisible(1));
    EXPECT_EQ(f->ProfileRect(1)->axis(QCPAxis::atBottom)->label(), "P1");
    EXPECT_EQ(f->Levels(1).size(), 5u) << "the drawing before stays";
    EXPECT_EQ(qvtest::ReadFile(Local("2_acc9.txt").string()), copy);
    EXPECT_EQ(said("file non leggibile: nessuna riga valida"), 1);
    EXPECT_EQ(f->StatusBar()->Text(1).rfind("Dati non aggiornati dalle ", 0), 0u) << f->StatusBar()->Text(1);
  }

  // Such a copy on disk (written before the program judged its files) with the server
  // down: a first reading of it draws no column at all, and says so.
  WriteLocal("11_acc9.txt", bad);
  Serve("10_acc9.txt", ProfileText("P9", "s1", 900));
  http_.Serve("/ita/AccCum/11_acc9.txt", {.status = 404});
  for (int i = 2; i < 11; ++i) qv::AccProductList.push_back({"P" + std::to_string(i), i + 1});
  std::unique_ptr<TfraGAccCumulate8gg> second(qv::CreateFrame<qv::TfraGAccCumulate2>(nullptr, qv::ACCCUM_2, qvtest::TestContext()));
  qv::TSelectedGraph request;
  request.Style = qv::ACCCUM_2;
  second->SetSelectedGraph(request);
  second->LoadHistory({});
  ASSERT_TRUE(qvtest::WaitFor([&] { return second->ShownProfiles() == 1; }));
  ASSERT_TRUE(qvtest::WaitFor([&] { return said("nessuna riga utilizzabile --> 11_acc9.txt") == 1; }));
  EXPECT_FALSE(second->ProfileVisible(1));
  EXPECT_NE(second->ProfileRect(1)->axis(QCPAxis::atBottom)->label(), "1");
}

TEST_F(AccCumulate, AKindOutsideTheListFetchesNothing) {
  qv::AccumulateList = {{"acc9", "Nove"}};
  qv::AccProductList = {{"P0", 1}};
  auto* f = NewFrame(qv::ACCCUM_8GG, "", 5);
  f->LoadHistory({});
  qvtest::Pump(std::chrono::milliseconds(400));
  EXPECT_TRUE(http_.Requests().empty());
  EXPECT_EQ(f->ShownProfiles(), 0);
}

TEST_F(AccCumulate, SidePanelTheSymbolsBarreAProfile) {
  qv::AccProductList = {{"FESX", 4}};
  std::string body;
  for (int i = 0; i < 25; ++i) body += std::to_string(4000 + i) + "|x|" + std::to_string(i) + (i == 3 ? "|L|Pivot" : "|") + "\r\n";
  Serve("4_barreA.txt", body + "st\r\nhead|barreA\r\n");
  auto* f = NewFrame(qv::CVBARS_A_ACCCUM, "FESX");
  qv::TRecSymbol s;
  s.CodDB = "FESX";
  f->LoadHistory(s);
  ASSERT_TRUE(qvtest::WaitFor([&] { return f->ShownProfiles() == 1; }));
  EXPECT_EQ(f->FileStem, "4_barreA");
  EXPECT_EQ(f->Levels(0).size(), 25u);
  EXPECT_EQ(f->Levels(0)[3].Text, "4003 Pivot");
  auto ticker = qSharedPointerCast<QCPAxisTickerText>(f->ProfileRect(0)->axis(QCPAxis::atLeft)->ticker());
  EXPECT_EQ(ticker->ticks().size(), 13) << "every second level and the highest";
  EXPECT_EQ(ticker->ticks().last(), "4024");
  EXPECT_EQ(f->LastServerStamp, "st");
  // The one profile has the panel's whole width.
  f->Chart()->setViewport(QRect(0, 0, 240, 400));
  f->Chart()->replot();
  EXPECT_GE(f->ProfileRect(0)->outerRect().width(), 236);

  // No entry for the symbol: the status says so and nothing is fetched.
  auto* g = NewFrame(qv::CVBARS_A_ACCCUM, "ALTRO");
  qv::TRecSymbol other;
  other.CodDB = "ALTRO";
  g->LoadHistory(other);
  EXPECT_EQ(g->StatusBar()->Text(1), "No Isto Data Found for item: ALTRO");
  qvtest::Pump(std::chrono::milliseconds(400));
  EXPECT_EQ(http_.Hits("/ita/AccCum/4_barreA.txt"), 1);
}

TEST_F(AccCumulate, TheGuiLoopTurnsWhileTheServerStallsAndAClosedFrameGetsNothing) {
  qv::AccumulateList = {{"acc9", "Nove"}};
  qv::AccProductList = {{"P0", 1}};
  http_.Serve("/ita/AccCum/1_acc9.txt", {.body = "x", .fault = qvtest::HttpRoute::Fault::StallBefore});
  auto* f = NewFrame(qv::ACCCUM_8GG);
  f->LoadHistory({});
  qvtest::LongestPause pause;
  ASSERT_TRUE(qvtest::WaitFor([&] { return http_.Hits("/ita/AccCum/1_acc9.txt") == 1; }));
  qvtest::Pump(std::chrono::milliseconds(300));
  EXPECT_LT(pause.Ms(), qvtest::BudgetMs(300));
  EXPECT_TRUE(f->DownloadBusy());
  f->Close();
  frame_.reset();
  EXPECT_TRUE(qvtest::WaitFor([&] { return http_.OpenConnections() == 0; }, 5000));
  qvtest::Pump(std::chrono::milliseconds(200));
}

}  // namespace

namespace {

TEST_F(AccCumulate, RangePanelsOverTheColumns) {
  auto* f = NewFrame(qv::ACCCUM_8GG);
  f->resize(1000, 500);
  f->show();
  f->Chart()->resize(1000, 400);
  f->SetLegendMode(1);
  for (int i = 0; i < 9; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(f->RangePanels[static_cast<std::size_t>(i)]->isVisible());
    EXPECT_EQ(f->RangePanels[static_cast<std::size_t>(i)]->x(), 50 + 90 * i);
    // 7 % of the chart, or its check's caption where that is wider.
    EXPECT_EQ(f->RangePanels[static_cast<std::size_t>(i)]->width(),
              std::max(70, f->RangePanels[static_cast<std::size_t>(i)]->sizeHint().width()));
  }
  // Closed, as tall as its check box needs, whole; opened, 100 pixels with its text.
  const int closed = f->RangePanels[2]->height();
  EXPECT_GE(f->RangeChecks[2]->height(), f->RangeChecks[2]->sizeHint().height());
  f->RangeChecks[2]->click();
  EXPECT_EQ(f->RangePanels[2]->height(), TfraGAccCumulate8gg::OpenPanelHeight);
  EXPECT_FALSE(f->RangeTexts[2]->isHidden());
  f->RangeChecks[2]->click();
  EXPECT_EQ(f->RangePanels[2]->height(), closed);
  EXPECT_TRUE(f->RangeTexts[2]->isHidden());
  f->RangeChecks[4]->click();
  f->SetLegendMode(0);
  EXPECT_FALSE(f->RangePanels[4]->isVisible());
  EXPECT_FALSE(f->RangeChecks[4]->isChecked());
  EXPECT_EQ(f->RangePanels[4]->height(), closed);
}

}  // namespace

namespace {

// The chart window applies its view settings to every frame it makes; the profile chart
// has axis rects of its own in place of the base chart's.
TEST_F(AccCumulate, ViewSettingsColourTheProfileTitles) {
  for (qv::GStyle style : {qv::ACCCUM_8GG, qv::CVBARS_A_ACCCUM}) {
    SCOPED_TRACE(static_cast<int>(style));
    auto* f = NewFrame(style, "FESX");
    f->ApplyViewSettings();
    f->SetAxesAutomatic(true);
    f->Rescale();
    for (int p = 0; p < TfraGAccCumulate8gg::ProfileCount; ++p)
      EXPECT_EQ(f->ProfileRect(p)->axis(QCPAxis::atBottom)->labelColor(), QColor(0x00, 0x80, 0xFF)) << p;
    // The load turns the chart white and keeps the titles' colour.
    qv::TRecSymbol s;
    s.CodDB = "FESX";
    f->LoadHistory(s);
    for (int p = 0; p < TfraGAccCumulate8gg::ProfileCount; ++p) {
      EXPECT_EQ(f->ProfileRect(p)->axis(QCPAxis::atBottom)->labelColor(), QColor(0x00, 0x80, 0xFF)) << p;
      EXPECT_EQ(f->ProfileRect(p)->axis(QCPAxis::atLeft)->tickLabelColor(), QColor(Qt::black)) << p;
    }
  }
}

}  // namespace

// The second group of products and the one-product profiles over the same layout.
#include <QCheckBox>
#include <QFontMetricsF>
#include <QPainter>

#include "ChartTestKit.h"
#include "support/PaintedPixels.h"
#include "TFittedText.h"
#include "TfraGAccCumulate1Prod.h"
#include "TfraGAccCumulate2.h"

namespace {

using qv::TfraGAccCumulate1Prod;
using qv::TfraGAccCumulate2;

class AccCumulateMore : public AccCumulate {
 protected:
  template <class T>
  T* NewOf(qv::GStyle style, const std::string& code = "", std::int32_t kind = 0) {
    T* f = qv::CreateFrame<T>(&host_, style, qvtest::TestContext());
    frame_.reset(f);
    f->SetChartWindow(&host_);
    qv::TSelectedGraph request;
    request.Style = style;
    request.Symbol.CodDB = code;
    request.Info.AccCumulatID = kind;
    f->SetSelectedGraph(request);
    return f;
  }
  static qv::TRecSymbol Symbol(const std::string& code) {
    qv::TRecSymbol s;
    s.CodDB = code;
    return s;
  }
  void TearDown() override {
    frame_.reset();
    AccCumulate::TearDown();
  }
  qvtest::HostWindow host_;
};

struct GroupCase {
  const char* name;
  int products;
  std::vector<int> failing;            // numbers answering 404
  std::vector<int> olderCopies;        // numbers with an older local copy before the run
  std::vector<int> fetched;            // numbers asked for
  std::vector<int> drawnFresh;         // profiles drawn from the server's file
  std::vector<int> drawnOlder;         // profiles drawn from the older copy
};

TEST_F(AccCumulateMore, SecondGroupFilesAndProfiles) {
  const std::vector<GroupCase> cases = {
      {"FourteenProducts", 14, {}, {}, {10, 11, 12, 13, 14}, {0, 1, 2, 3, 4}, {}},
      {"NineProducts", 9, {}, {}, {}, {}, {}},
      {"File12Fails", 14, {12}, {13, 14}, {10, 11, 12}, {0, 1}, {3, 4}},
  };
  for (const GroupCase& c : cases) {
    SCOPED_TRACE(c.name);
    qv::AccumulateList = {{"acc9", "Nove"}};
    qv::AccProductList.clear();
    for (int i = 0; i < c.products; ++i) qv::AccProductList.push_back({"P" + std::to_string(i + 1), i + 1});
    for (int n = 10; n <= 18; ++n) {
      std::filesystem::remove(Local(std::to_string(n) + "_acc9.txt"));
      Serve(std::to_string(n) + "_acc9.txt", ProfileText("P" + std::to_string(n), "new", 100.0 * n));
    }
    for (int n : c.failing) http_.Serve("/ita/AccCum/" + std::to_string(n) + "_acc9.txt", {.status = 404});
    const auto written = qvtest::WrittenAgo(std::chrono::minutes(90));
    for (int n : c.olderCopies) {
      WriteLocal(std::to_string(n) + "_acc9.txt", ProfileText("P" + std::to_string(n), "old", 10.0 * n));
      qvtest::SetWritten(Local(std::to_string(n) + "_acc9.txt"), written);
    }
    std::map<int, int> hitsBefore;
    for (int n = 1; n <= 18; ++n) hitsBefore[n] = http_.Hits("/ita/AccCum/" + std::to_string(n) + "_acc9.txt");

    auto* f = NewOf<TfraGAccCumulate2>(qv::ACCCUM_2);
    f->LoadHistory({});
    EXPECT_EQ(RunOnce(*f), c.failing.empty());
    std::vector<int> fetched;
    for (int n = 1; n <= 18; ++n)
      if (http_.Hits("/ita/AccCum/" + std::to_string(n) + "_acc9.txt") > hitsBefore[n]) fetched.push_back(n);
    EXPECT_EQ(fetched, c.fetched);
    for (int p = 0; p < TfraGAccCumulate2::ProfileCount; ++p) {
      SCOPED_TRACE(p);
      const bool fresh = std::count(c.drawnFresh.begin(), c.drawnFresh.end(), p) > 0;
      const bool older = std::count(c.drawnOlder.begin(), c.drawnOlder.end(), p) > 0;
      EXPECT_EQ(f->ProfileVisible(p), fresh || older);
      if (fresh) { EXPECT_DOUBLE_EQ(f->Levels(p).front().Price, 100.0 * (p + 10)); }
      if (older) { EXPECT_DOUBLE_EQ(f->Levels(p).front().Price, 10.0 * (p + 10)); }
    }
    // Every run writes the last-update text; one whose file did not come says why, and
    // since when the oldest copy it shows is old.
    const std::string status = f->StatusBar()->Text(1);
    if (c.failing.empty()) {
      EXPECT_EQ(status.rfind("Last Update Server : ", 0), 0u) << status;
    } else {
      EXPECT_EQ(status, "Dati non aggiornati dalle " + qvtest::SinceText(written) +
                            " (profili: file non disponibile sul server, HTTP 404)");
    }
    EXPECT_TRUE(f->ProfileDownload()->Timer()->isActive()) << "the next run two minutes later, also after a failure";
    EXPECT_EQ(f->ProfileDownload()->Timer()->interval(), TfraGAccCumulate2::PeriodMs);
  }
}

// The analysis server stops: every cumulative chart keeps each column as it was painted,
// the local copies stay byte for byte, and the status says since when the data are old.
TEST_F(AccCumulateMore, EveryColumnStaysWhenTheServerStops) {
  struct StopCase {
    qv::GStyle style;
    std::vector<std::string> files;  // the local copies, one per column
    std::function<TfraGAccCumulate8gg*()> open;
  };
  qv::AccumulateList = {{"acc9", "Nove"}};
  for (int i = 1; i <= 12; ++i) qv::AccProductList.push_back({"P" + std::to_string(i), i});
  qv::AccKindList = {"K1", "K2", "K3"};
  qv::AccProductList.push_back({"ESZ6", 13});
  std::vector<std::string> first, second, kinds;
  for (int n = 1; n <= 9; ++n) first.push_back(std::to_string(n) + "_acc9.txt");
  for (int n = 10; n <= 13; ++n) second.push_back(std::to_string(n) + "_acc9.txt");
  for (const char* k : {"K1", "K2", "K3"}) kinds.push_back(std::string("13_") + k + ".txt");
  const StopCase cases[] = {
      {qv::ACCCUM_8GG, first, [&] { return NewOf<TfraGAccCumulate8gg>(qv::ACCCUM_8GG); }},
      {qv::ACCCUM_2, second, [&] { return NewOf<TfraGAccCumulate2>(qv::ACCCUM_2); }},
      {qv::ACCCUM_1PR, kinds, [&] { return NewOf<TfraGAccCumulate1Prod>(qv::ACCCUM_1PR, "ES"); }},
  };
  for (const StopCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.style));
    http_.Restart();
    for (std::size_t i = 0; i < c.files.size(); ++i)
      Serve(c.files[i], ProfileText("T" + std::to_string(i), "10:00", 1000.0 * static_cast<double>(i + 1)));
    TfraGAccCumulate8gg* f = c.open();
    f->LoadHistory(Symbol(c.style == qv::ACCCUM_1PR ? "ES" : ""));
    const int columns = static_cast<int>(c.files.size());
    ASSERT_TRUE(qvtest::WaitFor([&] { return f->ShownProfiles() == columns; }));
    f->window()->show();
    f->show();
    f->resize(1200, 600);
    qvtest::Pump(std::chrono::milliseconds(400));
    const QImage before = f->Chart()->grab().toImage();
    std::vector<std::string> copies;
    for (const std::string& name : c.files) copies.push_back(qvtest::ReadFile(Local(name).string()));

    http_.Stop();
    for (int run = 0; run < 2; ++run) EXPECT_FALSE(RunOnce(*f)) << "the server is down";
    qvtest::Pump(std::chrono::milliseconds(400));
    const QImage after = f->Chart()->grab().toImage();
    EXPECT_EQ(f->ShownProfiles(), columns);
    for (int p = 0; p < columns; ++p) {
      SCOPED_TRACE(p);
      const QRect column = f->ProfileRect(p)->outerRect();
      EXPECT_GT(qvtest::PixelsNear(after, f->ProfileRect(p)->rect(), QColor(0x00, 0x80, 0xFF), 0), 50) << "its bars";
      EXPECT_EQ(after.copy(column), before.copy(column)) << "the column as it was painted";
      EXPECT_EQ(qvtest::ReadFile(Local(c.files[static_cast<std::size_t>(p)]).string()),
                copies[static_cast<std::size_t>(p)]);
    }
    const std::string status = f->StatusBar()->Text(1);
    EXPECT_EQ(status.rfind("Dati non aggiornati dalle ", 0), 0u) << status;
    EXPECT_NE(status.find("(profili: server non raggiungibile)"), std::string::npos) << status;
    EXPECT_TRUE(f->ProfileDownload()->Timer()->isActive()) << "the next try two minutes later";

    // Back: the next run reads and says so.
    http_.Restart();
    EXPECT_TRUE(RunOnce(*f));
    EXPECT_EQ(f->StatusBar()->Text(1).rfind("Last Update Server : 10:00 Local Time Last Update : ", 0), 0u)
        << f->StatusBar()->Text(1);
  }
}

// The last-price file does not come (cut inside a line, then the server stopped) while the
// profiles are drawn again, by "Refresh" as by their two-minute reload: every red box of its
// last good copy stays on its level, painted at every replot, and the status never reads
// fresh: it says since when each file is old, the last prices at their copy's own time.
TEST_F(AccCumulateMore, ARefreshWithoutTheLastPricesKeepsTheirBoxesAndSaysSinceWhen) {
  qv::AccumulateList = {{"acc9", "Nove"}};
  qv::AccProductList = {{"FDAX", 1}, {"FESX", 2}};
  Serve("1_acc9.txt", ProfileText("FDAX", "agg 10:00", 1000));
  Serve("2_acc9.txt", ProfileText("FESX", "agg 10:00", 2000));
  const std::string prices = "FDAX|x|1030.4\r\nFESX|x|20.2\r\n";  // "ES" in FESX: x100
  WriteLocal(TfraGAccCumulate8gg::LastPriceFile, prices);
  const auto written = qvtest::WrittenAgo(std::chrono::minutes(10));
  qvtest::SetWritten(Local(TfraGAccCumulate8gg::LastPriceFile), written);
  Serve(TfraGAccCumulate8gg::LastPriceFile, "FDAX|x|1030.4\r\nFESX|x|20");
  auto* f = NewOf<TfraGAccCumulate8gg>(qv::ACCCUM_8GG);
  f->resize(1000, 600);
  f->window()->show();
  f->LoadHistory({});
  ASSERT_TRUE(qvtest::WaitFor([&] { return f->ShownProfiles() == 2 && !f->DownloadBusy(); }));
  EXPECT_FALSE(LastPricesOnce(*f)) << "refused: cut inside its last line";
  const std::string pricesStale =
      "dalle " + qvtest::SinceText(written) + " (ultimi prezzi: file non leggibile)";
  auto boxes = [&] {
    return MarkedPrice(*f, 0) == 1030 && MarkedPrice(*f, 1) == 2020 && f->MarkerLabel(0) && f->MarkerLabel(1);
  };
  auto redIn = [&](int p) {
    const QImage shown = f->Chart()->grab().toImage();
    return qvtest::PixelsNear(shown, f->ProfileRect(p)->rect(), QColor(0xFF, 0x00, 0x00), 0);
  };
  ASSERT_TRUE(boxes()) << "the boxes of the last good copy";
  EXPECT_EQ(f->StatusBar()->Text(1), "Dati non aggiornati " + pricesStale);
  // Every replot while the profiles are drawn again paints the boxes.
  int bare = 0;
  const auto watch = QObject::connect(f->Chart(), &QCustomPlot::beforeReplot, f, [&] { bare += boxes() ? 0 : 1; });
  const std::vector<std::function<void()>> reloads = {
      [&] { f->BitBtn1Click(); },
      [&] {  // the two-minute reload of a profile the server changed
        Serve("2_acc9.txt", ProfileText("FESX", "agg 10:02", 2000));
        f->ProfileDownload()->Timer()->setInterval(0);
      },
  };
  for (std::size_t k = 0; k < reloads.size(); ++k) {
    SCOPED_TRACE(k);
    qvtest::AwaitRun(*f->ProfileDownload(), reloads[k]);
    qvtest::Pump(std::chrono::milliseconds(50));
    EXPECT_TRUE(boxes());
    EXPECT_EQ(bare, 0) << "a replot without the boxes";
    EXPECT_GT(redIn(0), 20);
    EXPECT_GT(redIn(1), 20);
    EXPECT_EQ(f->StatusBar()->Text(1), "Dati non aggiornati " + pricesStale) << "never \"Last Update Server\"";
  }
  EXPECT_EQ(qvtest::ReadFile(Local(TfraGAccCumulate8gg::LastPriceFile).string()), prices);

  // The server stops: profiles and boxes from their copies, each file with its own time.
  http_.Stop();
  qvtest::AwaitRun(*f->ProfileDownload(), [&] { f->BitBtn1Click(); });
  EXPECT_FALSE(LastPricesOnce(*f));
  EXPECT_TRUE(boxes());
  EXPECT_EQ(bare, 0);
  QObject::disconnect(watch);
  const std::string status = f->StatusBar()->Text(1);
  EXPECT_EQ(status.rfind("Dati non aggiornati dalle ", 0), 0u) << status;
  EXPECT_NE(status.find(" (profili: server non raggiungibile), dalle " + qvtest::SinceText(written) +
                        " (ultimi prezzi: server non raggiungibile)"),
            std::string::npos)
      << status;
  host_.resize(1300, 700);
  for (int width : {1280, 800}) qvtest::ExpectStatusPaintedWhole(*f, *f->StatusBar()->Panel(1), width);

  // Back: new prices move the boxes, and the status says when the server last updated.
  http_.Restart();
  Serve(TfraGAccCumulate8gg::LastPriceFile, "FDAX|x|1010\r\nFESX|x|20.4\r\n");
  EXPECT_TRUE(LastPricesOnce(*f));
  EXPECT_DOUBLE_EQ(MarkedPrice(*f, 0), 1010);
  EXPECT_DOUBLE_EQ(MarkedPrice(*f, 1), 2040);
  EXPECT_TRUE(RunOnce(*f));
  EXPECT_EQ(f->StatusBar()->Text(1).rfind("Last Update Server : agg 10:02 Local Time Last Update : ", 0), 0u)
      << f->StatusBar()->Text(1);
}

// A last price's box says the file's price wherever it trades, painted whole in its column
// (pushed inside at the column's edge, never left out): on its level with the red bar to
// it; on no level of the profile at the profile's edge with an arrow when beyond it, where
// it trades when between two levels. Never the price before (the old box's text), not after
// the profile is drawn again either. In a tall column and in one shorter than the box is on the edge levels.
TEST_F(AccCumulateMore, ALastPriceIsPaintedWhereverItTradesNeverThePriceBefore) {
  qv::AccumulateList = {{"acc9", "Nove"}};
  qv::AccProductList = {{"FDAX", 1}};
  // 14900 .. 15100 by 5, without 15030 .. 15045.
  std::string levels;
  for (int price = 14900; price <= 15100; price += 5)
    if (price < 15030 || price > 15045)
      levels += std::to_string(price) + "|x|" + std::to_string(100 + (price % 7) * 10) + (price % 25 == 0 ? "|L" : "|") +
                "\r\n";
  Serve("1_acc9.txt", levels + "s1\r\nProfilo FDAX\r\n");
  auto* f = NewOf<TfraGAccCumulate8gg>(qv::ACCCUM_8GG);
  f->resize(1000, 600);
  f->window()->show();
  f->LoadHistory({});
  ASSERT_TRUE(qvtest::WaitFor([&] { return f->ShownProfiles() == 1 && !f->DownloadBusy(); }));
  enum class Where { OnItsLevel, AtItsPrice, Top, Bottom };
  const struct {
    const char* name;
    std::string price;
    QString text;
    Where where;
  } cases[] = {
      {"on a level", "14995", "14995", Where::OnItsLevel},
      {"above every level", "15555", QString::fromUtf8("\u25B215555"), Where::Top},
      {"back on a level", "14995", "14995", Where::OnItsLevel},
      {"below every level", "14000", QString::fromUtf8("\u25BC14000"), Where::Bottom},
      {"between two levels, off both", "15037", "15037", Where::AtItsPrice},
      {"half way between two levels", "15002.5", "15002", Where::AtItsPrice},
      {"between two levels, near one", "14996", "14996", Where::AtItsPrice},
      {"on the top level", "15100", "15100", Where::OnItsLevel},
      {"on the bottom level", "14900", "14900", Where::OnItsLevel},
  };
  for (const int height : {600, 200}) {
    SCOPED_TRACE(height);
    f->resize(1000, height);
    qvtest::Pump(std::chrono::milliseconds(400));  // the columns follow the resize once it settles
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      Serve("LastServerUpdate.txt", "FDAX|x|" + c.price + "\r\n");
      ASSERT_TRUE(LastPricesOnce(*f));
      for (const bool redrawn : {false, true}) {
        SCOPED_TRACE(redrawn ? "the profile drawn again" : "as read");
        if (redrawn) qvtest::AwaitRun(*f->ProfileDownload(), [&] { f->BitBtn1Click(); });
        auto* box = qobject_cast<qv::TFittedText*>(f->MarkerLabel(0));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), c.text);
        EXPECT_DOUBLE_EQ(MarkedPrice(*f, 0), c.where == Where::OnItsLevel ? std::stod(c.price) : -1)
            << "a red bar only to a level";
        const QImage shown = qvtest::Grabbed(*f->Chart());
        const QRectF at = box->PaintedBox();
        ASSERT_FALSE(at.isEmpty()) << "left out";
        const QRectF room = box->PaintedRoom();
        EXPECT_TRUE(room.contains(at));
        EXPECT_GE(at.width() + 0.5, QFontMetricsF(box->PaintedFont()).horizontalAdvance(c.text) + 6) << "its whole text";
        EXPECT_GE(qvtest::PixelsNear(shown, at.toAlignedRect().adjusted(2, 2, -2, -2), QColor(0xFF, 0, 0), 250),
                  qvtest::kTextPixels)
            << "no red text in the box";
        const QCPAxis* price = f->ProfileRect(0)->axis(QCPAxis::atLeft);
        const double h = at.height();
        switch (c.where) {
          case Where::OnItsLevel:
          case Where::AtItsPrice:
            EXPECT_NEAR(at.center().y(),
                        std::clamp(price->coordToPixel(c.text.toDouble()), room.top() + h / 2, room.bottom() - h / 2), 1.5)
                << "on its price, pushed inside at the edge";
            break;
          case Where::Top: EXPECT_LE(at.top(), room.top() + 1) << "at the profile's top"; break;
          case Where::Bottom: EXPECT_GE(at.bottom(), room.bottom() - 1) << "at the profile's bottom"; break;
        }
        // The red of the column outside the box: the bar to a level, none off the levels.
        QImage column = shown.copy(f->ProfileRect(0)->rect());
        QPainter blank(&column);
        blank.fillRect(at.translated(-f->ProfileRect(0)->rect().topLeft()).adjusted(-1, -1, 2, 2), Qt::white);
        blank.end();
        const int bar = qvtest::PixelsNear(column, column.rect(), QColor(0xFF, 0, 0), 60);
        EXPECT_EQ(bar > 20, c.where == Where::OnItsLevel) << bar << " red pixels outside the box";
        // Nowhere the price before: the one red text is the file's price.
        int red = 0;
        for (int k = 0; k < f->Chart()->itemCount(); ++k)
          if (auto* t = qobject_cast<QCPItemText*>(f->Chart()->item(k)); t && t->color() == QColor(0xFF, 0, 0)) {
            ++red;
            EXPECT_EQ(t->text(), c.text);
          }
        EXPECT_EQ(red, 1);
      }
    }
  }
}

// The range panels ("Selezione utente" of the legend) sit at the top of the columns: the
// columns start below them, so no panel, short or opened, covers a last price's box, with
// the columns in one row or wrapped to two.
TEST_F(AccCumulateMore, NoRangePanelCoversALastPrice) {
  const char* const codes[] = {"FDAX", "FESX", "FIB", "ES", "NQ", "YM", "GC", "CL", "GBL"};
  qv::AccumulateList = {{"acc9", "Nove"}};
  qv::AccProductList.clear();
  std::string levels;
  for (int price = 100; price <= 200; price += 5)
    levels += std::to_string(price) + "|x|" + std::to_string(100 + (price % 7) * 10) + "|\r\n";
  std::string last;
  for (int i = 0; i < 9; ++i) {
    qv::AccProductList.push_back({codes[i], i + 1});
    Serve(std::to_string(i + 1) + "_acc9.txt", levels + "s1\r\nProfilo " + codes[i] + "\r\n");
    last += std::string(codes[i]) + "|x|999\r\n";  // above every level: the box at the column's top
  }
  Serve("LastServerUpdate.txt", last);
  auto* f = NewOf<TfraGAccCumulate8gg>(qv::ACCCUM_8GG);
  f->resize(1000, 600);
  f->window()->show();
  f->LoadHistory({});
  ASSERT_TRUE(qvtest::WaitFor([&] { return f->ShownProfiles() == 9 && !f->DownloadBusy(); }));
  ASSERT_TRUE(LastPricesOnce(*f));
  f->SetLegendMode(1);
  for (const int width : {1000, 1800}) {
    SCOPED_TRACE(width);
    f->resize(width, 600);
    for (const bool opened : {false, true}) {
      SCOPED_TRACE(opened ? "the first panel opened" : "the panels closed");
      if (opened) f->RangeChecks[0]->click();
      qvtest::Pump(std::chrono::milliseconds(400));  // the columns follow once it settles
      for (int p = 0; p < 9; ++p) {
        SCOPED_TRACE(codes[p]);
        auto* box = qobject_cast<qv::TFittedText*>(f->MarkerLabel(p));
        ASSERT_NE(box, nullptr);
        const QRectF at = box->PaintedBox();
        ASSERT_FALSE(at.isEmpty()) << "left out";
        EXPECT_GE(at.width() + 0.5, QFontMetricsF(box->PaintedFont()).horizontalAdvance(box->text()) + 6)
            << "its whole text";
        const QCheckBox* check = f->RangeChecks[static_cast<std::size_t>(p)];
        EXPECT_GE(check->width(), check->sizeHint().width()) << "its check's caption cut";
        for (const QWidget* panel : f->RangePanels) {
          if (!panel->isVisible()) continue;
          EXPECT_FALSE(QRectF(panel->geometry()).intersects(at)) << panel->objectName().toStdString() << " over the box";
        }
      }
      if (opened) f->RangeChecks[0]->click();
    }
  }
  // The panels read on the chart's ground: mostly cream, with the check's caption in dark.
  const QImage panel = f->RangePanels[0]->grab().toImage();
  int cream = 0, dark = 0;
  for (int y = 0; y < panel.height(); ++y)
    for (int x = 0; x < panel.width(); ++x) {
      const QColor c = panel.pixelColor(x, y);
      cream += c.lightness() > 200 ? 1 : 0;
      dark += c.lightness() < 80 ? 1 : 0;
    }
  EXPECT_GT(cream, panel.width() * panel.height() / 2) << "a dark panel";
  EXPECT_GT(dark, 20) << "no caption";
}

TEST_F(AccCumulateMore, OneProductFindsItsEntryByTheCodeAndTwoMoreCharacters) {
  qv::AccKindList = {"Acc", "Vol"};
  qv::AccProductList = {{"ES", 8}, {"ESH5", 7}, {"NQH5", 9}};
  Serve("7_Acc.txt", "4500.25|x|1.5|\r\n4510|x|2|\r\ns1\r\nignored header\r\n");
  Serve("7_Vol.txt", "4500,25|x|1,5|\r\n4520|x|3|\r\ns1\r\nignored\r\n");
  auto* f = NewOf<TfraGAccCumulate1Prod>(qv::ACCCUM_1PR, "ES");
  host_.setWindowTitle("ES Acc 1Prod");
  f->LoadHistory(Symbol("ES"));
  EXPECT_EQ(f->ProductId, "7");
  EXPECT_EQ(host_.windowTitle(), "ESH5 Acc 1Prod");
  ASSERT_TRUE(qvtest::WaitFor([&] { return f->ShownProfiles() == 2; }));
  EXPECT_EQ(http_.Hits("/ita/AccCum/8_Acc.txt"), 0);
  // "." and "," decimals both read; the kind is the title, the header is not used.
  for (int p = 0; p < 2; ++p) {
    SCOPED_TRACE(p);
    EXPECT_DOUBLE_EQ(f->Levels(p).front().Price, 4500.25);
    EXPECT_DOUBLE_EQ(f->Levels(p).front().Value, 1.5);
    EXPECT_EQ(f->ProfileRect(p)->axis(QCPAxis::atBottom)->label(), p == 0 ? "Acc" : "Vol");
  }
  EXPECT_TRUE(f->BitBtn2->isHidden());
  f->SaveSettings();
  EXPECT_EQ(f->Info().AccCumulatID, 0);

  // No entry for the symbol: an empty chart under the window's caption, nothing fetched.
  const std::size_t requests = http_.Requests().size();
  auto* g = NewOf<TfraGAccCumulate1Prod>(qv::ACCCUM_1PR, "FDAX");
  host_.setWindowTitle("FDAX Acc 1Prod");
  g->LoadHistory(Symbol("FDAX"));
  qvtest::Pump(std::chrono::milliseconds(400));
  EXPECT_EQ(http_.Requests().size(), requests);
  EXPECT_EQ(host_.windowTitle(), "FDAX Acc 1Prod");
  EXPECT_EQ(g->ShownProfiles(), 0);
}

TEST_F(AccCumulateMore, OneProductLastPricesByCodePrefixOnEveryProfile) {
  qv::AccKindList = {"K1", "K2", "K3"};
  qv::AccProductList = {{"ESZ6", 4}};
  for (const char* k : {"K1", "K2", "K3"}) Serve(std::string("4_") + k + ".txt", ProfileText(k, "s", 4500));
  auto* f = NewOf<TfraGAccCumulate1Prod>(qv::ACCCUM_1PR, "ES");
  f->LoadHistory(Symbol("ES"));
  ASSERT_TRUE(qvtest::WaitFor([&] { return f->ShownProfiles() == 3; }));
  struct PriceCase {
    const char* name;
    std::string lines;
    double marked;  // -1: no level
    QString text;
  };
  const std::vector<PriceCase> cases = {
      {"OnePriceOnThreeProfiles", "ES|x|45.2\r\n", 4520, "4520"},
      {"CodeThatBeginsWithTheSymbol", "ESZ6|x|45.3\r\n", 4530, "4530"},
      {"CodeThatHoldsItLaterDoesNot", "ESZ6|x|45.1\r\nXES|x|45.4\r\n", 4510, "4510"},
      {"NoLevelMarksNoneAndSaysItsPrice", "ES|x|99.99\r\n", -1, QString::fromUtf8("\u25B29999")},
      {"ACodeOnALevelBeforeOneOffThem", "ESZ6|x|45.2\r\nESH7|x|99.99\r\n", 4520, "4520"},
  };
  for (const PriceCase& c : cases) {
    SCOPED_TRACE(c.name);
    Serve("LastServerUpdate.txt", c.lines);
    ASSERT_TRUE(LastPricesOnce(*f));
    for (int p = 0; p < 3; ++p) {
      EXPECT_DOUBLE_EQ(MarkedPrice(*f, p), c.marked) << p;
      ASSERT_NE(f->MarkerLabel(p), nullptr) << p;
      EXPECT_EQ(f->MarkerLabel(p)->text(), c.text) << p;
    }
  }
  // Live trades move the dotted line over the first profile.
  EXPECT_FALSE(f->LastTradeLine()->visible());
  qv::TBlockRT trade{};
  trade.CodDB = "ES";
  trade.Last = 4525;
  f->DispatchData(trade);
  EXPECT_TRUE(f->LastTradeLine()->visible());
  EXPECT_DOUBLE_EQ(f->LastTradeLine()->point1->value(), 4525);
  EXPECT_EQ(f->LastTradeLine()->clipAxisRect(), f->ProfileRect(0));
  // Drawn across the first column at the price.
  f->Chart()->setViewport(QRect(0, 0, 900, 400));
  f->Chart()->replot();
  const QRect column = f->ProfileRect(0)->rect();
  const QPointF from = f->LastTradeLine()->point1->pixelPosition();
  const QPointF to = f->LastTradeLine()->point2->pixelPosition();
  EXPECT_NEAR(from.x(), column.left(), 1);
  EXPECT_NEAR(to.x(), column.right(), 1.5);
  EXPECT_NEAR(from.y(), f->ProfileRect(0)->axis(QCPAxis::atLeft)->coordToPixel(4525), 0.5);
}

TEST_F(AccCumulateMore, OneProductShowsTheFirstNineKinds) {
  for (int k = 1; k <= 11; ++k) qv::AccKindList.push_back("K" + std::to_string(k));
  qv::AccProductList = {{"FDAXZ6", 3}};
  for (int k = 1; k <= 11; ++k) Serve("3_K" + std::to_string(k) + ".txt", ProfileText("x", "s", 100 * k));
  auto* f = NewOf<TfraGAccCumulate1Prod>(qv::ACCCUM_1PR, "FDAX");
  f->LoadHistory(Symbol("FDAX"));
  ASSERT_TRUE(RunOnce(*f));
  EXPECT_EQ(f->ShownProfiles(), 9);
  EXPECT_EQ(http_.Hits("/ita/AccCum/3_K9.txt"), 1);
  EXPECT_EQ(http_.Hits("/ita/AccCum/3_K10.txt"), 0);
  EXPECT_EQ(f->ProfileRect(8)->axis(QCPAxis::atBottom)->label(), "K9");
}

TEST_F(AccCumulateMore, ServerNamesThatWouldLeaveTheDownloadFolderAreRefused) {
  qv::AccKindList = {"../../etc/x", "Acc"};
  qv::AccProductList = {{"ESZ6", 4}};
  Serve("4_Acc.txt", ProfileText("Acc", "s", 4500));
  auto* f = NewOf<TfraGAccCumulate1Prod>(qv::ACCCUM_1PR, "ES");
  f->LoadHistory(Symbol("ES"));
  EXPECT_FALSE(RunOnce(*f)) << "the refused name ends the list";
  for (const std::string& r : http_.Requests()) EXPECT_EQ(r.find(".."), std::string::npos) << r;
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(qv::DownloadDir) / "../../etc/x.txt"));
}

}  // namespace

namespace {

TEST_F(AccCumulateMore, OneProductBadAnswers) {
  qv::AccKindList = {"A", "B"};
  qv::AccProductList = {{"FESXZ6", 2}};
  struct BadCase {
    const char* name;
    qvtest::HttpRoute route;
    bool shown;  // profile A drawn
  };
  using F = qvtest::HttpRoute::Fault;
  const std::vector<BadCase> cases = {
      {"TimeOut", {.body = "x", .fault = F::StallBefore}, false},
      {"Truncated", {.body = ProfileText("A", "s", 4000), .fault = F::ShortBody}, false},
      {"Huge", {.generatedBytes = 4 << 20}, false},
      {"MalformedLine", {.body = "45x0|x|1|\r\n" + ProfileText("A", "s", 4000)}, true},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(Local("2_A.txt"));
    std::filesystem::remove(Local("2_B.txt"));
    http_.Serve("/ita/AccCum/2_A.txt", c.route);
    Serve("2_B.txt", ProfileText("B", "s", 4100));
    const int before = http_.Hits("/ita/AccCum/2_A.txt");
    auto* f = NewOf<TfraGAccCumulate1Prod>(qv::ACCCUM_1PR, "FESX");
    f->ProfileDownload()->PeriodMs = 300;
    qvtest::LongestPause pause;
    f->LoadHistory(Symbol("FESX"));
    ASSERT_TRUE(qvtest::WaitFor([&] { return http_.Hits("/ita/AccCum/2_A.txt") >= before + 2; }, 10000))
        << "the next run one period later";
    EXPECT_LT(pause.Ms(), qvtest::BudgetMs(500)) << "the GUI loop keeps turning";
    EXPECT_EQ(f->ProfileVisible(0), c.shown);
    if (c.shown) { EXPECT_EQ(f->Levels(0).size(), 5u) << "the line that does not read is skipped"; }
    EXPECT_EQ(http_.Hits("/ita/AccCum/2_B.txt") > 0, c.shown) << "a failed file ends the list";
  }
}

}  // namespace

#include <QFontInfo>
#include <QFontMetricsF>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <random>

#include "ChartStyles.h"
#include "LastPriceBoxes.h"
#include "TFittedText.h"

namespace {

// A profile of 40 levels with long prices, every `every`-th of them labelled (the server
// labels every fifth); the longest level carries a mark.
std::string WideProfile(const std::string& title, double base, int every = 1) {
  std::string t;
  for (int i = 0; i < 40; ++i) {
    const std::string price = std::to_string(base + i * 0.25).substr(0, std::to_string(base).find('.') + 3);
    t += price + "|x|" + std::to_string(i == 23 ? 90 : 10 + (i * 7) % 50) +
         (i == 23 ? "|L|Pivot" : i % every == 0 ? "|L" : "|") + "\r\n";
  }
  return t + "s1\r\nProfilo " + title + "\r\n";
}

// Where a painted text stands against its level: a level text stands for a level of that
// price and text, the last price for its marker's level; half a level step away at most
// it reads as that level's.
struct TLevelDistance {
  bool ownLevel = false;  // its price is a level of its column with that text (or marked)
  double pixels = 0;      // from the middle of its box to its level
  double halfStep = 0;    // half the column's level step, in pixels
};

TLevelDistance DistanceFromItsLevel(qv::TfraGAccCumulate8gg& f, qv::TFittedText& t) {
  TLevelDistance d;
  int p = 0;
  while (p < qv::TfraGAccCumulate8gg::ProfileCount && f.ProfileRect(p) != t.clipAxisRect()) ++p;
  if (p == qv::TfraGAccCumulate8gg::ProfileCount) return d;
  const std::vector<TAccLevel>& levels = f.Levels(p);
  const double at = t.position->value();
  if (f.MarkerLabel(p) == &t)
    d.ownLevel = !f.MarkerBars(p)->data()->isEmpty() && f.MarkerBars(p)->data()->begin()->key == at;
  else
    d.ownLevel = std::any_of(levels.begin(), levels.end(),
                             [&](const TAccLevel& l) { return l.Price == at && l.Text == t.text().toStdString(); });
  double step = 0;
  for (std::size_t i = 1; i < levels.size(); ++i) {
    const double gap = levels[i].Price - levels[i - 1].Price;
    if (gap > 0 && (step == 0 || gap < step)) step = gap;
  }
  const QCPAxis* price = f.ProfileRect(p)->axis(QCPAxis::atLeft);
  d.pixels = std::abs(t.PaintedBox().center().y() - price->coordToPixel(at));
  d.halfStep = std::abs(price->coordToPixel(at + step / 2) - price->coordToPixel(at));
  return d;
}

// Every text over the columns, as painted at the frame's size: whole, at a readable size,
// inside its own column and off every other column (its axis and tick labels).
int ExpectTextsWhole(qv::TfraGAccCumulate8gg& f, QSize size) {
  f.window()->show();
  f.show();
  f.resize(size);
  qvtest::Pump(std::chrono::milliseconds(400));  // the columns follow the resize once it settles
  qv::TChart& chart = *f.Chart();
  const QImage shown = chart.grab().toImage();
  EXPECT_FALSE(shown.isNull());
  std::vector<QRectF> columns;
  for (int p = 0; p < qv::TfraGAccCumulate8gg::ProfileCount; ++p)
    if (f.ProfileRect(p)->visible() && f.ProfileRect(p)->layout()) columns.push_back(f.ProfileRect(p)->outerRect());
  int texts = 0;
  std::vector<QRectF> painted;
  for (int k = 0; k < chart.itemCount(); ++k) {
    auto* t = qobject_cast<qv::TFittedText*>(chart.item(k));
    if (!t || !t->visible() || t->PaintedBox().isEmpty()) continue;  // empty: its level is not in view
    ++texts;
    painted.push_back(t->PaintedBox());
    SCOPED_TRACE(t->text().toStdString());
    const QRectF column = t->clipAxisRect()->rect();
    const QRectF box = t->PaintedBox();
    const double advance = QFontMetricsF(t->PaintedFont()).horizontalAdvance(t->text());
    // Its column, less the price axis' ticks that reach into it and the pixel each ends on.
    const QRectF room = t->PaintedRoom();
    EXPECT_TRUE(column.contains(room)) << room.left() << ".." << room.right() << " in " << column.left() << ".."
                                       << column.right();
    EXPECT_EQ(room.left(), column.left() + t->clipAxisRect()->axis(QCPAxis::atLeft)->tickLengthIn() + 1);
    EXPECT_GE(box.width() + 0.5, advance) << "the whole text";
    // A mark makes room beside the last price's box on its row with a smaller size.
    const bool mark = t->text().toStdString().find_first_not_of("0123456789.,-") != std::string::npos;
    if (mark)
      EXPECT_GE(t->PaintedFont().pixelSize(), 7) << "readable";
    else
      EXPECT_EQ(t->PaintedFont().pixelSize(), QFontInfo(t->font()).pixelSize()) << "at its own size";
    EXPECT_TRUE(column.contains(box)) << box.left() << ".." << box.right() << " in " << column.left() << ".."
                                      << column.right();
    EXPECT_TRUE(QRectF(chart.rect()).contains(box));
    // Beside its own level, never beside another (a pixel of rounding).
    const TLevelDistance level = DistanceFromItsLevel(f, *t);
    EXPECT_TRUE(level.ownLevel) << "anchored at " << t->position->value();
    EXPECT_LE(level.pixels, level.halfStep + 1) << "at " << t->position->value() << ": " << level.pixels
                                                << " px from its level, half a step is " << level.halfStep;
    for (const QRectF& other : columns) {
      if (other != t->clipAxisRect()->outerRect()) { EXPECT_FALSE(other.intersects(box)) << "over another column"; }
    }
  }
  // The last price reads clear of the level texts beside it.
  for (int p = 0; p < qv::TfraGAccCumulate8gg::ProfileCount; ++p) {
    auto* last = qobject_cast<qv::TFittedText*>(f.MarkerLabel(p));
    if (!last || last->PaintedBox().isEmpty()) continue;
    for (const QRectF& b : painted)
      if (b != last->PaintedBox()) { EXPECT_FALSE(b.intersects(last->PaintedBox())) << "a text over the last price of " << p; }
  }
  return texts;
}

TEST_F(AccCumulateMore, EveryLevelTextAndLastPriceShowsWholeInItsColumnAtEverySize) {
  struct Case {
    qv::GStyle style;
    std::string code;
    bool lastPrices;
    std::function<void()> serve;
  };
  auto group = [&](int first, int count, int every) {
    qv::AccumulateList = {{"acc9", "Nove"}};
    qv::AccProductList.clear();
    for (int i = 1; i <= 18; ++i) qv::AccProductList.push_back({"P" + std::to_string(i), i});
    std::string last;
    for (int n = first; n < first + count; ++n) {
      Serve(std::to_string(n) + "_acc9.txt", WideProfile("P" + std::to_string(n), 14800 + 100 * n, every));
      // On a level of its own, or on a labelled one (the fifth).
      last += "P" + std::to_string(n) + "|x|" +
              (every == 5 ? std::to_string(14801 + 100 * n) + ".25" : std::to_string(14800 + 100 * n) + ".75") + "\r\n";
    }
    Serve("LastServerUpdate.txt", last);
  };
  // Every level labelled (the texts thinned to a row each), and every fifth as the server
  // does (texts a few levels apart, the last price beside one of them).
  const Case cases[] = {
      {qv::ACCCUM_8GG, "", true, [&] { group(1, 9, 1); }},
      {qv::ACCCUM_8GG, "", true, [&] { group(1, 9, 5); }},
      {qv::ACCCUM_2, "", true, [&] { group(10, 5, 5); }},
      {qv::ACCCUM_1PR, "ES", false,
       [&] {
         qv::AccKindList = {"Acc", "Vol"};
         qv::AccProductList = {{"ESH5", 7}};
         Serve("7_Acc.txt", WideProfile("x", 4500));
         Serve("7_Vol.txt", WideProfile("y", 4600, 5));
       }},
      {qv::CVBARS_A_ACCCUM, "FESX", false,
       [&] {
         qv::AccProductList = {{"FESX", 4}};
         Serve("4_barreA.txt", WideProfile("barreA", 4000));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.style));
    c.serve();
    const qv::TChartStyleRow* row = qv::FindChartStyle(c.style);
    ASSERT_NE(row, nullptr);
    TfraGAccCumulate8gg* f = c.style == qv::ACCCUM_1PR ? NewOf<TfraGAccCumulate1Prod>(c.style, c.code)
                             : c.style == qv::ACCCUM_2 ? NewOf<TfraGAccCumulate2>(c.style, c.code)
                                                       : NewOf<TfraGAccCumulate8gg>(c.style, c.code);
    f->LoadHistory(Symbol(c.code));
    ASSERT_TRUE(qvtest::WaitFor([&] { return f->ShownProfiles() > 0; }));
    if (c.lastPrices) {
      ASSERT_TRUE(LastPricesOnce(*f));
      ASSERT_NE(f->MarkerLabel(0), nullptr);
      EXPECT_EQ(f->MarkerLabel(0)->text().size(), 8) << "the whole price, as read";
    }
    // The side panel is a fifth of its window: opening size, a 1280x800 screen, maximised.
    const double share = c.style == qv::CVBARS_A_ACCCUM ? 0.2 : 1.0;
    const QSize sizes[] = {QSize(static_cast<int>(row->OpenWidth * share), row->OpenHeight - 60),
                           QSize(static_cast<int>(1270 * share), 700), QSize(static_cast<int>(1900 * share), 950)};
    for (const QSize size : sizes) {
      SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
      EXPECT_GT(ExpectTextsWhole(*f, size), 0);
      if (c.style == qv::CVBARS_A_ACCCUM) continue;
      int pivots = 0;
      for (int k = 0; k < f->Chart()->itemCount(); ++k) {
        auto* t = qobject_cast<qv::TFittedText*>(f->Chart()->item(k));
        pivots += t && t->text() == "Pivot" && !t->PaintedBox().isEmpty() ? 1 : 0;
      }
      EXPECT_EQ(pivots, f->ShownProfiles()) << "a mark takes its place before the prices";
    }
  }
}

// Every mark (the level's note, which no axis shows) painted whole in its column and
// readable: beside its level, or over the texts there when no row is free, never over the
// last price (shortened where its box leaves the row no room for the whole mark, moved just
// off the box where not even for its first letters), never left out; a plain price may give
// way. Returns the marks painted.
int ExpectMarksReadable(TfraGAccCumulate8gg& f, QSize size) {
  f.window()->show();
  f.show();
  // No smaller than its least size: the window stops there as it is dragged.
  f.resize(size.expandedTo(f.minimumSizeHint()));
  qvtest::Pump(std::chrono::milliseconds(400));
  qv::TChart& chart = *f.Chart();
  chart.grab();
  std::vector<qv::TFittedText*> painted;
  for (int k = 0; k < chart.itemCount(); ++k)
    if (auto* t = qobject_cast<qv::TFittedText*>(chart.item(k)); t && t->visible() && !t->PaintedBox().isEmpty())
      painted.push_back(t);
  int marks = 0;
  for (int p = 0; p < TfraGAccCumulate8gg::ProfileCount; ++p) {
    if (!f.ProfileVisible(p)) continue;
    for (const TAccLevel& l : f.Levels(p)) {
      if (l.Text.empty() || l.Text.find_first_not_of("0123456789.,-") == std::string::npos) continue;
      SCOPED_TRACE("column " + std::to_string(p) + " " + l.Text);
      qv::TFittedText* mark = nullptr;
      for (int k = 0; k < chart.itemCount(); ++k)
        if (auto* t = qobject_cast<qv::TFittedText*>(chart.item(k));
            t && t->clipAxisRect() == f.ProfileRect(p) && t->position->value() == l.Price &&
            t->text().toStdString() == l.Text)
          mark = t;
      EXPECT_NE(mark, nullptr);
      if (!mark) continue;
      const QRectF box = mark->PaintedBox();
      EXPECT_FALSE(box.isEmpty()) << "the mark is left out";
      if (box.isEmpty()) continue;
      ++marks;
      // Shortened or moved only where the last price's box leaves its row no room.
      auto* last = qobject_cast<qv::TFittedText*>(f.MarkerLabel(p));
      const QRectF lastBox = last ? last->PaintedBox() : QRectF();
      const auto [crosses, noRoom, noRoomFirst] = qvtest::RoomBesideBox(*mark, last);
      EXPECT_TRUE(qvtest::WholeOrFirstLetters(*mark)) << "\"" << mark->PaintedText().toStdString() << "\"";
      EXPECT_TRUE(mark->PaintedText() == mark->text() || noRoom) << "shortened";
      EXPECT_TRUE(mark->PaintedRoom().contains(box));
      EXPECT_GE(box.width() + 0.5, QFontMetricsF(mark->PaintedFont()).horizontalAdvance(mark->PaintedText()));
      const QCPAxis* price = f.ProfileRect(p)->axis(QCPAxis::atLeft);
      // On its own level's row: inside it where it fits in it, else centred on its level;
      // or just off the last price's box where that leaves its row no room.
      const TLevelDistance level = DistanceFromItsLevel(f, *mark);
      const bool onItsRow = level.pixels <= std::max(0.0, level.halfStep - box.height() / 2) + 1;
      EXPECT_TRUE(onItsRow || (noRoomFirst && qvtest::JustOffTheBox(*mark, lastBox)))
          << "on its level's row at " << price->coordToPixel(l.Price) << ", painted at " << box.center().y();
      // Over other texts only when no row was free, and then painted after them.
      for (qv::TFittedText* other : painted) {
        if (other == mark || other->clipAxisRect() != mark->clipAxisRect() || !other->PaintedBox().intersects(box))
          continue;
        // On the last price's own ground, the box widened for it: neither text covered.
        if (other == f.MarkerLabel(p) && qvtest::OnTheBoxsGround(*mark, other->PaintedBox())) continue;
        EXPECT_NE(other, f.MarkerLabel(p)) << "over the last price";
        EXPECT_TRUE(mark->PaintedOver()) << "over " << other->text().toStdString();
        const auto children = chart.layer(mark->layer()->name())->children();
        EXPECT_GT(children.indexOf(mark), children.indexOf(other)) << "painted under " << other->text().toStdString();
      }
    }
  }
  return marks;
}

TEST_F(AccCumulateMore, AMarkStaysReadableWhenTheLastPriceStandsAtIt) {
  qv::AccumulateList = {{"acc9", "Nove"}};
  qv::AccProductList.clear();
  for (int i = 1; i <= 9; ++i) qv::AccProductList.push_back({"P" + std::to_string(i), i});
  // The server labels every fifth level; the pivot (level 23) is the longest. The last
  // prices stand on the pivot, next to it, or a level away.
  for (int n = 1; n <= 9; ++n) Serve(std::to_string(n) + "_acc9.txt", WideProfile("P" + std::to_string(n), 14800 + 100 * n, 5));
  const char* replay = std::getenv("QV_MARKS_SEED");
  const unsigned seed = replay ? static_cast<unsigned>(std::stoul(replay)) : std::random_device{}();
  std::cout << "marks seed " << seed << " (QV_MARKS_SEED replays it)\n";
  std::mt19937 random(seed);
  auto lastPrices = [&](bool onThePivot) {
    std::string last;
    for (int n = 1; n <= 9; ++n) {
      const int level = onThePivot ? 23 : 21 + static_cast<int>(random() % 5);
      last += "P" + std::to_string(n) + "|x|" + std::to_string(14800 + 100 * n + level / 4) + "." +
              std::to_string(level % 4 * 25) + (level % 4 == 0 ? "0" : "") + "\r\n";
    }
    Serve("LastServerUpdate.txt", last);
  };
  const qv::TChartStyleRow* row = qv::FindChartStyle(qv::ACCCUM_8GG);
  ASSERT_NE(row, nullptr);
  auto* f = NewOf<TfraGAccCumulate8gg>(qv::ACCCUM_8GG);
  f->LoadHistory(Symbol(""));
  ASSERT_TRUE(qvtest::WaitFor([&] { return f->ShownProfiles() == 9; }));
  // The screens a trader has: opening size, 1280x800 and 1600x1000 maximised; then sizes at random.
  std::vector<QSize> sizes = {QSize(row->OpenWidth, row->OpenHeight - 60), QSize(1270, 700), QSize(1590, 900)};
  for (int i = 0; i < 6; ++i)
    sizes.push_back(QSize(500 + static_cast<int>(random() % 1400), 300 + static_cast<int>(random() % 700)));
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    const QSize size = sizes[i];
    SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
    lastPrices(i < 3 || random() % 2 == 0);
    ASSERT_TRUE(LastPricesOnce(*f));
    EXPECT_EQ(ExpectMarksReadable(*f, size), 9);
  }
}

// A mark on a level shorter than the longest stays on its own row when the last price
// trades there (columns wide enough for it beside the price's box), over the red bar drawn
// to the box: the bar never strikes it through.
TEST_F(AccCumulateMore, AMarkOnTheLastPricesLevelIsNotStruckThroughByItsBar) {
  qv::AccumulateList = {{"acc9", "Nove"}};
  qv::AccProductList.clear();
  std::string last;
  for (int n = 1; n <= 3; ++n) {
    const std::string name = "P" + std::to_string(n);
    qv::AccProductList.push_back({name, n});
    const double base = 14800 + 100 * n;
    std::string t;
    for (int i = 0; i < 40; ++i)
      t += std::to_string(base + i * 0.25).substr(0, 8) + "|x|" + std::to_string(i == 10 ? 90 : i == 23 ? 30 : 10) +
           (i == 23 ? "|L|Pivot" : "|L") + "\r\n";
    Serve(std::to_string(n) + "_acc9.txt", t + "s1\r\nProfilo " + name + "\r\n");
    last += name + "|x|" + std::to_string(base + 23 * 0.25).substr(0, 8) + "\r\n";
  }
  Serve("LastServerUpdate.txt", last);
  const qv::TChartStyleRow* row = qv::FindChartStyle(qv::ACCCUM_8GG);
  ASSERT_NE(row, nullptr);
  auto* f = NewOf<TfraGAccCumulate8gg>(qv::ACCCUM_8GG);
  f->LoadHistory(Symbol(""));
  ASSERT_TRUE(qvtest::WaitFor([&] { return f->ShownProfiles() == 3; }));
  ASSERT_TRUE(LastPricesOnce(*f));
  for (const QSize size : {QSize(row->OpenWidth, row->OpenHeight - 60), QSize(1270, 700), QSize(1590, 900)}) {
    SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
    EXPECT_EQ(ExpectMarksReadable(*f, size), 3);
    const QImage painted = qvtest::Grabbed(*f->Chart());
    int onTheBar = 0, struck = 0;
    for (int k = 0; k < f->Chart()->itemCount(); ++k) {
      auto* t = qobject_cast<qv::TFittedText*>(f->Chart()->item(k));
      if (!t || t->text() != "Pivot" || t->PaintedBox().isEmpty()) continue;
      const QRectF box = t->PaintedBox().adjusted(1, 1, -1, -1);
      const QCPAxis* price = t->position->valueAxis();
      onTheBar += std::abs(box.center().y() - price->coordToPixel(t->position->value())) < 2 ? 1 : 0;
      struck += qvtest::PixelsNear(painted, box.toAlignedRect(), QColor(255, 0, 0), 0) > 0 ? 1 : 0;
    }
    EXPECT_GT(onTheBar, 0) << "no mark stayed on the bar's row: the case is not shown";
    EXPECT_EQ(struck, 0) << "marks with the red bar through them";
  }
}

}  // namespace

namespace {

// Five levels whose middle one carries a long note (a blank would end it): too wide for
// nine columns a row.
std::string LongNoteProfile(const std::string& title, double base) {
  std::string t;
  for (int i = 0; i < 5; ++i)
    t += std::to_string(static_cast<int>(base) + i * 10) + "|x|" + std::to_string(10 + i) +
         (i == 2 ? "|L|ChiusuraSettimanaPrecedente" : "|") + "\r\n";
  return t + "s1\r\nProfilo " + title + "\r\n";
}

// The rows of the columns in the layout, by their tops.
int ColumnRows(TfraGAccCumulate8gg& f) {
  std::set<double> tops;
  for (int p = 0; p < TfraGAccCumulate8gg::ProfileCount; ++p)
    if (f.ProfileRect(p)->visible() && f.ProfileRect(p)->layout()) tops.insert(f.ProfileRect(p)->outerRect().top());
  return static_cast<int>(tops.size());
}

TEST_F(AccCumulateMore, RangePanelsFollowTheirWrappedColumnsAtEverySize) {
  qv::AccumulateList = {{"acc9", "Nove"}};
  for (int n = 1; n <= 9; ++n) {
    qv::AccProductList.push_back({"P" + std::to_string(n), n});
    Serve(std::to_string(n) + "_acc9.txt", LongNoteProfile("P" + std::to_string(n), 1000 * n));
  }
  const qv::TChartStyleRow* row = qv::FindChartStyle(qv::ACCCUM_8GG);
  ASSERT_NE(row, nullptr);
  auto* f = NewOf<TfraGAccCumulate8gg>(qv::ACCCUM_8GG);
  f->LoadHistory(Symbol(""));
  ASSERT_TRUE(qvtest::WaitFor([&] { return f->ShownProfiles() == 9; }));
  f->window()->show();
  f->show();
  f->SetLegendMode(1);
  f->RangeChecks[4]->click();  // one panel open to its full height
  // Opening size, a 1280x800 screen, maximised.
  const QSize sizes[] = {QSize(row->OpenWidth, row->OpenHeight - 60), QSize(1270, 700), QSize(1900, 950),
                         QSize(row->OpenWidth, row->OpenHeight - 60)};
  for (const QSize size : sizes) {
    SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
    f->resize(size);
    qvtest::Pump(std::chrono::milliseconds(400));  // the columns follow the resize once it settles
    ASSERT_GT(ColumnRows(*f), 1) << "the long notes wrap the columns";
    std::vector<QRect> shown;
    const QImage painted = f->Chart()->grab().toImage();
    for (int p = 0; p < TfraGAccCumulate8gg::ProfileCount; ++p) {
      SCOPED_TRACE(p);
      QWidget* panel = f->RangePanels[static_cast<std::size_t>(p)];
      ASSERT_TRUE(panel->isVisible());
      const QRect at = panel->geometry();
      EXPECT_EQ(painted.copy(at), panel->grab().toImage()) << "the chart shows the panel whole where it stands";
      const QRectF column = f->ProfileRect(p)->outerRect();
      EXPECT_GE(at.left(), column.left());
      EXPECT_LE(at.left() + at.width(), column.right() + 1);
      EXPECT_GT(at.width(), 0);
      EXPECT_GE(at.top(), column.top()) << "on its column's row";
      EXPECT_LE(at.top() + at.height(), column.bottom() + 1) << "on its column's row";
      for (const QRect& other : shown) { EXPECT_FALSE(other.intersects(at)) << "over another panel"; }
      shown.push_back(at);
    }
    EXPECT_EQ(f->RangePanels[4]->height(), TfraGAccCumulate8gg::OpenPanelHeight);
  }
  // New profiles short enough for one row: the panels go back to their places by percent.
  for (int n = 1; n <= 9; ++n)
    Serve(std::to_string(n) + "_acc9.txt", ProfileText("P" + std::to_string(n), "s2", 1000 * n));
  f->BitBtn1Click();
  ASSERT_TRUE(qvtest::WaitFor([&] { return f->ProfileStamps[8] == "s2"; }));
  qvtest::Pump(std::chrono::milliseconds(400));
  ASSERT_EQ(ColumnRows(*f), 1);
  const int width = f->Chart()->width();
  const QWidget* tools = f->Chart()->findChild<QWidget*>("Panel14");
  ASSERT_NE(tools, nullptr);
  for (int p = 0; p < TfraGAccCumulate8gg::ProfileCount; ++p) {
    SCOPED_TRACE(p);
    QWidget* panel = f->RangePanels[static_cast<std::size_t>(p)];
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->x(), width * TfraGAccCumulate8gg::ColumnPercent(p) / 100);
    EXPECT_EQ(panel->y(), tools->geometry().bottom() + 2) << "below the drawing tools";
  }
}

}  // namespace
