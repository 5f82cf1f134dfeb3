#pragma once
// The line chart's two real-time BVP lines ('BVP RT', 'BVP RT2'): each is switched on by
// its icon, anchored by a right press at a point and then follows every live point until
// it is switched off. The part owns the two switches; the engine reads them through its
// setter.

#include <array>
#include <cstddef>
#include <cstdint>

#include "ILinePane.h"

namespace qv {

class TCalcClass;
class TfraGBase;
class TLineIconStrip;
struct TLineSeries;

class TLineBvpRealtime : public ILinePane {
 public:
  static constexpr std::size_t Slots = 2;

  // The lines of Frame's engine on Plots' 'BVP RT' and 'BVP RT2'; Icons shows the switches.
  TLineBvpRealtime(TfraGBase& Frame, const TLineSeries& Plots, TLineIconStrip& Icons);

  // A full draw shows the first line again (the second follows at the next live trade);
  // a live trade both.
  void FullDraw() override;
  void LiveTrade() override;

  bool On(std::size_t Slot) const { return on_.at(Slot); }
  // The icon of Slot clicked: its line on (the prompt for its anchor shown, the anchor
  // cleared) or off (its line hidden).
  void Switch(std::size_t Slot, bool On);
  // A right press at point r of the engine's points: each line switched on and waiting
  // for its anchor starts there. True when one did.
  bool AnchorAt(std::int32_t r);
  // The point a line starts from; 0 = no anchor yet.
  std::int32_t Anchor(std::size_t Slot) const { return anchor_.at(Slot); }
  // The line of Slot over the visible window, once the engine computed it.
  void Draw(std::size_t Slot);
  // The switches on the engine of a new load (a replay start brings a new engine, whose
  // lines have no anchor: the next right press anchors them).
  void ToEngine();

 private:
  TCalcClass& Engine() const;
  void Arm(std::size_t Slot, bool On);

  TfraGBase& frame_;
  const TLineSeries& plots_;
  TLineIconStrip& icons_;
  std::array<bool, Slots> on_{};
  std::array<std::int32_t, Slots> anchor_{};
};

}  // namespace qv
