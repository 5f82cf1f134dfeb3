#pragma once
// One push line of the IW T3 Open server, "item|ask|bid|last|cumulative volume", parsed
// into the update that the adapter applies on the GUI thread. Pure functions: the
// readers call them on their own threads.

#include <cstdint>
#include <string>
#include <string_view>

#include "MarketRecords.h"

namespace qv {

// The subscribe line sent once on a new item connection (without CR LF).
std::string T3SubscribeLine(std::string_view item);

enum class T3LineKind : std::uint8_t {
  Empty,    // nothing left after trimming
  Ignored,  // "outcome=KO", a NUL byte, or not exactly five fields
  Quote,    // empty volume field: quotes only
  Trade,    // a volume field
};

struct T3LineUpdate {
  T3LineKind Kind = T3LineKind::Empty;
  std::string Item;
  double Ask = 0;  // 0: no ask in the line (empty, not a number or no market's price)
  double Bid = 0;
  bool HasLast = false;  // false: the stored last price stands
  double Last = 0;
  Volume CumVolume = 0;
  // A trade line whose price or volume is not a number, or not one a market reaches:
  // only its quotes may be used (the first line of a run).
  bool BadTrade = false;
  // What is wrong with the line, to be traced; set for ignored lines, bad trades and
  // refused quotes (a quote that is not a number at all counts as empty, untraced).
  std::string Problem;
  DateTime Time = 0;  // when the line began to be parsed
};

// Removes leading and trailing blanks and control characters.
std::string_view TrimT3Line(std::string_view line);

// Parses one line (untrimmed) read at time t. Ignored lines carry the reason in Problem.
T3LineUpdate ParseT3Line(std::string_view line, DateTime t);

}  // namespace qv
