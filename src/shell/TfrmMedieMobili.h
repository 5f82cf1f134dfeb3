#pragma once
// The three moving averages of the daily bar chart: visible, period (3 .. 200) and
// colour. Execute opens a new dialog, modal without a nested event loop; Done receives
// the edited record after "Ok", nothing after "Annulla".

#include <QColorDialog>
#include <QDialog>
#include <QPointer>

#include <functional>

#include "ChartRecords.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace qv {

class TfrmMedieMobili : public QDialog {
  Q_OBJECT

 public:
  using DoneFn = std::function<void(const TMedieMobiliRec&)>;
  static constexpr TColor DefaultColours[3] = {0x00FFFF, 0x0000FF, 0x00FF00};  // yellow, red, lime
  static constexpr int DefaultPeriods[3] = {20, 50, 200};

  explicit TfrmMedieMobili(QWidget* parent = nullptr);

  static TfrmMedieMobili* Execute(const TMedieMobiliRec& Rec, DoneFn Done);

  QCheckBox* CheckBox[3];
  QSpinBox* UDPeriodi[3];  // edtPeriodi1..3 are their text parts
  QLabel* pnlMedia[3];
  QPushButton* btnOk;
  QPushButton* btnAnnulla;
  QPointer<QColorDialog> ColorDialog;  // while open

  void LoadMedieMobili(const TMedieMobiliRec& Rec);
  TMedieMobiliRec StoreMedieMobili() const;
  TColor PanelColour(int i) const { return colours_[i]; }
  void SetPanelColour(int i, TColor c);
  void PanelClick(int i);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TColor colours_[3] = {0, 0, 0};
};

}  // namespace qv
