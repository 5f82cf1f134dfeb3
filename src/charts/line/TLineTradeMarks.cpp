// The line chart's trades marks from the download folder's trades file.

#include "TLineTradeMarks.h"

#include <QLabel>

#include <optional>
#include <stdexcept>
#include <string>

#include "EngineFormat.h"
#include "TCalcClass.h"
#include "TChart.h"
#include "TFittedText.h"
#include "TfraGLineare.h"
#include "util/Reports.h"
#include "util/Trace.h"

namespace qv {

void TLineTradeMarks::LoadTradesClick() {
  frame_.icons_->LoadTrades->setEnabled(false);
  ReadTradesFile();
  frame_.icons_->LoadTrades->setEnabled(true);
}

void TLineTradeMarks::ReadTradesFile() {
  frame_.plots_.LongTrades->data()->clear();
  frame_.plots_.ShortTrades->data()->clear();
  marks_.clear();
  try {
    const std::optional<std::string> text = ReadDownloadText(frame_.Context().DownloadDir, "TRADES.txt");
    if (!text) {
      ShowStatusMessage(0, "File TRADES.txt non trovato!");
      return;
    }
    if (!HasLines(*text)) ShowStatusMessage(0, "File TRADES.txt vuoto!");
    lines_ = ParseTradesText(*text, frame_.symbolCode_);
    PlaceTradeMarks();
    frame_.G->Repaint();
  } catch (const std::exception& e) {
    ShowStatusMessage(0, std::string("Errore lettura file TRADES.txt:") + e.what());
  }
}

void TLineTradeMarks::PlaceTradeMarks() {
  frame_.plots_.LongTrades->data()->clear();
  frame_.plots_.ShortTrades->data()->clear();
  marks_ = PlaceTrades(lines_, frame_.Calc->PointTime, frame_.Calc->PointCount);
  for (const TTradeMark& m : marks_)
    (m.Long ? frame_.plots_.LongTrades : frame_.plots_.ShortTrades)->addData(m.X, m.Price);
  ShowTradeTexts();
}

void TLineTradeMarks::ShowTradeTexts() {
  for (QCPItemText* t : texts_) frame_.G->removeItem(t);
  texts_.clear();
  const int tag = frame_.icons_->ImgRotateBuySell->property("Tag").toInt();
  if (tag < 2 || tag > 4) return;
  for (const TTradeMark& m : marks_) {
    const std::string value = calcfmt::FormatFloat(frame_.priceFormat_, m.Price);
    const std::string text = tag == 2 ? value : tag == 3 ? m.Label + " " + value : m.Label;
    auto* t = new TFittedText(frame_.G);
    t->position->setAxes(frame_.panes_.AxBottom, frame_.panes_.AxRight);
    t->position->setCoords(m.X, m.Price);
    t->setClipAxisRect(frame_.panes_.PriceRect);
    t->setPositionAlignment(Qt::AlignHCenter | (m.Long ? Qt::AlignTop : Qt::AlignBottom));
    t->setColor(m.Long ? QColor(0, 0xFF, 0xFF) : QColor(0xFF, 0xFF, 0));
    t->setFont(QFont("Tahoma", 7));
    t->setText(QString::fromStdString(text));
    texts_.push_back(t);
  }
}

// Tag 0 both hidden, 1 both shown, 2 with the value, 3 label and value, 4 label only.
void TLineTradeMarks::ImgRotateBuySellClick() {
  const int tag = frame_.icons_->ImgRotateBuySell->property("Tag").toInt();
  const int next = tag >= 0 && tag <= 3 ? tag + 1 : 0;
  frame_.icons_->ImgRotateBuySell->setProperty("Tag", next);
  frame_.plots_.LongTrades->setVisible(next != 0);
  frame_.plots_.ShortTrades->setVisible(next != 0);
  ShowTradeTexts();
  frame_.G->Repaint();
}

}  // namespace qv
