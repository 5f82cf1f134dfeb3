#pragma once
// The mark files another program writes into the download folder:
// "TRADES.txt", one trade a line, symbol|time|price|side|text|text, the time a date-time
// number, side "B" long; "EVENTI.txt" and "EVENTI2.txt", one event a line, time|text,
// "#" starting a new line of the text.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "MarketRecords.h"

namespace qv {

struct TTradeLine {
  DateTime Time = 0;
  double Price = 0;
  bool Long = false;
  std::string Label;  // "+ a / b" long, "- a / b" short
};

// The lines of code in text. A line of the code with missing fields or a time or price
// that is no number is skipped (the first such line into firstBad when given) and
// counted in one summary trace line; "." and "," decimals both read.
std::vector<TTradeLine> ParseTradesText(std::string_view text, std::string_view code,
                                        std::string* firstBad = nullptr);

struct TEventLine {
  DateTime Time = 0;
  std::string Text;  // the pieces between "#" one a line
};
// The events in text; bad lines as for the trades.
std::vector<TEventLine> ParseEventsText(std::string_view text, std::string* firstBad = nullptr);

// One line of each file: the trade of code (none for another code's line or an empty
// one), the event (none for an empty line); bad tells a line that is neither.
std::optional<TTradeLine> TradeOfLine(std::string_view line, std::string_view code, bool& bad);
std::optional<TEventLine> EventOfLine(std::string_view line, bool& bad);

// The whole file name in the download folder; none when it is missing. Throws when it
// exists but cannot be read, is no regular file or is over MaxDownloadTextBytes (traced
// once per file).
inline constexpr std::uintmax_t MaxDownloadTextBytes = 32u << 20;
std::optional<std::string> ReadDownloadText(const std::string& folder, std::string_view name);
// The text holds at least one line.
bool HasLines(std::string_view text);

// A trade's mark: at point k + 1 when PointTime[k] <= t < PointTime[k + 1].
struct TTradeMark {
  std::int32_t X = 0;
  double Price = 0;
  bool Long = false;
  std::string Label;
};
// Marks over the first n times; a trade before the first or at or after the newest
// gets none. Trades are read in file order, each from the interval of the last found.
std::vector<TTradeMark> PlaceTrades(const std::vector<TTradeLine>& lines, const std::vector<DateTime>& times,
                                    std::int32_t n);

}  // namespace qv
