// The bar chart's trade and event marks from the download folder's files, their display
// states, the long-history and year-to-date reloads and the band-width box.

#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTimer>

#include <cstdlib>
#include <span>
#include <stdexcept>

#include "BarFileReads.h"
#include "ChartWindow.h"
#include "EngineFormat.h"
#include "TCalcClass.h"
#include "TChart.h"
#include "TfraGHLOC.h"
#include "app/Globals.h"
#include "util/Reports.h"
#include "util/SafeNames.h"
#include "util/Text.h"

namespace qv {

namespace {

// A missing "Tag" property gives an invalid QVariant, which toInt reads as 0.
int Tag(const QObject* o) { return o->property("Tag").toInt(); }

// A mark's text above (positive arrow length) or below its point, in pixels.
struct TMarkLook {
  // The sign chooses above or below; the absolute value becomes the padding between the point and
  // the text.
  int Arrow;
  QColor Text;
  QColor Back;  // transparent: no box
};

}  // namespace

// A linear search over marks_. A series without an entry throws, so every series passed to the
// mark methods needs one.
TfraGHLOC::TMarkSet& TfraGHLOC::MarkSet(QCPGraph* S) {
  for (TMarkSet& m : marks_)
    if (m.Series == S) return m;
  throw std::invalid_argument("serie senza segni");
}

// The const_cast only shares the lookup; nothing is modified.
const TfraGHLOC::TMarkSet& TfraGHLOC::MarkSet(QCPGraph* S) const {
  return const_cast<TfraGHLOC*>(this)->MarkSet(S);
}

// Returns a copy, so callers cannot change the stored marks.
std::vector<TfraGHLOC::TBarMark> TfraGHLOC::MarksOf(QCPGraph* S) const { return MarkSet(S).Marks; }

// The points, the texts and the mark records are cleared together, so ShowMarkTexts finds Texts
// and Marks at matching counts.
void TfraGHLOC::ClearMarks(QCPGraph* S) {
  TMarkSet& m = MarkSet(S);
  S->data()->clear();
  m.Texts.Clear();
  m.Marks.clear();
}

// Only the point and the record are added; the mark gets no text until the next ShowMarkTexts.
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
  // States 0 and 1, and any value outside 2..4, leave the marks with no texts.
  if (State < 2 || State > 4) return;
  const bool event = S == Eventi || S == Eventi2;
  // Any series other than the three named (Eventi2 here) takes the last look.
  const TMarkLook look = S == LongTrades    ? TMarkLook{5, QColor(0, 0xFF, 0xFF), Qt::transparent}
                         : S == ShortTrades ? TMarkLook{-20, QColor(0xFF, 0xFF, 0), Qt::transparent}
                         : S == Eventi      ? TMarkLook{-20, Qt::white, QColor(0xFF, 0x80, 0xFF)}
                                            : TMarkLook{-20, Qt::white, QColor(0xFF, 0xFF, 0, 0x80)};
  m.Texts.SetLayer(TChart::ToolLayer);
  m.Texts.SetClip(PriceRect);
  for (const TBarMark& mark : m.Marks) {
    const std::string value = calcfmt::FormatFloat("#,##0.####", mark.Y);
    // Events show their label in every state; state 3 joins the label and the formatted price with
    // a space.
    const std::string text = event ? mark.Label : State == 2 ? value : State == 3 ? mark.Label + " " + value : mark.Label;
    QCPItemText* t = m.Texts.Add(S->keyAxis(), S->valueAxis(), mark.X, mark.Y, QString(), mark.TextOffset);
    const int gap = std::abs(look.Arrow);
    // A positive arrow anchors the text by its bottom above the point and puts the gap in the
    // bottom padding; a negative one anchors it by its top below the point.
    t->setPositionAlignment(Qt::AlignHCenter | (look.Arrow > 0 ? Qt::AlignBottom : Qt::AlignTop));
    t->setPadding(look.Arrow > 0 ? QMargins(2, 0, 2, gap) : QMargins(2, gap, 2, 0));
    t->setColor(look.Text);
    if (event) {
      t->setPen(QPen(Qt::white));
      t->setBrush(look.Back);
      // Events replace the gap padding with a small margin around the boxed label.
      t->setPadding(QMargins(3, 2, 3, 2));
    }
    t->setFont(QFont("Tahoma", 7));
    t->setText(QString::fromStdString(text));
  }
}

// ---- trades ----

void TfraGHLOC::LoadTradesClick() {
  // The button stays disabled until the read's completion calls Then.
  LoadTrades->setEnabled(false);
  ReadTradesFile(0, [this] {
    LoadTrades->setEnabled(true);
    // A tag of 0 makes the click below show state 1: marks visible, no texts.
    ImgRotateBuySell->setProperty("Tag", 0);
    ImgRotateBuySellClick();
  });
}

void TfraGHLOC::ReadTradesFile() { ReadTradesFile(0, {}); }

void TfraGHLOC::ReadTradesFile(int Again, std::function<void()> Then) {
  const auto path = SafePathIn(DownloadDir, "TRADES.txt");
  ReadFile(
      TradesReadSlot, "TfraGHLOC.ReadTradesFile", "TRADES.txt", Again,
      [path, code = SymbolCode](const TBarTimes& bars, TBadLines& bad, const std::atomic<bool>& cancelled) {
        // With no path the read gives an empty TMarksRead. The lambda takes the path and code by
        // value.
        return path ? ReadTradeMarks(*path, code, bars, bad, cancelled) : TMarksRead{};
      },
      [=, this](const TMarksRead& read) {
        // Both trade series are cleared first, so a new read replaces the old marks, even when the
        // file has nothing to show.
        ClearMarks(LongTrades);
        ClearMarks(ShortTrades);
        if (HasLinesToShow("File TRADES.txt", read.Found, read.Empty)) {
          for (const TFileMark& m : read.Marks)
            AddMark(m.Long ? LongTrades : ShortTrades, {static_cast<double>(m.Bar), m.Price, m.Label, {}});
          // Another program's file: a bad line is skipped, the others still marked.
          if (!read.FirstBad.empty())
            ShowStatusMessage(0, "Errore lettura file TRADES.txt:riga non valida: " + read.FirstBad);
        }
        // Then runs whether or not the file had lines to show.
        if (Then) Then();
      },
      [=, this](int again) { ReadTradesFile(again, Then); });
}

void TfraGHLOC::ImgRotateBuySellClick() {
  const int tag = Tag(ImgRotateBuySell);
  // Tags 0 to 3 advance and anything else wraps to 0, giving 0,1,2,3,4,0. State 0 hides both
  // series.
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
  // Layer 1 reads EVENTI.txt in EventsReadSlot; layer 2 reads EVENTI2.txt in the next slot.
  ReadEventiFile(1, 0, [this] {
    LoadEventi->setEnabled(true);
    ImgRotateEventi->setProperty("Tag", 0);
    ImgRotateEventiClick(ImgRotateEventi);
  });
}

void TfraGHLOC::LoadEventi2Click() {
  LoadEventi2->setEnabled(false);
  ReadEventiFile(2, 0, [this] {
    LoadEventi2->setEnabled(true);
    ImgRotateEventi2->setProperty("Tag", 0);
    ImgRotateEventiClick(ImgRotateEventi2);
  });
}

void TfraGHLOC::ReadEventiFile(std::uint8_t Layer) { ReadEventiFile(Layer, 0, {}); }

void TfraGHLOC::ReadEventiFile(std::uint8_t Layer, int Again, std::function<void()> Then) {
  const std::string name = Layer == 1 ? "EVENTI.txt" : "EVENTI2.txt";
  const auto path = SafePathIn(DownloadDir, name);
  ReadFile(
      EventsReadSlot + (Layer == 1 ? 0 : 1), "TfraGHLOC.ReadEventiFile", name, Again,
      [path](const TBarTimes& bars, TBadLines& bad, const std::atomic<bool>& cancelled) {
        return path ? ReadEventMarks(*path, bars, bad, cancelled) : TMarksRead{};
      },
      [=, this](const TMarksRead& read) {
        QCPGraph* s = Layer == 1 ? Eventi : Eventi2;
        ClearMarks(s);
        if (HasLinesToShow("File : " + name, read.Found, read.Empty)) {
          // The star sits on the bar's high.
          const std::vector<double>& high = Calc->BarHigh;
          // Marks on bars past the high array are dropped. The Y is the bar's high, not a value
          // from the file.
          for (const TFileMark& m : read.Marks)
            if (static_cast<std::size_t>(m.Bar) < high.size())
              AddMark(s, {static_cast<double>(m.Bar), high[static_cast<std::size_t>(m.Bar)], m.Label, {}});
          if (!read.FirstBad.empty())
            ShowStatusMessage(0, "Errore lettura file EVENTI.txt:riga non valida: " + read.FirstBad);
        }
        if (Then) Then();
      },
      [=, this](int again) { ReadEventiFile(Layer, again, Then); });
}

void TfraGHLOC::ImgRotateEventiClick(QObject* Sender) {
  QCPGraph* s = Sender == ImgRotateEventi ? Eventi : Eventi2;
  const int tag = Tag(Sender);
  // Event images cycle 0, 1, 2; any other tag restarts at 0.
  const int next = tag == 0 ? 1 : tag == 1 ? 2 : 0;
  Sender->setProperty("Tag", next);
  s->setVisible(next != 0);
  ShowMarkTexts(s, next);
  G->Repaint();
}

void TfraGHLOC::ImgCancEventiClick(QObject* Sender) {
  const bool first = Sender == ImgCancEventi;
  // A read under way would mark the layer again.
  Reads()->Cancel(EventsReadSlot + (first ? 0 : 1));
  (first ? LoadEventi : LoadEventi2)->setEnabled(true);
  // The marks are cleared after the read is cancelled, so no pending read marks the layer again.
  ClearMarks(first ? Eventi : Eventi2);
  G->Repaint();
}

// ---- reloads ----

void TfraGHLOC::ImgHistClick() {
  UnsubscribeRealtime();
  FullHistory = true;
  YearToDate = false;
  // The timer's handler stops it, cancels the readers, clears the engine's bars and loads again
  // using these flags.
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
  // Only Return or Enter applies the value; other keys and empty text change nothing.
  if (Key != Qt::Key_Return && Key != Qt::Key_Enter) return;
  const std::string text = Trim(edtDynamicOS->text().toStdString());
  if (text.empty()) return;
  const std::optional<double> x = TextToFloat(text);
  if (!x || *x == 0) return;  // not a number: nothing changes, no message
  Calc->SetBarBandWidth(*x);
  G->Repaint();
  // Focus goes to the visible-count box only when the chart window has one.
  if (QSpinBox* edit = ChartWindow ? ChartWindow->VisibleCountControl() : nullptr) edit->setFocus();
}

}  // namespace qv
