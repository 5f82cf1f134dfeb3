// What the line chart's mouse tools, peak monitor, alerts, debug log and export files
// do; their work fills these bodies.

#include "TfraGLineare.h"

namespace qv {

void TfraGLineare::GMouseDown(QMouseEvent*) {}
void TfraGLineare::GMouseMove(QMouseEvent*) {}
void TfraGLineare::GMouseUp(QMouseEvent*) {}
void TfraGLineare::PeakMonitorLiveStep() {}
void TfraGLineare::ExtendPeakLines() {}
void TfraGLineare::BlockTradeAlert() {}
void TfraGLineare::AddDebugLine(const TBlockRT&) {}
void TfraGLineare::WriteAcc30File() {}

}  // namespace qv
