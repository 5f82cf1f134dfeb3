#include "TfraGIst5.h"

#include "TCalcClass.h"
#include "util/DateTimeSerial.h"

namespace qv {

TfraGIst5::TfraGIst5(QWidget* owner)
    : TfraGIst5(owner, 5, {{0, 15}, {20, 35}, {40, 55}, {60, 75}, {80, 95}}, {5, 23, 41, 59, 77}) {
  pnl10Ist->show();
}

TfraGIst5::TfraGIst5(QWidget* owner, int columns, std::vector<TColumnSpan> spans, std::vector<int> percent)
    : TfraGIstBase(owner, columns, std::move(spans), std::move(percent)) {
  CreateDiagnostics();
}

void TfraGIst5::LoadHistory(const TRecSymbol& Symbol) {
  // The smoothed lines belong to the periods of the last load.
  ClearDiagnostics();
  TfraGIstBase::LoadHistory(Symbol);
}

void TfraGIst5::AddStoredRow(const TBlockRT& row) { Calc->AddIstoRowG5(row); }
void TfraGIst5::AddTickRow(const TBlockRT& row) { Calc->AddTickRowG5(row); }
void TfraGIst5::AddLiveTrade(const TBlockRT& row) { Calc->AddLiveTickG5(row); }

bool TfraGIst5::SamePeriod(DateTime slotDate, DateTime time) const { return DateOf(slotDate) == DateOf(time); }

}  // namespace qv
