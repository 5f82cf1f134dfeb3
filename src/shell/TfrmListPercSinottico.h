#pragma once
// The symbol picker of the daily percentage synoptic chart: up to 20 instruments, a
// benchmark, a start and an end date.

#include "TfrmListDailyBase.h"

namespace qv {

class TfrmListPercSinottico : public TfrmListDailyBase {
  Q_OBJECT
 public:
  static constexpr int MaxTitles = 20;

  explicit TfrmListPercSinottico(QWidget* parent = nullptr);

  // See TfrmListDailyBase::Run.
  static TfrmListPercSinottico* Execute(TDailyPercInfo& Info, int ALeft, int ATop, QObject* Caller,
                                        std::function<void(bool)> Done = {});

  void fraListaTitolibtnAddClick(QPushButton* Sender);
  void fraListaTitolilstTitDispDblClick();
  void fraListaTitolilstTitSelDblClick();
  bool ValidateSelection() const override;

 protected:
  bool SkipSelectedOnCategoryChange() const override { return true; }
  void StoreSelection() override;
  void PresetFromInfo(const TDailyPercInfo& Info) override;
};

}  // namespace qv
