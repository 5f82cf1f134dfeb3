#pragma once
// The two-click picks of a chart's study tools and the tools that wait for them. The
// frame arms a tool, feeds it the points the user clicks and ends it when the second pick
// is taken; the engine only computes what the picks select.
//
// A range tool takes a first pick and a second one right of it, neither past the newest
// point; point 0 is no pick (0 in First and Second means "none yet"). The percentages take
// any two points, their second also left of the first; a first pick at value 0 is no pick.

#include <array>
#include <cstdint>

namespace qv {

enum class TPickTool : std::uint8_t {
  Regression,   // regression channel
  ForzaResSup,  // resistance/support strength file: waits on the regression's picks
  Percent,      // percentages between two picked values
  AccRange,     // the line chart's range read-out
  HistRange,    // the line chart's range histogram (the histogram kind arms it)
  Count
};

class TChartPick {
 public:
  enum class TStep : std::uint8_t { Refused, First, Second };

  void Arm(TPickTool tool) { armed_[Index(tool)] = true; }
  void Cancel(TPickTool tool) { armed_[Index(tool)] = false; }
  // Every tool stops waiting; the picks taken stay readable.
  void CancelAll() { armed_ = {}; }
  bool Armed(TPickTool tool) const { return armed_[Index(tool)]; }

  // The tool's picks start again (the regression and the strength file share theirs).
  void Restart(TPickTool tool) { pairs_[PairOf(tool)] = {}; }

  // A pick at point Index, Last the newest point that may be picked, Value what the
  // percentages read there. Nothing is taken after the second pick.
  TStep Take(TPickTool tool, std::int32_t index, std::int32_t last, double value = 0);

  std::int32_t First(TPickTool tool) const { return pairs_[PairOf(tool)].First; }
  std::int32_t Second(TPickTool tool) const { return pairs_[PairOf(tool)].Second; }
  double FirstValue(TPickTool tool) const { return pairs_[PairOf(tool)].FirstValue; }
  double SecondValue(TPickTool tool) const { return pairs_[PairOf(tool)].SecondValue; }

 private:
  struct TPair {
    std::int32_t First = 0, Second = 0;
    double FirstValue = 0, SecondValue = 0;
    std::uint8_t Taken = 0;  // picks taken, 0..2
  };
  static constexpr std::size_t Count = static_cast<std::size_t>(TPickTool::Count);
  static std::size_t Index(TPickTool tool) { return static_cast<std::size_t>(tool); }
  static std::size_t PairOf(TPickTool tool) {
    return tool == TPickTool::ForzaResSup ? Index(TPickTool::Regression) : Index(tool);
  }

  std::array<bool, Count> armed_{};
  std::array<TPair, Count> pairs_{};
};

}  // namespace qv
