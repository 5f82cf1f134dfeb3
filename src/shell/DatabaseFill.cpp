/*
 * Works out how full the tick table is. The size comes from realtime.MYD in a folder when that
 * file exists, else from the connected store. That size becomes a truncated percentage of
 * DatabaseCapacityBytes with a label, a hint and a colour band.
 */
#include "DatabaseFill.h"

#include <filesystem>

#include "store/TQVDatabase.h"

namespace qv {

namespace {

constexpr TColor FillGreen = 0x0000FF00;
constexpr TColor FillYellow = 0x0000FFFF;
constexpr TColor FillOrange = 0x000080FF;
constexpr TColor FillRed = 0x000000FF;

}  // namespace

TDatabaseFill DatabaseFillOf(std::int64_t bytes) {
  TDatabaseFill fill;
  // Truncates toward zero. For example, 510,000,000 bytes / 2e9 * 100 = 25.5, which gives 25, so
  // the fill is still green.
  fill.Percent = static_cast<int>(static_cast<double>(bytes) / DatabaseCapacityBytes * 100);
  fill.Text = "DB: " + std::to_string(fill.Percent) + "%";
  fill.Hint = "Gli archivi di MySQL sono pieni al : " + fill.Text;
  // Each band includes its upper bound. Above 100 no branch matches and Color stays empty.
  if (fill.Percent <= 25)
    fill.Color = FillGreen;
  else if (fill.Percent <= 50)
    fill.Color = FillYellow;
  else if (fill.Percent <= 75)
    fill.Color = FillOrange;
  else if (fill.Percent <= 100) {
    fill.Color = FillRed;
    fill.Hint += "\nProvvedi ad allegerirli";
  }
  return fill;
}

std::optional<std::int64_t> RealtimeDataSize(const std::string& folder, TQVDatabase* store) {
  namespace fs = std::filesystem;
  if (!folder.empty()) {
    const fs::path data = fs::path(folder) / "realtime.MYD";
    // The error_code overload makes an unreadable path count as not a file, so it falls through to
    // the store instead of throwing.
    std::error_code ec;
    if (fs::is_regular_file(data, ec)) return static_cast<std::int64_t>(fs::file_size(data));
  }
  // Our tables are InnoDB and the server may stand elsewhere: ask it.
  if (store && store->ConnectionOpen()) return store->TableDataLength("REALTIME");
  return std::nullopt;
}

}  // namespace qv
