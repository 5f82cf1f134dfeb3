// One trading day across midnight read by every reader, against the real store and the real
// chart frames: instruments whose day opens at 18:00 the evening before, whose second session
// closes at 01:00 the morning after, and one within the calendar day, each fed through the
// real source step and recorder, then read live, loaded at 10:00 the next morning through the
// load window, replayed, rebuilt, and once more from the same rows without their day. The
// figures a trading day's own are those of a twin instrument fed the same day shifted into
// one calendar day (its sessions shifted alike), read the same way: a reader that cuts the day
// at midnight reads another day than its twin; a few figures are worked out by hand besides.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ChartFrameKit.h"
#include "ChartTestKit.h"
#include "FrameServices.h"
#include "TCalcClass.h"
#include "TestFrameContext.h"
#include "TfraGHLOCDaily.h"
#include "TfraGIst5.h"
#include "TfraGLineare.h"
#include "TfraGQorv.h"
#include "app/Globals.h"
#include "dispatch/SymbolMaster.h"
#include "dispatch/TDispatchData.h"
#include "dispatch/TSubscribeItems.h"
#include "engine/PrintFeeds.h"
#include "sources/TradeIntake.h"
#include "store/FakeReplayTimer.h"
#include "store/TRecorder.h"
#include "store/TReplay.h"
#include "storeengine/StoreEngineOps.h"
#include "support/EventLoop.h"
#include "support/GuiApp.h"
#include "support/TestDatabase.h"
#include "support/TradeStepRestart.h"
#include "tradestep/TradeStepMemory.h"
#include "util/DateTimeSerial.h"

namespace qv {
namespace {

using qvtest::WaitFor;

constexpr DateTime C = 46084;  // Tuesday 3 March 2026: the evening the trading day opens

// One record of a feed: days after C, its time of day in the instrument's own hours, a trade
// ('T', the source's day volume) or a quote ('B' bid, 'A' ask).
struct Rec {
  int Day, H, M, S;
  char Kind;
  Volume Cum;
  double Price;
};

// An instrument with its sessions (hours) and its feed; a twin lies Shift hours later, its
// sessions too, so that its trading days are calendar days. OpenAt: hours after C at which
// the live charts open, as today's first trade came. Today and TodayVwap: today's volume and
// the line chart's volume-weighted price by 10:00 the morning after the evening, worked out
// by hand (the day's first trade, taken whole, weighs with the day's volume it opens with).
struct Instrument {
  std::string Code;
  double Open1, Close1, Open2, Close2;
  std::vector<Rec> Recs;
  double OpenAt;
  Volume Today;
  double TodayVwap;
  double Shift = 0;
  std::string Twin;  // the twin's code; none for an instrument within the calendar day

  DateTime At(int day, double hours) const { return C + day + (hours + Shift) / 24; }
  DateTime TimeOf(const Rec& r) const { return At(r.Day, r.H + r.M / 60.0 + r.S / 3600.0); }
  DateTime ReadTime() const { return At(1, 10); }  // 10:00 the morning after
  DateTime OpenTime() const { return At(0, OpenAt); }
  DateTime ReplayStart() const { return At(0, 9.5); }  // the replay plays a day from 09:30
};

Instrument Shifted(const Instrument& of, double hours) {
  Instrument t = of;
  t.Code = of.Code + "~";
  t.Shift = hours;
  for (double* h : {&t.Open1, &t.Close1, &t.Open2, &t.Close2}) *h += hours;
  t.Twin.clear();
  return t;
}

// A morning: five trades from 10:00:01 of the day, from `from` ten contracts apart.
std::vector<Rec> Morning(int day, Volume from) {
  std::vector<Rec> out;
  const double prices[] = {100.25, 100.5, 100.25, 100, 100.25};
  for (int k = 0; k < 5; ++k) out.push_back({day, 10, 0, k + 1, 'T', from + 10 * k, prices[k]});
  return out;
}

std::vector<Rec> Cat(std::initializer_list<std::vector<Rec>> parts) {
  std::vector<Rec> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

std::vector<Instrument> Instruments() {
  // Sessions 18:00-17:00: the evening opens the next trading day. The day before yesterday's
  // morning, yesterday's evening and morning; today's evening and night, the feed.
  Instrument evening{"EVE", 18, 17, 18, 17,
                     Cat({Morning(-1, 1000),
                          {{-1, 18, 0, 5, 'T', 50, 100.5}, {-1, 18, 0, 6, 'T', 60, 100.75}, {-1, 23, 59, 59, 'T', 70, 100.5}},
                          Morning(0, 80),
                          {{0, 18, 0, 1, 'B', 0, 100.75},
                           {0, 18, 0, 2, 'A', 0, 101},
                           {0, 18, 0, 5, 'T', 100, 101},
                           {0, 18, 1, 0, 'T', 110, 101.25},
                           {0, 23, 59, 0, 'B', 0, 101.25},
                           {0, 23, 59, 1, 'A', 0, 101.5},
                           {0, 23, 59, 50, 'T', 120, 101.5},
                           {1, 0, 0, 10, 'T', 130, 101.5},
                           {1, 9, 0, 0, 'T', 140, 101.25}}}),
                     18 + 30 / 3600.0, 140, (10100 + 1012.5 + 1015 + 1015 + 1012.5) / 140, 0, "EVE~"};
  // A second session 18:00-01:00: until 01:00 the day before's; the morning opens the next.
  Instrument late{"LATE", 8, 17, 18, 1,
                  Cat({Morning(-1, 1000),
                       {{-1, 18, 0, 5, 'T', 1050, 100.5}, {0, 0, 30, 0, 'T', 1060, 100.75}},
                       Morning(0, 160),
                       {{0, 18, 0, 1, 'B', 0, 100.75},
                        {0, 18, 0, 2, 'A', 0, 101},
                        {0, 18, 0, 5, 'T', 210, 101},
                        {0, 23, 59, 0, 'B', 0, 101},
                        {0, 23, 59, 1, 'A', 0, 101.25},
                        {0, 23, 59, 50, 'T', 220, 101.25},
                        {1, 0, 30, 0, 'T', 230, 101.25},
                        {1, 0, 59, 59, 'T', 240, 101},
                        {1, 8, 59, 0, 'B', 0, 101.75},
                        {1, 8, 59, 1, 'A', 0, 102},
                        {1, 9, 0, 0, 'T', 50, 102},
                        {1, 9, 0, 1, 'T', 60, 101.75}}}),
                  33 + 0.5 / 3600, 60, (5100 + 1017.5) / 60, 0, "LATE~"};
  // Within the calendar day: the evening trade is the day's, as it always was.
  Instrument plain{"PLAIN", 9, 17.5, 9, 17.5,
                   Cat({Morning(-1, 1000),
                        {{-1, 18, 0, 5, 'T', 1050, 100.5}},
                        Morning(0, 160),
                        {{0, 18, 0, 1, 'B', 0, 100.75},
                         {0, 18, 0, 2, 'A', 0, 101},
                         {0, 18, 0, 5, 'T', 210, 101},
                         {1, 8, 59, 0, 'B', 0, 101},
                         {1, 8, 59, 1, 'A', 0, 101.25},
                         {1, 9, 0, 0, 'T', 50, 101.25},
                         {1, 9, 0, 1, 'T', 60, 101}}}),
                   33 + 0.5 / 3600, 60, (5062.5 + 1010) / 60, 0, ""};
  // 18:00-17:00 six and a half hours later is 00:30-23:30; 08:00-17:00 and 18:00-01:00 an hour
  // and a half earlier 06:30-15:30 and 16:30-23:30.
  return {evening, Shifted(evening, 6.5), late, Shifted(late, -1.5), plain};
}

TRecSymbol SymbolOf(const Instrument& in) {
  TRecSymbol s = test::PrintInstrument();
  s.CodDB = in.Code;
  // Each trade of ten contracts closes a bar of the trend's series.
  s.BarreTT = 5;
  s.BarreA = 10;
  s.BarreB = 100;
  s.OraOpen1 = in.Open1 / 24;
  s.OraClose1 = in.Close1 / 24;
  s.OraOpen2 = in.Open2 / 24;
  s.OraClose2 = in.Close2 / 24;
  return s;
}

// What the readers read, by reader; equal between an instrument and its twin.
using Figures = std::map<std::string, std::vector<double>>;

void Put(std::vector<double>& v, const std::vector<double>& more) { v.insert(v.end(), more.begin(), more.end()); }

std::vector<double> Levels(const TArrIstOggiIeri& s) {
  std::vector<double> v = s.Prezzi;
  Put(v, s.Volumi);
  return v;
}

void ReadLine(const TCalcClass& c, Figures& f) {
  const std::int32_t n = c.PointCount, first = c.TodayFirstPoint;
  f["line: today's VWAP"] = {n > 0 ? c.PointBPV[static_cast<std::size_t>(n - 1)] : 0};
  f["line: today's first price"] = {first >= 0 && first < n ? c.PointPrice[static_cast<std::size_t>(first)] : 0};
  f["line: today's histogram"] = Levels(c.IstoOggi);
  f["line: yesterday's histogram"] = Levels(c.IstoIeri);
  std::vector<double> sides;
  for (std::int32_t k = std::max(first, 0); k < n; ++k) sides.push_back(c.PointSide[static_cast<std::size_t>(k)]);
  f["line: today's sides"] = sides;
}

void ReadProfile(const TCalcClass& c, Figures& f) {
  std::vector<double> days, sessions, levels;
  for (std::int32_t k = 0; k <= c.IstoCurrent && k < static_cast<std::int32_t>(c.Isto5.size()); ++k) {
    const TArrIstOggiIeri& s = c.Isto5[static_cast<std::size_t>(k)];
    days.push_back(s.Data);
    Put(sessions, {s.OP1, s.OP2, s.CL1, s.CL2});
    Put(levels, Levels(s));
  }
  f["day profile: days"] = days;
  f["day profile: session prices"] = sessions;
  f["day profile: levels"] = levels;
}

// A live bar is timed by its last trade: a twin's lies `shift` hours later.
void ReadBars(const TCalcClass& c, const std::string& name, double shift, Figures& f) {
  std::vector<double> bars;
  for (std::int32_t i = 0; i < c.BarCount; ++i) {
    const auto k = static_cast<std::size_t>(i);
    const DateTime t = c.BarTime[k];
    Put(bars, {t == std::floor(t) ? t : t - shift / 24, c.BarOpen[k], c.BarHigh[k], c.BarLow[k], c.BarClose[k],
               c.BarVolume[k]});
  }
  f[name + " bars"] = bars;
  f[name + ": today's volume"] = {c.BarCount > 0 ? c.BarVolume[static_cast<std::size_t>(c.BarCount - 1)] : 0};
}

void ReadTrend(const TCalcClass& c, Figures& f) {
  const TVolumeTendenziale& t = c.Tendenziale;
  std::vector<double> days(t.BarNumbers.begin(), t.BarNumbers.end());
  Put(days, std::vector<double>(t.DayEnds.begin(), t.DayEnds.end()));
  f["trend: stored bars by day"] = days;
  f["trend: today's volume"] = {t.LiveCumVolume};
}

class TradingDayReaders : public ::testing::Test {
 protected:
  void SetUp() override {
    qvtest::GuiApp();
    InstallEngineServices({&clock, nullptr, nullptr, nullptr});
    qvtest::ForgetTheTradeStep();
    ClearSymbolMaster();
    instruments = Instruments();
    for (const Instrument& in : instruments) SymbolMaster.push_back(SymbolOf(in));
    ActiveSource = TActiveSource::None;
    RebuildSubscriptions();
    ResetOfflineItems();
  }
  void TearDown() override {
    frames.clear();
    qvtest::CloseStore();
    ResetRTItems();
    ResetOfflineItems();
    qvtest::ForgetTheTradeStep();
    ClearSymbolMaster();
    InstallEngineServices({});
  }

  std::int32_t IndexOf(const std::string& code) const {
    for (std::size_t i = 0; i < instruments.size(); ++i)
      if (instruments[i].Code == code) return static_cast<std::int32_t>(i);
    return -1;
  }

  template <class Frame>
  Frame& Open(GStyle style, std::int32_t i, bool offline = false, DateTime offlineStart = 0) {
    TSelectedGraph r = qvtest::ChartRequest(style, i);
    r.DateTo = clock.now;
    r.DateFrom = clock.now - 10;
    r.Offline = offline;
    r.OfflineStart = offlineStart;
    Frame* f = qvtest::NewFrame<Frame>(r, 2);
    frames.emplace_back(f);
    f->resize(700, 400);
    f->ApplyViewSettings();
    f->LoadHistory(r.Symbol);
    return *f;
  }

  // The frames of every reader of instrument i, loaded now (the replay: those a replay
  // offers, loaded up to its start).
  struct Readers {
    TfraGLineare* Line = nullptr;
    TfraGIst5* Profile = nullptr;
    TfraGHLOCDaily* Daily = nullptr;
    TfraGHLOCDaily* Weekly = nullptr;
    TfraGQorv* Trend = nullptr;
  };
  Readers OpenReaders(std::int32_t i, bool replay = false) {
    Readers r;
    const DateTime start = instruments[static_cast<std::size_t>(i)].ReplayStart();
    r.Line = &Open<TfraGLineare>(LINEARE, i, replay, start);
    r.Daily = &Open<TfraGHLOCDaily>(CVBARS_DAILY, i, replay, start);
    r.Weekly = &Open<TfraGHLOCDaily>(CVBARS_WEEKLY, i, replay, start);
    if (!replay) {
      r.Profile = &Open<TfraGIst5>(IST_5, i);
      r.Trend = &Open<TfraGQorv>(VOL_TEND, i);
    }
    EXPECT_TRUE(WaitFor([&] {
      for (const auto& f : frames)
        if (!f->LoadEnded()) return false;
      return true;
    })) << "loads";
    return r;
  }

  static Figures Read(const Readers& r, const Instrument& in) {
    Figures f;
    ReadLine(*r.Line->Engine(), f);
    ReadBars(*r.Daily->Engine(), "daily", in.Shift, f);
    ReadBars(*r.Weekly->Engine(), "weekly", in.Shift, f);
    if (r.Profile) ReadProfile(*r.Profile->Engine(), f);
    if (r.Trend) ReadTrend(*r.Trend->Engine(), f);
    return f;
  }

  // Every instrument's feed through the real source step to the recorder and to live frames
  // opened as today's first trade came (yesterday rebuilt, as its end has it), read at 10:00
  // the morning after.
  void FeedLive() {
    TRecorder recorder(db->Settings());
    recorder.RegisterStore();
    for (std::size_t i = 0; i < instruments.size(); ++i) {
      const Instrument& in = instruments[i];
      const auto k = static_cast<std::int32_t>(i);
      Readers live;
      for (const Rec& r : in.Recs) {
        const DateTime t = in.TimeOf(r);
        if (!live.Line && t > in.OpenTime()) {
          ASSERT_TRUE(recorder.Queue().WaitIdle(std::chrono::seconds(20)));
          bool empty = true;
          EXPECT_TRUE(InsertIstoMySQL(*Store, SymbolMaster[i], true, C, false, false, false, true, empty));
          clock.now = in.OpenTime();
          live = OpenReaders(k);
          for (TfraGBase* f : std::initializer_list<TfraGBase*>{live.Line, live.Profile, live.Daily, live.Weekly,
                                                                  live.Trend}) {
            std::string token;
            ASSERT_TRUE(AddSubscriber(RTItems.DispatcherAt(k), f, token));
          }
        }
        {
          clock.now = t;
          if (r.Kind != 'T') {
            UpdateQuoteSide(RTItems, k, r.Kind == 'A', r.Price, t);
            continue;
          }
          TBlockRT& b = RTItems.BlockRT[i];
          b.Last = r.Price;
          b.Time = t;
          ApplyTradeVolume(RTItems, k, r.Cum, false);
        }
      }
      ASSERT_TRUE(live.Line) << in.Code;
      clock.now = in.ReadTime();
      figures["live"][in.Code] = Read(live, in);
      frames.clear();
    }
    ASSERT_TRUE(recorder.Queue().WaitIdle(std::chrono::seconds(20)));
  }

  // Yesterday and today rebuilt from the stored trades: their profile rows and daily bars.
  void Rebuild(const std::string& path) {
    for (const Instrument& in : instruments) {
      for (const int day : {0, 1}) {
        bool empty = true;
        EXPECT_TRUE(InsertIstoMySQL(*Store, SymbolMaster[static_cast<std::size_t>(IndexOf(in.Code))], true, C + day,
                                    false, false, false, true, empty))
            << in.Code << " " << day;
      }
      Figures& f = figures[path][in.Code];
      const std::string of = " WHERE CodIB = '" + in.Code + "'";
      f["rebuilt daily bars"] = Column(
          "SELECT Data, OP, HI, LO, CL, Volume, OP2, HI2, LO2, CL2, Volume2, vWap, vWap2 FROM barreD" + of +
          " ORDER BY Data");
      f["rebuilt profiles"] =
          Column("SELECT Data, Prezzo, Volume, OP1, OP2, CL1, CL2 FROM ISTO" + of + " ORDER BY Data, Id");
    }
  }

  std::vector<double> Column(const std::string& sql) {
    db::Statement st = db->Admin().Prepare(sql);
    db::Result r = st.Query();
    std::vector<double> out;
    while (r.Next())
      for (int k = 0; k < r.ColumnCount(); ++k) out.push_back(r.Float(k));
    return out;
  }

  void Load(const std::string& path) {
    for (std::size_t i = 0; i < instruments.size(); ++i) {
      clock.now = instruments[i].ReadTime();
      figures[path][instruments[i].Code] = Read(OpenReaders(static_cast<std::int32_t>(i)), instruments[i]);
      frames.clear();
    }
  }

  void Replay(const std::string& path) {
    qvtest::FakeReplayTimer timer;
    TReplay replay(timer);
    for (std::size_t i = 0; i < instruments.size(); ++i) {
      const Instrument& in = instruments[i];
      const auto k = static_cast<std::int32_t>(i);
      clock.now = in.ReadTime();
      const Readers r = OpenReaders(k, true);
      replay.PlayOffline(k, db->Settings(), in.ReplayStart());
      ASSERT_TRUE(WaitFor([&] { return !replay.Loading(); }));
      timer.Advance(100'000'000);
      EXPECT_FALSE(replay.Running());
      figures[path][in.Code] = Read(r, in);
      frames.clear();
      ResetOfflineItems();
    }
  }

  qvtest::TTestClock clock;
  std::vector<Instrument> instruments;
  std::unique_ptr<qvtest::TestDatabase> db;
  std::vector<std::unique_ptr<TfraGBase>> frames;
  std::map<std::string, std::map<std::string, Figures>> figures;  // by path, by instrument
};

TEST_F(TradingDayReaders, EveryReaderReadsTheTradingDaysOwnFigures) {
  QV_SKIP_WITHOUT_TEST_DB();
  db = std::make_unique<qvtest::TestDatabase>();
  qvtest::OpenStore(*db);
  InitStoreMethods(*Store, 0);
  FeedLive();
  Rebuild("rebuilt");
  Load("loaded at 10:00");
  Replay("replayed");
  // The same rows as an earlier version stored them.
  db->Execute("UPDATE REALTIME SET Giorno = NULL");
  Rebuild("rebuilt without a day");
  Load("loaded at 10:00 without a day");
  Replay("replayed without a day");

  for (const auto& [path, byInstrument] : figures) {
    for (const Instrument& in : instruments) {
      SCOPED_TRACE(path + ", " + in.Code);
      const Figures& mine = byInstrument.at(in.Code);
      // By hand: today's volume and, where the chart opened on today, its price; the
      // profiles' days. (A replay runs on from the day it starts on.)
      if (mine.count("daily: today's volume")) {
        EXPECT_EQ(mine.at("daily: today's volume"), std::vector<double>{static_cast<double>(in.Today)});
      }
      if (mine.count("line: today's VWAP") && path.rfind("replayed", 0) != 0) {
        ASSERT_EQ(mine.at("line: today's VWAP").size(), 1u);
        EXPECT_NEAR(mine.at("line: today's VWAP")[0], in.TodayVwap, 1e-9);
      }
      if (mine.count("day profile: days")) {
        EXPECT_EQ(mine.at("day profile: days"), (std::vector<double>{C, C + 1}));
      }
      if (in.Twin.empty()) continue;
      const Figures& twin = byInstrument.at(in.Twin);
      for (const auto& [reader, values] : twin) {
        ASSERT_TRUE(mine.count(reader)) << reader;
        EXPECT_EQ(mine.at(reader), values) << reader;
      }
    }
  }
  // Kept open since the evening or loaded the next morning, a chart reads the same today.
  for (const Instrument& in : instruments) {
    SCOPED_TRACE(in.Code);
    const Figures& live = figures["live"][in.Code];
    const Figures& loaded = figures["loaded at 10:00"][in.Code];
    for (const char* reader : {"line: today's VWAP", "line: today's histogram", "line: today's first price",
                               "line: today's sides", "line: yesterday's histogram",
                               "day profile: days", "day profile: session prices", "day profile: levels",
                               "daily bars", "weekly bars"})
        EXPECT_EQ(loaded.at(reader), live.at(reader)) << reader;
  }
}

}  // namespace
}  // namespace qv
