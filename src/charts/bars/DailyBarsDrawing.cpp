// The daily chart's two draws, its moving averages and the choice of the bar set.
// Candles, bands, levels and Heikin-Ashi read the engine's arrays; the volume columns,
// the close line and the VWAP line read arrays of the frame, filled here by the rules of
// each draw.

#include <QLabel>
#include <QPointer>

#include <algorithm>
#include <climits>
#include <exception>

#include "DailyBarShell.h"
#include "EngineFormat.h"
#include "TBarSeries.h"
#include "TCalcClass.h"
#include "TChart.h"
#include "THorizontalLineTool.h"
#include "TfraGHLOCDaily.h"
#include "util/DateTimeSerial.h"
#include "util/Trace.h"

namespace qv {

namespace {

// No point of the series is drawn.
constexpr int AllNull = INT_MAX;

// The mean of closes from..to.
double Mean(const std::vector<double>& close, int from, int to) {
  // Averages the closes from..to inclusive and needs from <= to; for example, closes 10, 11, 12 at
  // indices 3..5 give 33 / 3 = 11.
  double sum = 0;
  for (int i = from; i <= to; ++i) sum += close[static_cast<std::size_t>(i)];
  return sum / (to - from + 1);
}

}  // namespace

// Points each series at the arrays it draws from, and the series keep those pointers. The candles
// take the engine's second bar set and use it when ShowT1 is false. The volume columns read the
// frame's volumeBase_ and volume_, with their direction from the engine's open and close. The
// close line, the VWAP line and the three averages read frame arrays, so each of these arrays must
// be filled before its series count is set.
void TfraGHLOCDaily::BindDaily() {
  TCalcClass& e = *Calc;
  Series1->SetSecondSet(&e.BarOpen2, &e.BarHigh2, &e.BarLow2, &e.BarClose2);
  Series1->UseSecondSet(!ShowT1);
  Volumes->SetArrays(&volumeBase_, &volume_, &volumeBase_, &volume_);
  Volumes->SetDirectionArrays(&e.BarOpen, &e.BarClose);
  CloseSeries->SetValues(&close_);
  VWapSeries->SetValues(&vwap_);
  for (std::size_t k = 0; k < 3; ++k) MM[k]->SetValues(&MMValues[k]);
}

// Sizes the series a daily chart adds to the bars: the VSI series is set to zero points, and the
// volume columns and the close line get n points. The columns take the candles' width.
void TfraGHLOCDaily::ShowDailyBars(int n) {
  Series6->SetCount(0);  // no VSI on day bars
  Volumes->SetCount(n);
  Volumes->SetWidth(Series1->Width());
  CloseSeries->SetCount(n);
}

// Returns the volume in hundreds. A zero bar borrows the previous bar's raw volume, or Largest for
// bar 0. Volumes 500, 0, 0 are drawn as 5, 5, 0, because bar 2 reads bar 1's raw zero.
double TfraGHLOCDaily::DrawnVolume(int i, double Largest) const {
  const TCalcClass& e = *Calc;
  const double v = e.BarVolume[static_cast<std::size_t>(i)];
  if (v != 0) return v / 100;
  return i == 0 ? Largest / 100 : e.BarVolume[static_cast<std::size_t>(i - 1)] / 100;
}

// With 252 bars, 251 > 250 gives "mm/yy"; with 251 bars, weekly charts get "mm/yyyy" and daily
// charts "dd/mm".
std::string TfraGHLOCDaily::DrawLabelFormat(int Bars) const {
  if (Bars - 1 > 250) return "mm/yy";
  return Weekly ? "mm/yyyy" : "dd/mm";
}

// Applies the same rule to the visible count, without the minus one, so 251 visible bars already
// give "mm/yy".
std::string TfraGHLOCDaily::ViewLabelFormat() const {
  if (VisibleCount > 250) return "mm/yy";
  return Weekly ? "mm/yyyy" : "dd/mm";
}

// Live titles start with a space; the price follows PriceFormat.
std::string TfraGHLOCDaily::TitleText(double Price, bool Live) const {
  return (Live ? " L:" : "L:") + calcfmt::FormatFloat(PriceFormat, Price);
}

// Rebuilds the whole chart from the engine's bars. Empty history only stamps LastRepaint. The
// averages are computed first and the label format is chosen next. With auto repaint off, the bars
// are bound and filled and the view is forced onto the newest bar. The title and the last-price
// tool are set after the try, so they are set even when a step inside it throws.
void TfraGHLOCDaily::DisegnaGraficoDaStorico() {
  const TCalcClass& e = *Calc;
  const int n = e.BarCount;
  if (n <= 0) {
    LastRepaint = Now();
    return;
  }
  CalcolaMedieMobili();
  LabelFormat = DrawLabelFormat(n);
  G->SetAutoRepaint(false);
  try {
    ShowBars();
    BindDaily();
    const auto N = static_cast<std::size_t>(n);
    // Only bar 0 reads the largest volume, and only when its own volume is zero. BarVolume must
    // hold at least n entries.
    const double largest = *std::max_element(e.BarVolume.begin(), e.BarVolume.begin() + n);
    volume_.resize(N);
    // The columns rise from a zero base.
    volumeBase_.assign(N, 0);
    for (int i = 0; i < n; ++i) volume_[static_cast<std::size_t>(i)] = DrawnVolume(i, largest);
    close_.assign(e.BarClose.begin(), e.BarClose.begin() + n);
    vwap_.assign(e.BarVWap.begin(), e.BarVWap.begin() + n);
    ShowDailyBars(n);
    VWapSeries->SetCount(n);
    PlaceLastPrice(e.LastPrice);
    UpdateScrollBar(n);
    // Force resets every axis to the new data rather than only widening it.
    SetViewWindow(n, true);
  } catch (const std::exception& ex) {
    // The error is only traced, and the code below still turns auto repaint back on.
    WriteTrace(std::string("Ridesegna grafico da storico ") + ex.what());
  }
  G->SetAutoRepaint(true);
  // History draws title the last close without the live prefix; live updates use LastPrice
  // instead.
  const double close = e.BarClose[static_cast<std::size_t>(n - 1)];
  ChartTool6->SetValue(close);
  G->Title()->setText(QString::fromStdString(TitleText(close, false)));
  G->Repaint();
  LastRepaint = Now();
}

// Updates the chart after one trade. Only the bars from the one current before the trade to the
// last are rewritten. On any exception a throttled repaint still runs before the exception is
// rethrown, so the screen is repainted either way.
void TfraGHLOCDaily::RidisegnaGrafico() {
  G->SetAutoRepaint(false);
  try {
    const TCalcClass& e = *Calc;
    const int n = e.BarCount;
    if (n > 0) {
      const int last = n - 1;
      // From the bar that was current before the trade (or the last one) on.
      const int from = e.BarClosed ? std::max(last - e.NewBarCount, 0) : last;
      AggiornaMedieMobili(e.BarClosed);
      const auto N = static_cast<std::size_t>(n);
      // resize keeps the earlier values, and only indices from..n-1 are rewritten.
      volume_.resize(N);
      volumeBase_.resize(N, 0);
      close_.resize(N);
      for (int i = from; i < n; ++i) {
        // Live volumes are the raw volume divided by 100, without the zero-volume borrowing of
        // DrawnVolume.
        volume_[static_cast<std::size_t>(i)] = e.BarVolume[static_cast<std::size_t>(i)] / 100;
        close_[static_cast<std::size_t>(i)] = e.BarClose[static_cast<std::size_t>(i)];
      }
      // Only a closed bar changes the series counts, and only then are the trend lines extended to
      // the new last bar.
      if (e.BarClosed) {
        ShowBars();
        ShowDailyBars(n);
        ExtendTrendLines();
      }
      PlaceLastPrice(e.LastPrice);
      ChartTool6->SetValue(e.LastPrice);
      G->Title()->setText(QString::fromStdString(TitleText(e.LastPrice, true)));
      UpdateScrollBar(n);
    }
  } catch (...) {
    ThrottledRepaint();
    throw;
  }
  ThrottledRepaint();
}

// ---- moving averages ----

void TfraGHLOCDaily::CalcolaMedieMobili() {
  // Recomputes every visible average over all bars with a running sum of the last P closes. Bars
  // before P - 1 stay zero and are nulled. For P = 3 and closes 1, 2, 3, 4 the values are 0, 0, 2,
  // 3. A period below 1 is traced, leaves zeros and nulls every point. Hidden averages keep their
  // values. Visibility and colour come from the record on every pass.
  const TCalcClass& e = *Calc;
  const int n = std::max(e.BarCount, 0);
  TMedieMobiliRec& rec = MedieMobili();
  for (std::size_t k = 0; k < 3; ++k) {
    TBarLine& s = *MM[k];
    const int P = rec.Periodi[k];
    // Read before SetCount, so only a series that had no points is sized here.
    const bool empty = s.PointCount() == 0;
    if (rec.Visible[k]) {
      std::vector<double>& v = MMValues[k];
      v.assign(static_cast<std::size_t>(n), 0);
      if (P < 1) {
        WriteTrace("TfraGHLOC.CalcolaMedieMobili : periodo " + std::to_string(P) + " della media " +
                   std::to_string(k + 1) + " non valido");
      } else {
        double sum = 0;
        for (int s2 = 0; s2 < n; ++s2) {
          sum += e.BarClose[static_cast<std::size_t>(s2)];
          // Drops the close that leaves the window of P bars.
          if (s2 >= P) sum -= e.BarClose[static_cast<std::size_t>(s2 - P)];
          if (s2 >= P - 1) v[static_cast<std::size_t>(s2)] = sum / P;
        }
      }
      // A series that already has points keeps its count.
      if (empty) s.SetCount(n);
      // Only the points the series has: a window with fewer bars than the period keeps
      // later bars' points visible.
      s.SetNullBefore(P < 1 ? AllNull : std::min(P - 1, s.PointCount()));
    } else if (empty) {
      s.SetCount(n);
      s.SetNullBefore(AllNull);
    }
    s.setVisible(rec.Visible[k]);
    s.SetColour(rec.Colore[k]);
  }
}

// Refreshes the averages after a trade. An open bar recomputes only the last value. A new bar
// recomputes from the old array length, capped at the last bar, to the end: with 8 values and n =
// 10, bars 8 and 9. Mean uses at most P closes and starts at bar 0, so for P = 5 bar 2 gets the
// mean of closes 0..2 rather than the zero the full pass leaves.
void TfraGHLOCDaily::AggiornaMedieMobili(bool NewBar) {
  const TCalcClass& e = *Calc;
  const int n = e.BarCount, last = n - 1;
  if (n <= 0) return;
  const TMedieMobiliRec& rec = MedieMobili();
  for (std::size_t k = 0; k < 3; ++k) {
    TBarLine& s = *MM[k];
    const int P = rec.Periodi[k];
    if (rec.Visible[k]) {
      std::vector<double>& v = MMValues[k];
      const int from = NewBar ? std::min(static_cast<int>(v.size()), last) : last;
      v.resize(static_cast<std::size_t>(n), 0);
      for (int i = std::max(from, 0); i <= last; ++i)
        v[static_cast<std::size_t>(i)] = P < 1 ? 0 : Mean(e.BarClose, std::max(i - P + 1, 0), i);
    }
    // On a new bar all three series are resized, hidden ones too.
    if (NewBar) s.SetCount(n);
  }
}

// Does nothing without an installed shell. The dialog works on a copy of the record. The QPointer
// drops the result if the frame is gone before "Ok", and guarded wraps the update under the given
// name.
void TfraGHLOCDaily::ImgMedieClick() {
  IDailyBarShell* shell = InstalledDailyBarShell();
  if (!shell) return;
  QPointer<TfraGHLOCDaily> self(this);
  shell->EditMovingAverages(MedieMobili(), [self](const TMedieMobiliRec& Rec) {
    if (self) guarded("TfraGHLOC.ImgMedieClick", [&] { self->MedieMobiliChanged(Rec); });
  });
}

// Replaces the stored record, then rebuilds all three averages and repaints.
void TfraGHLOCDaily::MedieMobiliChanged(const TMedieMobiliRec& Rec) {
  MedieMobili() = Rec;
  CalcolaMedieMobili();
  G->Repaint();
}

// ---- the two bar sets and the line switches ----

void TfraGHLOCDaily::ImgT1Click(QObject* Sender) {
  // A click on T1 shows its yellow picture and T2's plain one, and a click on T2 does the
  // opposite. Any other sender leaves the pictures as they are. ShowT1 is then read back from the
  // yellow T1 picture.
  if (Sender == ImgT1) {
    ImgT1->hide();
    ImgT1Yellow->show();
    ImgT2->show();
    ImgT2Yellow->hide();
  } else if (Sender == ImgT2) {
    ImgT1->show();
    ImgT1Yellow->hide();
    ImgT2->hide();
    ImgT2Yellow->show();
  }
  ShowT1 = !ImgT1Yellow->isHidden();
  Series1->UseSecondSet(!ShowT1);
  // Rewrites the close line from the candles' selected set, so the line follows the chosen bar
  // set. Only the points close_ already holds are rewritten.
  for (int i = 0; i < static_cast<int>(close_.size()); ++i) close_[static_cast<std::size_t>(i)] = Series1->Close(i);
  G->Repaint();
}

// Shows exactly one picture of the pair: Show when On, Hide otherwise.
void TfraGHLOCDaily::SetLineImages(QLabel* Show, QLabel* Hide, bool On) {
  Show->setVisible(On);
  Hide->setVisible(!On);
}

void TfraGHLOCDaily::VWapHideClick() {
  // Toggles the line: a hidden show picture becomes visible, and the series is active exactly when
  // that picture shows.
  SetLineImages(VWapShow, VWapHide, VWapShow->isHidden());
  SetSeriesActive(IdxVWap, !VWapShow->isHidden());
  G->Repaint();
}

void TfraGHLOCDaily::CloseHideClick() {
  SetLineImages(CloseShow, CloseHide, CloseShow->isHidden());
  SetSeriesActive(IdxCloseSeries, !CloseShow->isHidden());
  G->Repaint();
}

// The off picture turns Heikin-Ashi on and the plain candles off; any other sender does the
// reverse. Exactly one of the two pictures stays visible.
void TfraGHLOCDaily::HA_OffClick(QObject* Sender) {
  const bool ha = Sender == HA_Off;
  SetSeriesActive(0, !ha);
  SetSeriesActive(IdxHeikinAshi, ha);
  HA_Off->setVisible(!ha);
  HA_On->setVisible(ha);
  G->Repaint();
}

}  // namespace qv
