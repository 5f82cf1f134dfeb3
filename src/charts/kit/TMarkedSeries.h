#pragma once
// Series whose every point or bar has a colour and a label of its own, with marks that
// write the value or the label beside it: the bar charts' overlays read from server
// files. The data container holds the positions (ranges, clearing); the colours and
// labels ride beside it in the same order.

#include <qcustomplot.h>

#include <cstdint>
#include <vector>

#include "TChart.h"
#include "TDragMarksTool.h"

namespace qv {

struct TMark {
  double Key = 0;
  double Value = 0;
  std::uint32_t Colour = 0;  // 0x00BBGGRR
  QString Label;
  QPointF TextOffset;  // where a drag put the text, in pixels from its usual place
};

// What a mark writes.
enum class TMarkText : std::uint8_t { Value, Label };

// Round points in their own colours.
class TMarkedPoints : public QCPGraph {
  Q_OBJECT

 public:
  TMarkedPoints(QCPAxis* keyAxis, QCPAxis* valueAxis, double size = 6);

  void AddMark(double key, double value, std::uint32_t colour, const QString& label);
  void ClearMarks();
  // The marks in the order added (after the data container was emptied: none).
  const std::vector<TMark>& Marks();

  bool MarksVisible() const { return marksVisible_; }
  void SetMarksVisible(bool on) { marksVisible_ = on; }
  TMarkText MarkText() const { return markText_; }
  void SetMarkText(TMarkText t) { markText_ = t; }
  // Several lines of a label each on its own line.
  void SetMultiLine(bool on) { multiLine_ = on; }

 protected:
  void draw(QCPPainter* painter) override;

 private:
  std::vector<TMark> marks_;
  double size_;
  bool marksVisible_ = true;
  bool multiLine_ = false;
  TMarkText markText_ = TMarkText::Value;
};

// Bars from 0 to their value, each in its own colour; a mark writes the bar's label
// above the bar, or where the user dragged it.
class TMarkedBars : public QCPBars, public TDraggableTexts {
  Q_OBJECT

 public:
  TMarkedBars(QCPAxis* keyAxis, QCPAxis* valueAxis);

  void AddMark(double key, double value, std::uint32_t colour, const QString& label);
  void ClearMarks();
  const std::vector<TMark>& Marks();
  bool MarksVisible() const { return marksVisible_; }
  void SetMarksVisible(bool on) { marksVisible_ = on; }

  int TextAt(const QPointF& pos) const override;
  void MoveText(int i, const QPointF& delta) override;

 protected:
  void draw(QCPPainter* painter) override;

 private:
  // The pixel at the top of a mark's bar, where its label sits undragged.
  QPointF BarTop(const TMark& m) const;

  std::vector<TMark> marks_;
  bool marksVisible_ = true;
};

}  // namespace qv
