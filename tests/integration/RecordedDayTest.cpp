// One trading day of two instruments pushed by the IW T3 test peer through the source in
// recorder mode: the store records it while a line chart, a "Barre A" chart and an
// "Ist 5 giorni" chart of each instrument draw it live. At the end of the day charts of
// the same styles opened from the store, and offline charts fed by the replay at every
// speed, must hold the live charts' engine arrays; the recorder's bars must be the live
// bar chart's bars.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDate>
#include <QTime>
#include <QDateEdit>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ChartTestKit.h"
#include "FrameServices.h"
#include "T3ChartSource.h"
#include "TCalcClass.h"
#include "TfraGHLOC.h"
#include "TfraGIstBase.h"
#include "TfraGLineare.h"
#include "TfrmContainer.h"
#include "TfrmTelecomando.h"
#include "app/Globals.h"
#include "db/Connection.h"
#include "dispatch/ChartDefaults.h"
#include "dispatch/SelectedGraph.h"
#include "dispatch/SymbolMaster.h"
#include "dispatch/TSubscribeItems.h"
#include "peers/t3/T3LineServer.h"
#include "sources/TCommonDataClass.h"
#include "sources/TIWClass.h"
#include "sources/WindowSearches.h"
#include "store/ReaderThreads.h"
#include "store/TQVDatabase.h"
#include "store/TRecorder.h"
#include "store/TReplay.h"
#include "support/EventLoop.h"
#include "support/GuiApp.h"
#include "support/TestDatabase.h"
#include "util/DateTimeSerial.h"
#include "util/Text.h"
#include "support/NamedChild.h"

namespace qv {
namespace {

using namespace std::chrono_literals;
using qvtest::WaitFor;

// The day's time for the source's line stamps and the frames' history windows alike.
class TDayClock final : public IClock, public ISourceClock {
 public:
  DateTime Now() const override { return t.load(); }
  std::atomic<DateTime> t{0};
};

// ---- the scripted day ----

const DateTime Day = EncodeDate(2026, 3, 4);  // a Wednesday
const DateTime Open1 = EncodeTime(9, 0, 0, 0), Close1 = EncodeTime(17, 30, 0, 0);
const DateTime BandFrom = EncodeTime(12, 0, 0, 0), BandTo = EncodeTime(12, 30, 0, 0);
constexpr Volume BlockSize = 100;
constexpr int Groups = 600;             // moments of the session, 51 s apart
constexpr int FallAt = 100;             // the cumulative volume falls by 40
constexpr int BlockOutsideAt = 150;     // a jump of 150 at 11:07: a block trade
constexpr int BlockInsideAt = 220;      // a jump of 150 at 12:07, inside the band: a trade
constexpr int QuotesFrom = 400, QuotesTo = 430;  // quotes only

struct TInstrument {
  const char* code;
  double price;  // first price
  double tick;
};
const TInstrument Instruments[] = {{"FDAX", 4500, 0.5}, {"FESX", 5000, 1}};
constexpr int InstrumentCount = 2;

struct TFeedLine {
  int instrument;
  std::string text;
};
// The lines of one moment, sent together: they share the source's time stamp.
struct TFeedGroup {
  DateTime time;
  std::vector<TFeedLine> lines;
};

// What the source holds once a group is applied: the last trade's volume and quotes.
struct TFeedState {
  Volume cum = 0;
  double bid = 0, ask = 0;
};

class TDayScript {
 public:
  TDayScript() {
    for (int i = 0; i < InstrumentCount; ++i) {
      mid_[i] = Instruments[i].price;
      state_[i].cum = 10 + 7 * i;
    }
    // Before the open: the first line of a run only sets the quotes.
    TFeedGroup first{Day + EncodeTime(8, 59, 0, 0), {}};
    for (int i = 0; i < InstrumentCount; ++i) Quote(first, i, 0);
    groups.push_back(first);
    for (int g = 0; g <= Groups; ++g) {
      // The last moment is the session's close itself.
      TFeedGroup group{g == Groups ? Day + Close1 : Day + Open1 + g * 51.0 / 86400, {}};
      for (int i = 0; i < InstrumentCount; ++i) Moment(group, i, g);
      groups.push_back(group);
    }
  }

  std::vector<TFeedGroup> groups;
  std::vector<TFeedState> after;  // per group and instrument, as the group leaves them

 private:
  int Next(int n) {
    seed_ = seed_ * 1103515245u + 12345u;
    return static_cast<int>((seed_ >> 16) % static_cast<unsigned>(n));
  }
  std::string Item(int i) const { return std::string("IW.") + Instruments[i].code; }
  static std::string Num(double v) { return FloatToText(v); }

  void Quote(TFeedGroup& group, int i, int shift) {
    const double tick = Instruments[i].tick;
    mid_[i] += shift * tick;
    TFeedState& s = state_[i];
    // Both sides move on every quote line, so that each one reaches the charts.
    double bid = mid_[i] - tick * (1 + Next(2)), ask = mid_[i] + tick * (1 + Next(2));
    if (bid == s.bid) bid -= tick;
    if (ask == s.ask) ask += tick;
    s.bid = bid;
    s.ask = ask;
    group.lines.push_back({i, Item(i) + "|" + Num(ask) + "|" + Num(bid) + "||"});
  }

  void Trade(TFeedGroup& group, int i, Volume size) {
    TFeedState& s = state_[i];
    s.cum += size;
    // Mostly at the bid or at the ask, now and then inside.
    const int where = Next(5);
    const double price = where < 2 ? s.bid : where < 4 ? s.ask : mid_[i];
    group.lines.push_back({i, Item(i) + "|" + Num(s.ask) + "|" + Num(s.bid) + "|" + Num(price) + "|" +
                                  std::to_string(s.cum)});
  }

  void Moment(TFeedGroup& group, int i, int g) {
    if (g >= QuotesFrom && g < QuotesTo) {
      Quote(group, i, Next(3) - 1);
    } else if (g == FallAt) {
      Trade(group, i, -40);
    } else if (g == BlockOutsideAt || g == BlockInsideAt) {
      Trade(group, i, 150);
    } else {
      if (Next(3) == 0) Quote(group, i, Next(3) - 1);
      // Two trades of one moment now and then: the same time stamp.
      const int trades = 1 + (Next(4) == 0);
      for (int k = 0; k < trades; ++k) Trade(group, i, 1 + Next(12));
    }
    after.push_back(state_[i]);
  }

  unsigned seed_ = 20260304;
  double mid_[InstrumentCount] = {};
  TFeedState state_[InstrumentCount];
};

// ---- the engine arrays a chart shows, by name ----

using TArrays = std::map<std::string, std::vector<double>>;

template <class T>
std::vector<double> AsDoubles(const std::vector<T>& v, std::size_t n) {
  return std::vector<double>(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(std::min(n, v.size())));
}

void AddProfile(TArrays& a, const std::string& name, const TArrIstOggiIeri& s) {
  a[name + ".Prezzi"] = s.Prezzi;
  a[name + ".Volumi"] = s.Volumi;
  a[name + ".stats"] = {s.High,         s.Low,        s.MaxVolume,   s.LastPrice,   s.TotVolume,
                        s.Data,         s.OP1,        s.OP2,         s.CL1,         s.CL2,
                        double(s.POCIndex), double(s.VALowIndex), double(s.VAHighIndex), s.VolBelowPOC,
                        s.VolAbovePOC,  s.ValueAreaTarget, double(s.Empty)};
}

const char* const PointArrayNames[] = {
    "PointIndex",     "PointPrice",      "PointColour",        "ArTotVolume",           "PointVolume",
    "PointTime",      "PointSide",       "PointTAB",           "PointMM",               "PointMMToday",
    "PointBollUP",    "PointBollDOWN",   "PointBPV",           "PointBVPRT",            "PointBVPRT2",
    "PointAccelerazione", "PointAccColour", "PointSommaVol10", "PointSommaVol10Colour", "PointSomma30Minuti",
    "PointPressBook"};

TArrays LineArrays(TCalcClass& e) {
  TArrays a;
  const auto n = static_cast<std::size_t>(e.PointCount);
  std::size_t k = 0;
  e.ForEachPointArray([&](const auto& v) { a[PointArrayNames[k++]] = AsDoubles(v, n); });
  const auto bars = static_cast<std::size_t>(e.TickBarCount);
  const std::pair<const char*, const std::vector<double>*> studies[] = {
      {"LineBuyVolume", &e.LineBuyVolume}, {"LineSellVolume", &e.LineSellVolume}, {"LineDelta", &e.LineDelta},
      {"LineCumDelta", &e.LineCumDelta},   {"LineTotVolume", &e.LineTotVolume}};
  for (const auto& [name, v] : studies) a[name] = AsDoubles(*v, bars);
  a["totals"] = {double(e.PointCount), double(e.TickBarCount), double(e.VolumeDropTotal), double(e.VolumeSkipTotal),
                 e.LastPrice, e.LastTime};
  AddProfile(a, "IstoOggi", e.IstoOggi);
  return a;
}

TArrays BarArrays(const TCalcClass& e) {
  TArrays a;
  const auto n = static_cast<std::size_t>(e.BarCount);
  const std::pair<const char*, const std::vector<double>*> arrays[] = {
      {"BarOpen", &e.BarOpen},     {"BarHigh", &e.BarHigh},       {"BarLow", &e.BarLow},
      {"BarClose", &e.BarClose},   {"BarTime", &e.BarTime},       {"BarVolume", &e.BarVolume},
      {"BarCumVolume", &e.BarCumVolume}, {"BarVWap", &e.BarVWap}, {"HAOpen", &e.HAOpen},
      {"HAHigh", &e.HAHigh},       {"HALow", &e.HALow},           {"HAClose", &e.HAClose},
      {"CloseMM", &e.CloseMM},     {"BoolUP", &e.BoolUP},         {"BoolDOWN", &e.BoolDOWN},
      {"RealBollingerM", &e.RealBollingerM}, {"RealBollingerUP", &e.RealBollingerUP},
      {"RealBollingerDOWN", &e.RealBollingerDOWN}, {"Volatility", &e.Volatility},
      {"AccelerazioneBarre", &e.AccelerazioneBarre}, {"BarVSI", &e.BarVSI},
      {"ResLev1", &e.ResLev1},     {"SupLev1", &e.SupLev1},       {"ResLev2", &e.ResLev2},
      {"SupLev2", &e.SupLev2},     {"ResLev3", &e.ResLev3},       {"SupLev3", &e.SupLev3}};
  for (const auto& [name, v] : arrays) a[name] = AsDoubles(*v, n);
  a["totals"] = {double(e.BarCount), double(e.LastCumVolume), e.LastPrice};
  return a;
}

TArrays ProfileArrays(const TCalcClass& e) {
  TArrays a;
  for (std::size_t i = 0; i < e.Isto5.size(); ++i) AddProfile(a, "Isto5[" + std::to_string(i) + "]", e.Isto5[i]);
  a["current"] = {double(e.IstoCurrent)};
  return a;
}

enum class TKind { Line, Bars, Profile };
const GStyle KindStyle[] = {LINEARE, CVBARS_A, IST_5};

TArrays ArraysOf(TKind kind, TfraGBase* f) {
  TCalcClass& e = *f->Engine();
  switch (kind) {
    case TKind::Line: return LineArrays(e);
    case TKind::Bars: return BarArrays(e);
    case TKind::Profile: return ProfileArrays(e);
  }
  return {};
}

// Where a way of drawing differs from the live chart on purpose: the arrays left out of
// the exact comparison, each checked for the difference it is meant to be.
enum class TCheck {
  Throttled,  // a live value that differs repeats the point before, computed less than 500 ms earlier
};
struct TByDesign {
  TKind kind;
  const char* array;
  TCheck check;
  const char* reason;
};
const TByDesign ByDesign[] = {
    {TKind::Line, "PointAccelerazione", TCheck::Throttled,
     "a live point within 500 ms of the last full computation repeats the values; stored and replayed rows are "
     "computed in full"},
    {TKind::Line, "PointSommaVol10", TCheck::Throttled, "as the acceleration"},
};

const TByDesign* FindByDesign(TKind kind, const std::string& array) {
  for (const TByDesign& d : ByDesign)
    if (d.kind == kind && d.array == array) return &d;
  return nullptr;
}

void ExpectDifferenceByDesign(const TByDesign& d, const TArrays& live, const std::vector<double>& other) {
  const std::vector<double>& v = live.at(d.array);
  const std::vector<double>& time = live.at("PointTime");
  int differing = 0;
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (v[i] == other[i]) continue;
    ++differing;
    ASSERT_GT(i, 0u);
    EXPECT_EQ(v[i], v[i - 1]) << d.array << " " << i;
    EXPECT_LT((time[i] - time[i - 1]) * MSecsPerDay, 500) << d.array << " " << i;
  }
  // The day has trades of one moment: the difference shows.
  EXPECT_GT(differing, 0) << d.array;
}

void ExpectSameArrays(TKind kind, const std::string& path, const TArrays& live, const TArrays& other) {
  ASSERT_EQ(live.size(), other.size());
  for (const auto& [name, values] : live) {
    SCOPED_TRACE(path + " " + name);
    const std::vector<double>& o = other.at(name);
    ASSERT_EQ(values.size(), o.size());
    if (const TByDesign* d = FindByDesign(kind, name)) {
      ExpectDifferenceByDesign(*d, live, o);
      continue;
    }
    std::size_t first = values.size();
    for (std::size_t i = 0; i < values.size() && first == values.size(); ++i)
      if (!(values[i] == o[i]) && !(values[i] != values[i] && o[i] != o[i])) first = i;
    EXPECT_EQ(first, values.size()) << "first difference at " << first << ": live " << values[first] << ", "
                                    << path << " " << o[first];
  }
}

// ---- windows ----


TfrmContainer* OpenChart(TKind kind, int instrument, bool offline = false, DateTime offlineStart = 0) {
  TSelectedGraph r;
  r.Confirmed = true;
  r.Style = KindStyle[static_cast<int>(kind)];
  r.SymbolIndex = instrument;
  r.Symbol = SymbolMaster[static_cast<std::size_t>(instrument)];
  r.Offline = offline;
  r.OfflineStart = offlineStart;
  r.Info.ToolBarVisible = true;
  SetDefaultChartSettings(r);
  r.DateTo = offline ? offlineStart : Day + 1 - 1e-9;
  r.DateFrom = r.DateTo - 10;
  if (offline) OfflineSymbolIndex = instrument;
  return TfrmContainer::Open(r, nullptr, false);
}

// The charts of one way of drawing: [kind][instrument].
struct TDesk {
  TfrmContainer* w[3][InstrumentCount] = {};
  TfraGBase* Frame(TKind k, int i) const { return w[static_cast<int>(k)][i]->Frames.at(0); }

  void Open(bool offline = false, DateTime offlineStart = 0) {
    for (TKind k : {TKind::Line, TKind::Bars, TKind::Profile})
      for (int i = 0; i < InstrumentCount; ++i) w[static_cast<int>(k)][i] = OpenChart(k, i, offline, offlineStart);
  }
  bool Loaded() const {
    for (TKind k : {TKind::Line, TKind::Bars, TKind::Profile})
      for (int i = 0; i < InstrumentCount; ++i)
        if (!Frame(k, i)->LoadEnded()) return false;
    return true;
  }
  void Close() {
    for (auto& row : w)
      for (TfrmContainer*& c : row)
        if (c) c->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    *this = {};
  }
};

// Fires on the next turn of the event loop whatever the delay asked, and keeps the delays:
// a day replayed at 160 ms a row would take minutes.
class TFastReplayTimer final : public IReplayTimer {
 public:
  TFastReplayTimer() {
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      auto f = std::move(fire_);
      fire_ = nullptr;
      if (f) f();
    });
  }
  void Start(int ms, std::function<void()> fire) override {
    delays.insert(ms);
    fire_ = std::move(fire);
    timer_.start(0);
  }
  void Cancel() override {
    timer_.stop();
    fire_ = nullptr;
  }
  std::set<int> delays;

 private:
  QTimer timer_;
  std::function<void()> fire_;
};

class RecordedDayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qvtest::GuiApp();
    clock.t = Day + EncodeTime(8, 55, 0, 0);
    InstallEngineServices({&clock, nullptr, nullptr, nullptr});
    ClearSymbolMaster();
    for (const TInstrument& in : Instruments) {
      TRecSymbol s = qvtest::Instrument(in.code, 2, 1);
      s.BlockTrade = BlockSize;
      s.NumDecimali = in.tick < 1 ? 1 : 0;
      s.OraOpen1 = s.OraOpen2 = s.SessionOpen = Open1;
      s.OraClose1 = Close1;
      s.OraClose2 = s.SessionClose = EncodeTime(17, 35, 0, 0);
      SymbolMaster.push_back(s);
    }
    BlockTradeBands = {BandFrom, BandTo};
    ResetRTItems();
    ResetOfflineItems();
    ActiveSource = TActiveSource::None;
  }
  void TearDown() override {
    live.Close();
    other.Close();
    ConnectT3Open(false);
    source.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SetRegisterStoreHook(nullptr);
    ReaderThreads::Instance().CancelAndJoinAll();
    delete Store;
    Store = nullptr;
  }

  // The source in recorder mode registers the store on both instruments; the live charts
  // open before the first line.
  void StartTheDay() {
    db = std::make_unique<qvtest::TestDatabase>();
    Store = new TQVDatabase();
    Store->UseConnectionSettings(db->Settings());
    SetRegisterStoreHook([] { Store->RegisterStore(); });
    source = qvtest::ConnectToT3Peer(server, &clock, TProgramMode::Recorder);
    ASSERT_TRUE(WaitFor([] { return ActiveSource == TActiveSource::IWT3Open; }));
    for (const TInstrument& in : Instruments) ASSERT_TRUE(server.WaitForSubscription(std::string("IW.") + in.code, 5000));
    ASSERT_EQ(RTItems.Count, InstrumentCount);
    ASSERT_NE(Store->Recorder(), nullptr);
    ASSERT_EQ(Store->Recorder()->Registrations().size(), static_cast<std::size_t>(InstrumentCount));
    live.Open();
    ASSERT_TRUE(WaitFor([&] { return live.Loaded(); }, 20000));
  }

  // Every group at its own time; the next one waits until the source applied this one.
  void PlayTheDay() {
    std::size_t k = 0;
    for (const TFeedGroup& g : script.groups) {
      clock.t = g.time;
      source->OnWatchdogTimer();  // the source's band flag follows the clock at once
      std::map<int, std::vector<std::string>> byItem;
      for (const TFeedLine& l : g.lines) byItem[l.instrument].push_back(l.text);
      for (const auto& [i, lines] : byItem) ASSERT_TRUE(server.SendLines(std::string("IW.") + Instruments[i].code, lines));
      if (k == 0) {
        // The first line of the run only sets quotes; its group is the quotes before the open.
        ASSERT_TRUE(WaitFor([&] { return RTItems.BlockBA[0].Bid != 0 && RTItems.BlockBA[1].Bid != 0; }));
        k += InstrumentCount;
        continue;
      }
      const TFeedState* after = &script.after[k - InstrumentCount];
      ASSERT_TRUE(WaitFor([&] {
        for (int i = 0; i < InstrumentCount; ++i) {
          if (RTItems.BlockRT[i].CumVolume != after[i].cum || RTItems.BlockBA[i].Bid != after[i].bid ||
              RTItems.BlockBA[i].Ask != after[i].ask)
            return false;
        }
        return true;
      })) << "group at " << FormatDateTime("hh:nn:ss", g.time);
      k += InstrumentCount;
    }
    ASSERT_TRUE(Store->Recorder()->Queue().WaitIdle(60s));
    // Whatever the repaint throttle still holds reaches the screen.
    ASSERT_TRUE(WaitFor([&] { return !qvtest::Child<QTimer>(live.Frame(TKind::Line, 0), "TmrRepaint")->isActive(); }, 3000));
  }

  TDayClock clock;
  TDayScript script;
  std::unique_ptr<qvtest::TestDatabase> db;
  peers::TT3LineServer server;
  std::unique_ptr<TIWClass> source;
  TDesk live, other;
};

// The recorder's bars of one series, in the order they were written.
TArrays StoredBars(const qvtest::TestDatabase& db, const char* code) {
  db::Connection c;
  c.Open(db.Settings());
  db::Statement st = c.Prepare("SELECT OP, HI, LO, CL, Data FROM barreA WHERE CodIB = ? ORDER BY Id");
  st.BindText(0, code);
  db::Result r = st.Query();
  TArrays a;
  while (r.Next())
    for (auto [name, column] : {std::pair{"BarOpen", 0}, {"BarHigh", 1}, {"BarLow", 2}, {"BarClose", 3}, {"BarTime", 4}})
      a[name].push_back(r.Float(column));
  return a;
}

const char* const BarFields[] = {"BarOpen", "BarHigh", "BarLow", "BarClose", "BarTime"};

// The bars the recorder wrote against the chart's (the last one still open). The store's
// bar rule and the chart's differ on purpose in two points:
// - a bar closed by a trade with contracts inside it: the recorder stamps it with that
//   trade's time, the chart keeps the time of the trade before;
// - a trade that closes a bar with one contract or none inside it: the recorder leaves its
//   price out and opens the next bar at the closed bar's close, the chart opens the next
//   bar at that trade's price (and takes the price into the closing bar for one contract);
// Every bar not next to such a close is the chart's bar exactly, after a fall of the day
// volume as before it: both take the trade after the fall with its own size.
void ExpectRecordedBars(const TArrays& stored, const TArrays& shown) {
  const std::size_t n = shown.at("BarOpen").size() - 1;
  for (const char* f : BarFields) ASSERT_EQ(stored.at(f).size(), n) << f;
  auto S = [&](const char* f, std::size_t k) { return stored.at(f)[k]; };
  auto C = [&](const char* f, std::size_t k) { return shown.at(f)[k]; };
  std::set<std::size_t> edge;  // bars after which the two opened differently
  for (std::size_t k = 0; k + 1 < n; ++k) {
    EXPECT_EQ(S("BarOpen", k + 1), S("BarClose", k)) << "bar " << k;
    if (S("BarOpen", k + 1) != C("BarOpen", k + 1)) edge.insert(k);
  }
  int same = 0;
  for (std::size_t k = 0; k < n; ++k) {
    EXPECT_GE(S("BarTime", k), C("BarTime", k)) << "bar " << k;
    if (edge.count(k) || (k > 0 && edge.count(k - 1))) continue;
    ++same;
    for (const char* f : {"BarOpen", "BarHigh", "BarLow", "BarClose"}) EXPECT_EQ(S(f, k), C(f, k)) << f << " bar " << k;
  }
  EXPECT_GE(same, 2);
}

void ExpectDesksAlike(const TDesk& live, const TDesk& other, const std::string& path) {
  for (TKind k : {TKind::Line, TKind::Bars, TKind::Profile})
    for (int i = 0; i < InstrumentCount; ++i) {
      SCOPED_TRACE(std::string(Instruments[i].code) + " style " + std::to_string(KindStyle[static_cast<int>(k)]));
      ExpectSameArrays(k, path, ArraysOf(k, live.Frame(k, i)), ArraysOf(k, other.Frame(k, i)));
    }
}

TEST_F(RecordedDayTest, ARecordedDayRedrawsAndReplaysIntoTheChartsItDrewLive) {
  QV_SKIP_WITHOUT_TEST_DB();
  ASSERT_NO_FATAL_FAILURE(StartTheDay());
  ASSERT_NO_FATAL_FAILURE(PlayTheDay());
  // What the day holds: a fall, one block trade outside the band, none inside it.
  for (int i = 0; i < InstrumentCount; ++i) {
    const TCalcClass& e = *live.Frame(TKind::Line, i)->Engine();
    // The source says where the trade after the fall rises from: the fall is counted whole and
    // the trade with its own size.
    EXPECT_EQ(e.VolumeDropTotal, 40);
    EXPECT_EQ(e.VolumeSkipTotal, 150);
    EXPECT_GT(e.PointCount, 600);
    EXPECT_EQ(e.PointTime.back(), Day + Close1);
    EXPECT_GT(live.Frame(TKind::Bars, i)->Engine()->BarCount, 15);
  }

  // 1. Charts of the same styles opened from the store.
  clock.t = Day + EncodeTime(17, 45, 0, 0);
  other.Open();
  ASSERT_TRUE(WaitFor([&] { return other.Loaded(); }, 20000));
  ExpectDesksAlike(live, other, "store");
  other.Close();

  // 3. The recorder's bars against the live chart's.
  for (int i = 0; i < InstrumentCount; ++i) {
    SCOPED_TRACE(Instruments[i].code);
    ExpectRecordedBars(StoredBars(*db, Instruments[i].code), BarArrays(*live.Frame(TKind::Bars, i)->Engine()));
  }

  // 2. The day replayed through the remote control into offline charts, at every speed:
  // the fastest on the store's own replay and timer, the others on a timer that does not
  // wait (their delays are checked instead).
  TFastReplayTimer fast;
  TReplay fastReplay(fast);
  const int delays[] = {160, 80, 40, 20, 2};
  for (int speed = 3; speed <= 7; ++speed) {
    SCOPED_TRACE("speed " + std::to_string(speed));
    TReplay& replay = speed == 7 ? Store->Replay() : fastReplay;
    other.Open(true, Day);
    ASSERT_TRUE(WaitFor([&] { return other.Loaded(); }, 20000));
    TArrays loadedProfile[InstrumentCount];
    for (int i = 0; i < InstrumentCount; ++i) loadedProfile[i] = ArraysOf(TKind::Profile, other.Frame(TKind::Profile, i));
    for (int i = 0; i < InstrumentCount; ++i) {
      fast.delays.clear();
      auto* control = new TfrmTelecomando(replay, [this] { return db->Settings(); });
      control->show();
      control->cmbTitolo->setCurrentIndex(i);
      control->DtHistD->setDate(QDate(2026, 3, 4));
      control->dtHistT->setTime(QTime(0, 0));
      control->Button(2)->click();  // PLAY
      control->Button(speed)->click();
      ASSERT_TRUE(WaitFor([&] { return !replay.Running(); }, 120000));
      EXPECT_EQ(replay.Delay(), delays[speed - 3]);
      if (speed != 7) { EXPECT_EQ(fast.delays, (std::set<int>{1, 1 + delays[speed - 3]})); }
      control->close();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    ASSERT_TRUE(WaitFor([&] { return !qvtest::Child<QTimer>(other.Frame(TKind::Line, 0), "TmrRepaint")->isActive(); }, 3000));
    ExpectDesksAlike(live, other, "replay");
    // The profile charts draw no replayed rows: an offline profile ending today keeps what it
    // read of today's trades from the store when it opened.
    for (int i = 0; i < InstrumentCount; ++i)
      EXPECT_TRUE(ArraysOf(TKind::Profile, other.Frame(TKind::Profile, i)) == loadedProfile[i]);
    other.Close();
  }
}

}  // namespace
}  // namespace qv
