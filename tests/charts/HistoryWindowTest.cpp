// The history table and date window a frame's load chooses, per chart style, on a fixed
// clock.

#include <gtest/gtest.h>

#include <vector>

#include "HistoryWindow.h"
#include "util/DateTimeSerial.h"

namespace qv {
namespace {

// Runs ChooseHistoryWindow on fixed clocks in March 2026 and compares what it writes: the table,
// the day count, the start and end dates, whether today is read apart, and where today starts. A
// window starts either fresh or as a frame that already read BarreB over 7 days, so the tests can
// show which styles keep the earlier table and count. Each test is a table of rows run through one
// loop, with SCOPED_TRACE naming the failing row. The last test checks DayStartOf, the start of an
// instrument's trading day, on its own. At fills in zero for any omitted time field.
DateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
  return EncodeDateTime(y, mo, d, h, mi, s, ms);
}

constexpr double Tol = 1e-9;  // well below a millisecond (1.16e-8 days)

// DateTime counts in days, so one minute is 1/1440. Windows measured in days start one minute
// after midnight: a Tuesday line chart starts on 2 March at 00:01.
const DateTime OneMinute = EncodeTime(0, 1, 0, 0);
// 2 March 2026 is a Monday.
const DateTime Monday10 = At(2026, 3, 2, 10);
const DateTime Tuesday10 = At(2026, 3, 3, 10);
const DateTime Thursday10 = At(2026, 3, 5, 10);

// One expected load: the input, the window the frame held before it, and every field the load must
// leave in that window.
struct Case {
  const char* name;
  THistoryWindowInput in;
  THistoryWindow before;  // the frame's state before the load
  std::optional<HistoryTable> table;
  std::int32_t days;
  DateTime start, end;
  bool includeToday;
  // Zero when today is not read apart.
  DateTime todayStart;
};

// Only the style and the clock are set; every other input keeps its default.
THistoryWindowInput Input(GStyle style, DateTime now) {
  THistoryWindowInput in;
  in.Style = style;
  in.Now = now;
  return in;
}

// Takes the input by value and applies a capture-less lambda, which converts to this function
// pointer, so a case can change one or two fields inline.
THistoryWindowInput With(THistoryWindowInput in, void (*change)(THistoryWindowInput&)) {
  change(in);
  return in;
}

TEST(HistoryWindow, TablesAndDatesPerStyle) {
  const THistoryWindow fresh;
  THistoryWindow earlier;  // a frame that loaded before, from BarreB over 7 days
  earlier.Table = HistoryTable::BarreB;
  earlier.HistoryDays = 7;

  // The weekday cases show that weekends are skipped: on Monday 2 March a one-day line window
  // starts on Friday 27 February; AddDays 3 on Thursday 5 March gives 4 days and starts on 1
  // March; the same on Monday reaches back six calendar days, to 24 February. Bar charts end
  // yesterday at 23:59:59.999 and read today apart from midnight. For example, A bars on Tuesday 3
  // March read 14 days, starting 17 February at 00:01.
  const Case cases[] = {
      {"line on a Monday reaches back to Friday", Input(LINEARE, Monday10), fresh, HistoryTable::Realtime, 1,
       At(2026, 2, 27, 0, 1), Monday10, false, 0},
      {"line on a Tuesday starts on Monday", Input(LINEARE, Tuesday10), fresh, HistoryTable::Realtime, 1,
       At(2026, 3, 2, 0, 1), Tuesday10, false, 0},
      {"AddDays 3 makes four days", With(Input(LINEARE, Thursday10), [](THistoryWindowInput& i) { i.AddDays = 3; }),
       fresh, HistoryTable::Realtime, 4, At(2026, 3, 1, 0, 1), Thursday10, false, 0},
      {"AddDays 3 on a Monday, two days more",
       With(Input(LINEARE_SLIM, Monday10), [](THistoryWindowInput& i) { i.AddDays = 3; }), fresh,
       HistoryTable::Realtime, 4, At(2026, 2, 24, 0, 1), Monday10, false, 0},
      {"bar chart today ends yesterday and reads today apart", Input(CVBARS_A, Tuesday10), fresh,
       HistoryTable::BarreA, 14, At(2026, 2, 17, 0, 1), At(2026, 3, 2, 23, 59, 59, 999), true, At(2026, 3, 3)},
      {"bar chart offline in the past ends at the offline start",
       With(Input(CVBARS_A, Tuesday10),
            [](THistoryWindowInput& i) {
              // Offline from a past day: the window ends at the offline start and its 14 days
              // count back from there, to 11 February 00:01, and today is not read apart.
              i.Offline = true;
              i.OfflineStart = At(2026, 2, 25, 11, 30);
            }),
       fresh, HistoryTable::BarreA, 14, At(2026, 2, 11, 0, 1), At(2026, 2, 25, 11, 30), false, 0},
      {"bar chart offline today still ends yesterday",
       With(Input(CVBARS_TT, Tuesday10),
            [](THistoryWindowInput& i) {
              // Offline earlier on the same day: the window is still the normal live one, ending
              // on Monday night with today read apart.
              i.Offline = true;
              i.OfflineStart = At(2026, 3, 3, 9, 15);
            }),
       fresh, HistoryTable::BarreTT, 1, At(2026, 3, 2, 0, 1), At(2026, 3, 2, 23, 59, 59, 999), true, At(2026, 3, 3)},
      {"B bars, full history", With(Input(CVBARS_B, Tuesday10), [](THistoryWindowInput& i) { i.FullHistory = true; }),
       fresh, HistoryTable::BarreB, 5400, At(2026, 3, 3) - 5400 + OneMinute, At(2026, 3, 2, 23, 59, 59, 999),
       true, At(2026, 3, 3)},
      {"B bars", Input(CVBARS_B, Tuesday10), fresh, HistoryTable::BarreB, 455,
       At(2026, 3, 3) - 455 + OneMinute, At(2026, 3, 2, 23, 59, 59, 999), true, At(2026, 3, 3)},
      {"ten swings read B bars like a bar chart", Input(IST_10SWING, Tuesday10), fresh, HistoryTable::BarreB, 5400,
       At(2026, 3, 3) - 5400 + OneMinute, At(2026, 3, 2, 23, 59, 59, 999), true, At(2026, 3, 3)},
      {"trend volume over the profile's periods",
       With(Input(VOL_TEND, Thursday10), [](THistoryWindowInput& i) { i.QorvPeriods = 80; }), fresh,
       HistoryTable::BarreA, 80, At(2026, 3, 5) - 80 + OneMinute, Thursday10, false, 0},
      {"daily bars", Input(CVBARS_DAILY, Thursday10), fresh, HistoryTable::BarreD, 20000,
       At(2026, 3, 5) - 20000 + OneMinute, At(2026, 3, 4, 23, 59, 59, 999), true, At(2026, 3, 5)},
      {"daily spread keeps today in its window", Input(DAILY_SPREAD, Thursday10), fresh, HistoryTable::BarreD, 5400,
       At(2026, 3, 5) - 5400 + OneMinute, Thursday10, false, 0},
      {"histogram ending before today",
       With(Input(IST_5, Thursday10),
            [](THistoryWindowInput& i) {
              // Both dates lie before today, so the histogram reads exactly DateFrom to DateTo and
              // keeps the earlier frame's 7 days.
              i.DateFrom = At(2026, 2, 20);
              i.DateTo = At(2026, 2, 27, 16);
            }),
       earlier, HistoryTable::Isto, 7, At(2026, 2, 20), At(2026, 2, 27, 16), false, 0},
      {"histogram ending today reads today apart",
       With(Input(IST_2DAYS, Thursday10),
            [](THistoryWindowInput& i) {
              // DateTo falls on today, so the end moves back one day to 4 March 18:00, and today
              // is read from one millisecond after midnight.
              i.DateFrom = At(2026, 2, 20);
              i.DateTo = At(2026, 3, 5, 18);
            }),
       fresh, HistoryTable::Isto, 0, At(2026, 2, 20), At(2026, 3, 4, 18), true, At(2026, 3, 5, 0, 0, 0, 1)},
      {"overshoot window spans whole days",
       With(Input(IST_OVERSHOOTING, Thursday10),
            [](THistoryWindowInput& i) {
              // The overshoot window widens its dates to whole days, from 00:00:00.001 on the
              // first day to 23:59:59.999 on the last.
              i.DateFrom = At(2026, 2, 23, 14);
              i.DateTo = At(2026, 2, 27, 9);
            }),
       fresh, HistoryTable::Realtime, 0, At(2026, 2, 23, 0, 0, 0, 1), At(2026, 2, 27, 23, 59, 59, 999), false, 0},
      {"a style without a table keeps the earlier one",
       With(Input(ACCTBT, Thursday10), [](THistoryWindowInput& i) { i.AddDays = 2; }), earlier, HistoryTable::BarreB,
       9, At(2026, 2, 24, 0, 1), Thursday10, false, 0},
  };
  // Each case starts from its own copy of its before state, so no case sees what another one
  // wrote.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    THistoryWindow w = c.before;
    ChooseHistoryWindow(c.in, w);
    EXPECT_EQ(w.Table, c.table);
    EXPECT_EQ(w.HistoryDays, c.days);
    EXPECT_NEAR(w.StartDate, c.start, Tol);
    EXPECT_NEAR(w.EndDate, c.end, Tol);
    EXPECT_EQ(w.IncludeToday, c.includeToday);
    EXPECT_NEAR(w.TodayStart, c.todayStart, Tol);
  }
}

// Every style's table and day count, from a frame that read BarreB over 7 days before: the
// groups of styles that load alike, and the styles that keep what the frame had.
TEST(HistoryWindow, EveryStyleLoadsWhatItsGroupLoads) {
  // One group per way of loading; the test below runs every style in the group with the same
  // inputs.
  struct Group {
    std::optional<HistoryTable> table;  // none: the earlier table stays
    std::int32_t days;                  // -1: the earlier count stays
    bool endsYesterday;                 // a window that ends today ends yesterday
    std::vector<GStyle> styles;
  };
  using T = HistoryTable;
  const std::vector<Group> groups = {
      {T::Realtime, 1, false, {LINEARE, BIDASK_H, BIDASK_R, IST_10HOURS, LINEARE_SLIM}},
      {T::BarreA, 14, true, {CVBARS_A, CVBARS_A_ACCCUM}},
      {T::BarreB, 455, true, {CVBARS_B}},
      {T::BarreTT, 1, true, {CVBARS_TT}},
      {T::BarreA, 80, false, {VOL_TEND, SIN_QORVEND}},
      {T::BarreB, 5400, true, {CVBARS_B_FULL, IST_10SWING}},
      {T::BarreD, 20000, true, {CVBARS_DAILY}},
      {T::BarreD, 5400, false, {DAILY_PERCSINOTTICO, DAILY_SPREAD}},
      {T::BarreD, 5400, true, {CVBARS_WEEKLY}},
      {T::Isto, -1, false, {IST_5, IST_5WEEKLY, IST_10, IST_10WEEKS, IST_5IRREGULAR, IST_10MONTHS, IST_2DAYS}},
      {T::Realtime, -1, false, {IST_OVERSHOOTING}},
      {std::nullopt, -1, false, {ACCCUM_8GG, ACCTBT, ACCCUM_1PR, ACCCUM_2, PERCENTILI, CINQUE_DIM_RADAR, HEATMAP,
                                 HEATMAP_W, HEATMAP_1M, HEATMAP_INTRADAY, STATISTICHE_ACC30, BARRE_A_PIU_LIVELLI,
                                 HEATMAP_5D_CLASSIC, VOLUME_PROFILE_10_SESSIONS, BARRE_B_PIU_LIVELLI,
                                 FILTRI_VOL_1_MINUTO, ACC30PercentiliStorico}},
  };
  THistoryWindow earlier;
  earlier.Table = HistoryTable::BarreB;
  earlier.HistoryDays = 7;
  // Counts how often each style appears, so that every style from 0 to GStyleCount-1 has to be in
  // exactly one group.
  std::vector<int> seen(GStyleCount, 0);
  for (const Group& g : groups) {
    for (GStyle s : g.styles) {
      SCOPED_TRACE(static_cast<int>(s));
      ++seen[s];
      // The same inputs for every style: 80 periods gives the trend group its 80 days, and the
      // profile dates end before today, so only bar-like styles read today apart.
      THistoryWindowInput in = Input(s, Tuesday10);
      in.QorvPeriods = 80;
      in.DateFrom = At(2026, 2, 20);
      in.DateTo = At(2026, 2, 27, 16);
      THistoryWindow w = earlier;
      ChooseHistoryWindow(in, w);
      // A group with no table expects the earlier BarreB; one with days -1 expects the earlier 7.
      EXPECT_EQ(w.Table, g.table ? g.table : earlier.Table);
      EXPECT_EQ(w.HistoryDays, g.days >= 0 ? g.days : earlier.HistoryDays);
      EXPECT_EQ(w.IncludeToday, g.endsYesterday);
      // On Tuesday 3 March, ending yesterday means Monday 2 March at 23:59:59.999.
      if (g.endsYesterday) {
        EXPECT_NEAR(w.EndDate, At(2026, 3, 2, 23, 59, 59, 999), Tol);
      }
    }
  }
  for (int s = 0; s < GStyleCount; ++s) EXPECT_EQ(seen[s], 1) << "style " << s;
  // A value that is no style keeps the table and only sets the dates.
  THistoryWindow w = earlier;
  // GStyleCount is one past the last style, so it belongs to no group; the window then ends at the
  // clock, Tuesday 10:00.
  ChooseHistoryWindow(Input(static_cast<GStyle>(GStyleCount), Tuesday10), w);
  EXPECT_EQ(w.Table, earlier.Table);
  EXPECT_EQ(w.HistoryDays, earlier.HistoryDays);
  EXPECT_NEAR(w.EndDate, Tuesday10, Tol);
}

// A first live A-bar load sets IncludeToday. A second load, offline from a past day, moves the end
// to the offline start but leaves the flag set. A fresh window given that offline load leaves the
// flag clear.
TEST(HistoryWindow, IncludeTodayIsNeverClearedByALoad) {
  THistoryWindow w;
  ChooseHistoryWindow(Input(CVBARS_A, Tuesday10), w);
  ASSERT_TRUE(w.IncludeToday);
  THistoryWindowInput past = Input(CVBARS_A, Tuesday10);
  past.Offline = true;
  past.OfflineStart = At(2026, 2, 25, 11, 30);
  ChooseHistoryWindow(past, w);
  EXPECT_TRUE(w.IncludeToday);
  EXPECT_NEAR(w.EndDate, past.OfflineStart, Tol);
}

// Where a session crosses midnight, every day of a window is the instrument's trading day:
// a chart loaded at 10:00 the morning after an 18:00 open reads its stored days up to the
// day before and today's trades from 18:00 the evening before; loaded at 19:00 it reads the
// trading day that opened at 18:00; one whose second session closes at 01:00 reads today
// from 01:00, and before it the day that still runs. An instrument within the calendar day
// loads as it always did.
TEST(HistoryWindow, EveryDayOfAWindowIsTheInstrumentsTradingDay) {
  // Session times are given in hours and stored as fractions of a day: 18 becomes 0.75.
  const auto Instrument = [](double open1, double close1, double open2, double close2) {
    TRecSymbol s;
    s.CodDB = "X";
    s.OraOpen1 = open1 / 24;
    s.OraClose1 = close1 / 24;
    s.OraOpen2 = open2 / 24;
    s.OraClose2 = close2 / 24;
    return s;
  };
  // evening trades from 18:00 to 17:00 the next day; late's second session runs from 18:00 to
  // 01:00; plain stays within 09:00 to 17:30.
  const TRecSymbol evening = Instrument(18, 17, 18, 17), late = Instrument(8, 17, 18, 1), plain = Instrument(9, 17.5, 9, 17.5);
  const DateTime D = At(2026, 3, 5);  // a Thursday
  // One millisecond in days, used for ends that stop just before a trading day opens.
  const DateTime Ms = 1 / 86'400'000.0, EndOfDay = EncodeTime(23, 59, 59, 999);
  // 10:00 and 19:00 on Thursday D, and 00:30 the night after it.
  const DateTime morning = D + 10.0 / 24, evening19 = D + 19.0 / 24, afterMidnight = D + 1 + 0.5 / 24;
  struct Row {
    const char* name;
    TRecSymbol symbol;
    GStyle style;
    DateTime now;
    DateTime dateTo;  // the profiles' end date; 0: none
    DateTime offlineStart;  // 0: live
    DateTime start, end;
    bool includeToday;
    DateTime todayStart;
  };
  // A worked row: for evening at 10:00, today's trading day opened at 18:00 on D-1. So A bars end
  // one millisecond before it and start 14 trading days earlier, at D-15 18:00, while the line
  // chart's one day starts at D-2 18:00. For late at 10:00, today opened at 01:00 on D, when the
  // second session closed.
  const Row rows[] = {
      // 10:00 the morning after an 18:00 open.
      {"evening, daily", evening, CVBARS_DAILY, morning, 0, 0, D - 20000 + OneMinute, D - 1 + EndOfDay, true,
       D - 1 + 18.0 / 24},
      {"evening, weekly", evening, CVBARS_WEEKLY, morning, 0, 0, D - 5400 + OneMinute, D - 1 + EndOfDay, true,
       D - 1 + 18.0 / 24},
      {"evening, A bars", evening, CVBARS_A, morning, 0, 0, D - 15 + 18.0 / 24, D - 1 + 18.0 / 24 - Ms, true,
       D - 1 + 18.0 / 24},
      {"evening, line", evening, LINEARE, morning, 0, 0, D - 2 + 18.0 / 24, morning, false, 0},
      {"evening, trend", evening, VOL_TEND, morning, 0, 0, D - 81 + 18.0 / 24, morning, false, 0},
      {"evening, five days", evening, IST_5, morning, D + 16.0 / 24, 0, D - 30, D - 1 + 16.0 / 24, true,
       D - 1 + 18.0 / 24},
      {"evening, two days", evening, IST_2DAYS, morning, D, 0, D - 30, D - 1, true, D - 1 + 18.0 / 24},
      {"evening, five weeks", evening, IST_5WEEKLY, morning, D, 0, D - 30, D - 1, true, D - 1 + 18.0 / 24},
      // 19:00: the trading day that opened at 18:00 is today's, the profile's date the clock's.
      {"evening at 19:00, daily", evening, CVBARS_DAILY, evening19, 0, 0, D + 1 - 20000 + OneMinute, D + EndOfDay,
       true, D + 18.0 / 24},
      {"evening at 19:00, A bars", evening, CVBARS_A, evening19, 0, 0, D - 14 + 18.0 / 24, D + 18.0 / 24 - Ms, true,
       D + 18.0 / 24},
      {"evening at 19:00, line", evening, LINEARE, evening19, 0, 0, D - 1 + 18.0 / 24, evening19, false, 0},
      {"evening at 19:00, five days", evening, IST_5, evening19, D + 16.0 / 24, 0, D - 30, D + 16.0 / 24, true,
       D + 18.0 / 24},
      // Replays: of this evening, and of an evening three days ago.
      {"evening, A bars replayed from 19:30", evening, CVBARS_A, D + 20.0 / 24, 0, D + 19.5 / 24, D - 14 + 18.0 / 24,
       D + 18.0 / 24 - Ms, true, D + 18.0 / 24},
      {"evening, A bars replayed three days ago", evening, CVBARS_A, morning, 0, D - 3 + 19.0 / 24,
       D - 17 + 18.0 / 24, D - 3 + 19.0 / 24, false, 0},
      {"evening, line replayed three days ago", evening, LINEARE, morning, 0, D - 3 + 19.0 / 24, D - 4 + 18.0 / 24,
       D - 3 + 19.0 / 24, false, 0},
      // A Sunday evening opens Monday's trading day: a one-day window reaches back to Friday's,
      // which opened on Thursday evening.
      {"evening on Sunday at 19:00, line", evening, LINEARE, D + 3 + 19.0 / 24, 0, 0, D + 18.0 / 24,
       D + 3 + 19.0 / 24, false, 0},
      // A second session to 01:00.
      {"late, daily", late, CVBARS_DAILY, morning, 0, 0, D - 20000 + OneMinute, D - 1 + EndOfDay, true, D + 1.0 / 24},
      {"late, A bars", late, CVBARS_A, morning, 0, 0, D - 14 + 1.0 / 24, D + 1.0 / 24 - Ms, true, D + 1.0 / 24},
      {"late, line", late, LINEARE, morning, 0, 0, D - 1 + 1.0 / 24, morning, false, 0},
      {"late, five days", late, IST_5, morning, D + 16.0 / 24, 0, D - 30, D - 1 + 16.0 / 24, true, D + 1.0 / 24},
      // 00:30: the day that opened the morning before still runs, the clock's date is the next.
      {"late at 00:30, daily", late, CVBARS_DAILY, afterMidnight, 0, 0, D - 20000 + OneMinute, D - 1 + EndOfDay, true,
       D + 1.0 / 24},
      {"late at 00:30, A bars", late, CVBARS_A, afterMidnight, 0, 0, D - 14 + 1.0 / 24, D + 1.0 / 24 - Ms, true,
       D + 1.0 / 24},
      {"late at 00:30, five days", late, IST_5, afterMidnight, D + 1, 0, D - 30, D - 1, true, D + 1.0 / 24},
      // The overshoot's chosen days, whole trading days.
      {"evening, overshoot", evening, IST_OVERSHOOTING, morning, D, 0, D - 31 + 18.0 / 24, D + 17.0 / 24 + 1.0 / 24 - Ms,
       false, 0},
      {"late, overshoot", late, IST_OVERSHOOTING, morning, D, 0, D - 30 + 1.0 / 24, D + 1 + 1.0 / 24 - Ms, false, 0},
      {"plain, overshoot", plain, IST_OVERSHOOTING, morning, D, 0, D - 30 + EncodeTime(0, 0, 0, 1), D + EndOfDay, false,
       0},
      // Within the calendar day: as before.
      {"plain, daily", plain, CVBARS_DAILY, morning, 0, 0, D - 20000 + OneMinute, D - 1 + EndOfDay, true, D},
      {"plain, A bars", plain, CVBARS_A, morning, 0, 0, D - 14 + OneMinute, D - 1 + EndOfDay, true, D},
      {"plain, line", plain, LINEARE, morning, 0, 0, D - 1 + OneMinute, morning, false, 0},
      {"plain at 19:00, line", plain, LINEARE, evening19, 0, 0, D - 1 + OneMinute, evening19, false, 0},
      {"plain, five days", plain, IST_5, morning, D + 16.0 / 24, 0, D - 30, D - 1 + 16.0 / 24, true,
       D + EncodeTime(0, 0, 0, 1)},
      {"plain at 00:30, five days of the day before", plain, IST_5, afterMidnight, D, 0, D - 30, D, false, 0},
  };
  // DateFrom is always D-30, which is why the histogram rows start there; an offlineStart of zero
  // means the chart is live.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    THistoryWindowInput in = Input(r.style, r.now);
    in.Symbol = r.symbol;
    in.QorvPeriods = 80;
    in.DateFrom = D - 30;
    in.DateTo = r.dateTo;
    in.Offline = r.offlineStart != 0;
    in.OfflineStart = r.offlineStart;
    THistoryWindow w;
    ChooseHistoryWindow(in, w);
    EXPECT_NEAR(w.StartDate, r.start, Tol);
    EXPECT_NEAR(w.EndDate, r.end, Tol);
    EXPECT_EQ(w.IncludeToday, r.includeToday);
    EXPECT_NEAR(w.TodayStart, r.todayStart, Tol);
  }
}

// The day a window's last day begins: the line chart reads that day's quotes from there.
TEST(HistoryWindow, ADayStartsWhereItsTradingDayStarts) {
  // plain keeps its default sessions and is expected to start its days at midnight; late copies it
  // and then sets two sessions.
  TRecSymbol evening, plain;
  evening.OraOpen1 = evening.OraOpen2 = 18.0 / 24;
  evening.OraClose1 = evening.OraClose2 = 17.0 / 24;
  TRecSymbol late = plain;
  late.OraOpen1 = 8.0 / 24;
  late.OraClose1 = 17.0 / 24;
  late.OraOpen2 = 18.0 / 24;
  late.OraClose2 = 1.0 / 24;
  const DateTime D = At(2026, 3, 5);
  // At 10:00 the day that opened at 18:00 the evening before is still running.
  EXPECT_NEAR(DayStartOf(evening, D + 10.0 / 24), D - 1 + 18.0 / 24, Tol);
  // At 18:00 exactly, the new trading day has already begun.
  EXPECT_NEAR(DayStartOf(evening, D + 18.0 / 24), D + 18.0 / 24, Tol);
  // At 00:30 the late session is still open, so the day began at 01:00 on D-1.
  EXPECT_NEAR(DayStartOf(late, D + 0.5 / 24), D - 1 + 1.0 / 24, Tol);
  EXPECT_NEAR(DayStartOf(late, D + 10.0 / 24), D + 1.0 / 24, Tol);
  EXPECT_NEAR(DayStartOf(plain, D + 23.0 / 24), D, Tol);
}

}  // namespace
}  // namespace qv
