// The line chart's trades marks from the download folder's trades file.

#include "TLineTradeMarks.h"

#include <optional>
#include <stdexcept>
#include <string>

#include "EngineFormat.h"
#include "TCalcClass.h"
#include "TChart.h"
#include "LinePlots.h"
#include "TFittedText.h"
#include "TfraGBase.h"
#include "util/Reports.h"
#include "util/Trace.h"

namespace qv {

// Both series and the marks are emptied before the read, so a missing, empty or failing file
// leaves no marks from an earlier read on the chart.
void TLineTradeMarks::ReadTradesFile() {
  plots_.LongTrades->data()->clear();
  plots_.ShortTrades->data()->clear();
  marks_.clear();
  try {
    const std::optional<std::string> text = ReadDownloadText(frame_.Context().DownloadDir, "TRADES.txt");
    if (!text) {
      ShowStatusMessage(0, "File TRADES.txt non trovato!");
      return;
    }
    // An empty file only gets a message; the parse and the placing still run on its text.
    if (!HasLines(*text)) ShowStatusMessage(0, "File TRADES.txt vuoto!");
    // symbol_ is a reference to the frame's symbol code, so the parse takes the code of the symbol
    // loaded at the time of this read.
    lines_ = ParseTradesText(*text, symbol_);
    PlaceTradeMarks();
    frame_.Chart()->Repaint();
  } catch (const std::exception& e) {
    ShowStatusMessage(0, std::string("Errore lettura file TRADES.txt:") + e.what());
  }
}

void TLineTradeMarks::PlaceTradeMarks() {
  plots_.LongTrades->data()->clear();
  plots_.ShortTrades->data()->clear();
  // The marks are placed against the engine's point times and count at this moment. FullDraw
  // reruns this, so after the engine drops its oldest points the marks move with the points they
  // belong to.
  marks_ = PlaceTrades(lines_, frame_.Engine()->PointTime, frame_.Engine()->PointCount);
  for (const TTradeMark& m : marks_)
    (m.Long ? plots_.LongTrades : plots_.ShortTrades)->addData(m.X, m.Price);
  ShowTradeTexts();
}

void TLineTradeMarks::ShowTradeTexts() {
  // The texts are removed from the chart and rebuilt on every call, so a mode change or a new set
  // of marks never leaves old texts behind.
  for (QCPItemText* t : texts_) frame_.Chart()->removeItem(t);
  texts_.clear();
  if (shown_ < 2 || shown_ > 4) return;
  for (const TTradeMark& m : marks_) {
    const std::string value = calcfmt::FormatFloat(frame_.PriceFormat(), m.Price);
    // Example: with shown_ 3, a mark labelled "B" at 12.5 reads "B 12.5" (the price in the frame's
    // PriceFormat); shown_ 2 gives "12.5" and shown_ 4 gives "B".
    const std::string text = shown_ == 2 ? value : shown_ == 3 ? m.Label + " " + value : m.Label;
    auto* t = new TFittedText(frame_.Chart());
    t->position->setAxes(panes_.AxBottom, panes_.AxRight);
    t->position->setCoords(m.X, m.Price);
    t->setClipAxisRect(panes_.PriceRect);
    // A long mark's text hangs below its point, because its top edge sits at the price; a short
    // mark's text sits above its point.
    t->setPositionAlignment(Qt::AlignHCenter | (m.Long ? Qt::AlignTop : Qt::AlignBottom));
    t->setColor(m.Long ? QColor(0, 0xFF, 0xFF) : QColor(0xFF, 0xFF, 0));
    t->setFont(QFont("Tahoma", 7));
    t->setText(QString::fromStdString(text));
    texts_.push_back(t);
  }
}

void TLineTradeMarks::ImgRotateBuySellClick() {
  // The mode cycles 0 to 4 and back. From 4 it goes to 0, which hides both series, and
  // ShowTradeTexts then draws no texts.
  shown_ = (shown_ + 1) % 5;
  plots_.LongTrades->setVisible(shown_ != 0);
  plots_.ShortTrades->setVisible(shown_ != 0);
  ShowTradeTexts();
  frame_.Chart()->Repaint();
}

}  // namespace qv
