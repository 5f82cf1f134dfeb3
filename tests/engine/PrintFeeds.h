#pragma once
// Feeds with a print past one trade of the instrument, and the same feeds without it, that
// the tests of every intake share (the engine's, the recorder's bars, the rebuild).

#include <vector>

#include "IntakeBounds.h"
#include "MarketRecords.h"

namespace qv::test {

struct PrintRec {
  Volume Cum;
  double Price;
  bool Print = false;  // a rise past one trade: no trade in any window
};
using PrintFeed = std::vector<PrintRec>;

// The feed with the print, and the same feed without it: the print left out and, where it
// persists, the trades after it at their true level.
struct PrintCase {
  const char* Name;
  PrintFeed WithPrint;
  PrintFeed Without;
};

inline const std::vector<PrintCase>& PrintCases() {
  static const std::vector<PrintCase> cases = {
      {"print, then back",
       {{1000, 100}, {1010, 101}, {1'001'010, 250, true}, {1020, 102}, {1030, 103}, {1040, 104}},
       {{1000, 100}, {1010, 101}, {1020, 102}, {1030, 103}, {1040, 104}}},
      {"a refused jump that persists",
       {{1000, 100}, {1010, 101}, {1'001'010, 250, true}, {1'001'020, 102}, {1'001'030, 103}},
       {{1000, 100}, {1010, 101}, {1020, 102}, {1030, 103}}},
      {"two refused prints in a row, then back",
       {{1000, 100}, {1010, 101}, {1'001'010, 250, true}, {2'001'010, 251, true}, {1020, 102}, {1030, 103}},
       {{1000, 100}, {1010, 101}, {1020, 102}, {1030, 103}}},
      {"a refused jump, a trade on top of it, then back",
       {{1000, 100}, {1010, 101}, {1'001'010, 250, true}, {1'001'020, 102}, {1030, 103}, {1040, 104}},
       {{1000, 100}, {1010, 101}, {1020, 102}, {1030, 103}, {1040, 104}}},
      // Bar sizes 10, 100 and 1000 all end a bar at 2,000, between the trades around the
      // print.
      {"print, then back across a bar boundary",
       {{1000, 100},
        {1400, 101},
        {1790, 102},
        {1990, 103},
        {1'001'990, 250, true},
        {2010, 104},
        {2090, 105},
        {2150, 106}},
       {{1000, 100}, {1400, 101}, {1790, 102}, {1990, 103}, {2010, 104}, {2090, 105}, {2150, 106}}},
      // Each of the two rises is one contract past the bound: the fall undoes the newer one
      // only, and the true trade it brings counts.
      {"a print the feed corrects over a refused jump that persists",
       {{1000, 100},
        {1010, 101},
        {501'011, 250, true},
        {501'021, 102},
        {1'002'022, 251, true},
        {501'031, 103},
        {501'041, 104}},
       {{1000, 100}, {1010, 101}, {1020, 102}, {1030, 103}, {1040, 104}}},
      // Six refused jumps the feed goes on from (R, R+11, R+3, R+17, R+5, R+23; R one past
      // the bound), then one record that undoes the newest five and carries a trade of 7:
      // each jump is held on its own, so the fall gives back those five and no more.
      {"six persisting jumps, then one record that undoes the newest five",
       {{1000, 100},
        {1010, 101},
        {501'011, 250, true},
        {501'021, 102},
        {1'001'033, 251, true},
        {1'001'043, 103},
        {1'501'047, 252, true},
        {1'501'057, 104},
        {2'001'075, 253, true},
        {2'001'085, 105},
        {2'501'091, 254, true},
        {2'501'101, 106},
        {3'001'125, 255, true},
        {3'001'135, 107},
        {501'078, 108},
        {501'088, 109}},
       {{1000, 100},
        {1010, 101},
        {1020, 102},
        {1030, 103},
        {1040, 104},
        {1050, 105},
        {1060, 106},
        {1070, 107},
        {1077, 108},
        {1087, 109}}},
  };
  return cases;
}

// Records at session and day edges, each at its own time: day 0 is a Monday, the sessions
// those of SessionsInstrument.
struct EdgeRec {
  int Day, H, M, S;
  Volume Cum;
  double Price;
  bool Print = false;
};
using EdgeFeed = std::vector<EdgeRec>;

// What the two-session builder shows of one session of the feed without the print.
struct EdgeSession {
  int Day, Session;  // 1 or 2
  double Open, High, Low;
  Volume Vol;
};

struct EdgePrintCase {
  const char* Name;
  EdgeFeed WithPrint;
  EdgeFeed Without;
  EdgeSession Session;
  bool HeldOverTheNight = false;  // a jump held from a day before: the rebuild of one day cannot know it
};

// A print as the first record of a session or of a day is judged against the source's
// volume before it (a trade before the open, in the pause, the evening before of a source
// that carries its volume over the night); so is a trade that undoes a jump held over the
// night.
inline const std::vector<EdgePrintCase>& EdgePrintCases() {
  static const std::vector<EdgePrintCase> cases = {
      {"a print as session 1's first record, after a trade before the open",
       {{0, 8, 59, 54, 1010, 100.25},
        {0, 9, 0, 24, 501'011, 777.75, true},
        {0, 9, 0, 54, 1020, 100.5},
        {0, 9, 1, 24, 1030, 100.75},
        {0, 9, 1, 54, 1040, 101}},
       {{0, 8, 59, 54, 1010, 100.25}, {0, 9, 0, 54, 1020, 100.5}, {0, 9, 1, 24, 1030, 100.75}, {0, 9, 1, 54, 1040, 101}},
       {0, 1, 100.5, 101, 100.5, 21}},
      {"a print as session 2's first record, after a trade in the pause",
       {{0, 12, 59, 30, 1000, 100},
        {0, 13, 30, 0, 1010, 100.25},
        {0, 14, 0, 24, 501'011, 777.75, true},
        {0, 14, 0, 54, 1020, 100.5},
        {0, 14, 1, 24, 1030, 100.75},
        {0, 14, 1, 54, 1040, 101}},
       {{0, 12, 59, 30, 1000, 100},
        {0, 13, 30, 0, 1010, 100.25},
        {0, 14, 0, 54, 1020, 100.5},
        {0, 14, 1, 24, 1030, 100.75},
        {0, 14, 1, 54, 1040, 101}},
       {0, 2, 100.5, 101, 100.5, 21}},
      {"a print as a day's first record, the volume carried over the night",
       {{0, 17, 0, 0, 1000, 100},
        {0, 17, 29, 54, 1010, 100.25},
        {1, 9, 0, 24, 501'011, 777.75, true},
        {1, 9, 0, 54, 1020, 100.5},
        {1, 9, 1, 24, 1030, 100.75},
        {1, 9, 1, 54, 1040, 101}},
       {{0, 17, 0, 0, 1000, 100},
        {0, 17, 29, 54, 1010, 100.25},
        {1, 9, 0, 54, 1020, 100.5},
        {1, 9, 1, 24, 1030, 100.75},
        {1, 9, 1, 54, 1040, 101}},
       {1, 1, 100.5, 101, 100.5, 21}},
      {"a jump that persisted over the night, undone the next morning",
       {{0, 17, 0, 0, 1000, 100},
        {0, 17, 0, 30, 1010, 101},
        {0, 17, 1, 0, 501'011, 250, true},
        {0, 17, 1, 30, 501'021, 102},
        {0, 17, 29, 54, 501'031, 103},
        {1, 9, 0, 24, 501'041, 104},
        {1, 9, 0, 54, 1050, 105},
        {1, 9, 1, 24, 1065, 106}},
       {{0, 17, 0, 0, 1000, 100},
        {0, 17, 0, 30, 1010, 101},
        {0, 17, 1, 30, 1020, 102},
        {0, 17, 29, 54, 1030, 103},
        {1, 9, 0, 24, 1040, 104},
        {1, 9, 0, 54, 1050, 105},
        {1, 9, 1, 24, 1065, 106}},
       {1, 1, 104, 106, 104, 26},
       true},
      {"a print alone on its day, the volume carried over the night, corrected the next morning",
       {{0, 17, 0, 0, 1000, 100},
        {0, 17, 29, 54, 1010, 100.25},
        {1, 9, 0, 24, 501'011, 777.75, true},
        {2, 9, 0, 54, 1020, 100.5},
        {2, 9, 1, 24, 1030, 100.75},
        {2, 9, 1, 54, 1040, 101}},
       {{0, 17, 0, 0, 1000, 100},
        {0, 17, 29, 54, 1010, 100.25},
        {2, 9, 0, 54, 1020, 100.5},
        {2, 9, 1, 24, 1030, 100.75},
        {2, 9, 1, 54, 1040, 101}},
       {2, 1, 100.5, 101, 100.5, 21}},
      // One trade a month fills the ten weeks' and ten months' slots (the five weeks' with the
      // fifth); a jump that persists comes in a week and month past the last slot. The week
      // and month keys hold no year: a year on, a trade in the week of the five weeks' last
      // slot, then in the week and month of the ten's, joins that slot, judged against the
      // source's level over the jump, not against the slot's own last trade of a year before.
      {"a jump that persists past the last week's and month's slot, their week and month again a year on",
       {{0, 10, 0, 0, 1000, 100},
        {37, 10, 0, 0, 1010, 100.25},
        {65, 10, 0, 0, 1020, 100.5},
        {93, 10, 0, 0, 1030, 100.75},
        {128, 10, 0, 0, 1040, 101},
        {156, 10, 0, 0, 1050, 101.25},
        {184, 10, 0, 0, 1060, 101.5},
        {219, 10, 0, 0, 1070, 101.75},
        {247, 10, 0, 0, 1080, 102},
        {282, 10, 0, 0, 1090, 102.25},
        {310, 10, 0, 0, 1100, 102.5},
        {310, 10, 0, 30, 501'101, 250, true},
        {492, 10, 0, 0, 501'111, 102.75},
        {646, 10, 0, 0, 501'121, 103}},
       {{0, 10, 0, 0, 1000, 100},
        {37, 10, 0, 0, 1010, 100.25},
        {65, 10, 0, 0, 1020, 100.5},
        {93, 10, 0, 0, 1030, 100.75},
        {128, 10, 0, 0, 1040, 101},
        {156, 10, 0, 0, 1050, 101.25},
        {184, 10, 0, 0, 1060, 101.5},
        {219, 10, 0, 0, 1070, 101.75},
        {247, 10, 0, 0, 1080, 102},
        {282, 10, 0, 0, 1090, 102.25},
        {310, 10, 0, 0, 1100, 102.5},
        {492, 10, 0, 0, 1110, 102.75},
        {646, 10, 0, 0, 1120, 103}},
       {646, 1, 103, 103, 103, 1},
       true},
  };
  return cases;
}

inline DateTime EdgeTime(const EdgeRec& r, DateTime day0) {
  return day0 + r.Day + ((r.H * 60.0 + r.M) * 60.0 + r.S) / 86400.0;
}

// A real fall after a refused jump that persists is an ordinary fall: the jump stays
// refused, one contract past the bound and far past it. A jump after a real fall is judged
// from where the feed fell to.
inline const std::vector<PrintCase>& RealFallsAroundAPersistingJump() {
  static const std::vector<PrintCase> cases = {
      {"a real fall after a refused jump one past the bound",
       {{1000, 100}, {1010, 101}, {501'011, 250, true}, {501'021, 102}, {501'016, 103}, {501'026, 104}},
       {{1000, 100}, {1010, 101}, {1020, 102}, {1015, 103}, {1025, 104}}},
      {"a real fall after a refused jump far past the bound",
       {{1000, 100}, {1010, 101}, {1'001'010, 250, true}, {1'001'020, 102}, {1'001'015, 103}, {1'001'025, 104}},
       {{1000, 100}, {1010, 101}, {1020, 102}, {1015, 103}, {1025, 104}}},
      {"a refused jump one past the bound after a real fall",
       {{1000, 100}, {1100, 101}, {1050, 102}, {501'051, 250, true}, {501'061, 103}, {501'171, 104}},
       {{1000, 100}, {1100, 101}, {1050, 102}, {1060, 103}, {1170, 104}}},
  };
  return cases;
}

// Back below the level before the print: the fall stands, as it does without the print.
inline const PrintCase kBackBelowItsLevel = {
    "print, then back below its level",
    {{1000, 100}, {1010, 101}, {1'001'010, 250, true}, {1005, 102}, {1015, 103}},
    {{1000, 100}, {1010, 101}, {1005, 102}, {1015, 103}}};

// BarreTT 10, BarreA 100 (one trade at most 500,000 contracts), BarreB 1000, BlockTrade
// 500, both sessions all day: every trade of the feeds is ordinary, inside a band or out.
inline TRecSymbol PrintInstrument() {
  TRecSymbol s;
  s.CodDB = "FIB";
  s.ReqToIB = 1;
  s.BlockTrade = 500;
  s.BarreTT = 10;
  s.BarreA = 100;
  s.BarreB = 1000;
  s.PressBook = 100;
  s.SecIndVolumi = 60;
  s.OraOpen1 = s.OraOpen2 = 9.0 / 24;
  s.OraClose1 = s.OraClose2 = 17.5 / 24;
  return s;
}

// The same, with the sessions 09:00-13:00 and 14:00-17:30.
inline TRecSymbol SessionsInstrument() {
  TRecSymbol s = PrintInstrument();
  s.OraOpen1 = 9.0 / 24;
  s.OraClose1 = 13.0 / 24;
  s.OraOpen2 = 14.0 / 24;
  s.OraClose2 = 17.5 / 24;
  return s;
}

// The time of each record: a trade a second from start, a print a quarter of a second after
// the record before it, so that a trade has the same time with the print and without it.
inline std::vector<DateTime> PrintTimes(const PrintFeed& feed, DateTime start) {
  std::vector<DateTime> out;
  int trades = 0;
  double after = 0;
  for (const PrintRec& r : feed) {
    after = r.Print ? after + 0.25 : 0;
    out.push_back(start + (r.Print ? trades - 1 + after : trades) / 86400.0);
    if (!r.Print) ++trades;
  }
  return out;
}

inline Volume Base(Volume cum, Volume barSize) { return cum / barSize * barSize; }

// Constant-volume bars: the first bar holds `first`, and ends at base + barSize; a trade
// fills the open bar up to its end and opens bars of barSize for the rest (a trade up to the
// end exactly leaves it open); a fall moves the end down with the volume.
inline std::vector<double> SplitBars(const PrintFeed& f, Volume barSize, double first, Volume base) {
  std::vector<double> bars{first};
  Volume end = base + barSize, at = f[0].Cum;
  for (std::size_t i = 1; i < f.size(); ++i) {
    const Volume c = f[i].Cum;
    if (c < at) {
      end -= at - c;
      at = c;
      continue;
    }
    while (c > end) {
      bars.back() += static_cast<double>(end - at);
      at = end;
      end += barSize;
      bars.push_back(0);
    }
    bars.back() += static_cast<double>(c - at);
    at = c;
  }
  return bars;
}

// The bars of a chart of barSize: the first holds the volume above its base.
inline std::vector<double> BarChart(const PrintFeed& f, Volume barSize) {
  const Volume base = Base(f[0].Cum, barSize);
  return SplitBars(f, barSize, static_cast<double>(f[0].Cum - base), base);
}

}  // namespace qv::test
