// The line chart's real-time BVP lines.

#include "TLineBvpRealtime.h"

#include <string>
#include <vector>

#include "LinePlots.h"
#include "TArrayLine.h"
#include "TCalcClass.h"
#include "TChart.h"
#include "TChartTools.h"
#include "TLineIconStrip.h"
#include "TfraGBase.h"

namespace qv {

namespace {

// What the two lines differ in.
struct TBvpSlot {
  // Member pointers pick, per slot, the chart series and the engine array that the slot's line
  // uses.
  const char* Name;  // in the prompt
  TArrayLine* TLineSeries::*Series;
  std::vector<double> TCalcClass::*Values;
};

// Indexed by slot: 0 is BVP and 1 is BVP2.
constexpr TBvpSlot BvpSlots[TLineBvpRealtime::Slots] = {
    {"BVP", &TLineSeries::BvpRTLine, &TCalcClass::PointBVPRT},
    {"BVP2", &TLineSeries::BvpRT2Line, &TCalcClass::PointBVPRT2},
};

}  // namespace

TLineBvpRealtime::TLineBvpRealtime(TfraGBase& Frame, const TLineSeries& Plots, TLineIconStrip& Icons)
    : frame_(Frame), plots_(Plots), icons_(Icons) {}

TCalcClass& TLineBvpRealtime::Engine() const { return *frame_.Engine(); }

void TLineBvpRealtime::FullDraw() {
  if (on_[0]) Draw(0);
}

void TLineBvpRealtime::LiveTrade() {
  for (std::size_t i = 0; i < Slots; ++i)
    if (on_[i]) Draw(i);
}

void TLineBvpRealtime::Switch(std::size_t Slot, bool On) {
  // The order is the icon, then the annotation hidden, then the engine told, and then the prompt
  // armed.
  on_.at(Slot) = On;
  icons_.ShowBvpRT(Slot, On);
  frame_.HideAnnotation();
  Engine().SetBVPRealtime(Slot, On);
  Arm(Slot, On);
}

void TLineBvpRealtime::Arm(std::size_t Slot, bool On) {
  frame_.ArmPick(std::string("Selezionare il punto di partenza per il calcolo del ") + BvpSlots[Slot].Name +
                     " Realtime, cliccando con il tasto DESTRO del mouse.",
                 On);
  frame_.AnnotationTool()->SetActive(On);
  // The anchor is cleared both ways, so the next right press after switching on anchors the line
  // again.
  anchor_.at(Slot) = 0;
  if (On) return;
  (plots_.*BvpSlots[Slot].Series)->setVisible(false);
  frame_.Chart()->Repaint();
}

bool TLineBvpRealtime::AnchorAt(std::int32_t r) {
  // Point 0 is refused because an anchor of 0 means that no anchor has been set.
  if (r <= 0 || r > Engine().PointCount - 1) return false;
  bool anchored = false;
  for (std::size_t i = 0; i < Slots; ++i) {
    // Every slot that is on and still unanchored takes the same point r.
    if (!on_[i] || anchor_[i] != 0) continue;
    anchor_[i] = r;
    Engine().AnchorBVPRealtime(i, r);
    Draw(i);
    frame_.RestorePopupSoon();
    (plots_.*BvpSlots[i].Series)->setVisible(true);
    frame_.AnnotationTool()->SetActive(false);
    anchored = true;
  }
  return anchored;
}

// The series is pointed at its window of the engine's array: nothing is copied.
void TLineBvpRealtime::Draw(std::size_t Slot) {
  const TBvpSlot& s = BvpSlots[Slot];
  TCalcClass& c = Engine();
  // The line stays as it is until the engine reports the slot's BVP as computed.
  if (!c.BVPDone(Slot)) return;
  TArrayLine* line = plots_.*s.Series;
  line->SetValues(&(c.*s.Values));
  // The first drawn point follows the chart's visible window, as kept in its Tag.
  line->SetFirst(FirstVisible(c.PointCount, frame_.Chart()->Tag));
  line->SetCount(c.PointCount);
}

void TLineBvpRealtime::ToEngine() {
  TCalcClass& c = Engine();
  for (std::size_t i = 0; i < Slots; ++i) {
    c.SetBVPRealtime(i, on_[i]);
    // A slot whose engine has no anchor loses its own anchor, so the next right press anchors it.
    if (c.BVPAnchor(i) == 0) anchor_[i] = 0;
  }
}

}  // namespace qv
