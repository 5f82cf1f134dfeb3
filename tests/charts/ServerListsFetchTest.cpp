// The start-up lists fetched from the scripted analysis server: every list filled from
// its file, a failure (also an answer that does not read) leaves that list as its last
// good copy gave it while the others still come, the list not read is asked again, a
// slow server never holds up the GUI loop.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <tuple>
#include <utility>

#include <QPushButton>

#include "ChartFrameKit.h"
#include "ServerConfigLists.h"
#include "TfraGAccCumulate8gg.h"
#include "TfraGAccTbT.h"
#include "TfraGHLOC.h"
#include "TfraGHeatMapGIF.h"
#include "TfraGIst10.h"
#include "TfrmContainer.h"
#include "dispatch/SelectedGraph.h"
#include "ServerListFiles.h"
#include "ServerListsFetch.h"
#include "ServerTestKit.h"
#include "support/TestFiles.h"
#include "support/TimeBudget.h"
#include "util/Trace.h"

namespace {

using qvtest::HttpRoute;
using Fault = HttpRoute::Fault;

class StartupListsFetch : public qvtest::ServerTest {
 protected:
  void ServeAll() {
    Serve(qv::ImagesPathFile, {.body = http_.Url("/immagini") + "\r\n"});
    Serve(qv::AccumulateListFile, {.body = "acc9|Nove prodotti\r\nsenza barra\r\nacc9b|Titolo|con barra\r\n"});
    Serve(qv::ProductListFile, {.body = "Acc|Vol\r\nFDAX|7\r\nES|9\r\n"});
    Serve(qv::FutureListFile, {.body = "Futures\r\nFDAX,4\r\nFESX\r\n"});
    Serve(qv::Acc30TrendIntervalsFile, {.body = "300\r\n09.00.00|10.30.00\r\n"});
    Serve(qv::Acc30HistoryIntervalsFile, {.body = "600\r\n14.00.00|15.00.00\r\n15.30.00|17.30.00\r\n"});
  }
  void Serve(const char* name, HttpRoute route) { http_.Serve(std::string("/ita/AccCum/") + name, route); }

  // Runs the fetch of a start to its end; its outcome. Askings count as a period apart
  // when kApart apart.
  bool Fetch() {
    step_ = qv::FillArrayDynamicAcc(&owner_);
    step_->ShorterApartMs = static_cast<int>(kApart.count());
    return AwaitFetch([] {});
  }
  // A period after the last asking.
  static void APeriodLater() { qvtest::Pump(kApart + std::chrono::milliseconds(50)); }
  static constexpr std::chrono::milliseconds kApart{qvtest::BudgetMs(200)};
  // Asks the lists not read again and runs that fetch to its end; its outcome.
  bool AskAgain() { return AwaitFetch([] { qv::AskServerListsAgain(); }); }
  bool AwaitFetch(const std::function<void()>& start) {
    std::optional<bool> outcome;
    auto c = QObject::connect(step_, &qv::TServerDownload::RunFinished, [&](bool ok) { outcome = ok; });
    start();
    EXPECT_TRUE(qvtest::WaitFor([&] { return outcome.has_value(); }));
    QObject::disconnect(c);
    return outcome.value_or(false);
  }

  QObject owner_;
  qv::TServerDownload* step_ = nullptr;
};

TEST_F(StartupListsFetch, EveryListFromItsFile) {
  ServeAll();
  WriteLocal(qv::AnalysisListFile, "stale");
  ASSERT_TRUE(Fetch());
  EXPECT_EQ(qv::AccImagesUrl, http_.Url("/immagini") + "/");
  ASSERT_EQ(qv::AccumulateList.size(), 2u);
  EXPECT_EQ(qv::AccumulateList[1].FileStem, "acc9b");
  EXPECT_EQ(qv::AccumulateList[1].Title, "Titolo|con barra");
  EXPECT_EQ(qv::AccKindList, (std::vector<std::string>{"Acc", "Vol"}));
  ASSERT_EQ(qv::AccProductList.size(), 2u);
  EXPECT_EQ(qv::AccProductList[1].Name, "ES");
  EXPECT_EQ(qv::AccProductList[1].Id, 9);
  ASSERT_EQ(qv::TbTFutureList.size(), 2u);
  EXPECT_EQ(qv::TbTFutureList[0].Id, 4);
  EXPECT_EQ(qv::TbTFutureList[1].Id, 2) << "a name alone takes its line's index";
  EXPECT_EQ(qv::Acc30Info.Period, 300);
  ASSERT_EQ(qv::Acc30Info.Intervals.size(), 1u);
  EXPECT_NEAR(qv::Acc30Info.Intervals[0].EndTime, 10.5 / 24, 1e-9);
  EXPECT_EQ(qv::Acc30Info2.Intervals.size(), 2u);
  // Every copy stays: the last good one of each list, the chooser's instrument list too.
  EXPECT_TRUE(std::filesystem::exists(Local(qv::ImagesPathFile)));
  EXPECT_TRUE(std::filesystem::exists(Local(qv::Acc30HistoryIntervalsFile)));
  EXPECT_EQ(qvtest::ReadFile(Local(qv::AnalysisListFile).string()), "stale");
  EXPECT_TRUE(qv::UnreadServerLists().empty());
}

// A layout restored at start opens its cumulative windows before the lists come: their
// captions, which tell the daily profile from the weekly one, fill in when the list does.
TEST_F(StartupListsFetch, ACumulativeWindowOpenedBeforeTheListGetsItsCaptionWhenTheListComes) {
  ServeAll();
  qv::AccumulateList.clear();
  qvtest::OnlyInstrument(qv::test::TickFixtureSymbol());
  qv::TSelectedGraph request = qvtest::ChartRequest(qv::ACCCUM_8GG);
  request.Info.AccCumulatID = 1;
  qv::TfrmContainer window;
  window.CreateGraph(request, false);
  EXPECT_EQ(window.windowTitle(), "") << "no list yet";
  ASSERT_TRUE(Fetch());
  EXPECT_EQ(window.windowTitle(), "Titolo|con barra");
}

TEST_F(StartupListsFetch, AFreshProgramFolderGetsItsDownloadFolder) {
  ServeAll();
  std::filesystem::remove_all(qv::DownloadDir);
  ASSERT_TRUE(Fetch());
  EXPECT_EQ(qv::AccumulateList.size(), 2u);
  EXPECT_TRUE(std::filesystem::exists(Local(qv::ProductListFile)));
}

struct FolderCase {
  const char* name;
  std::string line;
  bool keepsDefault;
};

TEST_F(StartupListsFetch, PicturesFolderLine) {
  const std::vector<FolderCase> cases = {
      {"Empty", "", true},
      {"FileScheme", "file:///etc", true},
      {"OtherHost", "https://altro.example/img", false},
  };
  for (const FolderCase& c : cases) {
    SCOPED_TRACE(c.name);
    ServeAll();
    Serve(qv::ImagesPathFile, {.body = c.line + "\r\n"});
    ASSERT_TRUE(Fetch());
    EXPECT_EQ(qv::AccImagesUrl, c.keepsDefault ? qv::CurProfile.BaseUrl + "ita/AccCum/" : c.line + "/");
  }
}

// Every start-up list keeps its good copy byte for byte, and what that copy gave, through an
// empty answer (status 200, no byte) and a cut one (a line break alone), at that start and
// at the next; the refusal is traced once a start.
TEST_F(StartupListsFetch, AnEmptyOrCutAnswerNeverReplacesAListsCopy) {
  qv::OpenTrace();
  const std::vector<std::pair<const char*, std::function<std::string()>>> lists = {
      {qv::ImagesPathFile, [] { return qv::AccImagesUrl; }},
      {qv::AccumulateListFile, [] { return std::to_string(qv::AccumulateList.size()) + qv::AccumulateList[0].FileStem; }},
      {qv::ProductListFile, [] { return std::to_string(qv::AccKindList.size()) + "/" + std::to_string(qv::AccProductList.size()); }},
      {qv::FutureListFile, [] { return std::to_string(qv::TbTFutureList.size()); }},
      {qv::Acc30TrendIntervalsFile, [] { return std::to_string(qv::Acc30Info.Period) + "/" + std::to_string(qv::Acc30Info.Intervals.size()); }},
      {qv::Acc30HistoryIntervalsFile, [] { return std::to_string(qv::Acc30Info2.Period) + "/" + std::to_string(qv::Acc30Info2.Intervals.size()); }},
  };
  ServeAll();
  ASSERT_TRUE(Fetch());
  for (const auto& [name, shown] : lists) {
    const std::string copy = qvtest::ReadFile(Local(name).string());
    const std::string before = shown();
    for (const std::string answer : {"", "\r"}) {
      SCOPED_TRACE(std::string(name) + " answered " + (answer.empty() ? "empty" : "a line break"));
      ServeAll();
      Serve(name, {.body = answer});
      for (int start = 0; start < 2; ++start) {
        const std::string said = qvtest::ReadFile(qv::TraceFilePath());
        EXPECT_FALSE(Fetch());
        EXPECT_EQ(qvtest::ReadFile(Local(name).string()), copy);
        EXPECT_EQ(shown(), before);
        EXPECT_EQ(qv::UnreadServerLists(), std::vector<std::string>{name});
        const std::string traced = qvtest::ReadFile(qv::TraceFilePath()).substr(said.size());
        EXPECT_EQ(qvtest::Occurrences(traced, "Errore Download File --> file non leggibile: "), 1) << traced;
      }
    }
  }
}

// Every list the server shortens (its last entry or window gone): refused at the start,
// refused again when a window asks at once (the server that fails repeats itself at once),
// taken when the server gives the same bytes a period later, copy and list; the list taken
// so is asked again at the lists' next period, on its own.
TEST_F(StartupListsFetch, AShorterListTheServerRepeatsAPeriodLaterIsTaken) {
  struct Case {
    const char* name;
    std::string shorter;
    std::function<std::string()> shown;
    std::string before, after;
  };
  const std::vector<Case> cases = {
      {qv::AccumulateListFile, "acc9|Nove prodotti\r\nsenza barra\r\n",
       [] { return std::to_string(qv::AccumulateList.size()); }, "2", "1"},
      {qv::ProductListFile, "Acc|Vol\r\nFDAX|7\r\n",
       [] { return std::to_string(qv::AccProductList.size()) + qv::AccProductList.back().Name; }, "2ES", "1FDAX"},
      {qv::FutureListFile, "Futures\r\nFDAX,4\r\n", [] { return std::to_string(qv::TbTFutureList.size()); }, "2", "1"},
      {qv::Acc30TrendIntervalsFile, "300\r\n", [] { return std::to_string(qv::Acc30Info.Intervals.size()); }, "1", "0"},
      {qv::Acc30HistoryIntervalsFile, "600\r\n14.00.00|15.00.00\r\n",
       [] { return std::to_string(qv::Acc30Info2.Intervals.size()); }, "2", "1"},
  };
  qv::OpenTrace();
  ServeAll();
  ASSERT_TRUE(Fetch());
  std::vector<std::string> copies;
  for (const Case& c : cases) {
    copies.push_back(qvtest::ReadFile(Local(c.name).string()));
    Serve(c.name, {.body = c.shorter});
  }
  auto same = [&](const char* when) {
    for (std::size_t i = 0; i < cases.size(); ++i) {
      SCOPED_TRACE(std::string(cases[i].name) + " " + when);
      EXPECT_EQ(cases[i].shown(), cases[i].before);
      EXPECT_EQ(qvtest::ReadFile(Local(cases[i].name).string()), copies[i]);
    }
  };
  EXPECT_FALSE(Fetch()) << "asked once: refused as cut";
  same("at the start");
  EXPECT_FALSE(AskAgain()) << "asked again at once";
  same("asked again at once");
  EXPECT_EQ(qvtest::Occurrences(qvtest::ReadFile(qv::TraceFilePath()), "ripetuto dal server"), 0);

  APeriodLater();
  EXPECT_TRUE(AskAgain()) << "the same bytes a period later";
  const std::string traced = qvtest::ReadFile(qv::TraceFilePath());
  std::vector<std::string> taken;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    taken.push_back(c.name);
    EXPECT_EQ(c.shown(), c.after);
    EXPECT_EQ(qvtest::ReadFile(Local(c.name).string()), c.shorter);
    EXPECT_EQ(qvtest::Occurrences(traced, std::string(c.name) + " vuoto o più corto, ripetuto dal server: preso"), 1);
  }

  // Taken shorter: asked again at the lists' next period with no window asking, then read.
  EXPECT_EQ(qv::UnreadServerLists(), taken);
  EXPECT_TRUE(step_->Timer()->isActive());
  EXPECT_EQ(step_->Timer()->interval(), qv::ServerListsPeriodMs);
  const int hits = http_.Hits(std::string("/ita/AccCum/") + qv::ProductListFile);
  step_->PeriodMs = static_cast<int>(kApart.count());
  step_->Timer()->setInterval(step_->PeriodMs);
  ASSERT_TRUE(qvtest::WaitFor([&] { return qv::UnreadServerLists().empty(); }));
  EXPECT_EQ(http_.Hits(std::string("/ita/AccCum/") + qv::ProductListFile), hits + 1);
  EXPECT_EQ(qv::AccProductList.size(), 1u);
}

// A list refused for what it says is traced with its cause once: one that ends at a line end
// and holds the first lines of its copy is shorter, not cut; one whose last line stops
// inside is cut. Every list that can be shorter, its copy kept.
TEST_F(StartupListsFetch, AShorterListIsTracedAsShorterAndOneCutInsideALineAsCut) {
  struct Case {
    const char* name;
    std::string body;
    const char* cause;
  };
  const std::vector<Case> cases = {
      {"shorter", "Acc|Vol\r\nFDAX|7\r\n", "file più corto della copia"},
      {"cut inside a line", "Acc|Vol\r\nFDAX|7\r\nES|", "file tagliato"},
      {"cut inside its first line", "Acc|V", "file tagliato"},
  };
  qv::OpenTrace();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ServeAll();
    ASSERT_TRUE(Fetch());
    const std::string copy = qvtest::ReadFile(Local(qv::ProductListFile).string());
    Serve(qv::ProductListFile, {.body = c.body});
    const std::size_t said = qvtest::ReadFile(qv::TraceFilePath()).size();
    EXPECT_FALSE(Fetch());
    EXPECT_EQ(qvtest::ReadFile(Local(qv::ProductListFile).string()), copy);
    const std::string traced = qvtest::ReadFile(qv::TraceFilePath()).substr(said);
    const std::string line = std::string(" : Errore Download File --> file non leggibile: ") + c.cause + "\n";
    EXPECT_EQ(qvtest::Occurrences(traced, line), 1) << traced;
    EXPECT_EQ(qvtest::Occurrences(traced, "Errore Download File"), 1) << traced;
  }
}

// Shorter each time by other bytes: taken at the asking that makes the step's wait of
// changed askings a period apart, not once the wait has passed since the first refusal;
// an asking sooner than a period counts nothing.
TEST_F(StartupListsFetch, AListTheServerKeepsChangingIsTakenAfterItsWaitOfChangedAskings) {
  ServeAll();
  ASSERT_TRUE(Fetch());
  const std::string full = qvtest::ReadFile(Local(qv::ProductListFile).string());
  Serve(qv::ProductListFile, {.body = "Acc|Vol\r\nFDAX|7\r\n"});
  EXPECT_FALSE(Fetch());
  step_->ShorterTakenAfterMs = static_cast<int>(2 * kApart.count());  // two askings that changed
  qvtest::Pump(3 * kApart);
  Serve(qv::ProductListFile, {.body = "Acc|Vol\r\n"});
  EXPECT_FALSE(AskAgain()) << "one changed asking, however long after the first";
  Serve(qv::ProductListFile, {.body = "Vol\r\n"});
  EXPECT_FALSE(AskAgain()) << "other bytes at once: not counted";
  EXPECT_EQ(qv::AccProductList.size(), 2u);
  EXPECT_EQ(qvtest::ReadFile(Local(qv::ProductListFile).string()), full);
  APeriodLater();
  Serve(qv::ProductListFile, {.body = "Acc\r\n"});
  EXPECT_TRUE(AskAgain()) << "the second changed asking a period apart";
  EXPECT_TRUE(qv::AccProductList.empty()) << "the server's empty list";
  EXPECT_EQ(qv::AccKindList, std::vector<std::string>{"Acc"});
}

// A list of kinds, products or futures, or an interval file, is never replaced by an
// answer without text (no byte, line breaks or blanks alone), however often and however
// far apart it comes. The pictures' folder: no byte or a lone "\r" stays refused too; a
// whole line naming none is the server's when it comes again a period later.
TEST_F(StartupListsFetch, AnAnswerWithoutTextNeverReplacesAList) {
  qv::OpenTrace();
  const std::vector<const char*> lists = {qv::AccumulateListFile, qv::ProductListFile, qv::FutureListFile,
                                          qv::Acc30TrendIntervalsFile, qv::Acc30HistoryIntervalsFile};
  auto shown = [] {
    return std::make_tuple(qv::AccImagesUrl, qv::AccumulateList.size(), qv::AccProductList.size(),
                           qv::TbTFutureList.size(), qv::Acc30Info.Intervals.size(), qv::Acc30Info2.Intervals.size());
  };
  for (const std::string answer : {"", "\r", "\r\n", " \r\n\r\n"}) {
    SCOPED_TRACE("answered " + std::to_string(answer.size()) + " bytes");
    ServeAll();
    ASSERT_TRUE(Fetch());
    std::vector<const char*> names = lists;
    if (answer.size() < 2) names.push_back(qv::ImagesPathFile);  // an empty line names no folder
    std::vector<std::string> copies;
    for (const char* name : names) {
      copies.push_back(qvtest::ReadFile(Local(name).string()));
      Serve(name, {.body = answer});
    }
    const auto before = shown();
    EXPECT_FALSE(Fetch());
    EXPECT_FALSE(AskAgain()) << "at once";
    APeriodLater();
    EXPECT_FALSE(AskAgain()) << "a period later";
    for (std::size_t i = 0; i < names.size(); ++i)
      EXPECT_EQ(qvtest::ReadFile(Local(names[i]).string()), copies[i]) << names[i];
    EXPECT_EQ(shown(), before);
    EXPECT_EQ(qv::UnreadServerLists().size(), names.size());
  }
  EXPECT_EQ(qvtest::Occurrences(qvtest::ReadFile(qv::TraceFilePath()), "ripetuto dal server"), 0);

  ServeAll();
  ASSERT_TRUE(Fetch());
  Serve(qv::ImagesPathFile, {.body = "\r\n"});
  EXPECT_FALSE(Fetch());
  EXPECT_FALSE(AskAgain()) << "at once";
  EXPECT_EQ(qv::AccImagesUrl, http_.Url("/immagini") + "/");
  APeriodLater();
  EXPECT_TRUE(AskAgain());
  EXPECT_EQ(qv::AccImagesUrl, qv::CurProfile.BaseUrl + "ita/AccCum/");
}

// The "Refresh" of every window that reads the lists asks the server for each of them,
// though every list was read: a list taken shorter may be whole again.
TEST_F(StartupListsFetch, TheRefreshOfEveryWindowThatReadsTheListsAsksForEachList) {
  ServeAll();
  ASSERT_TRUE(Fetch());
  ASSERT_TRUE(qv::UnreadServerLists().empty());
  using Open = std::function<qv::TfraGBase*(qvtest::HostWindow&)>;
  const std::vector<std::pair<const char*, Open>> windows = {
      {"AccCumulate", [](auto& h) { return qvtest::NewServerFrame<qv::TfraGAccCumulate8gg>(h, qv::ACCCUM_8GG); }},
      {"AccTbT", [](auto& h) { return qvtest::NewServerFrame<qv::TfraGAccTbT>(h, qv::ACCTBT); }},
      {"HeatMap", [](auto& h) { return qvtest::NewServerFrame<qv::TfraGHeatMapGIF>(h, qv::HEATMAP); }},
      {"Profile10", [](auto& h) { return qvtest::NewServerFrame<qv::TfraGIst10>(h, qv::VOLUME_PROFILE_10_SESSIONS, "FDAX"); }},
      {"BarsB", [](auto& h) { return qvtest::NewServerFrame<qv::TfraGHLOC>(h, qv::CVBARS_B, "FDAX"); }},
  };
  auto listHits = [&] {
    int n = 0;
    for (const char* name : qv::StartupListFiles) n += http_.Hits(std::string("/ita/AccCum/") + name);
    return n;
  };
  for (const auto& [name, open] : windows) {
    SCOPED_TRACE(name);
    qvtest::HostWindow host;
    std::unique_ptr<qv::TfraGBase> f(open(host));
    auto* refresh = f->findChild<QPushButton*>("BitBtn1");
    ASSERT_NE(refresh, nullptr);
    const int hits = listHits();
    refresh->click();
    EXPECT_TRUE(qvtest::WaitFor([&] { return listHits() == hits + 6 && !step_->Busy(); }));
  }
}

// A list that does not come keeps what it had (its copy's, none here); the lists after it
// still come, and only that one is asked again, until it comes.
TEST_F(StartupListsFetch, AFailureKeepsThatListAndTheOthersStillCome) {
  ServeAll();
  Serve(qv::FutureListFile, {.status = 404, .body = "no"});
  qv::TbTFutureList = {{"vecchio", 1}};
  qv::Acc30Info = {};
  qv::Acc30Info.Period = 77;
  EXPECT_FALSE(Fetch());
  EXPECT_EQ(qv::AccumulateList.size(), 2u);
  EXPECT_EQ(qv::AccProductList.size(), 2u);
  ASSERT_EQ(qv::TbTFutureList.size(), 1u);
  EXPECT_EQ(qv::TbTFutureList[0].Name, "vecchio");
  EXPECT_EQ(qv::Acc30Info.Period, 300);
  EXPECT_EQ(qv::Acc30Info2.Intervals.size(), 2u);
  EXPECT_EQ(qv::UnreadServerLists(), std::vector<std::string>{qv::FutureListFile});

  Serve(qv::FutureListFile, {.body = "Futures\r\nFDAX,4\r\n"});
  const int products = http_.Hits(std::string("/ita/AccCum/") + qv::ProductListFile);
  EXPECT_TRUE(AskAgain());
  EXPECT_EQ(http_.Hits(std::string("/ita/AccCum/") + qv::ProductListFile), products) << "a list read is not asked again";
  ASSERT_EQ(qv::TbTFutureList.size(), 1u);
  EXPECT_EQ(qv::TbTFutureList[0].Name, "FDAX");
  EXPECT_TRUE(qv::UnreadServerLists().empty());
  const int futures = http_.Hits(std::string("/ita/AccCum/") + qv::FutureListFile);
  qv::AskServerListsAgain();
  qvtest::Pump(std::chrono::milliseconds(100));
  EXPECT_EQ(http_.Hits(std::string("/ita/AccCum/") + qv::FutureListFile), futures) << "nothing left to ask";
}

// A start with the server silent and the copies of a good day: every list from its copy
// at once, before any answer.
TEST_F(StartupListsFetch, TheCopiesFillTheListsBeforeTheServerAnswers) {
  ServeAll();
  ASSERT_TRUE(Fetch());
  qv::AccumulateList.clear();
  qv::AccProductList.clear();
  qv::TbTFutureList.clear();
  qv::AccImagesUrl.clear();
  for (const char* name : {qv::ImagesPathFile, qv::AccumulateListFile, qv::ProductListFile, qv::FutureListFile,
                           qv::Acc30TrendIntervalsFile, qv::Acc30HistoryIntervalsFile})
    Serve(name, {.body = "x", .fault = Fault::StallBefore});
  qv::TServerDownload* step = qv::FillArrayDynamicAcc(&owner_);
  ASSERT_TRUE(qvtest::WaitFor([&] { return qv::AccumulateList.size() == 2u; }));
  EXPECT_TRUE(step->Busy()) << "the server has not answered yet";
  EXPECT_EQ(qv::AccImagesUrl, http_.Url("/immagini") + "/");
  EXPECT_EQ(qv::AccProductList.size(), 2u);
  EXPECT_EQ(qv::TbTFutureList.size(), 2u);
  EXPECT_EQ(qv::Acc30Info2.Intervals.size(), 2u);
  step->Stop();
}

// A product list that came whole but does not read is refused: the list and its copy
// on disk stay as the last good answer left them, and the other lists still come, as
// after a failed transfer.
TEST_F(StartupListsFetch, AnAnswerThatDoesNotReadKeepsTheListAndItsCopy) {
  struct Case {
    const char* name;
    std::string body;
  };
  const std::vector<Case> cases = {
      {"Empty", ""},
      {"HtmlPageWith200", "<!DOCTYPE html>\r\n<html><body>Not here</body></html>\r\n"},
      {"CutBeforeItsProducts", "Acc|Vol\r\n"},
  };
  ServeAll();
  ASSERT_TRUE(Fetch());
  const std::string copy = qvtest::ReadFile(Local(qv::ProductListFile).string());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ServeAll();
    Serve(qv::ProductListFile, {.body = c.body});
    const int futures = http_.Hits(std::string("/ita/AccCum/") + qv::FutureListFile);
    EXPECT_FALSE(Fetch());
    EXPECT_EQ(qvtest::ReadFile(Local(qv::ProductListFile).string()), copy);
    EXPECT_EQ(qv::AccKindList, (std::vector<std::string>{"Acc", "Vol"}));
    ASSERT_EQ(qv::AccProductList.size(), 2u);
    EXPECT_EQ(qv::AccProductList[1].Name, "ES");
    EXPECT_EQ(http_.Hits(std::string("/ita/AccCum/") + qv::FutureListFile), futures + 1);
  }
}

TEST_F(StartupListsFetch, AStalledServerHoldsNothingUp) {
  ServeAll();
  Serve(qv::ImagesPathFile, {.body = "x", .fault = Fault::StallBefore});
  qvtest::LongestPause pause;
  EXPECT_FALSE(Fetch());
  EXPECT_LT(pause.Ms(), qvtest::BudgetMs(300));
  EXPECT_EQ(qv::AccumulateList.size(), 2u) << "the others came";
  EXPECT_EQ(qv::AccImagesUrl, qv::CurProfile.BaseUrl + "ita/AccCum/");
}

}  // namespace
