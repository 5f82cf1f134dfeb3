// The bar chart's trade and event marks from the download folder's files, their display
// states, the long-history and year-to-date reloads and the band-width box.

#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTimer>

#include <cstdlib>
#include <span>
#include <stdexcept>

#include "BarPlacement.h"
#include "ChartWindow.h"
#include "EngineFormat.h"
#include "TCalcClass.h"
#include "TChart.h"
#include "TfraGHLOC.h"
#include "TradesFile.h"
#include "util/Reports.h"
#include "util/Text.h"

namespace qv {

namespace {

int Tag(const QObject* o) { return o->property("Tag").toInt(); }

// A mark's text above (positive arrow length) or below its point, in pixels.
struct TMarkLook {
  int Arrow;
  QColor Text;
  QColor Back;  // transparent: no box
};

}  // namespace

TfraGHLOC::TMarkSet& TfraGHLOC::MarkSet(QCPGraph* S) {
  for (TMarkSet& m : marks_)
    if (m.Series == S) return m;
  throw std::invalid_argument("serie senza segni");
}

const TfraGHLOC::TMarkSet& TfraGHLOC::MarkSet(QCPGraph* S) const {
  return const_cast<TfraGHLOC*>(this)->MarkSet(S);
}

std::vector<TfraGHLOC::TBarMark> TfraGHLOC::MarksOf(QCPGraph* S) const { return MarkSet(S).Marks; }

void TfraGHLOC::ClearMarks(QCPGraph* S) {
  TMarkSet& m = MarkSet(S);
  S->data()->clear();
  m.Texts.Clear();
  m.Marks.clear();
}

void TfraGHLOC::AddMark(QCPGraph* S, const TBarMark& Mark) {
  S->addData(Mark.X, Mark.Y);
  MarkSet(S).Marks.push_back(Mark);
}

// State 0 or 1: no texts; trades 2 the price, 3 label and price, 4 the label; events 2
// the label in its box.
void TfraGHLOC::ShowMarkTexts(QCPGraph* S, int State) {
  TMarkSet& m = MarkSet(S);
  // Where the user dragged a text, it comes back there.
  if (m.Texts.Count() == static_cast<int>(m.Marks.size()))
    for (int i = 0; i < m.Texts.Count(); ++i) m.Marks[static_cast<std::size_t>(i)].TextOffset = m.Texts.Offset(i);
  m.Texts.Clear();
  if (State < 2 || State > 4) return;
  const bool event = S == Eventi || S == Eventi2;
  const TMarkLook look = S == LongTrades    ? TMarkLook{5, QColor(0, 0xFF, 0xFF), Qt::transparent}
                         : S == ShortTrades ? TMarkLook{-20, QColor(0xFF, 0xFF, 0), Qt::transparent}
                         : S == Eventi      ? TMarkLook{-20, Qt::white, QColor(0xFF, 0x80, 0xFF)}
                                            : TMarkLook{-20, Qt::white, QColor(0xFF, 0xFF, 0, 0x80)};
  m.Texts.SetLayer(TChart::ToolLayer);
  m.Texts.SetClip(PriceRect);
  for (const TBarMark& mark : m.Marks) {
    const std::string value = calcfmt::FormatFloat("#,##0.####", mark.Y);
    const std::string text = event ? mark.Label : State == 2 ? value : State == 3 ? mark.Label + " " + value : mark.Label;
    QCPItemText* t = m.Texts.Add(S->keyAxis(), S->valueAxis(), mark.X, mark.Y, QString(), mark.TextOffset);
    const int gap = std::abs(look.Arrow);
    t->setPositionAlignment(Qt::AlignHCenter | (look.Arrow > 0 ? Qt::AlignBottom : Qt::AlignTop));
    t->setPadding(look.Arrow > 0 ? QMargins(2, 0, 2, gap) : QMargins(2, gap, 2, 0));
    t->setColor(look.Text);
    if (event) {
      t->setPen(QPen(Qt::white));
      t->setBrush(look.Back);
      t->setPadding(QMargins(3, 2, 3, 2));
    }
    t->setFont(QFont("Tahoma", 7));
    t->setText(QString::fromStdString(text));
  }
}

// ---- trades ----

void TfraGHLOC::LoadTradesClick() {
  LoadTrades->setEnabled(false);
  ReadTradesFile();
  LoadTrades->setEnabled(true);
  ImgRotateBuySell->setProperty("Tag", 0);
  ImgRotateBuySellClick();
}

void TfraGHLOC::ReadTradesFile() {
  ClearMarks(LongTrades);
  ClearMarks(ShortTrades);
  const TCalcClass& c = *Calc;
  try {
    const std::optional<std::string> text = ReadDownloadText("TRADES.txt");
    if (!text) {
      ShowStatusMessage(0, "File TRADES.txt non trovato!");
      return;
    }
    if (!HasLines(*text)) {
      ShowStatusMessage(0, "File TRADES.txt vuoto!");
      return;
    }
    std::string bad;
    const std::vector<TTradeLine> lines = ParseTradesText(*text, SymbolCode, &bad);
    const std::span<const double> times(c.BarTime.data(), static_cast<std::size_t>(std::max(c.BarCount, 0)));
    int resume = 0;
    for (const TTradeLine& l : lines) {
      const int bar = PlaceOnBar(times, (l.Time * 24 + GapHours) / 24, resume, false);
      if (bar >= 0) AddMark(l.Long ? LongTrades : ShortTrades, {static_cast<double>(bar), l.Price, l.Label, {}});
    }
    // Another program's file: a bad line is skipped, the others still marked.
    if (!bad.empty()) ShowStatusMessage(0, "Errore lettura file TRADES.txt:riga non valida: " + bad);
  } catch (const std::exception& e) {
    ShowStatusMessage(0, std::string("Errore lettura file TRADES.txt:") + e.what());
  }
}

void TfraGHLOC::ImgRotateBuySellClick() {
  const int tag = Tag(ImgRotateBuySell);
  const int next = tag >= 0 && tag <= 3 ? tag + 1 : 0;
  ImgRotateBuySell->setProperty("Tag", next);
  for (QCPGraph* s : {LongTrades, ShortTrades}) {
    s->setVisible(next != 0);
    ShowMarkTexts(s, next);
  }
  G->Repaint();
}

// ---- events ----

void TfraGHLOC::LoadEventiClick() {
  LoadEventi->setEnabled(false);
  ReadEventiFile(1);
  LoadEventi->setEnabled(true);
  ImgRotateEventi->setProperty("Tag", 0);
  ImgRotateEventiClick(ImgRotateEventi);
}

void TfraGHLOC::LoadEventi2Click() {
  LoadEventi2->setEnabled(false);
  ReadEventiFile(2);
  LoadEventi2->setEnabled(true);
  ImgRotateEventi2->setProperty("Tag", 0);
  ImgRotateEventiClick(ImgRotateEventi2);
}

void TfraGHLOC::ReadEventiFile(std::uint8_t Layer) {
  QCPGraph* s = Layer == 1 ? Eventi : Eventi2;
  const std::string name = Layer == 1 ? "EVENTI.txt" : "EVENTI2.txt";
  ClearMarks(s);
  const TCalcClass& c = *Calc;
  try {
    const std::optional<std::string> text = ReadDownloadText(name);
    if (!text) {
      ShowStatusMessage(0, "File : " + name + " non trovato!");
      return;
    }
    if (!HasLines(*text)) {
      ShowStatusMessage(0, "File : " + name + " vuoto!");
      return;
    }
    std::string bad;
    const std::vector<TEventLine> lines = ParseEventsText(*text, &bad);
    const std::span<const double> times(c.BarTime.data(), static_cast<std::size_t>(std::max(c.BarCount, 0)));
    int resume = 0;
    for (const TEventLine& l : lines) {
      const int bar = PlaceOnBar(times, (l.Time * 24 + GapHours) / 24, resume, true);
      if (bar >= 0) AddMark(s, {static_cast<double>(bar), c.BarHigh.at(static_cast<std::size_t>(bar)), l.Text, {}});
    }
    if (!bad.empty()) ShowStatusMessage(0, "Errore lettura file EVENTI.txt:riga non valida: " + bad);
  } catch (const std::exception& e) {
    ShowStatusMessage(0, std::string("Errore lettura file EVENTI.txt:") + e.what());
  }
}

void TfraGHLOC::ImgRotateEventiClick(QObject* Sender) {
  QCPGraph* s = Sender == ImgRotateEventi ? Eventi : Eventi2;
  const int tag = Tag(Sender);
  const int next = tag == 0 ? 1 : tag == 1 ? 2 : 0;
  Sender->setProperty("Tag", next);
  s->setVisible(next != 0);
  ShowMarkTexts(s, next);
  G->Repaint();
}

void TfraGHLOC::ImgCancEventiClick(QObject* Sender) {
  ClearMarks(Sender == ImgCancEventi ? Eventi : Eventi2);
  G->Repaint();
}

// ---- reloads ----

void TfraGHLOC::ImgHistClick() {
  UnsubscribeRealtime();
  FullHistory = true;
  YearToDate = false;
  TmrReloadChart->start();
}

void TfraGHLOC::ImgYtdClick() {
  UnsubscribeRealtime();
  FullHistory = false;
  YearToDate = true;
  TmrReloadChart->start();
}

// ---- band width ----

void TfraGHLOC::edtDynamicOSKeyDown(int Key) {
  if (Key != Qt::Key_Return && Key != Qt::Key_Enter) return;
  const std::string text = Trim(edtDynamicOS->text().toStdString());
  if (text.empty()) return;
  const std::optional<double> x = TextToFloat(text);
  if (!x || *x == 0) return;  // not a number: nothing changes, no message
  Calc->SetBarBandWidth(*x);
  G->Repaint();
  if (QSpinBox* edit = ChartWindow ? ChartWindow->VisibleCountControl() : nullptr) edit->setFocus();
}

}  // namespace qv
