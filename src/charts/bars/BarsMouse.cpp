// The bar chart's mouse: its cursor and data-window read-outs, its level-click value,
// the acceleration peak lines and the Heikin-Ashi body read-out.

#include <QLabel>
#include <QMouseEvent>
#include <QTimer>

#include <cfloat>
#include <cmath>

#include "ChartNumbers.h"
#include "EngineFormat.h"
#include "FrameShell.h"
#include "TArrayLine.h"
#include "TBarSeries.h"
#include "TCalcClass.h"
#include "TChart.h"
#include "TChartTools.h"
#include "TTrendLineTool.h"
#include "TfraGHLOC.h"
#include "app/Globals.h"
#include "engineio/TEngineFileExport.h"
#include "util/DateTimeSerial.h"
#include "util/Reports.h"
#include "util/SafeNames.h"

namespace qv {

// Returns nothing while the cursor read-out is off. The bar is X truncated to an index, and the
// price is Y in the chart's price format. Outside the loaded bars only the price is returned, so X
// = 12.7 over 10 bars gives just the price, while over 20 bars it gives bar 12's day-time, " - ",
// then the price.
std::string TfraGHLOC::CursorReadout(double X, double Y) const {
  if (CursorOff) return {};
  const std::int32_t bar = Trunc(X);
  const std::string price = calcfmt::FormatFloat(PriceFormat, Y);
  if (bar < 0 || bar > Calc->BarCount - 1) return price;
  return FormatDateTime(FmtDayTime, Calc->BarTime[static_cast<std::size_t>(bar)]) + " - " + price;
}

// Builds one ":"-prefixed line per value, joined by CRLF, in the order they are concatenated:
// time, OHLC, BoolUP, CloseMM, BoolDOWN, volume, cumulative volume and VSI. An index outside the
// bars gives an empty string.
std::string TfraGHLOC::DataWindowValues(std::int32_t Bar) const {
  const TCalcClass& c = *Calc;
  if (Bar < 0 || Bar > c.BarCount - 1) return {};
  const auto k = static_cast<std::size_t>(Bar);
  auto P = [&](const std::vector<double>& a) { return "\r\n:" + calcfmt::FormatFloat(PriceFormat, a.at(k)); };
  // Each series is read with at(), so a series shorter than BarCount throws std::out_of_range and
  // every value is replaced by the one error text.
  try {
    return ":" + FormatDateTime(FmtDateTimeStamp, c.BarTime.at(k)) + P(c.BarOpen) + P(c.BarHigh) + P(c.BarLow) +
           P(c.BarClose) + P(c.BoolUP) + P(c.CloseMM) + P(c.BoolDOWN) + "\r\n:" + calcfmt::FloatToStr(c.BarVolume.at(k)) +
           "\r\n:" + calcfmt::FormatFloat("###,###,##0", c.BarCumVolume.at(k)) + "\r\n:" +
           calcfmt::FloatToStr(c.BarVSI.at(k));
  } catch (const std::exception&) {
    return "Errore lettura dato";
  }
}

void TfraGHLOC::DataWindowAt(std::int32_t Bar) {
  if (IFrameShell* shell = InstalledFrameShell()) shell->ShowData(SymbolCode, DataWindowNames, DataWindowValues(Bar));
}

// ---- what the bar chart adds to the shared mouse ----

QCPAbstractPlottable* TfraGHLOC::MouseSeries() const { return Series1; }

// The value a level click takes is the close of bar I; an index outside the bars reports false and
// leaves V untouched.
bool TfraGHLOC::LevelClickValue(std::int32_t I, double& V) const {
  if (I < 0 || I > Calc->BarCount - 1) return false;
  V = Calc->BarClose.at(static_cast<std::size_t>(I));
  return true;
}

// Pressing only shows the Heikin-Ashi body annotation when series 30 is on; moves then keep it
// updated until the release hides it.
void TfraGHLOC::MousePressedAt(std::int32_t I) {
  if (!HeikinAshiShown()) return;
  HeinkiAnnotation->SetActive(true);
  UpdateHeikinAshiAnnotation(I);
}

void TfraGHLOC::MouseMovedAt(std::int32_t I) {
  if (HeikinAshiShown()) UpdateHeikinAshiAnnotation(I);
}

bool TfraGHLOC::MouseReleasedAt(QPointF Pixel) {
  // Returns false whenever it does not handle the release (not in peak mode, or on an existing
  // peak line) and true only for a click left of bar 0.
  if (!PeakLinesMode || PeakLinesAt(Pixel)) return false;
  // Each run of bars above the clicked acceleration level gets a line at the close of
  // its highest bar; a run still open at the last bar gets none.
  const double x = Series17->keyAxis()->pixelToCoord(Pixel.x());
  const double level = Series17->valueAxis()->pixelToCoord(Pixel.y());
  if (x < 0) return true;
  const std::int32_t last = Calc->BarCount - 1;
  double best = 0;
  std::int32_t peak = 0;
  const std::vector<double>& acc = Calc->AccelerazioneBarre;
  // The scan starts at the bar after the clicked one. With level 2 and accelerations 1, 3, 5, 4,
  // 1, best climbs to 5, and the final 1 closes the run and adds a line at that bar's close. A
  // value equal to the level neither extends nor closes a run, and best == 0 stands for "no run
  // open".
  for (std::int32_t i = Trunc(x) + 1; i <= last; ++i) {
    const double a = acc.at(static_cast<std::size_t>(i));
    if (a > level && a > best) {
      best = a;
      peak = i;
    }
    if (a < level) {
      if (best != 0) AddLevelLine(peak, Calc->BarClose.at(static_cast<std::size_t>(peak)));
      best = 0;
    }
  }
  return false;
}

void TfraGHLOC::MouseReleased() {
  if (HeikinAshiShown()) HeinkiAnnotation->SetActive(false);
}

// ---- Heikin-Ashi ----

bool TfraGHLOC::HeikinAshiShown() const { return SeriesActive(30); }

// Clicking HA_Off turns Heikin-Ashi on: plain candles (series 0) off, series 30 on, and the two
// images swap; clicking HA_On does the reverse.
void TfraGHLOC::HA_OffClick(QObject* Sender) {
  const bool ha = Sender == HA_Off;
  SetSeriesActive(0, !ha);
  SetSeriesActive(30, ha);
  HA_Off->setVisible(!ha);
  HA_On->setVisible(ha);
  G->Repaint();
}

// Lists the absolute open-close body of up to six bars before BarIndex, newest first: BarIndex 10
// covers bars 9 down to 4. At bar 0, or a negative index, the text stays empty and the annotation
// keeps its previous text.
void TfraGHLOC::UpdateHeikinAshiAnnotation(std::int32_t BarIndex) {
  const TCalcClass& c = *Calc;
  if (BarIndex > c.BarCount - 1) return;
  std::string text;
  for (std::int32_t j = BarIndex - 1; j >= BarIndex - 6 && j >= 0; --j) {
    const auto k = static_cast<std::size_t>(j);
    text += calcfmt::FormatFloat(PriceFormatLong, std::fabs(c.HAOpen.at(k) - c.HAClose.at(k))) + " ";
  }
  if (!text.empty()) HeinkiAnnotation->SetText(QString::fromStdString(std::string(8, ' ') + text));
}

}  // namespace qv
