// The history table and date window a frame's load chooses, per chart style, on a fixed
// clock.

#include <gtest/gtest.h>

#include "HistoryWindow.h"
#include "util/DateTimeSerial.h"

namespace qv {
namespace {

DateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
  return EncodeDateTime(y, mo, d, h, mi, s, ms);
}

constexpr double Tol = 1e-9;  // well below a millisecond (1.16e-8 days)

const DateTime OneMinute = EncodeTime(0, 1, 0, 0);
// 2 March 2026 is a Monday.
const DateTime Monday10 = At(2026, 3, 2, 10);
const DateTime Tuesday10 = At(2026, 3, 3, 10);
const DateTime Thursday10 = At(2026, 3, 5, 10);

struct Case {
  const char* name;
  THistoryWindowInput in;
  THistoryWindow before;  // the frame's state before the load
  std::optional<HistoryTable> table;
  std::int32_t days;
  DateTime start, end;
  bool includeToday;
  DateTime todayStart;
};

THistoryWindowInput Input(GStyle style, DateTime now) {
  THistoryWindowInput in;
  in.Style = style;
  in.Now = now;
  return in;
}

THistoryWindowInput With(THistoryWindowInput in, void (*change)(THistoryWindowInput&)) {
  change(in);
  return in;
}

TEST(HistoryWindow, TablesAndDatesPerStyle) {
  const THistoryWindow fresh;
  THistoryWindow earlier;  // a frame that loaded before, from BarreB over 7 days
  earlier.Table = HistoryTable::BarreB;
  earlier.HistoryDays = 7;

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
              i.Offline = true;
              i.OfflineStart = At(2026, 2, 25, 11, 30);
            }),
       fresh, HistoryTable::BarreA, 14, At(2026, 2, 11, 0, 1), At(2026, 2, 25, 11, 30), false, 0},
      {"bar chart offline today still ends yesterday",
       With(Input(CVBARS_TT, Tuesday10),
            [](THistoryWindowInput& i) {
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
              i.DateFrom = At(2026, 2, 20);
              i.DateTo = At(2026, 2, 27, 16);
            }),
       earlier, HistoryTable::Isto, 7, At(2026, 2, 20), At(2026, 2, 27, 16), false, 0},
      {"histogram ending today reads today apart",
       With(Input(IST_2DAYS, Thursday10),
            [](THistoryWindowInput& i) {
              i.DateFrom = At(2026, 2, 20);
              i.DateTo = At(2026, 3, 5, 18);
            }),
       fresh, HistoryTable::Isto, 0, At(2026, 2, 20), At(2026, 3, 4, 18), true, At(2026, 3, 5, 0, 0, 0, 1)},
      {"overshoot window spans whole days",
       With(Input(IST_OVERSHOOTING, Thursday10),
            [](THistoryWindowInput& i) {
              i.DateFrom = At(2026, 2, 23, 14);
              i.DateTo = At(2026, 2, 27, 9);
            }),
       fresh, HistoryTable::Realtime, 0, At(2026, 2, 23, 0, 0, 0, 1), At(2026, 2, 27, 23, 59, 59, 999), false, 0},
      {"a style without a table keeps the earlier one",
       With(Input(ACCTBT, Thursday10), [](THistoryWindowInput& i) { i.AddDays = 2; }), earlier, HistoryTable::BarreB,
       9, At(2026, 2, 24, 0, 1), Thursday10, false, 0},
  };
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

}  // namespace
}  // namespace qv
