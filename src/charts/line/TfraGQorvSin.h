#pragma once
// The trend-volume synoptic: the volume trend of every instrument of the profile's list
// ("QorvList"), one grid row per instrument, recomputed every RecomputePeriod seconds and
// written to "Sinottico.txt" in the download folder for other programs. The instruments'
// bars load one after the other; there is no plotted chart.

#include <cstdint>
#include <string>

#include "TfraGBase.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace qv {

class TfraGQorvSin : public TfraGBase {
  Q_OBJECT

 public:
  static constexpr const char* NoListText = "Nessuna lista titoli definita per il profilo..";
  // The frame's own status, kept while the grid stays empty: where the list is set.
  static constexpr const char* NoListHint =
      "Nessuna lista titoli definita per il profilo: impostarla in Settings > \"Lista Sinottico...\"";
  static constexpr const char* LoadingSymbolText = "Lettura storico in corso per titolo ";
  static constexpr const char* FileName = "Sinottico.txt";
  static constexpr int FirstCountdown = 3;

  explicit TfraGQorvSin(QWidget* owner, GStyle style, const TFrameContext& context);

  // ================= components =================
  QWidget* PnlTop;
  QTableWidget* SG;
  QLabel* stNextData;
  QPushButton* btnForceReconnect;
  QTimer* TmrNextData;
  QWidget* Panel2;  // help panel of the grid (topic 25)

  // ================= fields =================
  std::int32_t LoadIndex = 0;
  std::int32_t RecomputePeriod = 120;
  std::int32_t Countdown = 0;

  // ================= overrides =================
  void LoadHistory(const TRecSymbol& Symbol) override;
  void ApplyViewSettings() override;
  void SubscribeRealtime() override;
  // The profile restore opens the next window on its own schedule after a synoptic.
  void NotifyLoadEnd() override {}

  void SendData(const TBlockRT& Row) override;
  void SendDataDone() override;
  void SendDataError(const std::string& Text) override;
  void DispatchData(TBlockRT& Tick) override;
  void DispatchBidAsk(TBlockBA) override {}
  void DispatchOfflineData(TBlockRT) override {}

  // ================= handlers and own operations =================
  void TmrNextDataTimer();
  void InitSinGrid();
  void SetSinGridHeader();
  void RefreshSinGrid();
  void btnForceReconnectClick();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void LoadSymbol(std::int32_t Index);
  void SaveFile(const std::string& Text);
  void PlaceTopControls();
};

}  // namespace qv
