// Dragging mark texts with the mouse, offscreen: the text follows the drag, the mark's
// point stays, and the press starts no trend line. The bar chart's event texts and
// overlay bar labels, the daily bar chart's event texts and the daily spread's.

#include <gtest/gtest.h>

#include <QMouseEvent>

#include <memory>

#include "ChartFrameKit.h"
#include "ChartTestKit.h"
#include "TCalcClass.h"
#include "TChart.h"
#include "TChartTools.h"
#include "TBarMarks.h"
#include "TDragMarksTool.h"
#include "TMarkedSeries.h"
#include "TTrendLineTool.h"
#include "TfraGDailySpread.h"
#include "TfraGHLOCDaily.h"
#include "core/TempAppPath.h"
#include "dispatch/SelectedGraph.h"
#include "support/EventLoop.h"
#include "support/GuiApp.h"
#include "util/DateTimeSerial.h"
#include "util/Text.h"

namespace qv {
namespace {

const QPointF Drag(40, -30);

class DragMarksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qvtest::GuiApp();
    dir_.SetDefaults();
  }
  void TearDown() override { frame.reset(); }

  template <class Frame>
  Frame& Make(GStyle style) {
    frame = qvtest::ShownFrame(style, qvtest::Instrument("FDAX"), 900, 520);
    return dynamic_cast<Frame&>(*frame);
  }
  // Ten rising bars, a minute apart (a day apart on the daily chart), drawn.
  template <class Frame>
  Frame& Bars(GStyle style) {
    Frame& f = Make<Frame>(style);
    f.SetLoadPhase(1);
    const double step = style == CVBARS_DAILY ? 1.0 : Minute;
    for (int i = 0; i < 10; ++i) f.SendData(qvtest::RisingBar("FDAX", i, T0 + i * step));
    f.DisegnaGraficoDaStorico();
    f.Chart()->replot();
    return f;
  }

  // Press on from, move by Drag in two steps, release: real mouse events on the chart.
  static void DragFrom(TChart* g, QPointF from) {
    auto send = [g](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
      QMouseEvent e(type, at, g->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
      QApplication::sendEvent(g, &e);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    send(QEvent::MouseMove, from + Drag / 2, Qt::LeftButton);
    send(QEvent::MouseMove, from + Drag, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, from + Drag, Qt::NoButton);
    g->replot();
  }
  static QCPItemText* TextItem(TChart* g, const QString& text) {
    for (int i = 0; i < g->itemCount(); ++i)
      if (auto* t = qobject_cast<QCPItemText*>(g->item(i)); t && t->text() == text) return t;
    return nullptr;
  }
  static QPointF Centre(const QCPItemText* t) {
    return (t->topLeft->pixelPosition() + t->bottomRight->pixelPosition()) / 2;
  }
  static void WriteDownload(const std::string& name, const std::string& text) {
    qvtest::TempAppPath::WriteFile(DownloadDir + name, text);
  }
  static int UserLines(const TfraGBase& f) {
    int n = 0;
    for (int i = 0; i < f.Chart()->ToolCount(); ++i)
      if (auto* t = f.Chart()->ToolAs<TUserLinesTool>(i)) n += t->Count();
    return n;
  }

  static constexpr double Minute = 1.0 / 1440;
  const DateTime T0 = EncodeDateTime(2026, 3, 2, 9, 0, 0, 0);
  qvtest::TempAppPath dir_;
  std::unique_ptr<TfraGBase> frame;
};

// The event texts of both layers of the intraday and the daily bar chart: each moves by
// the drag while its mark stays on its bar, and keeps its place when the layer's texts
// are hidden and shown again.
TEST_F(DragMarksTest, EventTextsFollowTheDragAndTheirMarksStay) {
  struct EventCase {
    const char* name;
    GStyle style;
    int layer;
  };
  const EventCase cases[] = {{"bars, Eventi", CVBARS_A, 1},
                             {"bars, Eventi2", CVBARS_A, 2},
                             {"daily bars, Eventi", CVBARS_DAILY, 1},
                             {"daily bars, Eventi2", CVBARS_DAILY, 2}};
  for (const EventCase& c : cases) {
    SCOPED_TRACE(c.name);
    TfraGHLOC& f = c.style == CVBARS_DAILY ? Bars<TfraGHLOCDaily>(c.style) : Bars<TfraGHLOC>(c.style);
    const std::string file = c.layer == 1 ? "EVENTI.txt" : "EVENTI2.txt";
    WriteDownload(file, FloatToText(f.Engine()->BarTime.at(4) + (c.style == CVBARS_DAILY ? 0 : 0.5 * Minute)) +
                            "|evento\r\n");
    using M = TBarMarks::TImage;
    QCPGraph* series = f.Marks().Events(c.layer);
    QLabel* load = f.Marks().Image(c.layer == 1 ? M::LoadEvents : M::LoadEvents2);
    QLabel* rotate = f.Marks().Image(c.layer == 1 ? M::RotateEvents : M::RotateEvents2);
    if (auto* daily = dynamic_cast<TfraGHLOCDaily*>(&f)) load = c.layer == 1 ? daily->LoadEventi : daily->LoadEventi2;
    auto click = [&](QLabel* image) {
      QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), image->mapToGlobal(QPointF(2, 2)),
                          Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(image, &release);
    };
    click(load);    // the marks without texts, once the file is read
    ASSERT_TRUE(qvtest::WaitFor([&] { return !f.ReadsBusy(); }));
    click(rotate);  // the texts
    f.Chart()->replot();
    ASSERT_EQ(series->dataCount(), 1);
    const double key = series->data()->at(0)->key, value = series->data()->at(0)->value;
    QCPItemText* text = TextItem(f.Chart(), "evento");
    ASSERT_NE(text, nullptr);
    const QPointF before = Centre(text);

    DragFrom(f.Chart(), before);
    EXPECT_EQ(Centre(text), before + Drag);
    EXPECT_EQ(series->data()->at(0)->key, key);
    EXPECT_EQ(series->data()->at(0)->value, value);
    EXPECT_EQ(f.Marks().MarksOf(series).at(0).X, key);
    EXPECT_EQ(UserLines(f), 0) << "the press on the text drew no line";

    // Hidden and shown again: the text comes back where it was dragged.
    for (int i = 0; i < 3; ++i) click(rotate);
    f.Chart()->replot();
    text = TextItem(f.Chart(), "evento");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(Centre(text), before + Drag);
    frame.reset();
  }
}

TEST_F(DragMarksTest, OverlayBarLabelsFollowTheDrag) {
  TfraGHLOC& f = Bars<TfraGHLOC>(CVBARS_A);
  TMarkedBars* bars = f.AccBars(1);
  bars->AddMark(3, 5, 0x0000FF, "5");
  bars->AddMark(6, 8, 0x00FFFF, "8");
  bars->setVisible(true);
  bars->SetMarksVisible(true);
  f.FitPricePane();
  // The labels of both marks inside the overlay pane, whatever its size.
  bars->keyAxis()->setRange(0, 10);
  bars->valueAxis()->setRange(0, 40);
  f.Chart()->replot();
  // The label sits above its bar: find it by the tool's own hit test.
  const QPointF top(bars->keyAxis()->coordToPixel(6), bars->valueAxis()->coordToPixel(8));
  QPointF on;
  for (int dy = 1; dy < 30 && bars->TextAt(on = top - QPointF(0, dy)) != 1; ++dy) {
  }
  ASSERT_EQ(bars->TextAt(on), 1);
  DragFrom(f.Chart(), on);
  EXPECT_EQ(bars->Marks()[1].TextOffset, Drag);
  EXPECT_EQ(bars->Marks()[0].TextOffset, QPointF());
  EXPECT_EQ(bars->Marks()[1].Key, 6);
  EXPECT_EQ(bars->Marks()[1].Value, 8);
  EXPECT_EQ(bars->TextAt(on + Drag), 1);
  EXPECT_EQ(UserLines(f), 0);
  // Hidden labels are not dragged: the press goes on to the chart.
  bars->SetMarksVisible(false);
  EXPECT_EQ(bars->TextAt(on + Drag), -1);
}

TEST_F(DragMarksTest, DailySpreadEventTextsFollowTheDrag) {
  TfraGDailySpread& f = Make<TfraGDailySpread>(DAILY_SPREAD);
  f.Chart()->xAxis->setRange(0, 10);
  f.Chart()->yAxis2->setRange(0, 10);
  f.Chart()->replot();
  ASSERT_NE(f.Chart()->ToolAs<TDragMarksTool>(11), nullptr);
  ASSERT_NE(f.Chart()->ToolAs<TDragMarksTool>(12), nullptr);
  for (int index : {TfraGDailySpread::EventiIndex, TfraGDailySpread::Eventi2Index}) {
    SCOPED_TRACE(index);
    QCPGraph* series = index == TfraGDailySpread::EventiIndex ? f.Eventi : f.Eventi2;
    series->addData(5, 5);
    TPointMarks& marks = f.SeriesMarks[static_cast<std::size_t>(index)];
    marks.Add(series, f.Chart()->xAxis, f.Chart()->yAxis2, 5, 5, "fatto " + std::to_string(index));
    f.Chart()->replot();
    QCPItemText* text = TextItem(f.Chart(), QString::fromStdString("fatto " + std::to_string(index)));
    ASSERT_NE(text, nullptr);
    const QPointF before = Centre(text);
    DragFrom(f.Chart(), before);
    EXPECT_EQ(Centre(text), before + Drag);
    EXPECT_EQ(marks.Texts().Point(0), QPointF(5, 5));
    EXPECT_EQ(marks.Texts().Offset(0), Drag);
  }
  EXPECT_EQ(UserLines(f), 0);
}

}  // namespace
}  // namespace qv

