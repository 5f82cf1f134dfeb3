/*
 * Keeps four point series, long and short trades and two event layers, each paired in marks_ with
 * its mark list and its draggable texts. A load reads TRADES.txt, EVENTI.txt or EVENTI2.txt
 * through the frame's ReadFile off the GUI thread, then clears and refills its series on the GUI
 * thread. The rotate images keep a display state in their Tag and redraw texts through
 * ShowMarkTexts. CreateSeries must run before CreateTools and any mark call, since the mark sets
 * only learn their series there.
 */
#include "TBarMarks.h"

#include <QLabel>

#include <cstdlib>
#include <stdexcept>

#include "BarFileReads.h"
#include "EngineFormat.h"
#include "PaneStyle.h"
#include "TCalcClass.h"
#include "TChart.h"
#include "TDragMarksTool.h"
#include "TfraGHLOC.h"
#include "util/Reports.h"
#include "util/SafeNames.h"

namespace qv {

namespace {

QCPGraph* MarkPoints(QCPAxis* key, QCPAxis* value, QCPScatterStyle style) {
  auto* g = new QCPGraph(key, value);
  // Points only, with no line between them.
  g->setLineStyle(QCPGraph::lsNone);
  g->setScatterStyle(style);
  return g;
}

// A label never tagged reads as 0.
int ImageTag(const QObject* o) { return o->property("Tag").toInt(); }

// A mark's text above (positive arrow length) or below its point, in pixels.
struct TMarkLook {
  // Its sign chooses above or below; its size is the gap in pixels.
  int Arrow;
  QColor Text;
  QColor Back;  // transparent: no box
};

}  // namespace

TBarMarks::TBarMarks(TfraGHLOC& Frame) : frame_(Frame) {}

void TBarMarks::CreateSeries(QCPAxis* TradeKey, QCPAxis* EventKey, QCPAxis* Value) {
  series_ = {MarkPoints(TradeKey, Value, FilledScatter(QCPScatterStyle::ssDiamond, clAqua, 7)),
             MarkPoints(TradeKey, Value, FilledScatter(QCPScatterStyle::ssDiamond, clYellow, 7)),
             MarkPoints(EventKey, Value, FilledScatter(QCPScatterStyle::ssStar, clFuchsia, 9)),
             MarkPoints(EventKey, Value, FilledScatter(QCPScatterStyle::ssStar, clYellow, 9))};
  // Each mark set learns its series here, in the order LongTrades, ShortTrades, Events(1) and
  // Events(2) read them.
  for (std::size_t i = 0; i < marks_.size(); ++i) marks_[i].Series = series_[i];
}

void TBarMarks::CreateTools(TChart& Chart) {
  for (int layer : {1, 2}) {
    TDragMarksTool*& drag = drags_[static_cast<std::size_t>(layer - 1)];
    // The drag tool works on the layer's own text list, so ShowMarkTexts finds the dragged offsets
    // there.
    drag = new TDragMarksTool(Chart, &MarkSet(Events(layer)).Texts);
    Chart.AddTool(drag);
  }
}

void TBarMarks::CreateControls(QWidget* Parent, int& X, int Y) {
  struct TLook {
    const char* Name;
    QColor Fill;
    const char* Letter;
  };
  const QColor trades(0x80, 0xFF, 0xFF), events(0xFF, 0x80, 0xFF), events2(0xFF, 0xFF, 0x80);
  const TLook looks[ImageCount] = {{"LoadTrades", trades, "T"},      {"ImgRotateBuySell", trades, "t"},
                                   {"LoadEventi", events, "E"},      {"ImgRotateEventi", events, "e"},
                                   {"ImgCancEventi", events, "x"},   {"LoadEventi2", events2, "E"},
                                   {"ImgRotateEventi2", events2, "e"}, {"ImgCancEventi2", events2, "x"}};
  for (std::size_t i = 0; i < ImageCount; ++i) {
    images_[i] = ChartImage(Parent, looks[i].Name, ChartIcon(looks[i].Fill, looks[i].Letter), true, {}, 0);
    images_[i]->move(X, Y);
    // Each image takes 17 pixels, so the eight move X on by 136.
    X += 17;
  }
}

bool TBarMarks::Click(QObject* Image) {
  using enum TImage;
  if (Image == this->Image(LoadTrades))
    LoadTradesClick();
  else if (Image == this->Image(RotateTrades))
    ImgRotateBuySellClick();
  else if (Image == this->Image(LoadEvents))
    LoadEventiClick();
  else if (Image == this->Image(LoadEvents2))
    LoadEventi2Click();
  else if (Image == this->Image(RotateEvents) || Image == this->Image(RotateEvents2))
    ImgRotateEventiClick(Image);
  else if (Image == this->Image(CancelEvents) || Image == this->Image(CancelEvents2))
    ImgCancEventiClick(Image);
  else
    return false;
  return true;
}

TBarMarks::TMarkSet& TBarMarks::MarkSet(QCPGraph* S) {
  for (TMarkSet& m : marks_)
    if (m.Series == S) return m;
  // A graph that is none of the four throws.
  throw std::invalid_argument("serie senza segni");
}

// Shares the lookup through const_cast; the lookup changes nothing.
const TBarMarks::TMarkSet& TBarMarks::MarkSet(QCPGraph* S) const { return const_cast<TBarMarks*>(this)->MarkSet(S); }

// Returns a copy of the list.
std::vector<TBarMark> TBarMarks::MarksOf(QCPGraph* S) const { return MarkSet(S).Marks; }

void TBarMarks::ClearMarks(QCPGraph* S) {
  // Points, texts and marks are emptied together, so the text count keeps matching the mark count
  // that ShowMarkTexts checks.
  TMarkSet& m = MarkSet(S);
  S->data()->clear();
  m.Texts.Clear();
  m.Marks.clear();
}

void TBarMarks::Clear() {
  for (TMarkSet& m : marks_) ClearMarks(m.Series);
}

void TBarMarks::AddMark(QCPGraph* S, const TBarMark& Mark) {
  S->addData(Mark.X, Mark.Y);
  MarkSet(S).Marks.push_back(Mark);
}

void TBarMarks::ShowMarkTexts(QCPGraph* S, int State) {
  TMarkSet& m = MarkSet(S);
  // Where the user dragged a text, it comes back there.
  if (m.Texts.Count() == static_cast<int>(m.Marks.size()))
    for (int i = 0; i < m.Texts.Count(); ++i) m.Marks[static_cast<std::size_t>(i)].TextOffset = m.Texts.Offset(i);
  // The old texts go every time, so states 0 and 1 leave none.
  m.Texts.Clear();
  if (State < 2 || State > 4) return;
  const bool event = S == Events(1) || S == Events(2);
  // Long trades sit 5 pixels above in cyan; short trades and events sit 20 pixels below, and
  // events get a white-edged box.
  const TMarkLook look = S == LongTrades()    ? TMarkLook{5, QColor(0, 0xFF, 0xFF), Qt::transparent}
                         : S == ShortTrades() ? TMarkLook{-20, QColor(0xFF, 0xFF, 0), Qt::transparent}
                         : S == Events(1)     ? TMarkLook{-20, Qt::white, QColor(0xFF, 0x80, 0xFF)}
                                              : TMarkLook{-20, Qt::white, QColor(0xFF, 0xFF, 0, 0x80)};
  m.Texts.SetLayer(TChart::ToolLayer);
  m.Texts.SetClip(frame_.PricePane());
  for (const TBarMark& mark : m.Marks) {
    const std::string value = calcfmt::FormatFloat("#,##0.####", mark.Y);
    // Events show their label whatever the state.
    const std::string text = event ? mark.Label : State == 2 ? value : State == 3 ? mark.Label + " " + value : mark.Label;
    QCPItemText* t = m.Texts.Add(S->keyAxis(), S->valueAxis(), mark.X, mark.Y, QString(), mark.TextOffset);
    const int gap = std::abs(look.Arrow);
    t->setPositionAlignment(Qt::AlignHCenter | (look.Arrow > 0 ? Qt::AlignBottom : Qt::AlignTop));
    t->setPadding(look.Arrow > 0 ? QMargins(2, 0, 2, gap) : QMargins(2, gap, 2, 0));
    t->setColor(look.Text);
    if (event) {
      t->setPen(QPen(Qt::white));
      t->setBrush(look.Back);
      // For events this padding replaces the arrow gap set above.
      t->setPadding(QMargins(3, 2, 3, 2));
    }
    t->setFont(QFont("Tahoma", 7));
    t->setText(QString::fromStdString(text));
  }
}

// ---- trades ----

void TBarMarks::LoadTradesClick() {
  QLabel* load = Image(TImage::LoadTrades);
  // The image stays disabled until the read's continuation runs.
  load->setEnabled(false);
  ReadTradesFile(0, [this, load] {
    load->setEnabled(true);
    // Tag 0 makes the rotate below land on state 1: both series shown, with no texts.
    Image(TImage::RotateTrades)->setProperty("Tag", 0);
    ImgRotateBuySellClick();
  });
}

void TBarMarks::ReadTradesFile() { ReadTradesFile(0, {}); }

// The worker captures the path and symbol code by value, as it runs off the GUI thread; no path
// gives an empty read. The last callback lets the frame start the same read again with the count
// it passes, keeping the continuation.
void TBarMarks::ReadTradesFile(int Again, std::function<void()> Then) {
  const auto path = SafePathIn(frame_.Context().DownloadDir, "TRADES.txt");
  frame_.ReadFile(
      TfraGHLOC::TradesReadSlot, "TfraGHLOC.ReadTradesFile", "TRADES.txt", Again,
      [path, code = frame_.SymbolCode()](const TBarTimes& bars, TBadLines& bad, const std::atomic<bool>& cancelled) {
        return path ? ReadTradeMarks(*path, code, bars, bad, cancelled) : TMarksRead{};
      },
      [=, this](const TMarksRead& read) {
        // Both series are cleared before the check, so a missing or empty file leaves no old
        // trades.
        ClearMarks(LongTrades());
        ClearMarks(ShortTrades());
        if (HasLinesToShow("File TRADES.txt", read.Found, read.Empty)) {
          for (const TFileMark& m : read.Marks)
            AddMark(m.Long ? LongTrades() : ShortTrades(), {static_cast<double>(m.Bar), m.Price, m.Label, {}});
          // Another program's file: a bad line is skipped, the others still marked.
          if (!read.FirstBad.empty())
            ShowStatusMessage(0, "Errore lettura file TRADES.txt:riga non valida: " + read.FirstBad);
        }
        // The continuation runs even when there was nothing to show.
        if (Then) Then();
      },
      [=, this](int again) { ReadTradesFile(again, Then); });
}

void TBarMarks::ImgRotateBuySellClick() {
  QLabel* rotate = Image(TImage::RotateTrades);
  const int tag = ImageTag(rotate);
  // Steps 0 → 1 → 2 → 3 → 4 → 0; any value outside 0..3, such as 4, goes back to 0.
  const int next = tag >= 0 && tag <= 3 ? tag + 1 : 0;
  rotate->setProperty("Tag", next);
  for (QCPGraph* s : {LongTrades(), ShortTrades()}) {
    // State 0 hides both series; state 1 shows their points without texts.
    s->setVisible(next != 0);
    ShowMarkTexts(s, next);
  }
  frame_.Chart()->Repaint();
}

// ---- events ----

void TBarMarks::LoadEventiClick() {
  QLabel* load = Image(TImage::LoadEvents);
  load->setEnabled(false);
  // Layer 1 reads EVENTI.txt; the rotate reset below makes the layer land on state 1.
  ReadEventiFile(1, 0, [this, load] {
    load->setEnabled(true);
    Image(TImage::RotateEvents)->setProperty("Tag", 0);
    ImgRotateEventiClick(Image(TImage::RotateEvents));
  });
}

void TBarMarks::LoadEventi2Click() {
  QLabel* load = Image(TImage::LoadEvents2);
  load->setEnabled(false);
  ReadEventiFile(2, 0, [this, load] {
    load->setEnabled(true);
    Image(TImage::RotateEvents2)->setProperty("Tag", 0);
    ImgRotateEventiClick(Image(TImage::RotateEvents2));
  });
}

void TBarMarks::ReadEventiFile(std::uint8_t Layer) { ReadEventiFile(Layer, 0, {}); }

void TBarMarks::ReadEventiFile(std::uint8_t Layer, int Again, std::function<void()> Then) {
  const std::string name = Layer == 1 ? "EVENTI.txt" : "EVENTI2.txt";
  const auto path = SafePathIn(frame_.Context().DownloadDir, name);
  frame_.ReadFile(
      TfraGHLOC::EventsReadSlot + (Layer == 1 ? 0 : 1), "TfraGHLOC.ReadEventiFile", name, Again,
      [path](const TBarTimes& bars, TBadLines& bad, const std::atomic<bool>& cancelled) {
        return path ? ReadEventMarks(*path, bars, bad, cancelled) : TMarksRead{};
      },
      [=, this](const TMarksRead& read) {
        QCPGraph* s = Events(Layer);
        ClearMarks(s);
        if (HasLinesToShow("File : " + name, read.Found, read.Empty)) {
          // The star sits on the bar's high.
          const std::vector<double>& high = frame_.Engine()->BarHigh;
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

void TBarMarks::ImgRotateEventiClick(QObject* Sender) {
  QCPGraph* s = Events(Sender == Image(TImage::RotateEvents) ? 1 : 2);
  const int tag = ImageTag(Sender);
  // Steps 0 → 1 → 2 → 0, and any other value goes to 0; only state 2 shows the label boxes.
  const int next = tag == 0 ? 1 : tag == 1 ? 2 : 0;
  Sender->setProperty("Tag", next);
  s->setVisible(next != 0);
  ShowMarkTexts(s, next);
  frame_.Chart()->Repaint();
}

void TBarMarks::ImgCancEventiClick(QObject* Sender) {
  const bool first = Sender == Image(TImage::CancelEvents);
  // A read under way would mark the layer again.
  frame_.Reads()->Cancel(TfraGHLOC::EventsReadSlot + (first ? 0 : 1));
  // The load image may still be disabled by a load under way, so it is enabled here.
  Image(first ? TImage::LoadEvents : TImage::LoadEvents2)->setEnabled(true);
  ClearMarks(Events(first ? 1 : 2));
  frame_.Chart()->Repaint();
}

}  // namespace qv
