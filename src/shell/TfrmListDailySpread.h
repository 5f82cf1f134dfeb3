#pragma once
// The symbol picker of the daily spread chart: one or two pairs of instruments, a
// benchmark, an end date and the arithmetic operator between the two of a pair.

#include <array>
#include <cstdint>

#include "TfrmListDailyBase.h"

class QRadioButton;

namespace qv {

class TfrmListDailySpread : public TfrmListDailyBase {
  Q_OBJECT
 public:
  explicit TfrmListDailySpread(QWidget* parent = nullptr);

  // See TfrmListDailyBase::Run.
  static TfrmListDailySpread* Execute(TDailyPercInfo& Info, int ALeft, int ATop, QObject* Caller,
                                      std::function<void(bool)> Done = {});

  // The four one-entry boxes: pair 1 first and second product, pair 2 first and second.
  std::array<QListWidget*, 4> Boxes() const;
  void fraListaTitolibtnAddClick(QPushButton* Sender);
  void lstTitSel1DblClick(QListWidget* Sender);
  void RbDivClick(QRadioButton* Sender);
  bool ValidateSelection() const override;

  QListWidget* lstTitSel1;
  QListWidget* ListSel21;
  QListWidget* ListSel22;
  QPushButton* btnAdd1;
  QPushButton* btnRemove1;
  QPushButton* btnAdd21;
  QPushButton* btnRemove21;
  QPushButton* BtnAdd22;
  QPushButton* BtnRemove22;
  std::array<QRadioButton*, 4> Operators{};  // RbDiv, RbPer, RbPiu, RbMeno
  std::uint8_t Operator = 0;

 protected:
  bool SkipSelectedOnCategoryChange() const override { return false; }
  void StoreSelection() override;
  void PresetFromInfo(const TDailyPercInfo& Info) override;

 private:
  // The box a ">" or "<" button belongs to.
  QListWidget* BoxOf(const QPushButton* button) const;
  static void RemoveHighlighted(QListWidget* box);
};

// The picker the program creates at start-up; Execute does not use it.
extern TfrmListDailySpread* frmListDailySpread;

}  // namespace qv
