// A start while the analysis server answers every file with an HTML page, with the good
// copies of an earlier day on disk: the lists come from their copies, both cumulative
// windows show their copies at once and say since when, the chooser lists its
// instruments; then the server is good again, and "Refresh" asks it for the lists and
// the profiles and shows what it gives.

#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <qcustomplot.h>

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ChartFrameKit.h"
#include "ServerConfigLists.h"
#include "ServerListFiles.h"
#include "ServerListsFetch.h"
#include "ServerTestKit.h"
#include "TChart.h"
#include "TFrameStatusBar.h"
#include "TfraGAccCumulate8gg.h"
#include "TfrmContainer.h"
#include "TfrmSelectGraphServer.h"
#include "dispatch/SelectedGraph.h"
#include "support/PaintedPixels.h"
#include "support/TestFiles.h"
#include "support/TimeBudget.h"
#include "util/Trace.h"

namespace {

using qv::TfraGAccCumulate8gg;

const std::string RefusedPage = "<!DOCTYPE html>\r\n<html><body>Servizio non disponibile</body></html>\r\n";
const QColor ProfileBarBlue(0x00, 0x80, 0xFF);
constexpr int ProductCount = 12;

// A profile file: five levels from base, its stamp, its header (the title is its last word).
std::string ProfileAt(const std::string& title, const std::string& stamp, int base) {
  std::string t;
  for (int i = 0; i < 5; ++i) t += std::to_string(base + i * 10) + "|x|" + std::to_string(10 + 5 * i) + "|\r\n";
  return t + stamp + "\r\nProfilo " + title + "\r\n";
}

std::string ProductFile() {
  std::string t = "Acc|Vol\r\n";
  for (int n = 1; n <= ProductCount; ++n) t += "P" + std::to_string(n) + "|" + std::to_string(n) + "\r\n";
  return t;
}

class ServerStart : public qvtest::ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    qvtest::OnlyInstrument(qv::test::TickFixtureSymbol());
  }
  void TearDown() override {
    for (QWidgetList left = QApplication::topLevelWidgets(); !left.isEmpty(); left = QApplication::topLevelWidgets())
      delete left.first();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // The lists' files with what the server gives on a good day, by local name; the title
  // of the profiles' configuration tells one day from the other.
  std::vector<std::pair<std::string, std::string>> Lists(const std::string& title) const {
    return {{qv::ImagesPathFile, http_.Url("/immagini") + "\r\n"},
            {qv::AccumulateListFile, "acc9|" + title + "\r\n"},
            {qv::ProductListFile, ProductFile()},
            {qv::FutureListFile, "Futures\r\nFDAX,1\r\n"},
            {qv::Acc30TrendIntervalsFile, "300\r\n09.00.00|10.30.00\r\n"},
            {qv::Acc30HistoryIntervalsFile, "600\r\n14.00.00|15.00.00\r\n"}};
  }
  static std::string ProfileFile(int n) { return std::to_string(n) + "_acc9.txt"; }
  static std::string ListPath(const std::string& name) { return "/ita/AccCum/" + name; }
  static constexpr const char* ChooserPath = "/Analisi1minuto/settings/Analisi1minuto.ini";

  // The good copies of an earlier run, written at `written`.
  void WriteCopies(std::chrono::system_clock::time_point written) {
    std::vector<std::pair<std::string, std::string>> files = Lists("Nove prodotti");
    for (int n = 1; n <= ProductCount; ++n) files.emplace_back(ProfileFile(n), ProfileAt("P" + std::to_string(n), "ieri", 100 * n));
    files.emplace_back(qv::AnalysisListFile, "==FUTURES==\r\nFDAX\r\nFESX\r\n");
    for (const auto& [name, body] : files) {
      WriteLocal(name, body);
      qvtest::SetWritten(Local(name), written);
    }
  }
  void ServeEverything(bool good) {
    const std::vector<std::pair<std::string, std::string>> lists = Lists("Nove prodotti oggi");
    for (const auto& [name, body] : lists) http_.Serve(ListPath(name), {.body = good ? body : RefusedPage});
    for (int n = 1; n <= ProductCount; ++n)
      http_.Serve(ListPath(ProfileFile(n)), {.body = good ? ProfileAt("P" + std::to_string(n), "oggi", 100 * n + 5) : RefusedPage});
    http_.Serve(ChooserPath, {.body = good ? "==FUTURES==\r\nFDAX\r\nFESX\r\nFGBL\r\n" : RefusedPage});
  }
  int ListHits() const {
    int n = 0;
    for (const auto& [name, body] : Lists("")) n += http_.Hits(ListPath(name));
    return n;
  }

  // A chart window opened as the profile's restore opens it.
  TfraGAccCumulate8gg* Open(qv::GStyle style) {
    qv::TfrmContainer* w = qv::TfrmContainer::Open(Request(style), nullptr, false);
    w->resize(1100, 600);
    windows_.push_back(w);
    auto* f = qobject_cast<TfraGAccCumulate8gg*>(w->Frames.at(0));
    EXPECT_NE(f, nullptr);
    return f;
  }
  static qv::TSelectedGraph Request(qv::GStyle style) {
    qv::TSelectedGraph r = qvtest::ChartRequest(style);
    r.Info.AccCumulatID = 0;
    return r;
  }

  // The columns laid out and painted in the profiles' blue, each with bars.
  static int PaintedColumns(TfraGAccCumulate8gg& f) {
    f.Chart()->replot(QCustomPlot::rpImmediateRefresh);
    const QImage shown = qvtest::Grabbed(*f.Chart());
    int columns = 0;
    for (int p = 0; p < TfraGAccCumulate8gg::ProfileCount; ++p) {
      QCPAxisRect* rect = f.ProfileRect(p);
      if (rect->visible() && rect->layout() && qvtest::PixelsNear(shown, rect->rect(), ProfileBarBlue, 30) > 40) ++columns;
    }
    return columns;
  }
  // The status text as painted: the panel shows it, in letters that stand out.
  static std::string PaintedStatus(TfraGAccCumulate8gg& f) {
    QLabel* panel = f.StatusBar()->Panel(1);
    EXPECT_TRUE(panel->isVisibleTo(f.window()));
    const QImage shown = qvtest::Grabbed(*panel);
    const QColor ground = qvtest::DominantColour(shown, shown.rect());
    EXPECT_GT(qvtest::PixelsUnlike(shown, shown.rect(), ground, 200), 30) << "the text is painted";
    return panel->text().toStdString();
  }

  QObject owner_;
  std::vector<qv::TfrmContainer*> windows_;
};

TEST_F(ServerStart, ARefusedStartShowsTheLastGoodCopiesAndRefreshBringsTheServersFiles) {
  const auto written = qvtest::WrittenAgo(std::chrono::hours(2));
  const std::string since = qvtest::SinceText(written);
  WriteCopies(written);
  ServeEverything(false);

  // A layout restored at start opens its windows before the lists come: no names yet,
  // and no "Updating" for good.
  TfraGAccCumulate8gg* second = Open(qv::ACCCUM_2);
  TfraGAccCumulate8gg* first = Open(qv::ACCCUM_8GG);
  for (TfraGAccCumulate8gg* f : {first, second}) {
    ASSERT_TRUE(qvtest::WaitFor(
        [&] { return f->StatusBar()->Text(1) == TfraGAccCumulate8gg::NoListText && !f->ProfileDownload()->Busy(); }));
    EXPECT_EQ(f->ShownProfiles(), 0);
  }

  // The start: every list is asked for, none reads, each comes from its copy.
  qv::TServerDownload* lists = qv::FillArrayDynamicAcc(&owner_);
  std::optional<bool> fetched;
  QObject::connect(lists, &qv::TServerDownload::RunFinished, [&](bool ok) { fetched = ok; });
  ASSERT_TRUE(qvtest::WaitFor([&] { return fetched.has_value(); }));
  EXPECT_FALSE(*fetched);
  EXPECT_EQ(ListHits(), 6) << "every list file is asked for, not only the first";
  ASSERT_EQ(qv::AccumulateList.size(), 1u);
  EXPECT_EQ(qv::AccumulateList[0].Title, "Nove prodotti");
  EXPECT_EQ(qv::AccProductList.size(), static_cast<std::size_t>(ProductCount));
  EXPECT_EQ(qv::AccImagesUrl, http_.Url("/immagini") + "/");
  EXPECT_EQ(qv::Acc30Info.Period, 300);
  EXPECT_EQ(qv::UnreadServerLists().size(), 6u);
  for (const auto& [name, body] : Lists("Nove prodotti"))
    EXPECT_EQ(qvtest::ReadFile(Local(name).string()), body) << "the copy stays: " << name;

  // Both windows show their copies and say since when.
  const std::string stale = "Dati non aggiornati dalle " + since + " (file non leggibile)";
  for (auto [f, columns] : {std::pair{first, 9}, std::pair{second, ProductCount - 9}}) {
    SCOPED_TRACE(columns);
    ASSERT_TRUE(qvtest::WaitFor([&] { return f->ShownProfiles() == columns && !f->ProfileDownload()->Busy(); }));
    EXPECT_EQ(f->window()->windowTitle().toStdString(), qv::ChartCaption(Request(f->SelectedGraph().Style), qvtest::TestContext()));
    EXPECT_NE(f->window()->windowTitle(), "");
    EXPECT_EQ(PaintedColumns(*f), columns);
    EXPECT_EQ(f->LastServerStamp, "ieri");
    EXPECT_EQ(PaintedStatus(*f), "Dati non aggiornati dalle " + since + " (profili: file non leggibile)");
  }
  EXPECT_EQ(first->Levels(0).front().Price, 100);
  EXPECT_EQ(second->Levels(0).front().Price, 1000);

  // The chooser lists the instruments of its copy, and says since when.
  auto* chooser = new qv::TfrmSelectGraphServer();
  chooser->show();
  ASSERT_TRUE(qvtest::WaitFor([&] { return !chooser->ListDownload()->Busy() && chooser->CheckListTitoli->count() == 3; }));
  EXPECT_TRUE(chooser->stTitoliStale->isVisibleTo(chooser));
  EXPECT_EQ(chooser->stTitoliStale->text().toStdString(), stale);
  chooser->close();

  // The server is good again: "Refresh" asks for the lists and the profiles, and the
  // windows show what the server gives.
  ServeEverything(true);
  const int listHits = ListHits();
  for (TfraGAccCumulate8gg* f : {first, second}) {
    const int profileHits = http_.Hits(ListPath(ProfileFile(f == first ? 1 : 10)));
    f->BitBtn1->click();
    ASSERT_TRUE(qvtest::WaitFor([&] { return f->LastServerStamp == "oggi" && !f->ProfileDownload()->Busy(); }));
    EXPECT_GT(http_.Hits(ListPath(ProfileFile(f == first ? 1 : 10))), profileHits);
    EXPECT_EQ(PaintedStatus(*f).rfind("Last Update Server : oggi Local Time Last Update : ", 0), 0u);
  }
  ASSERT_TRUE(qvtest::WaitFor([&] { return qv::UnreadServerLists().empty() && !lists->Busy(); }));
  EXPECT_GE(ListHits(), listHits + 6) << "every list asked again";
  EXPECT_LE(ListHits(), listHits + 12) << "at most once a Refresh";
  EXPECT_EQ(first->Levels(0).front().Price, 105);
  EXPECT_EQ(second->Levels(0).front().Price, 1005);
  EXPECT_EQ(PaintedColumns(*first), 9);
  EXPECT_EQ(PaintedColumns(*second), ProductCount - 9);
  ASSERT_TRUE(qvtest::WaitFor([&] { return first->window()->windowTitle().startsWith("Nove prodotti oggi"); }));
  EXPECT_TRUE(second->window()->windowTitle().startsWith("Nove prodotti oggi"));

  chooser = new qv::TfrmSelectGraphServer();
  chooser->show();
  ASSERT_TRUE(qvtest::WaitFor([&] { return !chooser->ListDownload()->Busy() && chooser->CheckListTitoli->count() == 4; }));
  EXPECT_FALSE(chooser->stTitoliStale->isVisibleTo(chooser));
  chooser->close();

  // Every list read: a timed run asks for none again, "Refresh" for each once.
  const int hits = ListHits();
  qvtest::AwaitRun(*first->ProfileDownload(), [&] { first->ProfileDownload()->Timer()->setInterval(0); });
  EXPECT_EQ(ListHits(), hits) << "a timed run";
  first->BitBtn1->click();
  ASSERT_TRUE(qvtest::WaitFor([&] { return ListHits() == hits + 6 && !lists->Busy() && !first->ProfileDownload()->Busy(); }));
  EXPECT_EQ(PaintedColumns(*first), 9);
}

// The lists of kinds, products and futures answered without text, or shorter, at two
// starts, each asking twice within a second (the start, then a restored window): the good
// copies stay byte for byte, both windows keep drawing them with their captions, nothing
// is taken ("preso"); a "Refresh" asks the server for the lists again.
TEST_F(ServerStart, ListsAnsweredEmptyOrShorterAtTwoStartsKeepTheirCopiesAndTheWindows) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> answers;  // list file, answer
  };
  std::string shorterProducts = ProductFile();
  shorterProducts.resize(shorterProducts.rfind("P12|"));
  const std::vector<Case> cases = {
      {"NoByte", {{qv::AccumulateListFile, ""}, {qv::FutureListFile, ""}, {qv::ProductListFile, ""}}},
      {"LineBreaksAlone", {{qv::AccumulateListFile, "\r\n\r\n"}, {qv::FutureListFile, "\r\n"}, {qv::ProductListFile, " \r\n"}}},
      {"WithoutTheirLastLines", {{qv::FutureListFile, "Futures\r\n"}, {qv::ProductListFile, shorterProducts}}},
  };
  qv::OpenTrace();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteCopies(qvtest::WrittenAgo(std::chrono::hours(2)));
    ServeEverything(true);
    std::vector<std::string> copies;
    for (const auto& [name, answer] : c.answers) {
      copies.push_back(qvtest::ReadFile(Local(name).string()));
      http_.Serve(ListPath(name), {.body = answer});
    }
    const std::size_t traced = qvtest::ReadFile(qv::TraceFilePath()).size();
    for (int start = 0; start < 2; ++start) {
      SCOPED_TRACE(start);
      for (qv::TfrmContainer* w : windows_) delete w;
      windows_.clear();
      TfraGAccCumulate8gg* second = Open(qv::ACCCUM_2);
      TfraGAccCumulate8gg* first = Open(qv::ACCCUM_8GG);
      const int hits = ListHits();
      qv::TServerDownload* lists = qv::FillArrayDynamicAcc(&owner_);
      ASSERT_TRUE(qvtest::WaitFor([&] { return ListHits() >= hits + 6 && !lists->Busy(); }));
      qv::AskServerListsAgain();  // as a restored window does at once
      ASSERT_TRUE(qvtest::WaitFor([&] { return !lists->Busy(); }));
      for (const auto& [name, answer] : c.answers) EXPECT_GE(http_.Hits(ListPath(name)), 2 * (start + 1)) << name;
      for (std::size_t i = 0; i < c.answers.size(); ++i)
        EXPECT_EQ(qvtest::ReadFile(Local(c.answers[i].first).string()), copies[i]) << c.answers[i].first;
      EXPECT_EQ(qv::AccumulateList.size(), 1u);
      EXPECT_EQ(qv::AccProductList.size(), static_cast<std::size_t>(ProductCount));
      EXPECT_EQ(qv::TbTFutureList.size(), 1u);
      for (auto [f, columns] : {std::pair{first, 9}, std::pair{second, ProductCount - 9}}) {
        ASSERT_TRUE(qvtest::WaitFor([&] { return f->ShownProfiles() == columns && !f->ProfileDownload()->Busy(); }));
        EXPECT_EQ(PaintedColumns(*f), columns);
        EXPECT_TRUE(f->window()->windowTitle().startsWith("Nove prodotti")) << f->window()->windowTitle().toStdString();
      }

      // "Refresh" asks for every list again, the refused ones too, and takes nothing.
      const int before = ListHits();
      first->BitBtn1->click();
      ASSERT_TRUE(qvtest::WaitFor([&] { return ListHits() >= before + 6 && !lists->Busy(); }));
      for (std::size_t i = 0; i < c.answers.size(); ++i)
        EXPECT_EQ(qvtest::ReadFile(Local(c.answers[i].first).string()), copies[i]) << c.answers[i].first;
      ASSERT_TRUE(qvtest::WaitFor([&] { return !first->ProfileDownload()->Busy(); }));
      EXPECT_EQ(PaintedColumns(*first), 9);
    }
    EXPECT_EQ(qvtest::ReadFile(qv::TraceFilePath()).substr(traced).find("preso"), std::string::npos);
  }
}

// A product list the server shortens (its last two products gone): refused at the start and
// when asked again at once, taken when the server gives it again a period later (the second
// window loses the columns of the products gone), asked again at the lists' next period on
// its own; with the server whole again, "Refresh" asks for it and the columns come back.
TEST_F(ServerStart, AShorterListIsTakenAPeriodLaterAndRefreshBringsTheWholeOneBack) {
  const auto apart = std::chrono::milliseconds(qvtest::BudgetMs(200));
  WriteCopies(qvtest::WrittenAgo(std::chrono::hours(2)));
  ServeEverything(true);
  std::string shorter = ProductFile();
  shorter.resize(shorter.rfind("P11|"));
  http_.Serve(ListPath(qv::ProductListFile), {.body = shorter});
  qv::OpenTrace();
  TfraGAccCumulate8gg* second = Open(qv::ACCCUM_2);
  qv::TServerDownload* lists = qv::FillArrayDynamicAcc(&owner_);
  lists->ShorterApartMs = static_cast<int>(apart.count());
  const std::string taken = std::string(qv::ProductListFile) + " vuoto o più corto, ripetuto dal server: preso";
  auto hits = [&] { return http_.Hits(ListPath(qv::ProductListFile)); };
  ASSERT_TRUE(qvtest::WaitFor([&] { return hits() >= 1 && !lists->Busy(); }));
  qv::AskServerListsAgain();  // at once, as the restored window does too
  ASSERT_TRUE(qvtest::WaitFor([&] { return hits() >= 2 && !lists->Busy(); }));
  ASSERT_TRUE(qvtest::WaitFor([&] { return second->ShownProfiles() == 3 && !second->ProfileDownload()->Busy(); }));
  EXPECT_EQ(PaintedColumns(*second), 3);
  EXPECT_EQ(qvtest::Occurrences(qvtest::ReadFile(qv::TraceFilePath()), taken), 0);

  qvtest::Pump(apart + std::chrono::milliseconds(50));
  int asked = hits();
  qv::AskServerListsAgain();
  ASSERT_TRUE(qvtest::WaitFor([&] { return hits() > asked && !lists->Busy(); }));
  EXPECT_EQ(qv::AccProductList.size(), static_cast<std::size_t>(ProductCount - 2));
  EXPECT_EQ(qvtest::ReadFile(Local(qv::ProductListFile).string()), shorter);
  EXPECT_EQ(qvtest::Occurrences(qvtest::ReadFile(qv::TraceFilePath()), taken), 1);
  // The columns of the products gone are no longer drawn.
  EXPECT_TRUE(qvtest::WaitFor([&] { return PaintedColumns(*second) == 1 && !second->ProfileDownload()->Busy(); }));
  EXPECT_EQ(second->ShownProfiles(), 1);

  // Asked again at the lists' next period, no window asking; the same bytes are read.
  lists->PeriodMs = static_cast<int>(apart.count());
  lists->Timer()->setInterval(lists->PeriodMs);
  asked = hits();
  ASSERT_TRUE(qvtest::WaitFor([&] { return hits() > asked && !lists->Busy(); }));
  EXPECT_TRUE(qv::UnreadServerLists().empty());
  lists->PeriodMs = qv::ServerListsPeriodMs;

  // The server whole again: "Refresh" asks, and the columns come back.
  ServeEverything(true);
  asked = hits();
  second->BitBtn1->click();
  EXPECT_TRUE(qvtest::WaitFor([&] { return hits() > asked && PaintedColumns(*second) == 3 && !second->ProfileDownload()->Busy(); }));
  EXPECT_EQ(qv::AccProductList.size(), static_cast<std::size_t>(ProductCount));
  EXPECT_EQ(second->ShownProfiles(), 3);
}

}  // namespace

namespace {

// After the server stops, the painted notice of "Acc Cumulate" names every stale file the
// window draws, each with its own time: the profiles and the last prices, at the first stop
// and after every "Refresh". A window whose kind the server's list drops no longer draws
// that kind's profiles nor their last prices, and says so after a Refresh as well.
TEST_F(ServerStart, TheNoticeNamesEveryStaleFileTheWindowDrawsAfterEveryRefresh) {
  const auto apart = std::chrono::milliseconds(qvtest::BudgetMs(200));
  WriteCopies(qvtest::WrittenAgo(std::chrono::hours(2)));
  ServeEverything(true);
  http_.Serve(ListPath(qv::AccumulateListFile), {.body = "acc9|Nove prodotti\r\nacc8|Otto prodotti\r\n"});
  std::string prices;
  for (int n = 1; n <= 9; ++n) {
    http_.Serve(ListPath(std::to_string(n) + "_acc8.txt"), {.body = ProfileAt("P" + std::to_string(n), "oggi", 100 * n)});
    prices += "P" + std::to_string(n) + "|x|" + std::to_string(100 * n + 20) + "\r\n";
  }
  http_.Serve(ListPath(TfraGAccCumulate8gg::LastPriceFile), {.body = prices});
  qv::TSelectedGraph request = Request(qv::ACCCUM_8GG);
  request.Info.AccCumulatID = 1;  // the second kind
  qv::TfrmContainer* w = qv::TfrmContainer::Open(request, nullptr, false);
  w->resize(1100, 600);
  windows_.push_back(w);
  auto* f = qobject_cast<TfraGAccCumulate8gg*>(w->Frames.at(0));
  ASSERT_NE(f, nullptr);
  qv::TServerDownload* lists = qv::FillArrayDynamicAcc(&owner_);
  lists->ShorterApartMs = static_cast<int>(apart.count());
  auto settled = [&] { return !f->DownloadBusy() && !lists->Busy(); };
  auto lastPrices = [&] { qvtest::AwaitRun(*f->LastPriceDownload(), [&] { f->ReadLastServerUpdate(); }); };
  ASSERT_TRUE(qvtest::WaitFor([&] { return f->ShownProfiles() == 9 && f->LastServerStamp == "oggi" && settled(); }));
  lastPrices();
  ASSERT_TRUE(f->MarkerLabel(0));

  http_.Stop();
  qvtest::AwaitRun(*f->ProfileDownload(), [&] { f->ProfileDownload()->Timer()->setInterval(0); });
  lastPrices();
  auto namesBoth = [&](const char* when) {
    SCOPED_TRACE(when);
    const std::string status = PaintedStatus(*f);
    EXPECT_EQ(status.rfind("Dati non aggiornati dalle ", 0), 0u) << status;
    EXPECT_NE(status.find(" (profili: server non raggiungibile)"), std::string::npos) << status;
    EXPECT_NE(status.find(" (ultimi prezzi: server non raggiungibile)"), std::string::npos) << status;
    EXPECT_EQ(PaintedColumns(*f), 9);
  };
  namesBoth("the first stop");
  for (const char* when : {"the first Refresh", "the second Refresh"}) {
    f->BitBtn1->click();
    ASSERT_TRUE(qvtest::WaitFor(settled));
    lastPrices();
    namesBoth(when);
  }

  // The server drops the window's kind (the same shorter list a period apart).
  http_.Restart();
  http_.Serve(ListPath(qv::AccumulateListFile), {.body = "acc9|Nove prodotti\r\n"});
  f->BitBtn1->click();
  ASSERT_TRUE(qvtest::WaitFor(settled));
  EXPECT_EQ(qv::AccumulateList.size(), 2u) << "once: refused";
  qvtest::Pump(apart + std::chrono::milliseconds(50));
  f->BitBtn1->click();
  ASSERT_TRUE(qvtest::WaitFor([&] { return qv::AccumulateList.size() == 1u && settled(); }));
  EXPECT_TRUE(qvtest::WaitFor([&] { return PaintedColumns(*f) == 0 && settled(); })) << "no profile of a kind gone";
  http_.Stop();
  f->BitBtn1->click();
  ASSERT_TRUE(qvtest::WaitFor(settled));
  lastPrices();
  EXPECT_EQ(PaintedColumns(*f), 0);
  EXPECT_EQ(PaintedStatus(*f), TfraGAccCumulate8gg::NotListedText);
}

}  // namespace
