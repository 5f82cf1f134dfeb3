#pragma once
// The chosen-range profile chart: up to five profiles of stored days, each over a date
// range the user picks in the range panel; range n fills column n. Only the stored
// profile rows are read, one reader per range, one range after another.

#include <array>
#include <map>
#include <string>

#include <QMessageBox>
#include <QPointer>

#include "TfraGIst5.h"

class QDateEdit;

namespace qv {

class TfraGIst5_Irregular : public TfraGIst5 {
  Q_OBJECT

 public:
  static constexpr int RangeCount = 5;
  static constexpr int NoRangeLeft = 6;
  static constexpr const char* OverlapQuestion = "Ci sono delle date sovrapposte: vuoi continuare?";
  static constexpr const char* EmptyTitle = "-----";
  static constexpr const char* PanelHint = "Doppio click per cambiare date";

  explicit TfraGIst5_Irregular(QWidget* owner, GStyle style, const TFrameContext& context);

  // ---- state ----
  int RangeIndex = NoRangeLeft;  // 0 while the newest stored day is asked for
  std::array<std::string, RangeCount + 1> RangeTitles;  // 1..5
  DateTime LatestIstoDate = 0;
  bool RangeHandedOver = false;

  // ---- the range panel, by range number - 1 ----
  QWidget* pnlChangeDate = nullptr;
  std::array<QCheckBox*, RangeCount> CustCheck{};
  std::array<QDateEdit*, RangeCount> DtFrom{};
  std::array<QDateEdit*, RangeCount> DtTo{};
  std::array<QCheckBox*, RangeCount> checkLast{};
  QPushButton* AvviaBtn = nullptr;
  // Status panels 2 and 3 beside the frame's two.
  QLabel* SBPanel2 = nullptr;
  QLabel* SBPanel3 = nullptr;

  // The message or question of the last "Avvia" while it is open (tests answer it).
  QMessageBox* OpenMessage() const;

  // ---- operations ----
  void LoadHistory(const TRecSymbol& Symbol) override;
  void SendData(const TBlockRT& row) override;
  void SendDataDone() override;
  void SendDataError(const std::string& text) override;
  void SubscribeRealtime() override;
  void ApplyViewSettings() override;
  void SaveRanges(TInfoForm& Info) override;
  void SetVisibleRange(const TVisibleRange& R) override;
  void SaveSettings() override;
  void MarketNavigator() override;
  void ApplyCandleMode() override;
  void AvviaBtnClick();
  void CustCheck1Click(QCheckBox* box);
  void SBDblClick();
  void InitRangePanel();
  void RestoreRanges();
  void ApplyLastRanges();
  void LoadNextRange();
  // Once the newest stored day has come: the kept ranges, the last-day ranges, the run.
  void RangesFromNewest();

 protected:
  void AddStoredRow(const TBlockRT& row) override;
  bool GoesLive() const override { return false; }
  bool NeedsReload(const TBlockRT&) const override { return false; }
  std::string ColumnTitleOf(const TArrIstOggiIeri& slot) const override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreateRangePanel();
  void CreateStatusPanels();
  void FitHintPanel();
  void StartRun();
  // The range a panel box belongs to, 0..4.
  std::map<const QObject*, int> rowOf_;
  QPointer<QMessageBox> message_;
  bool endingRun_ = false;
  bool askingNewest_ = false;  // the reader of the newest stored day is running
};

}  // namespace qv
