#include "TradesFile.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "app/Globals.h"
#include "util/SafeNames.h"

#include "util/Text.h"
#include "util/Trace.h"

namespace qv {

namespace {

std::vector<std::vector<std::string>> Fields(std::string_view text) {
  std::vector<std::vector<std::string>> out;
  for (std::string line : SplitString('\n', text)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) out.push_back(SplitString('|', line));
  }
  return out;
}

std::string Joined(const std::vector<std::string>& f) {
  std::string line;
  for (std::size_t i = 0; i < f.size(); ++i) line += (i ? "|" : "") + f[i];
  return line;
}

void Skipped(const char* reader, const std::vector<std::string>& f, std::string* firstBad) {
  const std::string line = Joined(f);
  WriteTrace(std::string(reader) + ": riga scartata: " + line);
  if (firstBad && firstBad->empty()) *firstBad = line;
}

}  // namespace

std::vector<TTradeLine> ParseTradesText(std::string_view text, std::string_view code, std::string* firstBad) {
  std::vector<TTradeLine> out;
  for (const std::vector<std::string>& f : Fields(text)) {
    if (f[0] != code) continue;
    const auto time = f.size() >= 6 ? TextToFloat(Trim(f[1])) : std::nullopt;
    const auto price = f.size() >= 6 ? TextToFloat(Trim(f[2])) : std::nullopt;
    if (!time || !price) {
      Skipped("ReadTradesFile", f, firstBad);
      continue;
    }
    const bool isLong = f[3] == "B";
    out.push_back({*time, *price, isLong, (isLong ? "+ " : "- ") + f[4] + " / " + f[5]});
  }
  return out;
}

std::vector<TEventLine> ParseEventsText(std::string_view text, std::string* firstBad) {
  std::vector<TEventLine> out;
  for (const std::vector<std::string>& f : Fields(text)) {
    const auto time = f.size() >= 2 ? TextToFloat(Trim(f[0])) : std::nullopt;
    if (!time) {
      Skipped("ReadEventiFile", f, firstBad);
      continue;
    }
    std::string lines = f[1];
    for (char& c : lines)
      if (c == '#') c = '\n';
    out.push_back({*time, lines});
  }
  return out;
}

std::optional<std::string> ReadDownloadText(std::string_view name) {
  const auto path = SafePathIn(DownloadDir, name);
  if (!path || !std::filesystem::exists(*path)) return std::nullopt;
  std::ifstream in(*path, std::ios::binary);
  if (!in) throw std::runtime_error("lettura non riuscita");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool HasLines(std::string_view text) { return text.find_first_not_of("\r\n") != std::string_view::npos; }

std::vector<TTradeMark> PlaceTrades(const std::vector<TTradeLine>& lines, const std::vector<DateTime>& times,
                                    std::int32_t n) {
  std::vector<TTradeMark> out;
  n = std::min<std::int32_t>(n, static_cast<std::int32_t>(times.size()));
  std::int32_t start = 0;
  for (const TTradeLine& t : lines)
    for (std::int32_t k = start; k + 1 < n; ++k) {
      const auto at = static_cast<std::size_t>(k);
      if (times[at] <= t.Time && t.Time < times[at + 1]) {
        out.push_back({k + 1, t.Price, t.Long, t.Label});
        // From the same interval: a second trade between the same two points keeps its mark.
        start = k;
        break;
      }
    }
  return out;
}

}  // namespace qv
