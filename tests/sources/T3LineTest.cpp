// The T3 push-line parser and the bounded line splitter, without sockets.

#include <gtest/gtest.h>

#include <cstdlib>

#include "MarketLimits.h"
#include "sources/T3Line.h"
#include "sources/TLineSplitter.h"

namespace qv {
namespace {

// One row per push line, whose fields are item|ask|bid|last|volume, with the update the parser
// must give for it.
struct ParseCase {
  const char* Line;
  T3LineKind Kind;
  const char* Item;
  double Ask, Bid;
  bool HasLast;
  double Last;
  Volume Cum;
  bool BadTrade;
};

// Five fields make a trade when last or volume is present, and a quote when both are empty. Four
// or six fields are ignored. Leading blanks and a trailing carriage return are trimmed. A comma
// reads as a decimal point. A last price that is unreadable or out of range marks the trade bad
// and zeroes both last and volume. A bad volume zeroes only the volume. A bad quote side reads as
// 0.
const ParseCase kParseCases[] = {
    {"ESZ5|4530.25|4530.00|4530.25|12050", T3LineKind::Trade, "ESZ5", 4530.25, 4530.0, true, 4530.25, 12050, false},
    {"ESZ5|4530.50|4530.25||", T3LineKind::Quote, "ESZ5", 4530.5, 4530.25, false, 0, 0, false},
    {"ESZ5||||12060", T3LineKind::Trade, "ESZ5", 0, 0, false, 0, 12060, false},
    {" \tESZ5|1|2|3|4\r", T3LineKind::Trade, "ESZ5", 1, 2, true, 3, 4, false},
    {"ESZ5|x|2,5||", T3LineKind::Quote, "ESZ5", 0, 2.5, false, 0, 0, false},
    {"ESZ5|1|2|abc|4", T3LineKind::Trade, "ESZ5", 1, 2, false, 0, 0, true},
    {"ESZ5|1|2|3|4.5", T3LineKind::Trade, "ESZ5", 1, 2, true, 3, 0, true},
    {"ESZ5|1|2|3|-4", T3LineKind::Trade, "ESZ5", 1, 2, true, 3, 0, true},
    {"ESZ5|1|2|3", T3LineKind::Ignored, "", 0, 0, false, 0, 0, false},
    {"ESZ5|1|2|3|4|5", T3LineKind::Ignored, "", 0, 0, false, 0, 0, false},
    {"function=subscribe|item=ESZ5|outcome=KO|x|y", T3LineKind::Ignored, "", 0, 0, false, 0, 0, false},
    {" \r ", T3LineKind::Empty, "", 0, 0, false, 0, 0, false},
    // Numbers no market reaches: the trade is bad, a quote counts as empty.
    {"ESZ5|1|2|3|1000000000000000", T3LineKind::Trade, "ESZ5", 1, 2, true, 3, 1000000000000000, false},
    {"ESZ5|1|2|3|1000000000000001", T3LineKind::Trade, "ESZ5", 1, 2, true, 3, 0, true},
    {"ESZ5|1|2|3|9223372036854775000", T3LineKind::Trade, "ESZ5", 1, 2, true, 3, 0, true},
    {"ESZ5|1|2|3|99999999999999999999", T3LineKind::Trade, "ESZ5", 1, 2, true, 3, 0, true},
    {"ESZ5|1|2|3|+-1", T3LineKind::Trade, "ESZ5", 1, 2, true, 3, 0, true},
    {"ESZ5|1|2|-3|4", T3LineKind::Trade, "ESZ5", 1, 2, false, 0, 0, true},
    {"ESZ5|1|2|1e308|4", T3LineKind::Trade, "ESZ5", 1, 2, false, 0, 0, true},
    {"ESZ5|1|2|1e-300|4", T3LineKind::Trade, "ESZ5", 1, 2, false, 0, 0, true},
    {"ESZ5|1|2|4e-320|4", T3LineKind::Trade, "ESZ5", 1, 2, false, 0, 0, true},
    {"ESZ5|1|2|1000000000|4", T3LineKind::Trade, "ESZ5", 1, 2, true, 1e9, 4, false},
    {"ESZ5|1e308|-2||", T3LineKind::Quote, "ESZ5", 0, 0, false, 0, 0, false},
    {"ESZ5|4e-320|1e-300||", T3LineKind::Quote, "ESZ5", 0, 0, false, 0, 0, false},
};

class T3ParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(T3ParseTest, Parses) {
  const ParseCase& c = GetParam();
  // The time 42.0 passes through unchanged into every update, whatever the line's kind, as the
  // last check shows.
  const T3LineUpdate u = ParseT3Line(c.Line, 42.0);
  EXPECT_EQ(u.Kind, c.Kind) << c.Line;
  EXPECT_EQ(u.Item, c.Item);
  EXPECT_DOUBLE_EQ(u.Ask, c.Ask);
  EXPECT_DOUBLE_EQ(u.Bid, c.Bid);
  EXPECT_EQ(u.HasLast, c.HasLast);
  EXPECT_DOUBLE_EQ(u.Last, c.Last);
  EXPECT_EQ(u.CumVolume, c.Cum);
  EXPECT_EQ(u.BadTrade, c.BadTrade);
  EXPECT_EQ(u.Time, 42.0);
}

INSTANTIATE_TEST_SUITE_P(Lines, T3ParseTest, ::testing::ValuesIn(kParseCases));

// A refused number leaves a Problem text naming the field kind and quoting the raw text. A field
// that is merely unreadable leaves it empty.
TEST(T3Line, RefusedNumbersAreNamedForTheTrace) {
  EXPECT_EQ(ParseT3Line("ESZ5|1|2|3|1000000000000001", 0).Problem, "volume fuori dai limiti '1000000000000001'");
  EXPECT_EQ(ParseT3Line("ESZ5|1|2|1e308|4", 0).Problem, "prezzo fuori dai limiti '1e308'");
  EXPECT_EQ(ParseT3Line("ESZ5|1e308|2||", 0).Problem, "quotazione fuori dai limiti '1e308'");
  EXPECT_EQ(ParseT3Line("ESZ5|x|2||", 0).Problem, "");  // not a number: no quote, as always
}

// A NUL anywhere makes the line malformed, whatever the field around it would read as.
TEST(T3Line, ANulByteMakesTheLineMalformed) {
  using namespace std::string_literals;
  // Each line hides a NUL in a different place: inside the volume, at its start, at its end, after
  // the item, alone, and inside the last price. The s literals keep the bytes after the NUL, which
  // a char pointer would cut off.
  for (const std::string& line : {"ESZ5|1|2|3|12\0"s + "050", "ESZ5|1|2|3|\0"s + "12050", "ESZ5|1|2|3|1\0"s,
                                  "ESZ5\0|1|2|3|4"s, "\0"s, "ESZ5|1|2|3\0.5|4"s}) {
    const T3LineUpdate u = ParseT3Line(line, 0);
    EXPECT_EQ(u.Kind, T3LineKind::Ignored) << line.size();
    EXPECT_EQ(u.Problem, "carattere NUL nella riga");
  }
}

// The prices take in leading and trailing points, leading zeros, an exponent and many significant
// digits, so any rounding of the parser's own shows up.
TEST(T3Line, PricesReadExactlyAsTheLibraryReadsThem) {
  std::vector<std::string> texts = {"0.1", "4530.25", "99999.99999", "123456789012345", "1234567890.12345",
                                    "0.000000000000001", ".5", "5.", "00012.50", "1234567890123456", "7.1e3",
                                    "12345.6789012345", "0.00000123456789", "999999999.999999"};
  // k steps by 7 below 20000 and gives unpadded two-part prices: k = 105 gives "1.5", and k = 1407
  // gives "14.7".
  for (int k = 0; k < 20000; k += 7) texts.push_back(std::to_string(k / 100) + "." + std::to_string(k % 100));
  for (const std::string& t : texts) {
    // The price goes in the ask field of a quote line whose other fields are empty.
    const T3LineUpdate u = ParseT3Line("X|" + t + "|||", 0);
    // Beyond any market's prices a quote is refused.
    const double want = std::strtod(t.c_str(), nullptr);
    // strtod is the reference. EXPECT_EQ demands the same double bit for bit where IsMarketPrice
    // accepts it, and 0 otherwise.
    EXPECT_EQ(u.Ask, IsMarketPrice(want) ? want : 0) << t;
  }
}

TEST(T3Line, SubscribeLine) {
  EXPECT_EQ(T3SubscribeLine("FIB.M5"), "function=subscribe|item=FIB.M5|schema=best_ask1;best_bid1;last_price;trade_volume_bi");
}

// Chunks are fed in order to a splitter of capacity Cap. Lines lists what reaches the callback,
// and Dropped is the count of lines refused as too long.
struct SplitCase {
  const char* Name;
  std::vector<std::string> Chunks;
  std::size_t Cap;
  std::vector<std::string> Lines;
  std::uint64_t Dropped;
};

// A line of exactly Cap characters passes, but nine are refused. The splitter then skips to the
// next newline, even across chunks, and counts the line once. A line with no newline yet is never
// emitted.
const SplitCase kSplitCases[] = {
    {"whole lines", {"a\nb\n"}, 8, {"a", "b"}, 0},
    {"a line across chunks", {"ab", "c\nd", "e\n"}, 8, {"abc", "de"}, 0},
    {"empty lines kept for the caller", {"\n\nx\n"}, 8, {"", "", "x"}, 0},
    {"a line of exactly the cap", {"12345678\n"}, 8, {"12345678"}, 0},
    {"too long in one chunk", {"123456789\nok\n"}, 8, {"ok"}, 1},
    {"too long across chunks, then skipped to its end", {"12345", "6789", "abcdefgh", "ij\nok\n"}, 8, {"ok"}, 1},
    {"too long only with its tail", {"1234567", "89\nok\n"}, 8, {"ok"}, 1},
    {"a partial line waits", {"abc"}, 8, {}, 0},
};

class SplitterTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitterTest, Splits) {
  const SplitCase& c = GetParam();
  TLineSplitter s(c.Cap);
  std::vector<std::string> got;
  // emplace_back copies each view into a string, so the stored lines do not depend on how long the
  // view stays valid.
  for (const auto& chunk : c.Chunks) s.Feed(chunk, [&](std::string_view l) { got.emplace_back(l); });
  EXPECT_EQ(got, c.Lines) << c.Name;
  // The count is one per refused line, however many chunks it spans.
  EXPECT_EQ(s.DroppedLines(), c.Dropped) << c.Name;
}

INSTANTIATE_TEST_SUITE_P(Cases, SplitterTest, ::testing::ValuesIn(kSplitCases));

}  // namespace
}  // namespace qv
