#pragma once
// The ten-swing profile chart: ten profiles side by side, one per price swing between the
// third-level swing points of the coarse bars; each swing's volume comes from the fine
// bars, every bar's size spread evenly over the ticks between its low and its high.
// Live trades grow the newest swing; a new swing point drops the oldest.

#include <array>
#include <memory>

#include "TfraGIst10.h"

namespace qv {

struct TSwingPoint {
  double Price = 0;
  DateTime Time = 0;
  std::int32_t BarIndex = -1;
};

class TfraGIst10Swing : public TfraGIst10 {
  Q_OBJECT

 public:
  static constexpr int Swings = 10;
  static constexpr const char* NoTickText = "Tick minimo non definito! Impossibile caricare il grafico ...";
  static constexpr const char* TooFewText = "Non sono presenti dati sufficienti per il grafico...";
  static constexpr const char* CoarseLoadingText = "Lettura storico BarreB in corso ...";
  static constexpr const char* FineLoadingText = "Lettura storico BarreA in corso ...";

  explicit TfraGIst10Swing(QWidget* owner, GStyle style, const TFrameContext& context);
  ~TfraGIst10Swing() override;

  // ---- state ----
  std::unique_ptr<TCalcClass> SwingEngine;  // the fine bars
  std::array<TSwingPoint, Swings> SwingPoints{};
  std::array<TSwingPoint, Swings> SwingStarts{};
  TBlockRT SpreadTick;
  std::int32_t LastSwingBarIndex = -1;
  QLabel* ChartTool10 = nullptr;  // the highest price of the profiles
  QLabel* ChartTool11 = nullptr;  // the lowest

  void LoadHistory(const TRecSymbol& Symbol) override;
  void SendData(const TBlockRT& row) override;
  void SendDataDone() override;
  void DispatchData(TBlockRT& rec) override;
  void ApplyViewSettings() override;
  void ApplyCandleMode() override;
  void GDblClick(QObject*) override {}
  void CreateSwingEngine(const TRecSymbol& Symbol);
  void ManageNewSwing(const TBlockRT& Rec);
  void LayoutColumns() override;

 protected:
  std::string ColumnTitleOf(const TArrIstOggiIeri& slot) const override;
  void DrawColumnExtras(int c, const TArrIstOggiIeri& slot) override;
  bool NeedsReload(const TBlockRT&) const override { return false; }
  DateTime PeriodTime(DateTime time, std::int64_t) const override { return time; }

 private:
  bool FindSwingPoints();
  // Matches swings from..down to to against the fine bars, newest bar first; the count matched.
  int MatchSwingStarts(int from, int to);
  // Spreads the fine bars first..last into swing slot s (the first level opens it).
  void SpreadSwing(std::int32_t first, std::int32_t last);
  void SpreadBar(std::int32_t j, bool newSwing);
  bool SwingPointAt(std::int32_t i, TSwingPoint& p) const;
  void PlaceAnnotations();
  void PlaceExtremeLabels();
};

}  // namespace qv
