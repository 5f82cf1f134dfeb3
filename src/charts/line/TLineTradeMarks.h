#pragma once
// The line chart's trades marks: the "TRADES.txt" lines of the symbol read from the
// download folder, their long and short marks at the points held and the texts beside
// them (the ImgRotateBuySell icon turns through what shows).

#include <string>
#include <vector>

#include "ILinePane.h"
#include "TradesFile.h"

class QCPItemText;

namespace qv {

class TfraGBase;
struct TLinePanes;
struct TLineSeries;

class TLineTradeMarks : public ILinePane {
 public:
  // The marks on Plots' 'LongTrades' and 'ShortTrades' over the price pane of Panes, at
  // the points of Frame's engine, for the symbol whose code Symbol holds (the frame's,
  // set by each load).
  TLineTradeMarks(const TfraGBase& Frame, const TLineSeries& Plots, const TLinePanes& Panes, const std::string& Symbol)
      : frame_(Frame), plots_(Plots), panes_(Panes), symbol_(Symbol) {}

  // The marks of the trades last read, at the points a full draw holds.
  void FullDraw() override { PlaceTradeMarks(); }

  void ReadTradesFile();
  void PlaceTradeMarks();
  void ShowTradeTexts();
  // What the marks show, turned by ImgRotateBuySellClick: 0 both series hidden, 1 both
  // shown, 2 with the value, 3 label and value, 4 label only.
  int Shown() const { return shown_; }
  void ImgRotateBuySellClick();
  const std::vector<QCPItemText*>& TradeTexts() const { return texts_; }

 private:
  const TfraGBase& frame_;
  const TLineSeries& plots_;
  const TLinePanes& panes_;
  const std::string& symbol_;
  int shown_ = 0;
  std::vector<TTradeLine> lines_;
  std::vector<TTradeMark> marks_;
  std::vector<QCPItemText*> texts_;
};

}  // namespace qv
