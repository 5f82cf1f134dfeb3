// The style table's frame classes, which a test may replace (OverrideFrameFactories) and
// must not leave replaced. Compiled into every test program that links the style table.

#include <cstddef>
#include <utility>
#include <vector>

#include "ChartStyles.h"
#include "support/TestState.h"

namespace {

using TFactories = std::vector<std::pair<qv::FrameFactory, qv::FrameFactory>>;

TFactories Factories() {
  TFactories all;
  for (const qv::TChartStyleRow& row : qv::ChartStyleRows()) all.emplace_back(row.Frame, row.SideFrame);
  return all;
}

void Install(const TFactories& all) {
  for (std::size_t i = 0; i < all.size(); ++i)
    qv::OverrideFrameFactories(static_cast<qv::GStyle>(i), all[i].first, all[i].second);
}

const bool keptStyleFrames = [] {
  qvtest::KeepInstalled(
      "OverrideFrameFactories", Factories, Install,
      [] { qv::OverrideFrameFactories(static_cast<qv::GStyle>(0), nullptr, nullptr); },
      [](const TFactories& f) { return f; });
  return true;
}();

}  // namespace
