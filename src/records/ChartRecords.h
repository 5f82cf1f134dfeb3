#pragma once
// The chart request that opens a chart window and the saved description of one chart
// window. Plain values, no behaviour, no Qt.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "GStyle.h"
#include "MarketRecords.h"

#include "Colors.h"

namespace qv {


// Peak-monitor settings of one line chart.
struct TPeakMonitorSettings {
  double Acc120 = 0;
  double Acc10 = 0;
  std::int32_t Secondi120 = 0;
  std::int32_t Secondi10 = 0;
  std::uint8_t Confirmed = 0;  // 1 when the dialog was closed with "Salva"
  bool AfterClose = false;
  bool EsportaPeakMonitor = false;
};

// The three moving averages of the daily bar chart; index 0..2 stands for MM1..MM3.
struct TMedieMobiliRec {
  bool Visible[3] = {false, false, false};
  std::int32_t Periodi[3] = {0, 0, 0};
  TColor Colore[3] = {0, 0, 0};
};

// The value rows of a Market Navigator report; the three arrays have the same length
// and Count is at most that length.
struct RecValues {
  std::vector<double> Values;
  std::vector<std::int32_t> Kinds;  // 0 green (resistance), 1 red bold (support), else yellow (last)
  std::vector<DateTime> Times;
  std::int32_t Count = 0;
};

// Settings of a daily comparison chart. Copies share the two lists, as the windows that
// hand the record on expect; a record without Analyses is not configured yet.
struct TDailyPercInfo {
  std::shared_ptr<std::vector<std::string>> Titles;
  std::shared_ptr<std::vector<std::string>> Analyses;
  std::string DP_Ben;
  std::string DP_BenA;
  std::string DP_Caption;
  DateTime DP_DTFrom = 0;
  DateTime DP_DateTo = 0;
  bool DB_LastToday = false;
  std::uint8_t DP_Operator = 0;  // 0 "/", 1 "*", 2 "+", 3 "-"
};

// One saved user trend line of a chart window.
struct TTrendLineItem {
  DateTime date = 0;  // time of its first point
  double y0 = 0;      // price at that point
  double incli = 0;   // slope per bar
};

// The description of one chart window, as saved in the profile's WindowsInfo.txt.
struct TInfoForm {
  std::string WindowKey;
  std::int32_t Type = 0;  // the window's GStyle
  std::string DBCode;
  std::int32_t Left = 0, Top = 0, Width = 0, Height = 0;
  std::vector<TTrendLineItem> TrendLines;
  TColor ColoreSfondo = 0;  // not 0: the white scheme
  bool UsaCursore = false;
  std::int32_t NBTicks = 0;
  std::int32_t BarStyle = 0;
  std::int32_t VSIState = 0;
  std::int32_t BollState = 0;
  std::int32_t ResSupState = 0;
  std::int32_t IstState = 0;
  std::int32_t NIrregularDate = 0;
  std::vector<DateTime> IrregDateFrom;
  std::vector<DateTime> IrregDateTo;
  std::vector<bool> IrregDateEnable;
  std::vector<bool> IrregDateLastDT;
  std::int32_t Acc120Stile = 0;  // 0 Normal, 1 Bold, 2 SingleColorBold, 3 SingleColor
  std::int32_t Acc10Stile = 0;
  bool Acc10Visible = false;
  bool BVPVisible = false;
  std::uint8_t HLOCOS = 0;
  std::uint8_t HLOCRS = 0;
  std::uint8_t HLOCBB = 0;
  std::uint8_t HLOCVSI = 0;
  std::uint8_t HLOCACC = 0;
  TMedieMobiliRec MedieMobili;
  bool DailyWap = false;
  bool DailyClose = false;
  bool DailyT1 = false;
  bool ToolBarVisible = false;
  TDailyPercInfo DailyPerc;
  std::int32_t IstCandleTag = 0;
  std::int32_t AccCumulatID = 0;  // acceleration kind index
  std::string AccTbTDate;         // "yyyymmdd"
  std::int32_t Acc1 = -1, Acc2 = -1;  // acceleration overlays 1 and 2: -1 off, else the display state
  bool DailySpreadShowLine = false;
  TPeakMonitorSettings PeakMonitor;
  // Bars from a server file: the server's product the window was opened on ("FDAXZ6",
  // chosen as "FDAX"), empty when the server listed none for its code; not known (a new
  // window) until its first load.
  std::optional<std::string> ServerProduct;
};

// The request that opens a chart window.
struct TSelectedGraph {
  bool Confirmed = false;
  GStyle Style = LINEARE;
  std::int32_t SymbolIndex = -1;  // index into SymbolMaster, -1 when the symbol is not there
  TRecSymbol Symbol;              // only CodDB when the symbol is not in the master
  DateTime DateFrom = 0;
  DateTime DateTo = 0;
  bool Offline = false;
  DateTime OfflineStart = 0;
  std::int32_t AddDays = 0;
  TInfoForm Info;
  bool Restored = false;  // reopened from a profile
};

}  // namespace qv
