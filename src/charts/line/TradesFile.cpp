/*
 * Turns the text of a trades file into trade lines for one instrument code, then pins each trade
 * to the chart point that starts the time interval holding it. Lines of other codes are skipped
 * quietly, while lines of this code without a readable time and price are traced.
 */
#include "TradesFile.h"

#include "util/Text.h"
#include "util/Trace.h"

namespace qv {

std::vector<TTradeLine> ParseTradesText(std::string_view text, std::string_view code) {
  std::vector<TTradeLine> out;
  for (std::string line : SplitString('\n', text)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::vector<std::string> f = SplitString('|', line);
    // A line belongs to the code only when its first field equals it exactly.
    if (f.empty() || f[0] != code) continue;
    const auto time = f.size() >= 6 ? TextToFloat(Trim(f[1])) : std::nullopt;
    const auto price = f.size() >= 6 ? TextToFloat(Trim(f[2])) : std::nullopt;
    if (!time || !price) {
      WriteTrace("TfraGLineare.ReadTradesFile: riga scartata: " + line);
      continue;
    }
    // Any side other than "B" counts as a short.
    const bool isLong = f[3] == "B";
    out.push_back({*time, *price, isLong, (isLong ? "+ " : "- ") + f[4] + " / " + f[5]});
  }
  return out;
}

std::vector<TTradeMark> PlaceTrades(const std::vector<TTradeLine>& lines, const std::vector<DateTime>& times,
                                    std::int32_t n) {
  std::vector<TTradeMark> out;
  // Only the first n times are searched, and never more than times holds.
  n = std::min<std::int32_t>(n, static_cast<std::int32_t>(times.size()));
  std::int32_t start = 0;
  // Each search starts at the interval where the previous trade fell. A trade earlier than that
  // interval, or at or after times[n-1], gets no mark.
  for (const TTradeLine& t : lines)
    for (std::int32_t k = start; k + 1 < n; ++k) {
      const auto at = static_cast<std::size_t>(k);
      if (times[at] <= t.Time && t.Time < times[at + 1]) {
        // The mark goes on the interval's right-hand point: with times 10, 20, 30, a trade at 25
        // falls at k = 1 and is marked at point 2.
        out.push_back({k + 1, t.Price, t.Long, t.Label});
        // From the same interval: a second trade between the same two points keeps its mark.
        start = k;
        break;
      }
    }
  return out;
}

}  // namespace qv
