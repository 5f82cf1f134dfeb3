/*
 * Builds the Market Navigator report: a rich text log holding the caller's lines, a separator,
 * then value rows ordered largest first and coloured by kind. Execute creates, fills and shows a
 * new window on each call and stores it in the global frmMarketNavigator. The destroyed hook
 * clears that global only while it still points at the dying window. SortRecValues reorders the
 * three parallel arrays of RecValues together before the rows are printed.
 */
#include "TfrmMarketNavigator.h"

#include <QMenuBar>
#include <QScrollBar>
#include <QTextEdit>

#include <algorithm>
#include <numeric>

#include "DialogPlacement.h"
#include "EngineFormat.h"
#include "RichLog.h"
#include "TfrmListToShow.h"
#include "util/DateTimeSerial.h"
#include "util/Trace.h"

namespace qv {

TfrmMarketNavigator* frmMarketNavigator = nullptr;

namespace {

// The rich edit's line kinds.

int KindColour(std::int32_t kind) { return kind == 0 ? RichGreen : kind == 1 ? RichRedBold : RichYellow; }

}  // namespace

// An index permutation is sorted instead of the arrays, so kinds and times follow their values.
// Values {1,3,3} give the order {1,2,0}. Only the first n entries are reordered, n being the
// shortest array's length; any extra entries in longer arrays stay where they are.
void SortRecValues(RecValues& v) {
  const std::size_t n = std::min({v.Values.size(), v.Kinds.size(), v.Times.size()});
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&v](std::size_t a, std::size_t b) { return v.Values[a] > v.Values[b]; });
  RecValues sorted;
  for (std::size_t i : order) {
    sorted.Values.push_back(v.Values[i]);
    sorted.Kinds.push_back(v.Kinds[i]);
    sorted.Times.push_back(v.Times[i]);
  }
  std::copy(sorted.Values.begin(), sorted.Values.end(), v.Values.begin());
  std::copy(sorted.Kinds.begin(), sorted.Kinds.end(), v.Kinds.begin());
  std::copy(sorted.Times.begin(), sorted.Times.end(), v.Times.begin());
}

TfrmMarketNavigator::TfrmMarketNavigator(QWidget* parent) : TDAV_BaseForm(parent) {
  setObjectName("frmMarketNavigator");
  PlaceWhenShown(*this, DialogPlace::Desktop);
  Rich = MakeReportWindow(*this);
  FormCreate();
  // Every menu bar action is hidden, so the report shows no menus.
  for (QAction* a : menuBar()->actions()) a->setVisible(false);
  resize(420, 350);
  // A later report may already have replaced the global, so it is cleared only if it still refers
  // to this window.
  connect(this, &QObject::destroyed, [self = this] {
    if (frmMarketNavigator == self) frmMarketNavigator = nullptr;
  });
}

TfrmMarketNavigator* TfrmMarketNavigator::Execute(const std::string& Caption, const std::vector<std::string>& Lines,
                                                  const std::string& ValueFormat, RecValues& Values) {
  WriteTrace("MarketNavigator: Entrato in Execute finestra output info");
  auto* w = new TfrmMarketNavigator();
  frmMarketNavigator = w;
  w->setWindowTitle(QString::fromStdString(Caption));
  WriteTrace("MarketNavigator: Creata Form, inizio Loop fill RichEdit");
  // The first three lines are green and the rest white.
  for (std::size_t i = 0; i < Lines.size(); ++i) AddRichPlain(i < 3 ? RichGreen : RichWhite, w->Rich, Lines[i], false);
  // A count past the arrays is taken as their length.
  const std::int32_t rows = std::clamp<std::int32_t>(
      Values.Count, 0,
      static_cast<std::int32_t>(std::min({Values.Values.size(), Values.Kinds.size(), Values.Times.size()})));
  // The rows section appears only for a positive Count, and rows bounds the loop. A Count of 10
  // with arrays of 4 prints 4 rows.
  if (Values.Count > 0) {
    AddRichPlain(RichWhite, w->Rich, "", false);
    AddRichPlain(RichWhite, w->Rich, "<<<<<<>>>>>>", false);
    AddRichPlain(RichWhite, w->Rich, "", false);
    SortRecValues(Values);
    for (std::int32_t i = 0; i < rows; ++i) {
      const auto k = static_cast<std::size_t>(i);
      AddRichPlain(KindColour(Values.Kinds[k]), w->Rich,
                   FormatDateTime("dd/mm hh.nn", Values.Times[k]) + " " +
                       calcfmt::FormatFloat(ValueFormat, Values.Values[k]),
                   false);
    }
    AddRichPlain(RichWhite, w->Rich, "", false);
    // Moves the cursor and scroll bar to the end so the last rows are visible.
    w->Rich->moveCursor(QTextCursor::End);
    w->Rich->verticalScrollBar()->setValue(w->Rich->verticalScrollBar()->maximum());
  }
  WriteTrace("MarketNavigator: Fine Calcoli in Execute.. segue Show");
  w->show();
  w->BringToFront();
  return w;
}

}  // namespace qv
