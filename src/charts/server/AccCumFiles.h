#pragma once
// The cumulative-acceleration files of the analysis server: one profile per file (price
// levels with their values, the server's stamp line, the header with the title) and the
// last price of every product.

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qv {

struct TAccLevel {
  double Price = 0;
  double Value = 0;
  std::string Text;  // shown beside the bar; may be empty
};

struct TAccProfile {
  std::string Stamp;  // the server's last update, compared as a whole
  std::string Title;  // the header's last field
  std::vector<TAccLevel> Levels;  // in ascending price order
  // Price-axis labels of the labelled levels: price and text.
  std::vector<std::pair<double, std::string>> Labels;
};

// Reads a profile file's lines; none under two lines. sidePanel: the bar texts of the
// side panel and no level labels. A data line under three fields, or whose price or value
// does not read ("." and "," both accepted), is traced with the prefix and skipped.
std::optional<TAccProfile> ReadAccProfile(const std::vector<std::string>& lines, bool sidePanel,
                                          const std::string& tracePrefix);

struct TLastPrice {
  std::string Product;
  double Price = 0;  // scaled to the profile's levels
};

// The price a product's profile is drawn in: by the first rule whose text the product
// name holds ("BTP" x100, "DAX" whole, "ESTX" as is, "ES" x100, "EUR" x10000, "GBL" x100,
// "NQ" whole).
double ScaleLastPrice(const std::string& product, double price);
// "LastServerUpdate.txt": product in field 0, price in field 2; bad lines traced, skipped.
std::vector<TLastPrice> ReadLastPrices(const std::vector<std::string>& lines, const std::string& tracePrefix);
// The level a last price marks: the nearest one within half the smallest gap between
// levels (a profile of one level takes only its own price); none otherwise.
std::optional<std::size_t> MatchLevel(const std::vector<TAccLevel>& levels, double price);
// The side panel's price labels: every step-th point (step = count / 10, at least 1)
// while below count - step.
std::vector<std::size_t> SideLabelPoints(std::size_t count);

}  // namespace qv
