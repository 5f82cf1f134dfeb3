#pragma once
// A chart frame for tests of the frame life cycle and of the chart window: it reads the
// table its style names (ticks, bars, daily bars or histogram rows) through the base's
// readers, feeds stored and live trades of the line styles to its engine, draws the
// engine's prices in one graph and records every call it receives. It stands in for
// every style, so it offers the commands of every family; those it does not record do
// nothing.
//
//   qv::OverrideFrameFactories(qv::LINEARE, &qv::FrameFactoryOf<qvtest::TTestFrame>, nullptr);

#include <qcustomplot.h>

#include <string>
#include <vector>

#include "IBarCommands.h"
#include "ILineCommands.h"
#include "IProfileCommands.h"
#include "TfraGBase.h"

namespace qvtest {

class TTestFrame : public qv::TfraGBase,
                   public qv::ILineCommands,
                   public qv::IBarCommands,
                   public qv::IProfileCommands {
  Q_OBJECT

 public:
  TTestFrame(QWidget* owner, qv::GStyle style, const qv::TFrameContext& context);

  // Counts every delivery of the history (batches, done, error) where it outlives the
  // frame; null: not counted.
  int* DeliveryCounter = nullptr;
  // What arrived, in order.
  std::vector<qv::TBlockRT> Rows;         // stored rows
  int Batches = 0;
  int Dones = 0;
  std::vector<std::string> Errors;
  std::vector<qv::TBlockRT> Live;         // live trades
  std::vector<qv::TBlockBA> Quotes;
  std::vector<qv::TBlockRT> Replayed;     // offline rows
  int Subscribes = 0;                     // SubscribeRealtime calls
  int FullDraws = 0;
  // Frame operations the chart window called, by name, with their argument.
  std::vector<std::pair<std::string, int>> Calls;

  QCPGraph* PriceGraph() const { return price_; }

  void LoadHistory(const qv::TRecSymbol& Symbol) override;
  void SubscribeRealtime() override;
  void SendData(const qv::TBlockRT& row) override;
  void SendDataBatch(std::span<const qv::TBlockRT> rows) override;
  void SendDataDone() override;
  void SendDataError(const std::string& text) override;
  void DispatchData(qv::TBlockRT& rec) override;
  void DispatchBidAsk(qv::TBlockBA rec) override;
  void DispatchOfflineData(qv::TBlockRT rec) override;

  // Recorded settings of the chart window's set-up.
  void SetColorScheme(std::uint8_t Scheme) override;
  void SetCursorMode(std::int32_t Mode) override;
  void SetBarStyle(std::int32_t Style) override;
  void SetSeriesPreset(std::int32_t Index) override;
  void ApplyViewSettings() override;
  void AutoBarWidth() override;
  void Rescale() override;

  // The other family commands.
  void ShowHistToday() override {}
  void ShowHistTwoDays() override {}
  void DrawTimeHistograms() override {}
  void StartHistRange() override {}
  void StartHistFromPoint() override {}
  void PrepareTimeHistograms() override {}
  void StartAccRange() override {}
  void ToggleBVP() override {}
  void ToggleAcc10() override {}
  void SetSameHistAxis(bool) override {}
  void SetRSMini(std::int32_t) override {}
  void SetBBMini(std::int32_t) override {}
  void SetVSIMini(std::int32_t) override {}
  void SetACCMini(std::int32_t) override {}
  void ShowVSISeries(bool) override {}
  void SetVSIState(std::int32_t) override {}
  void FitVolumeAxis() override {}
  void SaveRanges(qv::TInfoForm&) override {}
  void HorizontalLineCommand(std::int32_t) override {}
  void ToggleSettingsPanel() override {}
  bool SharedAxes() const override { return sharedAxes_; }
  void SetSharedAxes(bool On) override { sharedAxes_ = On; }

 private:
  bool LineStyle() const;
  void TakeTrade(const qv::TBlockRT& rec, bool stored);
  void DrawAll();
  void DrawNewest();

  QCPGraph* price_;
  int drawn_ = 0;  // engine points already in the graph
  bool sharedAxes_ = false;
};

}  // namespace qvtest
