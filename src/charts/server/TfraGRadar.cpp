#include "TfraGRadar.h"

#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "ChartColorScheme.h"
#include "RadarFile.h"
#include "ServerLines.h"
#include "ServerViewParts.h"
#include "TChart.h"
#include "TFrameStatusBar.h"
#include "TRadarPlot.h"
#include "TServerDownload.h"
#include "app/Globals.h"
#include "util/SafeNames.h"
#include "util/Trace.h"

namespace qv {

namespace {

constexpr const char* RadarTrace = "TfraGRadar.LoadDataFromServer";
constexpr int RadarFieldCount = 8;

struct SeriesLook {
  const char* name;
  const char* title;
  QColor colour;
  bool circleLabels;
  int pointSize;
};
const std::array<SeriesLook, TfraGRadar::SeriesCount> Looks = {{
    {"Series1", "Verde", QColor(0x00, 0xFF, 0x00), true, 0},
    {"Series2", "Viola", QColor(0xFF, 0x00, 0xFF), false, 0},
    {"Series3", "Azzurra", QColor(0x00, 0xFF, 0xFF), true, 0},
    {"Series4", "Rossa", QColor(0xFF, 0x00, 0x00), true, 0},
    {"Series5", "Gialla", QColor(0xFF, 0xFF, 0x00), true, 2},
}};

}  // namespace

TfraGRadar::TfraGRadar(QWidget* owner, GStyle style, const TFrameContext& context)
    : TfraGBarTools(owner, style, context), download_(new TServerDownload(this, RadarTrace, Context().DownloadDir)) {
  setObjectName("fraGRadar");
  const TValueStrip strip = BuildValueStrip(*this, [this] { BitBtn1Click(); });
  pnlAdditionalInformations = strip.pnlAdditionalInformations;
  pnlPercentili = strip.pnlPercentili;
  pnlbtnRefresh = strip.pnlbtnRefresh;
  BitBtn1 = strip.BitBtn1;
  TmrReloadChart = ConfigureReload(*this, *download_, PeriodMs, ServerLoadingText, strip.stStale);
  stStale = strip.stStale;
  download_->Files = [this] {
    return std::vector<TServerFile>{{RadarUrl(), RadarLocalName(), RadarVerdict(QLocale())}};
  };
  download_->Parser = [this]() -> TServerParse {
    const std::filesystem::path local = DownloadPath(RadarLocalName());
    return [this, local, locale = QLocale()](const std::vector<TServerFileResult>& files,
                                             const std::atomic<bool>& cancelled) {
      std::error_code ec;
      if (files.empty() || !std::filesystem::exists(local, ec)) return TServerShow();  // nothing came, no copy
      auto reading = std::make_shared<TRadarReading>(ReadRadarFile(local, locale, RadarTrace, cancelled));
      return TServerShow([this, reading] { ShowReading(*reading); });
    };
  };
  BuildChart();
  CreateColourTools();
  CreateBarToolControls();
  InitSBG();
  // The radar shows only the lock of the shared tool controls.
  PlaceLockAfterToolPictures();
  for (QWidget* w : std::initializer_list<QWidget*>{TrendColourPanel(), LevelClickImage(true), LevelClickImage(false),
                                                    VisibleCountText(0), VisibleCountText(1), VisibleCountText(2),
                                                    VisibleCountText(3)})
    w->hide();
  SB->hide();  // the status texts are kept but not shown
  pnlPercentili->show();
}

TfraGRadar::~TfraGRadar() = default;

void TfraGRadar::BuildChart() {
  G->setBackground(Qt::black);
  G->axisRect()->setBackground(Qt::black);
  G->legend->setVisible(false);
  G->setInteractions(QCP::Interactions());
  G->Tag = 10000;
  // The circle draws its own scale: the rectangular axes only carry the 0 .. 100 range.
  QCPAxis* left = G->yAxis;
  left->setRange(0, 100);
  for (QCPAxis* a : G->axisRect()->axes()) {
    a->setVisible(false);
    a->grid()->setVisible(false);
  }
  G->xAxis->setRange(0, SeriesCount);
  QStringList dimensions;
  for (const char* d : RadarDimensionNames) dimensions << QString::fromUtf8(d);
  for (int i = 0; i < SeriesCount; ++i) {
    const SeriesLook& look = Looks[static_cast<std::size_t>(i)];
    auto* s = new TRadarPlot(G->xAxis, left);
    s->setName(look.title);
    s->setObjectName(look.name);
    s->setPen(QPen(look.colour));
    s->SetCircled(true);
    s->SetRingStep(10);
    s->SetCirclePen(QPen(Qt::white));
    s->SetCircleLabels(look.circleLabels);
    s->SetLabelColor(Qt::white);
    s->SetDimensionLabels(dimensions);
    s->SetPointSize(look.pointSize);
    s->setAntialiased(false);  // plain outlines in the exact series colours
    Series[static_cast<std::size_t>(i)] = s;
  }
}

std::string TfraGRadar::RadarUrl() const {
  return ServerFileUrl(Profile().BaseUrl + "Analisi1minuto/", SymbolCode() + "_radar.txt");
}

std::string TfraGRadar::RadarLocalName() const { return SafeFileName(SymbolCode() + "_radar.txt"); }

void TfraGRadar::LoadHistory(const TRecSymbol& Symbol) {
  TfraGBase::LoadHistory(Symbol);
  // The radar is drawn on black whatever scheme the chart window applied: white rings
  // and labels, the series in their own colours.
  SetColorScheme(BlackScheme);
  SetSymbolCode(Symbol.CodDB);
  SetNextTrendColor(TrendWhite);
  BuildValuePanels();
  TrendLineCommand(-1);
  LoadDataFromServer();  // the step arms the 60 s timer at the end of the run
}

void TfraGRadar::BuildValuePanels() {
  if (ValuePanels[0]) return;  // once per frame; later runs change the captions only
  const std::vector<QLabel*> built = qv::BuildValuePanels(
      pnlPercentili, PanelCount,
      [](int n) { return n == PanelCount - 1 ? QColor(Qt::white) : Looks[static_cast<std::size_t>(n)].colour; },
      [](int n) { return n == PanelCount - 1 ? 70 : n == 0 ? 50 : 30; });
  std::copy(built.begin(), built.end(), ValuePanels.begin());
}

void TfraGRadar::LoadDataFromServer() { download_->Refresh(); }

void TfraGRadar::TmrReloadChartTimer() { download_->Refresh(); }

// Loads now and leaves the reload timer's countdown as it is.
void TfraGRadar::BitBtn1Click() { download_->RunNow(); }

void TfraGRadar::ShowReading(const TRadarReading& reading) {
  // An empty copy (the step refuses an empty answer, so only one left from before) is no
  // reading: the drawing and the "loading" status stay.
  if (reading.Empty) return;
  // The copy stays: the last good one, which a window opened while the server fails shows.
  ClearChart();
  for (int k = 0; k < SeriesCount; ++k) {
    const std::vector<double>& values = reading.Values[static_cast<std::size_t>(k)];
    for (std::size_t d = 0; d < values.size(); ++d)
      Series[static_cast<std::size_t>(k)]->AddPoint(values[d], QString::fromUtf8(RadarDimensionNames[d]));
  }
  if (reading.PanelsSet && ValuePanels[0])
    for (int n = 0; n < PanelCount; ++n)
      SetValuePanelText(ValuePanels[static_cast<std::size_t>(n)],
                        QString::fromStdString(reading.Panels[static_cast<std::size_t>(n)]));
  SB->SetText(1, reading.Error.empty() ? std::string(DataOkText) : std::string(ReadErrorText) + reading.Error);
}

std::string TfraGRadar::PointLabel(std::int32_t I) const {
  const auto& points = Series[0]->Points();
  return I >= 0 && I < static_cast<std::int32_t>(points.size()) ? points[static_cast<std::size_t>(I)].Label.toStdString()
                                                                 : std::string();
}

std::int32_t TfraGRadar::LastPointIndex() { return static_cast<std::int32_t>(Series[0]->Points().size()) - 1; }

bool TfraGRadar::PointValue(int S, std::int32_t I, double& V) const {
  if (S < 0 || S >= SeriesCount || I < 0) return false;
  const auto& points = Series[static_cast<std::size_t>(S)]->Points();
  if (I >= static_cast<std::int32_t>(points.size())) return false;
  V = points[static_cast<std::size_t>(I)].Value;
  return true;
}

}  // namespace qv
