#pragma once
// The cumulative-acceleration files of the analysis server: one profile per file (price
// levels with their values, the server's stamp line, the header with the title) and the
// last price of every product.

#include <atomic>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv {

class TBadLines;

// The most a profile file gives a chart column: the levels of its first MaxAccLevels data
// lines, and at most MaxAccLabels labels and bar texts (a column has room for far fewer;
// the frame shows those its axis has room for).
inline constexpr std::size_t MaxAccLevels = 5000;
inline constexpr std::size_t MaxAccLabels = 500;
// A file's first marks, in its own order: every one of them is shown, however many follow.
inline constexpr std::size_t FirstAccMarks = 12;

struct TAccLevel {
  double Price = 0;
  double Value = 0;
  std::string Text;  // shown beside the bar; may be empty
  std::size_t Line = 0;  // its place among the file's data lines
};

// A bar text that is a mark of the server's ("Pivot", "R1"), not the level's price.
bool AccMarkText(const std::string& text);

struct TAccProfile {
  std::string Stamp;  // the server's last update, compared as a whole
  std::string Title;  // the header's last field
  std::vector<TAccLevel> Levels;  // in ascending price order
  std::size_t MarksDropped = 0;  // marks past MaxAccLabels the reader kept no text of
  // Price-axis labels of the labelled levels: price and text.
  std::vector<std::pair<double, std::string>> Labels;
};

// Takes a profile file line by line: the last two lines are the stamp and the header,
// every line before them a data line. A data line under three fields is skipped; one
// whose price is no market price or whose value does not read ("." and "," both
// accepted, finite only) is a bad line. Levels and labels stop at their limits.
class TAccProfileReader {
 public:
  TAccProfileReader(bool sidePanel, TBadLines& bad);
  void Line(std::size_t lineNo, std::string_view line, bool cut);
  // The profile; none under two lines. Bar texts and labels of more than MaxAccLabels
  // levels keep an even spread of them.
  std::optional<TAccProfile> Finish();

 private:
  void DataLine(std::size_t lineNo, const std::string& line, bool cut);

  bool sidePanel_;
  TBadLines& bad_;
  std::deque<std::pair<std::string, bool>> tail_;  // the last two lines seen
  std::size_t tailNo_ = 0;                         // the line number of tail_.front()
  TAccProfile profile_;
  std::size_t pastLimit_ = 0;
};

// Reads a profile file's lines; none under two lines. sidePanel: the bar texts of the
// side panel and no level labels. Bad lines are traced with the prefix as one summary.
std::optional<TAccProfile> ReadAccProfile(const std::vector<std::string>& lines, bool sidePanel,
                                          const std::string& tracePrefix);
// The same from the file on disk, read in blocks; none when it is missing or under two
// lines. Stops early once *cancelled turns true.
std::optional<TAccProfile> ReadAccProfileFile(const std::filesystem::path& file, bool sidePanel,
                                              const std::string& tracePrefix, const std::atomic<bool>* cancelled);
// The profile reader's verdict on a new copy (ServerFileVerdicts.h): at least one level,
// the last line whole, and the last two lines are a stamp and a header, not levels (a
// file cut on the server ends in levels).
std::string AccProfileVerdict(const std::filesystem::path& copy, const std::atomic<bool>& cancelled);

struct TLastPrice {
  std::string Product;
  double Price = 0;  // scaled to the profile's levels
};

// The price a product's profile is drawn in: by the first rule whose text the product
// name holds ("BTP" x100, "DAX" whole, "ESTX" as is, "ES" x100, "EUR" x10000, "GBL" x100,
// "NQ" whole).
double ScaleLastPrice(const std::string& product, double price);
// The most last-price lines read; a longer file is cut there and says so.
inline constexpr std::size_t MaxLastPriceLines = 10000;
// "LastServerUpdate.txt": product in field 0, price in field 2; a line whose price is no
// market price is a bad line, skipped; bad lines traced as one summary.
std::vector<TLastPrice> ReadLastPrices(const std::vector<std::string>& lines, const std::string& tracePrefix);
// The same from the file on disk. lastSummary: the summary traced for this file last time
// (the same faults every ten seconds are traced once); updated.
std::vector<TLastPrice> ReadLastPricesFile(const std::filesystem::path& file, const std::string& tracePrefix,
                                           std::string* lastSummary, const std::atomic<bool>* cancelled);
// The last-price reader's verdict on a new copy: its last line whole and at least one of
// its lines reads. A cut at a line end reads as a shorter list (the download step refuses
// the beginning of the last good copy).
std::string LastPricesVerdict(const std::filesystem::path& copy, const std::atomic<bool>& cancelled);
// The level a last price marks: the one of its price, equal within the rounding of decimal
// texts read and scaled; none for a price between two levels or beyond them.
std::optional<std::size_t> MatchLevel(const std::vector<TAccLevel>& levels, double price);
// The same for many prices over one profile's levels (in ascending price order): the gap
// and the longest bar worked out once, each price found by binary search.
class TLevelMatcher {
 public:
  explicit TLevelMatcher(const std::vector<TAccLevel>& levels);
  std::optional<std::size_t> Match(double price) const;
  double Longest() const { return longest_; }

 private:
  double Tolerance(double price) const;

  const std::vector<TAccLevel>& levels_;
  double gap_ = std::numeric_limits<double>::infinity();  // the smallest between two levels
  double longest_ = 0;
};
// The side panel's price labels: every step-th point (step = count / 10, at least 1)
// while below count - step.
std::vector<std::size_t> SideLabelPoints(std::size_t count);

}  // namespace qv
