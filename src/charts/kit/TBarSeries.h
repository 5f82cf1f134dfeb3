#pragma once
// The bar charts' series over arrays someone else owns (an engine's bar arrays), read in
// place like TArrayLine: candles over four price arrays, and a line or a set of points
// over one array that may lag the bar index, start late, hold null points and colour its
// points by rise and fall. A draw only sets how many bars the series show; the bar
// labels come from the bar times through TBarTimeTicker.
//
// Colours are 0x00BBGGRR values.

#include <qcustomplot.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "TChart.h"

namespace qv {

// How candles are drawn (the bar charts' "bar style" 0 to 3).
enum class TCandleStyle : std::uint8_t { CandleStick, CandleBar, OpenClose, Line };

class TArrayCandles : public QCPAbstractPlottable, public TKitPlottable {
  Q_OBJECT

 public:
  TArrayCandles(QCPAxis* keyAxis, QCPAxis* valueAxis);

  void SetArrays(const std::vector<double>* open, const std::vector<double>* high, const std::vector<double>* low,
                 const std::vector<double>* close);
  // Candles shown: 0 .. Count() - 1, bounded by the arrays.
  void SetCount(int count) { count_ = count; }
  int Count() const;
  double Open(int i) const { return At(Second(i) ? open2_ : open_, i); }
  double High(int i) const { return At(Second(i) ? high2_ : high_, i); }
  double Low(int i) const { return At(Second(i) ? low2_ : low_, i); }
  double Close(int i) const { return At(Second(i) ? close2_ : close_, i); }
  // A second price set drawn instead of the first on the bars where it has an open and a
  // high (a day's second session); colours keep following the direction arrays.
  void SetSecondSet(const std::vector<double>* open, const std::vector<double>* high, const std::vector<double>* low,
                    const std::vector<double>* close);
  void UseSecondSet(bool on) { useSecond_ = on; }
  bool UsesSecondSet() const { return useSecond_; }
  // The arrays whose open and close give each candle's direction; by default the first
  // price set's.
  void SetDirectionArrays(const std::vector<double>* open, const std::vector<double>* close) {
    dirOpen_ = open;
    dirClose_ = close;
  }
  // Lowest low and highest high of candles from..to; false when there is none.
  bool MinMax(int from, int to, double& lo, double& hi) const;

  // Each candle coloured by its direction (down when open > close), or all in the
  // series colour.
  void SetUpDownColours(std::uint32_t up, std::uint32_t down) {
    up_ = up;
    down_ = down;
  }
  void SetColourByDirection(bool on) { byDirection_ = on; }
  bool ColourByDirection() const { return byDirection_; }
  void SetSeriesColour(std::uint32_t c) { seriesColour_ = c; }
  std::uint32_t ColourAt(int i) const;
  // One candle in a colour of its own until the overrides are cleared (a full draw).
  void SetCandleColour(int i, std::uint32_t c);
  void ClearCandleColours() { overrides_.clear(); }
  bool HasCandleColour(int i) const;

  void SetStyle(TCandleStyle s) { style_ = s; }
  TCandleStyle Style() const { return style_; }
  // Candle width in pixels (at least 1).
  void SetWidth(int px) { width_ = px < 1 ? 1 : px; }
  int Width() const { return width_; }
  // The open and close ticks of bar-style candles.
  void SetOpenCloseTicks(bool on) { ticks_ = on; }
  bool OpenCloseTicks() const { return ticks_; }
  // The candles' outline and wick with small dots.
  void SetSmallDots(bool on) { smallDots_ = on; }
  bool SmallDots() const { return smallDots_; }

  void ClearData() override { count_ = 0; }
  // The editor's colour: the rising candles' while coloured by direction, else the
  // series colour. Candle outlines stay one pixel wide.
  std::optional<QColor> OwnColour() const override;
  void SetOwnColour(const QColor& c) override;
  bool FollowsPenWidth() const override { return false; }

  double selectTest(const QPointF& pos, bool onlySelectable, QVariant* details = nullptr) const override;
  QCPRange getKeyRange(bool& foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth) const override;
  QCPRange getValueRange(bool& foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth,
                         const QCPRange& inKeyRange = QCPRange()) const override;

 protected:
  void draw(QCPPainter* painter) override;
  void drawLegendIcon(QCPPainter* painter, const QRectF& rect) const override;

 private:
  // More candles than pixel columns: per column and colour one wick over the candles'
  // lows and highs and one body over their bodies, drawn in the order the candles would
  // be (rising ones first, falling ones over them).
  void DrawColumns(QCPPainter* painter, int from, int to, double k0, double kStep, double v0, double vStep);
  static double At(const std::vector<double>* a, int i) {
    return a && i >= 0 && i < static_cast<int>(a->size()) ? (*a)[static_cast<std::size_t>(i)] : 0;
  }
  bool Second(int i) const { return useSecond_ && At(open2_, i) != 0 && At(high2_, i) != 0; }
  bool Down(int i) const { return dirOpen_ ? At(dirOpen_, i) > At(dirClose_, i) : At(open_, i) > At(close_, i); }

  const std::vector<double>* open_ = nullptr;
  const std::vector<double>* high_ = nullptr;
  const std::vector<double>* low_ = nullptr;
  const std::vector<double>* close_ = nullptr;
  const std::vector<double>* open2_ = nullptr;
  const std::vector<double>* high2_ = nullptr;
  const std::vector<double>* low2_ = nullptr;
  const std::vector<double>* close2_ = nullptr;
  const std::vector<double>* dirOpen_ = nullptr;
  const std::vector<double>* dirClose_ = nullptr;
  bool useSecond_ = false;
  int count_ = 0;
  std::uint32_t up_ = 0x00FF00, down_ = 0x0000FF, seriesColour_ = 0x00FF00;
  bool byDirection_ = true;
  TCandleStyle style_ = TCandleStyle::CandleStick;
  int width_ = 4;
  bool ticks_ = true;
  bool smallDots_ = false;
  std::vector<std::int64_t> overrides_;  // per candle: -1 none, else the colour
};

// Point i (First() <= i < Count()) has the value values[i - Lag()]. A point is null (it
// exists, is not drawn and breaks the line) below NullBefore(), where i - Lag() lies
// outside the array, or, with ZeroIsNull, where the value is 0.
class TBarLine : public QCPAbstractPlottable, public TKitPlottable {
  Q_OBJECT

 public:
  enum class Look : std::uint8_t { Line, Points };

  TBarLine(QCPAxis* keyAxis, QCPAxis* valueAxis);

  void SetValues(const std::vector<double>* values) { values_ = values; }
  void SetLag(int lag) { lag_ = lag; }
  int Lag() const { return lag_; }
  void SetFirst(int first) { first_ = first; }
  int First() const { return first_; }
  void SetNullBefore(int index) { nullBefore_ = index; }
  void SetZeroIsNull(bool on) { zeroIsNull_ = on; }
  void SetCount(int count) { count_ = count; }
  int Count() const { return count_ < first_ ? first_ : count_; }
  // Points the series holds (Count() - First(), at least 0).
  int PointCount() const { return count_ > first_ ? count_ - first_ : 0; }

  bool HasPoint(int i) const { return i >= first_ && i < count_; }
  bool IsNull(int i) const;
  // The value of point i; 0 where there is none.
  double Y(int i) const;
  // Lowest and highest value of the non-null points from..to; false when there is none.
  bool MinMax(int from, int to, double& lo, double& hi) const;

  void SetLook(Look look, int pointSize = 3) {
    look_ = look;
    pointSize_ = pointSize;
  }
  Look GetLook() const { return look_; }
  void SetDotted(bool on) { dotted_ = on; }
  bool Dotted() const { return dotted_; }
  void SetColour(std::uint32_t c) { colour_ = c; }
  // Each point rising above the previous value in `rise`, else in `fall` (also where
  // there is no previous value).
  void SetRiseFallColours(bool on, std::uint32_t rise, std::uint32_t fall) {
    riseFall_ = on;
    rise_ = rise;
    fall_ = fall;
  }
  std::uint32_t ColourAt(int i) const;
  // Each point's value written beside it.
  void SetMarks(bool on) { marks_ = on; }
  bool Marks() const { return marks_; }

  void ClearData() override { count_ = 0; }
  // The editor's colour is the line's own colour (rise and fall colours stay).
  std::optional<QColor> OwnColour() const override;
  void SetOwnColour(const QColor& c) override;

  double selectTest(const QPointF& pos, bool onlySelectable, QVariant* details = nullptr) const override;
  QCPRange getKeyRange(bool& foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth) const override;
  QCPRange getValueRange(bool& foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth,
                         const QCPRange& inKeyRange = QCPRange()) const override;

 protected:
  void draw(QCPPainter* painter) override;
  void drawLegendIcon(QCPPainter* painter, const QRectF& rect) const override;

 private:
  // More points than pixel columns: a line becomes per column its first, lowest, highest
  // and last point (as TArrayLine draws); a point set draws a point once per pixel and
  // a mark only where it does not cover the last one written.
  void DrawLineColumns(QCPPainter* painter, QPen pen, int from, int to, double k0, double kStep, double v0,
                       double vStep);
  int Source(int i) const { return i - lag_; }
  int Size() const { return values_ ? static_cast<int>(values_->size()) : 0; }

  const std::vector<double>* values_ = nullptr;
  int lag_ = 0, first_ = 0, nullBefore_ = 0, count_ = 0;
  bool zeroIsNull_ = false;
  Look look_ = Look::Line;
  int pointSize_ = 3;
  bool dotted_ = false;
  std::uint32_t colour_ = 0xFFFFFF;
  bool riseFall_ = false;
  std::uint32_t rise_ = 0, fall_ = 0;
  bool marks_ = false;
};

// Labels of a bar-index axis from the bars' times, written by the frame's format.
class TBarTimeTicker : public QCPAxisTicker {
 public:
  using Formatter = std::function<std::string(double time)>;
  TBarTimeTicker(const std::vector<double>* times, Formatter format) : times_(times), format_(std::move(format)) {}
  void SetTimes(const std::vector<double>* times) { times_ = times; }
  // The label of bar i; empty outside the bars.
  QString Label(double tick) const;

 protected:
  // Whole bars only.
  double getTickStep(const QCPRange& range) override;
  QString getTickLabel(double tick, const QLocale& locale, QChar formatChar, int precision) override;

 private:
  const std::vector<double>* times_;
  Formatter format_;
};

}  // namespace qv
