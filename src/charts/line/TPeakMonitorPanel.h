#pragma once
// The line chart's peak-monitor panel: the list of the acceleration and 10-second volume
// peaks beside the chart (a splitter between them), their level lines on the chart, the
// scan from a picked point, the live step and the export file of the list. It owns the
// monitor's switch and its thresholds; the engine keeps only where the monitor stands.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ILinePane.h"
#include "MarketRecords.h"
#include "ChartRecords.h"

class QObject;
class QSplitter;
class QTimer;
class QTreeWidget;
class QWidget;

namespace qv {

class TCalcClass;
class TfraGBase;
class TLineIconStrip;
struct TLinePanes;
struct TLineSeries;
struct TLineTools;
struct TPeakReport;

// One peak-monitor entry.
struct TPeakMonitorHistory {
  char Kind = 'x';       // 'x': a 120-second acceleration peak; '\n' (10): a 10-second volume peak
  std::string TimeText;  // "hh:nn:ss"
  DateTime Time = 0;
  std::string PriceText;  // in the frame's PriceFormat
  double Price = 0;
  Volume AccVolume = 0;  // the peak's acceleration volume, truncated
  Volume TotVolume = 0;
};

class TPeakMonitorPanel : public ILinePane {
 public:
  static constexpr int ExportIntervalMs = 60000;

  // Puts Frame's chart beside the panel on the frame's layout; the panel starts hidden.
  // The peak lines and the levels are the tools 10-15 of Tools on the axes of Panes (the
  // 10-second level shows while Plots' 'SommaVol_10' does); Icons shows the switch.
  TPeakMonitorPanel(TfraGBase& Frame, const TLineSeries& Plots, const TLinePanes& Panes, const TLineTools& Tools,
                    TLineIconStrip& Icons);

  // With the monitor on: the newest point's step and the peak lines to it.
  void LiveTrade() override;

  // The monitor switched on.
  bool On() const { return on_; }
  // The thresholds (Acc120, Acc10, Secondi120, Secondi10) the scans and the title read, and
  // the rest of the settings dialog's last answer.
  const TPeakMonitorSettings& Settings() const { return settings_; }
  // The thresholds of Stored (the window's settings); the rest stays.
  void SetThresholds(const TPeakMonitorSettings& Stored);
  // A right press at point r: the scan starts there, once after the monitor is on.
  void PickedAt(std::int32_t r);
  // 'SommaVol_10' shown or hidden: its level follows while the monitor is on.
  void Acc10Shown(bool Shown);

  // The list: Update: the last entry of that kind takes the values (a new one when there
  // is none).
  void AddEntry(char Kind, Volume TotVolume, double Price, DateTime Time, double Acc, bool Update);
  const std::vector<TPeakMonitorHistory>& History() const { return history_; }
  // The export file's text: one line per entry, oldest first.
  std::string Text() const;
  void Export();
  void EnableExport(bool On);
  void StopTimers();
  // The scan from the picked point, shortly after the pick.
  void StartScan();
  void ScanTimer();
  void LiveStep();
  // The peak lines reach the newest point.
  void ExtendLines();

  // The icons: the monitor on (the settings asked for first) and off, its lines cleared
  // (Image17), the panel shown or hidden (ImtTrendLines).
  void ImgPM_OffClick(bool On);
  void Image17Click();
  void ImtTrendLinesClick();

  QWidget* Panel() const { return panel_; }
  QSplitter* Splitter() const { return splitter_; }
  QTreeWidget* List() const { return list_; }
  QTimer* ExportTimer() const { return exportTimer_; }
  QTimer* ScanTimerObject() const { return scanTimer_; }

 private:
  void FillList();
  void DrawReport(const TPeakReport& r);
  void ShowStatus();
  void TurnOn(const TPeakMonitorSettings& s);
  void SetOn(bool On);
  TCalcClass& Engine() const;

  TfraGBase& frame_;
  const TLineSeries& plots_;
  const TLinePanes& panes_;
  const TLineTools& tools_;
  TLineIconStrip& icons_;
  bool on_ = false;
  QWidget* panel_ = nullptr;
  QSplitter* splitter_ = nullptr;
  QTreeWidget* list_ = nullptr;
  QTimer* exportTimer_ = nullptr;
  QTimer* scanTimer_ = nullptr;
  std::vector<TPeakMonitorHistory> history_;
  TPeakMonitorSettings settings_;
  // The settings dialog answers later: it reaches the panel only while it lives.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qv
