// The five-day profile chart: its columns and days, then its diagnostics.

#include "TfraGIst5.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <qcustomplot.h>
#include <stdexcept>

#include "ChartWindow.h"
#include "EngineFormat.h"
#include "FrameShell.h"
#include "TCalcClass.h"
#include "TChart.h"
#include "TFittedText.h"
#include "TProfileBars.h"
#include "TextCat.h"
#include "app/Globals.h"
#include "util/DateTimeSerial.h"
#include "util/SafeNames.h"
#include "util/Trace.h"

namespace qv {

TfraGIst5::TfraGIst5(QWidget* owner, GStyle style, const TFrameContext& context)
    : TfraGIst5(owner, style, context, 5, {{0, 15}, {20, 35}, {40, 55}, {60, 75}, {80, 95}}, {5, 23, 41, 59, 77}) {
  pnl10Ist->show();
}

TfraGIst5::TfraGIst5(QWidget* owner, GStyle style, const TFrameContext& context,
                     int columns, std::vector<TColumnSpan> spans, std::vector<int> percent)
    : TfraGIstBase(owner, style, context, columns, std::move(spans), std::move(percent)) {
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

// ================ diagnostics ================
// The five-day chart's diagnostics: "@" smooths every column's profile and shows its
// turning points (and writes them to a file per column), ">>" cycles which series show,
// and the level report lists the turning points above the last price.

void TfraGIst5::CreateDiagnostics() {
  auto* l = static_cast<QHBoxLayout*>(PanTest->layout());
  Button1 = new QPushButton("@", PanTest);
  Button1->setObjectName("Button1");
  Button1->setFixedSize(16, 17);
  UpDown1 = new QSpinBox(PanTest);
  UpDown1->setObjectName("UpDown1");
  UpDown1->setRange(1, MaxSmoothingPasses);
  UpDown1->setValue(16);
  edtLoop = UpDown1->findChild<QLineEdit*>();
  edtLoop->setObjectName("edtLoop");
  edtLoop->setReadOnly(true);
  btnswitch = new QPushButton(">>", PanTest);
  btnswitch->setObjectName("btnswitch");
  btnswitch->setFixedSize(22, 17);
  btnswitch->setProperty("Tag", 2);
  l->insertWidget(0, Button1);
  l->insertWidget(1, UpDown1);
  l->insertWidget(2, btnswitch);
  PanTest->adjustSize();
  connect(Button1, &QPushButton::clicked, this, [this] { guarded(ClassName() + ".Button1Click", [&] { Button1Click(); }); });
  connect(btnswitch, &QPushButton::clicked, this,
          [this] { guarded(ClassName() + ".btnswitchClick", [&] { btnswitchClick(); }); });

  const int n = ColumnCount();
  ResSupLabels.resize(static_cast<std::size_t>(n));
  for (int c = 0; c < n; ++c) {
    const TColumnAxes& a = Axes[static_cast<std::size_t>(c)];
    auto* line = new QCPCurve(a.Key, a.Value);
    line->setName("Spezzata" + QString::number(c + 1) + "G");
    line->setPen(QPen(Qt::white));
    line->setScatterStyle(QCPScatterStyle::ssNone);
    Spezzata.push_back(line);
  }
  for (int c = 0; c < n; ++c) {
    const TColumnAxes& a = Axes[static_cast<std::size_t>(c)];
    QCPGraph* g = G->addGraph(a.Key, a.Value);
    g->setName("ResSup" + QString::number(c + 1) + "G");
    g->setLineStyle(QCPGraph::lsNone);
    g->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, QPen(Qt::white), QBrush(Qt::blue), 8));
    ResSup.push_back(g);
  }
}

void TfraGIst5::ClearDiagnostics() {
  for (QCPCurve* s : Spezzata) s->data()->clear();
  for (QCPGraph* g : ResSup) g->data()->clear();
  for (auto& labels : ResSupLabels) {
    for (QCPItemText* t : labels) G->removeItem(t);
    labels.clear();
  }
}

std::string TfraGIst5::DumpText(const TArrIstOggiIeri& s, const std::string& fmt) {
  const std::string high = s.Prezzi.empty() ? "" : calcfmt::FormatFloat(fmt, s.Prezzi.back());
  const std::string low = s.Prezzi.empty() ? "" : calcfmt::FormatFloat(fmt, s.Prezzi.front());
  std::string text = FormatDateTime("dd-mmm-yyyy", DateOf(s.Data)) + "\r\n";
  text += "Volume Totale del giorno: " + calcfmt::FloatToStr(s.TotVolume) + "\r\n";
  text += "High: " + high + "\r\n";
  text += "Low : " + low + "\r\n";
  for (const std::string& line : s.Flessi.Lines) text += line + "\r\n";
  return text;
}

void TfraGIst5::Button1Click() {
  const int passes = UpDown1->value();
  const bool labelsShown = btnswitch->property("Tag").toInt() != 2;
  for (int p = 0; p < ColumnCount(); ++p) {
    const auto k = static_cast<std::size_t>(p);
    TArrIstOggiIeri& s = Calc->Isto5[k];
    QCPCurve* line = Spezzata[k];
    line->data()->clear();
    Calc->FindPeaksValleys(s, passes, priceFormat_);
    for (std::size_t j = 0; j < s.Spezzata.size() && j < s.Prezzi.size(); ++j) line->addData(s.Spezzata[j], s.Prezzi[j]);
    QCPGraph* marks = ResSup[k];
    marks->data()->clear();
    for (QCPItemText* t : ResSupLabels[k]) G->removeItem(t);
    ResSupLabels[k].clear();
    if (s.LevelCount() < 2) continue;  // no smoothing, no turning points, no file
    const TColumnAxes& a = Axes[k];
    TFittedText* previous = nullptr;
    auto mark = [&](const std::vector<double>& values, const std::vector<std::int32_t>& indexes,
                    const std::vector<std::string>& texts) {
      for (std::size_t j = 0; j < values.size() && j < indexes.size(); ++j) {
        const double price = s.Prezzi[static_cast<std::size_t>(indexes[j])];
        marks->addData(values[j], price);
        auto* label = new TFittedText(G);
        label->FollowAfter(previous);  // the column's turning points stay off each other
        previous = label;
        label->setClipAxisRect(a.Value->axisRect());
        label->position->setAxes(a.Key, a.Value);
        label->position->setCoords(values[j], price);
        label->setPositionAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        label->setText(QString::fromStdString(j < texts.size() ? texts[j] : std::string()));
        // In the smoothed line's colour: black on the white scheme, white on the black one.
        label->setColor(line->pen().color());
        label->setVisible(labelsShown);
        ResSupLabels[k].push_back(label);
      }
    };
    mark(s.Flessi.PeakValues, s.Flessi.PeakIndexes, s.Flessi.PeakTexts);
    mark(s.Flessi.ValleyValues, s.Flessi.ValleyIndexes, s.Flessi.ValleyTexts);
    if (s.Flessi.Lines.empty()) continue;
    // The symbol code names the file: it stays inside the download folder whatever it holds.
    const auto path = SafePathIn(Context().DownloadDir, SymbolCode + std::to_string(p) + ".txt");
    if (!path || !WriteFileAtomic(*path, DumpText(s, priceFormat_)))
      throw std::runtime_error("impossibile scrivere " + (path ? path->string() : SymbolCode));
  }
  G->Repaint();
}

void TfraGIst5::btnswitchClick() {
  const int tag = btnswitch->property("Tag").toInt();
  const bool profiles = tag == 0 || tag == 1;
  const bool analysis = tag != 0;
  for (TProfileColumn& c : Columns) c.Series->setVisible(profiles);
  for (QCPGraph* g : Marks1) g->setVisible(profiles);
  for (QCPGraph* g : Marks2) g->setVisible(profiles);
  if (LastPriceMark) LastPriceMark->setVisible(profiles);
  for (QCPCurve* s : Spezzata) s->setVisible(analysis);
  for (QCPGraph* g : ResSup) g->setVisible(analysis);
  for (QCPFinancial* f : CandlesT) f->setVisible(analysis);
  for (QCPFinancial* f : CandlesR) f->setVisible(analysis);
  if (tag != 0)
    for (auto& labels : ResSupLabels)
      for (QCPItemText* t : labels) t->setVisible(tag != 1);
  btnswitch->setProperty("Tag", tag == 0 ? 1 : tag == 1 ? 2 : 0);
  G->Repaint();
}

std::vector<std::string> TfraGIst5::LevelReport(DateTime& newest) const {
  int k = ColumnCount() - 1;
  while (k >= 0 && Slot(k).Empty) --k;
  if (k < 0) return {};
  const TArrIstOggiIeri& last = Slot(k);
  newest = last.Data;
  auto price = [&](double v) { return calcfmt::FormatFloat(priceFormat_, v); };
  std::vector<std::string> lines = {"Title: " + SymbolCode, "Time: " + FormatDateTime("dd/mm hh.nn", last.Data),
                                    "Last: " + price(last.LastPrice), ""};
  double runPeak = last.LastPrice, runValley = last.LastPrice;
  for (int r = k; r >= 0; --r) {
    const TArrIstOggiIeri& s = Slot(r);
    lines.push_back("_____");
    lines.push_back(FormatDateTime("dd/mm/yy", s.Data) + " " + price(s.High) + " " + price(s.Low));
    lines.push_back("");
    double lastPeak = 0, lastValley = 0;
    const std::vector<double>& v = s.Spezzata;
    for (std::size_t p = 1; p + 1 < v.size() && p < s.Prezzi.size(); ++p) {
      const double at = s.Prezzi[p];
      if (v[p] > v[p - 1] && v[p] > v[p + 1]) {
        lastPeak = at;
        if (v[p] > 0 && at > runPeak) {
          runPeak = at;
          lines.push_back(Cat(" ", price(at), lastValley != 0 ? Cat(" >> ", price(lastValley - at)) : ""));
        }
      } else if (v[p] < v[p - 1] && v[p] < v[p + 1]) {
        lastValley = at;
        if (v[p] < 1e10 && at > runValley) {
          runValley = at;
          lines.push_back(Cat(" ", price(at), lastPeak != 0 ? Cat(" >> ", price(lastPeak - at)) : ""));
        }
      }
    }
  }
  return lines;
}

void TfraGIst5::MarketNavigator() {
  TfraGIstBase::MarketNavigator();
  DateTime newest = 0;
  const std::vector<std::string> lines = LevelReport(newest);
  if (lines.empty()) return;
  // The chart window's caption: inside the main window's MDI area window() is the main one.
  const QWidget* owner = chartWindow_ ? chartWindow_->Window() : window();
  if (IFrameShell* shell = Context().Shell())
    shell->ShowMarketNavigator("MN: " + owner->windowTitle().toStdString() + ":" + FormatDateTime("dd/mm hh.nn", newest),
                               lines);
}

}  // namespace qv
