// The frame's drawing tools, settings, pictures and peak monitor. Most bodies belong to
// the drawing-tools work and stay empty until it lands; the annotation, the range
// markers and the price formats are built.

#include "TChartTools.h"
#include "TfraGBase.h"

namespace qv {

// ---- drawing tools ----

void TfraGBase::TrendLineCommand(std::int32_t) {}
void TfraGBase::ApplyViewSettings() {}
void TfraGBase::SetTitleColor(QColor) {}
void TfraGBase::SetCursorMode(std::int32_t) {}
void TfraGBase::SetColorScheme(std::uint8_t) {}
void TfraGBase::NewTrendLine(QObject*) {}
void TfraGBase::SelectTrendLine(QObject*) {}
void TfraGBase::CustomImagesClick(QObject*) {}
void TfraGBase::ImgTrendSIClick(QObject*) {}
void TfraGBase::tmrPopUpTimer() {}
void TfraGBase::ImgHideToolBClick(QObject*) {}
void TfraGBase::DrawRegressionChannel(std::int32_t, std::int32_t, double, double, double) {}
void TfraGBase::SetAxesAutomatic(bool) {}
void TfraGBase::ShowPercentTool(const std::string&, const std::string&, double, double, double) {}
void TfraGBase::ShowGapList(bool) {}
void TfraGBase::SetFastDrawing() {}
std::int32_t TfraGBase::LastPointIndex() { return 0; }
void TfraGBase::imgEditorClick(QObject*) {}

void TfraGBase::ShowAnnotation(const std::string& Text) {
  ChartTool5->SetText(QString::fromStdString(Text));
  ChartTool5->SetActive(true);
}

void TfraGBase::HideAnnotation() {
  ChartTool5->SetText(QString());
  ChartTool5->SetActive(false);
}

void TfraGBase::ShowRangeMarkers(bool On) {
  RangeMarkersOn = On;
  ChartTool4->SetActive(On);
  ChartTool3->SetActive(On);
}

void TfraGBase::SetDecimals(std::int32_t N) {
  Decimals = N;
  PriceFormat = N > 0 && N < 10 ? "0." + std::string(static_cast<std::size_t>(N), '#') : "0.####";
  PriceFormatLong = PriceFormat + "#";
}

// ---- settings, exports, peak monitor ----

void TfraGBase::SaveAsGif() {}
void TfraGBase::SaveSettings() {}
void TfraGBase::ConfigureAlarms() {}
void TfraGBase::OpenChartWindow(GStyle, bool) {}
void TfraGBase::ImgIstHClick(QObject*) {}
void TfraGBase::AddPeakMonitorEntry(const TPeakMonitorHistory&) {}
void TfraGBase::ExportPeakMonitor() {}
void TfraGBase::EnablePeakMonitorExport(bool) {}
void TfraGBase::TmrExportPeakMonitorTimer() {}

}  // namespace qv
