// The bar chart's Market Navigator: from the last price back over the bars, every
// third-level resistance above all listed before it and every support below them.

#include <QWidget>

#include "ChartWindow.h"
#include "EngineFormat.h"
#include "FrameShell.h"
#include "TCalcClass.h"
#include "TfraGHLOC.h"
#include "util/DateTimeSerial.h"
#include "util/Reports.h"
#include "util/Trace.h"

namespace qv {

// Returns false with no bars or a zero reference price. The reference is the live last price, or
// the last bar's close when that is zero.
bool TfraGHLOC::MarketNavigatorReport(TMarketNavigatorReport& Report) const {
  const TCalcClass& c = *Calc;
  WriteTrace("MarketNavigator: Start CalcMarketNavigator");
  if (c.BarCount <= 0) return false;
  const auto last = static_cast<std::size_t>(c.BarCount - 1);
  double ref = c.LastPrice;
  DateTime refTime = c.LastTime;
  if (ref == 0) {
    ref = c.BarClose.at(last);
    refTime = c.BarTime.at(last);
  }
  if (ref == 0) return false;
  auto F = [&](double v) { return calcfmt::FormatFloat(PriceFormat, v); };
  const std::string timeText = FormatDateTime(FmtDayTime, refTime);
  const std::string caption = ChartWindow ? ChartWindow->Window()->windowTitle().toStdString() : std::string();
  // The report is cleared before filling, so nothing from an earlier call survives into a new one.
  Report = {};
  Report.Header = "MN: " + caption + ":" + timeText;
  Report.Lines = {"Title: " + SymbolCode, "Time: " + timeText, "Last: " + F(ref)};
  RecValues& rows = Report.Values;
  auto addRow = [&](double v, std::int32_t kind, DateTime t) {
    rows.Values.push_back(v);
    rows.Kinds.push_back(kind);
    rows.Times.push_back(t);
    rows.Count = static_cast<std::int32_t>(rows.Values.size());
  };
  // The reference takes row kind 2; levels below use kind 0 for resistance and 1 for support.
  addRow(ref, 2, refTime);
  WriteTrace("MarketNavigator: Lette prime info per labels");

  double maxRes = ref, minSup = ref, previous = 0;
  Report.Lines.insert(Report.Lines.end(), {"", ""});
  WriteTrace("MarketNavigator: Inizio Loop Calcoli");
  // Walks from the last bar down to bar 0; the post-decrement test stops at 0 without wrapping the
  // unsigned index.
  for (std::size_t p = last + 1; p-- > 0;) {
    const double res = c.ResLev3.at(p), sup = c.SupLev3.at(p);
    double level = 0;
    std::int32_t kind = 0;
    // A bar with both levels is looked at for its resistance only.
    if (res != 0) {
      // Only a resistance above the reference and every one listed before it is kept: with
      // reference 100 and resistances 105, 103, 108 going back, 105 and 108 are listed.
      if (res > maxRes) level = maxRes = res;
    } else if (sup != 0 && sup < minSup) {
      level = minSup = sup;
      kind = 1;
    }
    if (level == 0) continue;
    const DateTime t = c.BarTime.at(p);
    std::string line = FormatDateTime(FmtDayTime, t) + " " + F(level);
    // Each line after the first shows the gap to the level listed just before it, so 105 followed
    // by 108 shows -3.
    if (previous != 0) line += " >> " + F(previous - level);
    previous = level;
    addRow(level, kind, t);
    Report.Lines.push_back(line);
  }
  WriteTrace("MarketNavigator: Finito Loop calcoli");
  return true;
}

void TfraGHLOC::MarketNavigator() {
  // The base runs first. An exception from the report's at() reads goes to the status line and the
  // trace, and no rows are shown.
  TfraGBase::MarketNavigator();
  TMarketNavigatorReport report;
  try {
    if (!MarketNavigatorReport(report)) return;
  } catch (const std::exception& e) {
    ShowStatusMessage(0, std::string("Errore calcolo Market Navigator:") + e.what());
    WriteTrace(std::string("MarketNavigator: Errore Calcolo Market Navigator") + e.what());
    return;
  }
  if (IFrameShell* shell = InstalledFrameShell())
    shell->ShowMarketNavigatorRows(report.Header, report.Lines, PriceFormat, report.Values);
}

}  // namespace qv
