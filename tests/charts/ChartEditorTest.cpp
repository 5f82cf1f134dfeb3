// The chart editor on real chart frames, offscreen: what it changes shows on the chart
// at once, "Annulla" puts the chart back and OK keeps it; the "E" picture of every frame
// opens it, and a double click opens it on the charts that have one.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>

#include <memory>

#include "ChartAxisOptions.h"
#include "ChartStyles.h"
#include "ChartFrameKit.h"
#include "ChartTestKit.h"
#include "TArrayLine.h"
#include "TBarSeries.h"
#include "TChart.h"
#include "TChartEditor.h"
#include "TfraGHLOC.h"
#include "dispatch/SelectedGraph.h"
#include "support/GuiApp.h"
#include "util/DateTimeSerial.h"
#include "support/NamedChild.h"

namespace qv {
namespace {

const QColor Magenta(0xFF, 0x00, 0xFF);
const QColor Navy(0x10, 0x20, 0x60);

class ChartEditorTest : public ::testing::Test {
 protected:
  void SetUp() override { qvtest::GuiApp(); }
  void TearDown() override {
    frame.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  TfraGBase& Shown(GStyle style) {
    frame = qvtest::ShownFrame(style, qvtest::Instrument("FDAX"), 800, 500);
    return *frame;
  }
  // A bar chart with ten rising bars, drawn.
  TfraGHLOC& BarChart() {
    auto& f = static_cast<TfraGHLOC&>(Shown(CVBARS_A));
    f.SetLoadPhase(1);
    for (int i = 0; i < 10; ++i) f.SendData(qvtest::RisingBar("FDAX", i, EncodeDateTime(2026, 3, 2, 9, i, 0, 0)));
    f.DisegnaGraficoDaStorico();
    f.Chart()->replot();
    return f;
  }

  static void Click(QWidget* w) {
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(3, 3), w->mapToGlobal(QPointF(3, 3)), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
  }
  static void DoubleClick(TChart* g) {
    const QPointF at(g->width() / 2.0, g->height() / 2.0);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, at, g->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(g, &dbl);
  }
  static int Row(QListWidget* list, const QString& prefix) {
    for (int i = 0; i < list->count(); ++i)
      if (list->item(i)->text().startsWith(prefix)) return i;
    return -1;
  }
  // A colour through the editor's colour dialog, as the user picks it.
  static void PickColour(TChartEditor& editor, QPushButton* button, const QColor& c) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the last dialog
    button->click();
    auto* dialog = editor.findChild<QColorDialog*>();
    ASSERT_NE(dialog, nullptr);
    dialog->setCurrentColor(c);
    dialog->accept();
  }
  // Pixels of colour c inside the price pane of the rendered chart.
  static int PixelsOf(TfraGHLOC& f, const QColor& c) {
    const QImage image = f.Chart()->toPixmap().toImage();
    const QRect pane = f.PricePane()->rect();
    int n = 0;
    for (int y = pane.top(); y <= pane.bottom(); ++y)
      for (int x = pane.left(); x <= pane.right(); ++x)
        if (image.pixelColor(x, y).rgb() == c.rgb()) ++n;
    return n;
  }
  TChartEditor* OpenWithPicture(TfraGBase& f) {
    Click(qvtest::Child<QLabel>(f, "imgEditor"));
    return f.findChild<TChartEditor*>();
  }

  std::unique_ptr<TfraGBase> frame;
};

TEST_F(ChartEditorTest, ChangesShowAtOnceAndAnnullaPutsTheChartBack) {
  TfraGHLOC& f = BarChart();
  const QColor candleColour = TChartEditor::SeriesColour(*f.Candles());
  const QColor lineColour = TChartEditor::SeriesColour(*f.CloseAverage());
  const QCPRange range = f.PriceAxis()->range();
  const QBrush background = f.Chart()->BackgroundBrush();
  const double width = f.CloseAverage()->pen().widthF();
  ASSERT_EQ(PixelsOf(f, Magenta), 0);
  ASSERT_TRUE(qvtest::Child<QLabel>(f, "imgEditor")->isVisibleTo(&f));

  TChartEditor* editor = OpenWithPicture(f);
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(editor->isVisible());
  EXPECT_EQ(editor->windowModality(), Qt::ApplicationModal);

  // The candles' colour, on the rendered chart too.
  editor->SeriesList->setCurrentRow(Row(editor->SeriesList, "Prezzo"));
  PickColour(*editor, editor->btnColour, Magenta);
  EXPECT_EQ(TChartEditor::SeriesColour(*f.Candles()), Magenta);
  f.Chart()->replot();
  EXPECT_GT(PixelsOf(f, Magenta), 0);
  // A line: colour, width, title, hidden.
  const int line = Row(editor->SeriesList, "CloseMM");
  editor->SeriesList->setCurrentRow(line);
  PickColour(*editor, editor->btnColour, Navy);
  editor->edtWidth->setValue(3);
  editor->edtTitle->setText("Media");
  emit editor->edtTitle->textEdited("Media");
  editor->SeriesList->item(line)->setCheckState(Qt::Unchecked);
  EXPECT_EQ(TChartEditor::SeriesColour(*f.CloseAverage()), Navy);
  EXPECT_EQ(f.CloseAverage()->pen().widthF(), 3);
  EXPECT_EQ(f.CloseAverage()->name(), "Media");
  EXPECT_FALSE(f.CloseAverage()->visible());
  // The price axis: a fixed range of its own, no labels.
  editor->AxisList->setCurrentRow(Row(editor->AxisList, "Destro"));
  ASSERT_EQ(editor->AxisAt(editor->AxisList->currentRow()), f.PriceAxis());
  editor->chkAutomatic->setChecked(false);
  editor->edtMinimum->setValue(50);
  editor->edtMaximum->setValue(200);
  editor->chkLabels->setChecked(false);
  EXPECT_EQ(f.PriceAxis()->range(), QCPRange(50, 200));
  EXPECT_FALSE(f.PriceAxis()->tickLabels());
  EXPECT_FALSE(AxisAutomatic(f.PriceAxis()).Automatic);
  // A range that runs backwards is not taken.
  editor->edtMinimum->setValue(300);
  EXPECT_EQ(f.PriceAxis()->range(), QCPRange(50, 200));
  // Background and legend.
  PickColour(*editor, editor->btnBackground, Navy);
  editor->chkLegend->setChecked(true);
  EXPECT_EQ(f.Chart()->BackgroundBrush().color(), Navy);
  EXPECT_EQ(f.PricePane()->backgroundBrush().color(), Navy);
  EXPECT_TRUE(f.Chart()->legend->visible());

  editor->Buttons->button(QDialogButtonBox::Cancel)->click();
  EXPECT_EQ(TChartEditor::SeriesColour(*f.Candles()), candleColour);
  EXPECT_EQ(TChartEditor::SeriesColour(*f.CloseAverage()), lineColour);
  EXPECT_EQ(f.CloseAverage()->pen().widthF(), width);
  EXPECT_EQ(f.CloseAverage()->name(), "CloseMM");
  EXPECT_EQ(f.PriceAxis()->range(), range);
  EXPECT_TRUE(f.PriceAxis()->tickLabels());
  EXPECT_TRUE(AxisAutomatic(f.PriceAxis()).Automatic);
  EXPECT_EQ(f.Chart()->BackgroundBrush(), background);
  EXPECT_FALSE(f.Chart()->legend->visible());
  f.Chart()->replot();
  EXPECT_EQ(PixelsOf(f, Magenta), 0);
}

TEST_F(ChartEditorTest, OkKeepsTheChangesUntilTheChartIsDrawnAnew) {
  TfraGHLOC& f = BarChart();
  const QCPRange range = f.PriceAxis()->range();
  TChartEditor* editor = OpenWithPicture(f);
  ASSERT_NE(editor, nullptr);
  editor->SeriesList->setCurrentRow(Row(editor->SeriesList, "Prezzo"));
  PickColour(*editor, editor->btnColour, Magenta);
  editor->AxisList->setCurrentRow(Row(editor->AxisList, "Destro"));
  editor->chkAutomatic->setChecked(false);
  editor->edtMinimum->setValue(10);
  editor->edtMaximum->setValue(500);
  editor->Buttons->button(QDialogButtonBox::Ok)->click();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(f.findChild<TChartEditor*>(), nullptr);
  EXPECT_EQ(TChartEditor::SeriesColour(*f.Candles()), Magenta);
  EXPECT_EQ(f.PriceAxis()->range(), QCPRange(10, 500));
  // The next full draw sets the range as the chart does.
  f.DisegnaGraficoDaStorico();
  EXPECT_EQ(f.PriceAxis()->range(), range);
}

TEST_F(ChartEditorTest, ClosingTheWindowIsAnnulla) {
  TfraGHLOC& f = BarChart();
  const QColor before = TChartEditor::SeriesColour(*f.Candles());
  TChartEditor* editor = OpenWithPicture(f);
  ASSERT_NE(editor, nullptr);
  editor->SeriesList->setCurrentRow(Row(editor->SeriesList, "Prezzo"));
  PickColour(*editor, editor->btnColour, Magenta);
  editor->close();
  EXPECT_EQ(TChartEditor::SeriesColour(*f.Candles()), before);
}

// The axes go by the pane they scale; a series painted in its points' own colours says
// that the colour chosen does not show, and one of a single colour does not.
TEST_F(ChartEditorTest, AxesNameTheirPaneAndPointColoursAreExplained) {
  struct Case {
    GStyle style;
    std::vector<QString> panes;  // each named by one axis at least
  } cases[] = {
      {LINEARE, {"(Prezzo)", "(Accelerazione)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    TfraGBase& f = Shown(c.style);
    TChartEditor* editor = OpenWithPicture(f);
    ASSERT_NE(editor, nullptr);
    QStringList listed;
    for (int i = 0; i < editor->AxisList->count(); ++i) listed << editor->AxisList->item(i)->text();
    for (const QString& pane : c.panes)
      EXPECT_FALSE(listed.filter(pane).isEmpty()) << pane.toStdString() << " in " << listed.join(" | ").toStdString();
    EXPECT_FALSE(listed.join("|").contains("riquadro")) << listed.join(" | ").toStdString();
    delete editor;
  }

  TfraGBase& f = Shown(LINEARE);
  // The price line's colours per point, as a draw binds the engine's.
  TArrayLine* price = nullptr;
  for (int i = 0; i < f.Chart()->plottableCount() && !price; ++i)
    if (f.Chart()->plottable(i)->name() == "Prezzo") price = dynamic_cast<TArrayLine*>(f.Chart()->plottable(i));
  ASSERT_NE(price, nullptr);
  const std::vector<std::uint32_t> colours(3, 0x0000FF00);
  price->SetColours(&colours);
  TChartEditor* editor = OpenWithPicture(f);
  ASSERT_NE(editor, nullptr);
  struct Note {
    const char* series;
    bool shown;
  } notes[] = {{"Prezzo", true}, {"Media Close", false}, {"Prezzo", true}};
  for (const Note& n : notes) {
    SCOPED_TRACE(n.series);
    editor->SeriesList->setCurrentRow(Row(editor->SeriesList, n.series));
    EXPECT_EQ(editor->lblColourNote->isVisibleTo(editor), n.shown);
  }
  EXPECT_EQ(editor->lblColourNote->text(), TChartEditor::ColourNoteText);
  // In the price series' single colour the chosen colour shows: no note.
  price->SetSingleColour(true);
  editor->SeriesList->setCurrentRow(Row(editor->SeriesList, "Media Close"));
  editor->SeriesList->setCurrentRow(Row(editor->SeriesList, "Prezzo"));
  EXPECT_FALSE(editor->lblColourNote->isVisibleTo(editor));
}

TEST_F(ChartEditorTest, ThePictureOpensItOnEveryChartAndADoubleClickWhereTheChartSaysSo) {
  struct EditorCase {
    GStyle style;
    bool onDoubleClick;
  };
  const EditorCase cases[] = {
      {IST_10, true},          {VOLUME_PROFILE_10_SESSIONS, true}, {ACCCUM_2, true},
      {DAILY_PERCSINOTTICO, true}, {IST_10WEEKS, false},            {IST_10MONTHS, false},
      {IST_10HOURS, false},    {IST_10SWING, false},               {ACCCUM_8GG, false},
      {ACCCUM_1PR, false},     {DAILY_SPREAD, false},              {CVBARS_A, false},
      {LINEARE, false},        {IST_5, false},
  };
  for (const EditorCase& c : cases) {
    SCOPED_TRACE(FindChartStyle(c.style)->FrameClass);
    Shown(c.style);
    DoubleClick(frame->Chart());
    EXPECT_EQ(frame->findChild<TChartEditor*>() != nullptr, c.onDoubleClick);
    delete frame->findChild<TChartEditor*>();
    // The picture shows in the chart's bottom left corner, under none of the chart's
    // other controls.
    EXPECT_TRUE(qvtest::Child<QLabel>(frame, "imgEditor")->isVisibleTo(frame.get()));
    const QRect picture = qvtest::Child<QWidget>(frame, "pnlEditor")->geometry();
    EXPECT_EQ(picture.bottom(), frame->Chart()->height() - 1);
    for (QWidget* w : frame->Chart()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (w != qvtest::Child<QWidget>(frame, "pnlEditor") && w->isVisibleTo(frame->Chart())) {
        EXPECT_FALSE(w->geometry().intersects(picture)) << w->objectName().toStdString();
      }
    TChartEditor* editor = OpenWithPicture(*frame);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->SeriesList->count(), frame->Chart()->plottableCount());
    frame.reset();
  }
}

}  // namespace
}  // namespace qv
