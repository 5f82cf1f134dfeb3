// The one-minute signal list against the scripted analysis server: its lines and colours,
// the alert test as a table with a recording sound player and a clock the test sets, the
// Last-Modified check and the bad answers.

#include <gtest/gtest.h>

#include <chrono>

#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>

#include "ChartTestKit.h"
#include "TestFrameContext.h"
#include "FrameServices.h"
#include "ServerTestKit.h"
#include "TFrameStatusBar.h"
#include "TfraGFiltri1Minuto.h"
#include "support/TestFiles.h"
#include "dispatch/SelectedGraph.h"
#include "util/DateTimeSerial.h"
#include "support/TimeBudget.h"
#include "support/PaintedPixels.h"

namespace {

using qv::EncodeDateTime;
using qv::TfraGFiltri1Minuto;
using qvtest::HttpRoute;
using Fault = HttpRoute::Fault;

// Records every file name passed to PlayAsync, in order, so a test can compare the whole sequence.
// GlobalSoundOn reads the global qv::SoundsEnabled, so a case switches sound off by setting that
// global rather than the player.
class RecordingPlayer final : public qv::ISoundPlayer {
 public:
  bool GlobalSoundOn() const override { return qv::SoundsEnabled; }
  void PlayAsync(const std::string& file) override { played.push_back(file); }
  std::vector<std::string> played;
};

// The one route the test server answers for the list; Gets counts only GET requests for this exact
// path.
const std::string SignalPath = "/Analisi1minuto/test_filtri_vol1minuto.txt";

class SignalList : public qvtest::ServerTest {
 protected:
  // The clock is fixed at 10:30:12 on 15 December, the day and time that Signal ages are measured
  // from. The clock and the recording player go in as engine services before any frame is made.
  // The profile is global and outlives each test, so all ten alert slots are cleared here;
  // otherwise slots set by an earlier test could ring.
  void SetUp() override {
    ServerTest::SetUp();
    clock_.now = EncodeDateTime(2026, 12, 15, 10, 30, 12, 0);
    qv::InstallEngineServices({&clock_, nullptr, &player_});
    qv::CurProfile.AL_FiltriVolumi1MinutoEnable = true;
    qv::SoundsEnabled = true;
    for (std::size_t j = 0; j < 10; ++j) {
      qv::CurProfile.AL_FiltriVol1MinSymbols[j].clear();
      qv::CurProfile.AL_FiltriVol1MinAlarms[j].clear();
      qv::CurProfile.AL_FiltriVol1MinTypes[j].clear();
    }
  }
  // The frame is destroyed first, so it never outlives the clock and player it was given. The
  // sound flag is a global and is reset for the next test.
  void TearDown() override {
    frame_.reset();
    qv::InstallEngineServices({});
    qv::SoundsEnabled = false;
  }
  // Resetting frame_ destroys any earlier frame before a new one is built. The selected graph
  // carries the Restored flag, which the timer test sets to true to check that a restored window
  // keeps its size. LoadHistory is called with nothing.
  TfraGFiltri1Minuto* New(bool restored = false) {
    frame_.reset(qv::CreateFrame<TfraGFiltri1Minuto>(&host_, qv::FILTRI_VOL_1_MINUTO, qvtest::TestContext()));
    frame_->SetChartWindow(&host_);
    qv::TSelectedGraph request;
    request.Style = qv::FILTRI_VOL_1_MINUTO;
    request.Restored = restored;
    frame_->SetSelectedGraph(request);
    frame_->LoadHistory({});
    return frame_.get();
  }
  // The connection is made before the click, so a run that finishes at once is still caught. After
  // up to 8000 ms it is dropped, so the lambda never writes to the local outcome once this
  // returns. A run that never finishes fails the EXPECT and yields false.
  bool Check(TfraGFiltri1Minuto& f) {
    std::optional<bool> outcome;
    auto c = QObject::connect(f.Download(), &qv::TServerDownload::RunFinished, [&](bool ok) { outcome = ok; });
    f.btnRefreshClick();
    EXPECT_TRUE(qvtest::WaitFor([&] { return outcome.has_value(); }, 8000));
    QObject::disconnect(c);
    return outcome.value_or(false);
  }
  // A signal line whose time lies `age` seconds before the clock.
  std::string Signal(int age, const std::string& product, const std::string& type, const std::string& rest = "testo") {
    // The clock counts in days, so age / 86400.0 turns seconds into a day fraction. With age 15 at
    // 10:30:12 the line is "15/1210:29:57|ES|3|testo". The "15/12" prefix is fixed to match the
    // clock's date.
    return "15/12" + qv::FormatDateTime("hh:nn:ss", clock_.now - age / 86400.0) + "|" + product + "|" + type + "|" + rest;
  }
  // Only a request line equal to "GET " plus SignalPath counts, so any other request for the list
  // adds nothing.
  int Gets() const {
    int n = 0;
    for (const std::string& r : http_.Requests()) n += r == "GET " + SignalPath ? 1 : 0;
    return n;
  }
  // j is 1-based, from 1 to 10, and writes index j-1 of the three parallel profile arrays:
  // symbols, type and sound.
  void Slot(int j, const std::string& symbols, const std::string& type, const std::string& sound) {
    qv::CurProfile.AL_FiltriVol1MinSymbols[static_cast<std::size_t>(j - 1)] = symbols;
    qv::CurProfile.AL_FiltriVol1MinTypes[static_cast<std::size_t>(j - 1)] = type;
    qv::CurProfile.AL_FiltriVol1MinAlarms[static_cast<std::size_t>(j - 1)] = sound;
  }

  qvtest::TTestClock clock_;
  RecordingPlayer player_;
  qvtest::HostWindow host_;
  // Declared after host_, so the frame is also destroyed before the window it lives in.
  std::unique_ptr<TfraGFiltri1Minuto> frame_;
};

// One row of the alert table. played holds the sound files expected in order; an empty list means
// nothing may ring.
struct AlertCase {
  const char* name;
  std::vector<std::string> lines;  // "@" stands for the tested signal line
  std::string symbols, type;
  bool alertsOn = true, soundsOn = true;
  std::vector<std::string> played;
};

TEST_F(SignalList, AlertTable) {
  // Old lines are aged 600 s with product ZZ, which no slot names, so they only push the tested
  // line down the list.
  auto old = [&](int n) {
    std::vector<std::string> v;
    for (int i = 0; i < n; ++i) v.push_back(Signal(600, "ZZ", "4"));
    return v;
  };
  auto with = [&](std::vector<std::string> v, const std::string& line) {
    v.push_back(line);
    return v;
  };
  const std::vector<AlertCase> cases = {
      {"EsType3Aged15sOnLine5", with(old(5), Signal(15, "ES", "3")), "ES,NQ", "3", true, true, {"s2.wav"}},
      {"SameOnLine25", with(old(25), Signal(15, "ES", "3")), "ES,NQ", "3", true, true, {}},
      {"AgedOver20s", with(old(1), Signal(21, "ES", "3")), "ES,NQ", "3", true, true, {}},
      {"SlotEstxMatchesEs", with(old(0), Signal(5, "ES", "3")), "ESTX", "3", true, true, {"s2.wav"}},
      {"BlanksAroundTheType", with(old(0), Signal(5, "ES", " 3 ")), "ES", "3", true, true, {"s2.wav"}},
      {"TypeWithALeadingZero", with(old(0), Signal(5, "ES", "03")), "ES", "3", true, true, {}},
      {"AnyTypeSlot", with(old(0), Signal(5, "ES", "7")), "ES", "", true, true, {"s2.wav"}},
      {"LaterLineOfAnotherType", {Signal(5, "ES", "3"), Signal(4, "ES", "5")}, "ES", "3", true, true, {}},
      {"AlertsOff", with(old(0), Signal(5, "ES", "3")), "ES", "3", false, true, {}},
      {"SoundsOff", with(old(0), Signal(5, "ES", "3")), "ES", "3", true, false, {}},
      {"TimeWithPoints", {"15/1210.30.02|ES|3|t"}, "ES", "3", true, true, {"s2.wav"}},
  };
  for (const AlertCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Slot 2 carries the case; slot 5 names NQ with any type. No line is NQ, so s5.wav must never
    // appear.
    Slot(2, c.symbols, c.type, "s2.wav");
    Slot(5, "NQ", "", "s5.wav");  // a slot no line names
    qv::CurProfile.AL_FiltriVolumi1MinutoEnable = c.alertsOn;
    qv::SoundsEnabled = c.soundsOn;
    std::string body;
    // Every line, the last included, ends in CRLF.
    for (const std::string& l : c.lines) body += l + "\r\n";
    http_.Serve(SignalPath, {.body = body});
    player_.played.clear();
    // Each case a window of its own, with no list before it (a list that begins the one
    // before would be a cut copy of it).
    std::filesystem::remove(Local(qv::TfraGFiltri1Minuto::FileName));
    auto* f = New();
    ASSERT_TRUE(Check(*f));
    EXPECT_EQ(player_.played, c.played);
    // In each case the document has one block more than the list has lines.
    EXPECT_EQ(f->RC->document()->blockCount(), static_cast<int>(c.lines.size()) + 1) << "the list is drawn as usual";
  }
}

TEST_F(SignalList, LinesAndColours) {
  // Alerts are off, so only drawing is checked.
  qv::CurProfile.AL_FiltriVolumi1MinutoEnable = false;
  http_.Serve(SignalPath, {.body = "15/1210:00:00|ES|3|sopra|scende|fine\r\n"
                                   "15/1210:00:01|GBL|5|testo|extra\r\n"
                                   "15/1210:00:02|XX|9|altro\r\n"});
  auto* f = New();
  ASSERT_TRUE(Check(*f));
  const QTextDocument* doc = f->RC->document();
  // The fields run together with no separator; only the type is padded with a space on each side.
  // The six-field line shows every field.
  EXPECT_EQ(doc->findBlockByNumber(0).text(), "15/1210:00:00ES 3 soprascendefine");
  EXPECT_EQ(doc->findBlockByNumber(1).text(), "15/1210:00:01GBL 5 testo") << "a five-field line shows fields 0 to 3";
  // Each part's colour, weight and size where it stands.
  auto format = [&](int block, const QString& part) {
    QTextCursor c(doc->findBlockByNumber(block));
    const int at = doc->findBlockByNumber(block).text().indexOf(part);
    c.setPosition(doc->findBlockByNumber(block).position() + at + 1);
    return c.charFormat();
  };
  // Expected colours: a type-3 time is purple, the ES product red, "scende" red, bold and 11 pt,
  // and "sopra" white at 9 pt. GBL is green, a type-5 time red, and a type-9 time white.
  EXPECT_EQ(format(0, "15/12").foreground().color(), QColor(0xC4, 0x00, 0xC4)) << "type 3 purple";
  EXPECT_EQ(format(0, "ES").foreground().color(), QColor(0xFF, 0, 0)) << "ES group red";
  EXPECT_EQ(format(0, "scende").foreground().color(), QColor(0xFF, 0, 0));
  EXPECT_EQ(format(0, "scende").fontWeight(), QFont::Bold);
  EXPECT_EQ(format(0, "scende").fontPointSize(), 11);
  EXPECT_EQ(format(0, "sopra").fontPointSize(), 9);
  EXPECT_EQ(format(0, "sopra").foreground().color(), QColor(Qt::white));
  EXPECT_EQ(format(1, "GBL").foreground().color(), QColor(0, 0xFF, 0));
  EXPECT_EQ(format(1, "15/12").foreground().color(), QColor(0xFF, 0, 0)) << "type 5 red";
  EXPECT_EQ(format(2, "15/12").foreground().color(), QColor(Qt::white)) << "type 9 white";
  EXPECT_EQ(host_.size(), QSize(500, 500)) << "the first load sizes a new window";
}

TEST_F(SignalList, AVersionWithALineThatDoesNotReadIsNotShown) {
  struct BadCase {
    const char* name;
    std::string line;
    bool alertsOn;
  };
  // One unreadable line rejects the whole version. The good first line, 1 s old, is not shown
  // either, and with slot 1 naming ES for any type it still rings nothing in the case run with
  // alerts on.
  const std::vector<BadCase> cases = {
      {"ThreeFields", "15/1210:00:00|ES|3", false},
      {"TypeNotANumber", "15/1210:00:00|ES|x3|t", false},
      {"TimeThatDoesNotRead", "15/12xx|ES|3|t", true},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.name);
    qv::CurProfile.AL_FiltriVolumi1MinutoEnable = c.alertsOn;
    Slot(1, "ES", "", "s1.wav");
    http_.Serve(SignalPath, {.body = Signal(1, "ES", "3") + "\r\n" + c.line + "\r\n"});
    player_.played.clear();
    auto* f = New();
    EXPECT_FALSE(Check(*f));
    EXPECT_TRUE(f->RC->toPlainText().isEmpty());
    EXPECT_TRUE(player_.played.empty());
  }
}

TEST_F(SignalList, LastModifiedDecidesTheDownload) {
  // HttpDate turns epoch seconds into a Last-Modified header value; each new value marks a new
  // version.
  const std::string lm = qvtest::HttpTestServer::HttpDate(1765000000);
  Slot(2, "ES", "3", "s2.wav");
  http_.Serve(SignalPath, {.body = Signal(5, "ES", "3") + "\r\n", .lastModified = lm});
  auto* f = New();
  ASSERT_TRUE(Check(*f));
  EXPECT_EQ(Gets(), 1);
  EXPECT_EQ(player_.played, std::vector<std::string>{"s2.wav"});
  // Unchanged: no GET, the list stays, the sound does not repeat, the copy stays.
  const std::string copy = qvtest::ReadFile(Local(TfraGFiltri1Minuto::FileName).string());
  ASSERT_TRUE(Check(*f));
  EXPECT_EQ(Gets(), 1);
  EXPECT_EQ(player_.played.size(), 1u);
  EXPECT_EQ(f->RC->document()->blockCount(), 2);
  EXPECT_EQ(qvtest::ReadFile(Local(TfraGFiltri1Minuto::FileName).string()), copy);

  // A new version whose GET breaks is fetched again at the next check; meanwhile the list
  // shown stays and the status says since when.
  const std::string lm2 = qvtest::HttpTestServer::HttpDate(1765000600);
  // Because the broken run does not record lm2, the good answer below with the same lm2 is still
  // fetched. That makes three GETs: the first, the broken one and this one.
  http_.Serve(SignalPath, {.body = std::string(3000, 'x'), .fault = Fault::ShortBody, .lastModified = lm2});
  EXPECT_FALSE(Check(*f));
  EXPECT_EQ(f->RC->document()->blockCount(), 2);
  // rfind(prefix, 0) == 0 tests that the status begins with the prefix.
  EXPECT_EQ(f->StatusBar()->Text(1).rfind("Dati non aggiornati dalle ", 0), 0u) << f->StatusBar()->Text(1);
  http_.Serve(SignalPath, {.body = Signal(5, "NQ", "2") + "\r\n", .lastModified = lm2});
  ASSERT_TRUE(Check(*f));
  EXPECT_EQ(Gets(), 3);
  EXPECT_TRUE(f->RC->toPlainText().contains("NQ"));

  // No Last-Modified at all: every check downloads.
  http_.Serve(SignalPath, {.body = Signal(5, "NQ", "2") + "\r\n"});
  ASSERT_TRUE(Check(*f));
  ASSERT_TRUE(Check(*f));
  EXPECT_EQ(Gets(), 5);
}

// The list is asked for as the window opens (it shows at once, not up to a minute later),
// then by the timer at second 12 only.
TEST_F(SignalList, TheWindowAsksAsItOpensThenTheTimerAtSecondTwelveOnly) {
  http_.Serve(SignalPath, {.body = Signal(100, "ES", "3") + "\r\n"});
  host_.resize(300, 200);
  // At second 40 the window still loads at once; the timer is not waited for.
  clock_.now = EncodeDateTime(2026, 12, 15, 10, 30, 40, 0);
  auto* f = New(true);
  EXPECT_TRUE(f->TmrTuning->isActive());
  ASSERT_TRUE(qvtest::WaitFor([&] { return !f->DownloadBusy() && f->RC->toPlainText().contains("ES"); }));
  EXPECT_EQ(Gets(), 1);
  // At 10:31:11 a tick starts nothing.
  clock_.now = EncodeDateTime(2026, 12, 15, 10, 31, 11, 0);
  f->TmrTuningTimer();
  EXPECT_FALSE(f->DownloadBusy());
  // At second 12, 400 ms in, a tick starts a download. A second tick in that second does not add
  // one, and neither does the click while busy: Gets stays at 2.
  clock_.now = EncodeDateTime(2026, 12, 15, 10, 31, 12, 400);
  std::optional<bool> outcome;
  QObject::connect(f->Download(), &qv::TServerDownload::RunFinished, [&](bool ok) { outcome = ok; });
  f->TmrTuningTimer();
  EXPECT_TRUE(f->DownloadBusy());
  f->TmrTuningTimer();  // a second tick within the second starts nothing more
  f->btnRefreshClick();
  ASSERT_TRUE(qvtest::WaitFor([&] { return outcome.has_value(); }));
  EXPECT_EQ(Gets(), 2);
  EXPECT_EQ(host_.size(), QSize(300, 200)) << "a restored window keeps its size";
  EXPECT_FALSE(f->Download()->Timer()->isActive()) << "nothing but the tuning timer asks";
}

TEST_F(SignalList, BadAnswersKeepTheListSayWhyAndTheLoopTurns) {
  struct BadAnswer {
    const char* name;
    HttpRoute route;
  };
  // The Huge case generates 4 << 20 bytes, which is 4 MiB.
  const std::vector<BadAnswer> cases = {
      {"TimeOut", {.body = "x", .fault = Fault::StallBefore}},
      {"NotFound", {.status = 404}},
      {"Truncated", {.body = std::string(3000, 'x'), .fault = Fault::ShortBody}},
      {"Huge", {.generatedBytes = 4 << 20}},
  };
  for (const BadAnswer& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case first loads a good list into a fresh window, so there is something to keep.
    http_.Serve(SignalPath, {.body = Signal(100, "ES", "3") + "\r\n"});
    auto* f = New();
    ASSERT_TRUE(Check(*f));
    ASSERT_FALSE(f->RC->toPlainText().isEmpty());
    http_.Serve(SignalPath, c.route);
    // LongestPause tracks the longest stall of the event loop during the failing check; each bad
    // answer must stay within the 500 ms budget.
    qvtest::LongestPause pause;
    EXPECT_FALSE(Check(*f));
    EXPECT_LT(pause.Ms(), qvtest::BudgetMs(500));
    EXPECT_TRUE(f->RC->toPlainText().contains("ES")) << "the list shown stays";
    EXPECT_EQ(f->StatusBar()->Text(1), f->Download()->StaleText());
    EXPECT_EQ(f->StatusBar()->Text(1).rfind("Dati non aggiornati dalle ", 0), 0u);
    EXPECT_TRUE(f->TmrTuning->isActive()) << "the next check at the next second 12";
  }
}

// Newest first, the list loses its oldest signal; before the day's first signal it is
// empty: a one-off answer so is refused (the list shown stays, the status says since
// when), also when "Refresh" asks again at once; the same answer at the next check, a
// period later, is the server's list and shows, an empty one as an empty list. A line
// break alone stays a cut however often it comes.
TEST_F(SignalList, AShorterOrEmptyListIsShownWhenTheServerRepeatsIt) {
  // Ages of 100, 200 and 300 s put ES first and GC, the oldest, last. Each serve below moves
  // Last-Modified by 60 s, so each is a new version.
  const std::string es = Signal(100, "ES", "3"), nq = Signal(200, "NQ", "2"), gc = Signal(300, "GC", "5");
  auto serve = [&](const std::string& body, std::time_t modified) {
    http_.Serve(SignalPath, {.body = body, .lastModified = qvtest::HttpTestServer::HttpDate(modified)});
  };
  serve(es + "\r\n" + nq + "\r\n" + gc + "\r\n", 1765000000);
  host_.resize(500, 400);
  host_.show();
  auto* f = New();
  EXPECT_EQ(f->Download()->ShorterApartMs, 59000) << "the next minute's check, its tick early";
  const auto apart = std::chrono::milliseconds(qvtest::BudgetMs(200));
  // The 59000 ms gap is cut to the budget, so nextCheck reaches the next check by pumping that gap
  // plus 50 ms.
  f->Download()->ShorterApartMs = static_cast<int>(apart.count());
  auto nextCheck = [&] { qvtest::Pump(apart + std::chrono::milliseconds(50)); };
  ASSERT_TRUE(Check(*f));
  ASSERT_TRUE(f->RC->toPlainText().contains("GC"));
  // After 50 ms of pumping for paint, this counts viewport pixels far enough from black to read;
  // more than 100 means text is drawn.
  auto painted = [&] {
    qvtest::Pump(std::chrono::milliseconds(50));
    const QImage shot = qvtest::Grabbed(*f->RC->viewport());
    return qvtest::PixelsUnlike(shot, shot.rect(), Qt::black, qvtest::kReadableDistance);
  };
  EXPECT_GT(painted(), 100);

  // Dropping GC shortens the list. It is refused at first and again at once, and accepted after
  // the gap, which also clears the stale status.
  serve(es + "\r\n" + nq + "\r\n", 1765000060);
  EXPECT_FALSE(Check(*f)) << "once: refused as cut";
  EXPECT_TRUE(f->RC->toPlainText().contains("GC"));
  EXPECT_EQ(f->StatusBar()->Text(1).rfind("Dati non aggiornati dalle ", 0), 0u) << f->StatusBar()->Text(1);
  EXPECT_FALSE(Check(*f)) << "the same at once";
  EXPECT_TRUE(f->RC->toPlainText().contains("GC"));
  nextCheck();
  EXPECT_TRUE(Check(*f)) << "the same at the next check";
  EXPECT_FALSE(f->RC->toPlainText().contains("GC"));
  EXPECT_TRUE(f->RC->toPlainText().contains("NQ"));
  EXPECT_EQ(f->StatusBar()->Text(1).find("Dati non aggiornati"), std::string::npos) << f->StatusBar()->Text(1);

  // An empty body follows the same rule. Once accepted, it also empties the saved copy on disk.
  serve("", 1765000120);
  EXPECT_FALSE(Check(*f));
  EXPECT_TRUE(f->RC->toPlainText().contains("ES"));
  nextCheck();
  EXPECT_TRUE(Check(*f));
  EXPECT_TRUE(f->RC->toPlainText().isEmpty()) << "an empty list";
  EXPECT_EQ(painted(), 0) << "nothing painted on the list";
  EXPECT_EQ(qvtest::ReadFile(Local(TfraGFiltri1Minuto::FileName).string()), "");
  EXPECT_EQ(f->StatusBar()->Text(1).find("Dati non aggiornati"), std::string::npos) << f->StatusBar()->Text(1);

  // A lone line break is refused even after the gap.
  serve("\r\n", 1765000180);
  EXPECT_FALSE(Check(*f));
  nextCheck();
  EXPECT_FALSE(Check(*f));
  // A list that is not shorter is taken on the first check.
  serve(es + "\r\n", 1765000240);
  EXPECT_TRUE(Check(*f)) << "a list that grew: at once";
  EXPECT_TRUE(f->RC->toPlainText().contains("ES"));
  EXPECT_GT(painted(), 100);
}

// Empty fields are kept, a trailing one included, and so are blanks. Empty input yields one empty
// field.
TEST(SignalListParts, SplitOnChar) {
  using V = std::vector<std::string>;
  EXPECT_EQ(TfraGFiltri1Minuto::SplitOnChar('|', ""), V{""});
  EXPECT_EQ(TfraGFiltri1Minuto::SplitOnChar('|', "a||b|"), (V{"a", "", "b", ""}));
  EXPECT_EQ(TfraGFiltri1Minuto::SplitOnChar('|', " a b |c"), (V{" a b ", "c"}));
}

// The tables hold red in the low byte: ToQColor turns 0x4080FF into red 0xFF, green 0x80 and blue
// 0x40. A type, product or word not in a table gives 0xFFFFFF, white.
TEST(SignalListParts, ColourTables) {
  EXPECT_EQ(TfraGFiltri1Minuto::SignalTypeColor(2), 0x00FFFFu);
  EXPECT_EQ(TfraGFiltri1Minuto::SignalTypeColor(4), 0x4080FFu);
  EXPECT_EQ(TfraGFiltri1Minuto::SignalTypeColor(7), 0xFFFF00u);
  EXPECT_EQ(TfraGFiltri1Minuto::SignalTypeColor(13), 0xFFFFFFu);
  EXPECT_EQ(TfraGFiltri1Minuto::ProductGroupColor("RTY"), 0x0000FFu);
  EXPECT_EQ(TfraGFiltri1Minuto::ProductGroupColor("HG"), 0xFFFF00u);
  EXPECT_EQ(TfraGFiltri1Minuto::ProductGroupColor("AUD"), 0x00FFFFu);
  EXPECT_EQ(TfraGFiltri1Minuto::ProductGroupColor("es"), 0xFFFFFFu) << "exact, case-sensitive";
  EXPECT_EQ(TfraGFiltri1Minuto::TrendWordColor("SALE"), 0x00FF00u);
  EXPECT_EQ(TfraGFiltri1Minuto::TrendWordColor("giu"), 0xFFFFFFu);
  EXPECT_EQ(TfraGFiltri1Minuto::ToQColor(0x4080FF), QColor(0xFF, 0x80, 0x40));
}

}  // namespace
