#pragma once
// The line chart's trades marks: the "TRADES.txt" lines of the symbol read from the
// download folder, their long and short marks at the points held and the texts beside
// them (the ImgRotateBuySell icon turns through what shows).

#include <vector>

#include "ILinePane.h"
#include "TradesFile.h"

class QCPItemText;

namespace qv {

class TfraGLineare;

class TLineTradeMarks : public ILinePane {
 public:
  explicit TLineTradeMarks(TfraGLineare& Frame) : frame_(Frame) {}

  // The marks of the trades last read, at the points a full draw holds.
  void FullDraw() override { PlaceTradeMarks(); }

  void LoadTradesClick();
  void ReadTradesFile();
  void PlaceTradeMarks();
  void ShowTradeTexts();
  // Tag 0 both hidden, 1 both shown, 2 with the value, 3 label and value, 4 label only.
  void ImgRotateBuySellClick();
  const std::vector<QCPItemText*>& TradeTexts() const { return texts_; }

 private:
  TfraGLineare& frame_;
  std::vector<TTradeLine> lines_;
  std::vector<TTradeMark> marks_;
  std::vector<QCPItemText*> texts_;
};

}  // namespace qv
