// The headers and controls over the charts at each style's opening size, in the real
// chart window inside the main window: a header's painted lines never lie under a row of
// pictures or a button, nor does a tool's prompt; the help pictures cover no label or
// button, and the cursor read-out of the window's tool bar keeps its width whatever it
// reads.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollArea>

#include <cstdlib>
#include <functional>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ChartFrameKit.h"
#include "ClickPicture.h"
#include "ChartStyles.h"
#include "ChartTestKit.h"
#include "MainWindowFixture.h"
#include "FrameServices.h"
#include "ProfileOperations.h"
#include "TAppServices.h"
#include "TChart.h"
#include "TChartTools.h"
#include "TFrameStatusBar.h"
#include "TfraGHLOC.h"
#include "TfraGIstBase.h"
#include "TfraGLineare.h"
#include "TfrmContainer.h"
#include "TfrmMain.h"
#include "TraderScreens.h"
#include "app/Globals.h"
#include "core/TempAppPath.h"
#include "dispatch/SymbolMaster.h"
#include "engine/TickFixture.h"
#include "support/EventLoop.h"
#include "support/GuiApp.h"
#include "support/NamedChild.h"
#include "support/PaintedPixels.h"

namespace qv {
namespace {

// The shown children of the chart in its coordinates, but those named in skip.
std::vector<std::pair<std::string, QRect>> ShownOverChart(TChart& chart, const std::vector<const QWidget*>& skip = {}) {
  std::vector<std::pair<std::string, QRect>> out;
  for (QObject* o : chart.children()) {
    auto* w = qobject_cast<QWidget*>(o);
    if (!w || !w->isVisibleTo(&chart) || std::find(skip.begin(), skip.end(), w) != skip.end()) continue;
    out.emplace_back(w->objectName().toStdString(), w->geometry() & chart.rect());
  }
  return out;
}

class HeaderSpaceTest : public qvtest::MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    MakeMainFor("FDAX", 1600, 1000);
  }
  // The window at its style's opening size, without its load.
  TfrmContainer* Open(GStyle style) {
    TfrmContainer* w = OpenUnloaded(style);
    qvtest::Pump(std::chrono::milliseconds(5));
    return w;
  }
  // Paints the chart with a header of these lines; the rectangle its text took.
  static QRect PaintHeader(TChart& chart, const QString& text) {
    chart.Title()->setText(text);
    chart.toPixmap(chart.width(), chart.height());
    return chart.TitleTextRect();
  }

};

TEST_F(HeaderSpaceTest, HeaderLinesNeverLieUnderThePicturesOrTheRefreshButton) {
  // The line chart's four header lines and the server bar charts' one, at their longest.
  const QString line =
      "MM 18234.25 H 18290.75 L 18190.50 C 18234.25 L-MM -12.50 Acc 1234.56 Osc PB 0.4567\n"
      "{123456} DifMM 12.25 -8.75 Vol 1234567 Poc I 18210.25 Poc O 18225.75 Last 18234.25\n"
      "120S: 1234 10S: 567 BVP 18222.50 Next Swap : 12345";
  const QString bars = "MM:18234.25 Sup:18290.75 Inf:18190.50 B:12345 L-MM:-12.50 L:18234.25";
  struct Case {
    GStyle style;
    const QString& text;
  } cases[] = {{LINEARE, line}, {BARRE_A_PIU_LIVELLI, bars}, {BARRE_B_PIU_LIVELLI, bars}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.style));
    TfrmContainer* w = Open(c.style);
    TChart& chart = *w->Frames.front()->Chart();
    const QRect header = PaintHeader(chart, c.text);
    ASSERT_FALSE(header.isEmpty());
    EXPECT_TRUE(chart.rect().contains(header)) << "the header shows whole";
    for (const auto& [name, at] : ShownOverChart(chart))
      EXPECT_FALSE(at.intersects(header)) << name << " at " << at.x() << "," << at.y() << " " << at.width() << "x"
                                          << at.height() << " under the header " << header.x() << "," << header.y()
                                          << " " << header.width() << "x" << header.height();
    delete w;
  }
}

TEST_F(HeaderSpaceTest, HelpPicturesOverTheChartsCoverNoLabelOrButton) {
  constexpr int HelpPanelTag = 1500;
  for (const GStyle style : {IST_5, IST_2DAYS, IST_10, IST_10HOURS, IST_10SWING, VOLUME_PROFILE_10_SESSIONS}) {
    SCOPED_TRACE(std::to_string(style));
    TfrmContainer* w = Open(style);
    for (TfraGBase* f : w->Frames)
      if (auto* profile = dynamic_cast<TfraGIstBase*>(f)) profile->ShowInfoLabels();
    ShowHelpPanels(true);
    qvtest::Pump(std::chrono::milliseconds(5));
    int helps = 0;
    std::vector<QWidget*> overCharts;
    for (TfraGBase* f : w->Frames)
      for (QWidget* c : f->Chart()->findChildren<QWidget*>()) overCharts.push_back(c);
    for (QWidget* help : overCharts) {
      if (help->property("Tag").toInt() != HelpPanelTag || !help->isVisibleTo(w)) continue;
      ++helps;
      for (QObject* o : help->parentWidget()->children()) {
        auto* other = qobject_cast<QWidget*>(o);
        if (!other || other == help || !other->isVisibleTo(w) || other->property("Tag").toInt() == HelpPanelTag) continue;
        EXPECT_FALSE(other->geometry().intersects(help->geometry()))
            << help->objectName().toStdString() << " over " << other->objectName().toStdString();
      }
    }
    EXPECT_GT(helps, 0);
    ShowHelpPanels(false);
    delete w;
  }
}

TEST_F(HeaderSpaceTest, TheCursorReadOutKeepsItsWidthAndItsNeighboursTheirPlace) {
  TfrmContainer* w = Open(LINEARE);
  QLabel* readOut = w->stCursorPos;
  ASSERT_TRUE(readOut->isVisibleTo(w));
  const int width = readOut->width();
  const int right = readOut->mapTo(w, QPoint(readOut->width(), 0)).x();
  for (const char* text : {"", "10:00:01 - 18234.25", "88/88 88.88 - 1,234,567.2500", "18234.25 | 123,456,789", "1"}) {
    SCOPED_TRACE(text);
    readOut->setText(text);
    qvtest::Pump(std::chrono::milliseconds(5));
    EXPECT_EQ(readOut->width(), width);
    EXPECT_EQ(readOut->mapTo(w, QPoint(readOut->width(), 0)).x(), right) << "the buttons after it stay";
    const int advance = readOut->fontMetrics().horizontalAdvance(readOut->text());
    EXPECT_LE(advance, readOut->contentsRect().width()) << "the whole read-out shows";
  }
}

using qvtest::kScreens;
using qvtest::TScreen;

TEST_F(HeaderSpaceTest, StatusBarTextsShowWholeInEveryFrameAtEverySize) {
  for (const TScreen& screen : kScreens) {
    SCOPED_TRACE(screen.name);
    main_->resize(screen.main);
    qvtest::Pump(std::chrono::milliseconds(5));
    for (const GStyle style : {IST_5IRREGULAR, CVBARS_B_FULL, IST_5, CVBARS_A_ACCCUM}) {
      SCOPED_TRACE(std::to_string(style));
      TfrmContainer* w = Open(style);
      if (screen.maximised) qobject_cast<QMdiSubWindow*>(w->parentWidget())->showMaximized();
      qvtest::Pump(std::chrono::milliseconds(5));
      int texts = 0;
      // At the window's size and again in a small window, where the side frame is narrow.
      for (const bool small : {false, true}) {
      if (small) {
        if (screen.maximised) break;
        w->parentWidget()->resize(900, 500);
        qvtest::Pump(std::chrono::milliseconds(5));
      }
      SCOPED_TRACE(small ? "small window" : "window as opened");
      for (TfraGBase* f : w->Frames) {
        if (!f->StatusBar()->isVisible()) continue;
        for (QLabel* panel : f->StatusBar()->findChildren<QLabel*>()) {
          if (!panel->isVisible() || panel->text().isEmpty()) continue;
          ++texts;
          SCOPED_TRACE(panel->text().toStdString());
          const int advance = panel->fontMetrics().horizontalAdvance(panel->text());
          EXPECT_LE(advance, panel->contentsRect().width() - 2 * panel->margin()) << "the whole text";
          EXPECT_TRUE(f->StatusBar()->rect().contains(panel->geometry())) << "inside its bar";
          EXPECT_TRUE(f->rect().contains(QRect(f->StatusBar()->mapTo(f, QPoint(0, 0)), f->StatusBar()->size())));
        }
      }
      }
      if (style == IST_5IRREGULAR || style == CVBARS_B_FULL) { EXPECT_GT(texts, 0); }
      delete w;
    }
  }
}

// The part of w the window shows: its rectangle clipped by each widget it lies in, in the
// window's coordinates.
QRect Shown(const QWidget& w, const QWidget& window) {
  QRect r(w.mapTo(&window, QPoint(0, 0)), w.size());
  for (const QWidget* p = w.parentWidget(); p && p != &window; p = p->parentWidget())
    r &= QRect(p->mapTo(&window, QPoint(0, 0)), p->size());
  return r & window.rect();
}

// A status text shows whole on its painted panel: every line it wraps to lies inside the
// panel, painted, and the panel shows whole in its window.
void ExpectWrappedTextWhole(QLabel& panel, const QWidget& window) {
  ASSERT_TRUE(panel.isVisibleTo(&window));
  EXPECT_EQ(Shown(panel, window), QRect(panel.mapTo(&window, QPoint(0, 0)), panel.size())) << "the panel is cut";
  const QRect inside = panel.contentsRect().adjusted(panel.margin(), panel.margin(), -panel.margin(), -panel.margin());
  const QFontMetrics fm(panel.font());
  const QRect needed = fm.boundingRect(inside, static_cast<int>(panel.alignment()) | Qt::TextWordWrap, panel.text());
  EXPECT_TRUE(inside.contains(needed)) << "the text takes " << needed.width() << "x" << needed.height() << ", the panel "
                                       << inside.width() << "x" << inside.height();
  // Painted: text on every line it takes, nothing past the panel's right end.
  const QImage painted = qvtest::Grabbed(panel).convertToFormat(QImage::Format_RGB32);
  const QColor background = qvtest::DominantColour(painted, inside);
  const int lines = std::max(1, (needed.height() + fm.leading()) / fm.lineSpacing());
  for (int k = 0; k < lines; ++k) {
    const QRect line(inside.left(), needed.top() + k * fm.lineSpacing(), inside.width(), fm.height());
    EXPECT_GE(qvtest::PixelsUnlike(painted, line, background, qvtest::kReadableDistance), qvtest::kTextPixels)
        << "line " << k + 1 << " of " << lines << " is not painted";
  }
  const QRect end(inside.right() - 1, inside.top(), 2, inside.height());
  EXPECT_EQ(qvtest::PixelsUnlike(painted, end, background, qvtest::kReadableDistance), 0) << "cut at the right end";
}

// "Barre A + Acc. Cumulate": the side frame's status texts, the update time and the stale
// notice, show whole where the trader reads them, on as many lines as the narrow frame needs,
// on both screens at the opening size and maximised.
TEST_F(HeaderSpaceTest, TheSideFramesStatusTextsShowWholeAtEverySize) {
  const char* const texts[] = {
      "Last Update Server : 20250314173500 Local Time Last Update : 14-03-2025 17.35.12.345",
      "Dati non aggiornati dalle 17:35:12 (server non raggiungibile)", "Dati non aggiornati dalle 14/03 17:35:12 "
      "(server non raggiungibile)"};
  for (const TScreen& screen : kScreens) {
    SCOPED_TRACE(screen.name);
    main_->resize(screen.main);
    qvtest::Pump(std::chrono::milliseconds(5));
    TfrmContainer* w = Open(CVBARS_A_ACCCUM);
    if (screen.maximised) qobject_cast<QMdiSubWindow*>(w->parentWidget())->showMaximized();
    qvtest::Pump(std::chrono::milliseconds(5));
    ASSERT_EQ(w->Frames.size(), 2u);
    TfraGBase& side = *w->Frames[1];
    ASSERT_TRUE(side.StatusBar()->isVisibleTo(w));
    for (const char* text : texts) {
      SCOPED_TRACE(text);
      side.StatusBar()->SetText(1, text);
      qvtest::Pump(std::chrono::milliseconds(5));
      ExpectWrappedTextWhole(*side.StatusBar()->Panel(1), *w);
      EXPECT_EQ(Shown(*side.StatusBar()->Panel(0), *w).size(), side.StatusBar()->Panel(0)->size()) << "the brand cut";
    }
    delete w;
  }
}

TEST_F(HeaderSpaceTest, ToolBarHelpPicturesCoverNoButtonOrTextAndStayBesideTheirControl) {
  constexpr int HelpPanelTag = 1500;
  for (const TScreen& screen : kScreens) {
    SCOPED_TRACE(screen.name);
    main_->resize(screen.main);
    qvtest::Pump(std::chrono::milliseconds(5));
    for (const GStyle style : {LINEARE, IST_5, IST_10, CVBARS_B_FULL, BARRE_A_PIU_LIVELLI}) {
      SCOPED_TRACE(std::to_string(style));
      TfrmContainer* w = Open(style);
      if (screen.maximised) qobject_cast<QMdiSubWindow*>(w->parentWidget())->showMaximized();
      ShowHelpPanels(true);
      qvtest::Pump(std::chrono::milliseconds(5));
      const std::pair<QWidget*, QWidget*> beside[] = {{w->pnlHelpSound, w->ToolBSound},
                                                      {w->PnlIstCAxes, w->ToolBIstCAxes},
                                                      {w->pnlLegAll, w->ToolBLegAll},
                                                      {w->pnlComboHist, w->PanOffline},
                                                      {w->pnlHelpBarBool, nullptr}};
      auto inWindow = [w](const QWidget* c) { return QRect(c->mapTo(w, QPoint(0, 0)), c->size()); };
      // What the bar shows: its buttons, texts and edits, those of the offline panel too.
      std::vector<const QWidget*> shown;
      for (const QWidget* c : w->ToolBarContainer->findChildren<QWidget*>()) {
        if (!c->isVisibleTo(w) || c->property("Tag").toInt() == HelpPanelTag) continue;
        if (c->parentWidget() && c->parentWidget()->property("Tag").toInt() == HelpPanelTag) continue;
        if (qobject_cast<const QAbstractButton*>(c) || qobject_cast<const QLabel*>(c) ||
            qobject_cast<const QAbstractSpinBox*>(c))
          shown.push_back(c);
      }
      const QRect bar = QRect(w->PageScroller1->viewport()->mapTo(w, QPoint(0, 0)), w->PageScroller1->viewport()->size());
      int helps = 0;
      for (const auto& [help, control] : beside) {
        if (!help->isVisibleTo(w)) continue;
        ++helps;
        SCOPED_TRACE(help->objectName().toStdString());
        const QRect at = inWindow(help);
        EXPECT_TRUE(w->rect().contains(at)) << "inside the window";
        EXPECT_TRUE(bar.contains(at)) << "inside the bar's shown part";
        for (const QWidget* c : shown)
          EXPECT_FALSE(at.intersects(inWindow(c)))
              << "over " << c->objectName().toStdString() << " at " << inWindow(c).x() << "," << inWindow(c).y()
              << "; the picture at " << at.x() << "," << at.y();
        if (!control) continue;
        ASSERT_TRUE(control->isVisibleTo(w)) << "a picture beside a hidden control";
        const QRect by = inWindow(control);
        EXPECT_GE(at.left(), by.right()) << "after " << control->objectName().toStdString();
        EXPECT_LE(at.left() - by.right(), 8) << "right beside " << control->objectName().toStdString();
      }
      if (w->ToolBarContainer->isVisibleTo(w)) { EXPECT_GT(helps, 0); }
      ShowHelpPanels(false);
      delete w;
    }
  }
}

// The chart as painted without the widgets over it.
QImage ChartAlone(TChart& chart) {
  QImage img(chart.size(), QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  chart.render(&img, QPoint(), QRegion(), QWidget::DrawWindowBackground);
  return img;
}

// Each tool's prompt, armed as the trader arms it, shows from its first letter: no
// picture, panel or header line lies over its box, and the painted window shows the box
// there as the chart alone paints it.
TEST_F(HeaderSpaceTest, ToolPromptsLieUnderNoPictureAtEverySize) {
  auto item = [](const char* name) {
    return [name](TfrmContainer& w) { qvtest::Child<QAction>(w.PopCharts, name)->trigger(); };
  };
  auto button = [](QToolButton* TfrmContainer::*b) { return [b](TfrmContainer& w) { (w.*b)->click(); }; };
  struct Prompt {
    const char* name;
    std::function<void(TfrmContainer&)> arm;
  };
  const std::vector<Prompt> line = {
      {"Rg", button(&TfrmContainer::ToolBIstOff)},
      {"Pt", button(&TfrmContainer::ToolBIstON)},
      {"acceleration range", button(&TfrmContainer::ToolBOffAcc)},
      {"R1", [](TfrmContainer& w) { qvtest::ClickPicture(w.Frames.front(), "BvpRTOff"); }},
      {"regression", item("mnuRetteRegr")},
      {"percentages", item("mnuPercentuali")},
  };
  const QString header =
      "MM 18234.25 H 18290.75 L 18190.50 C 18234.25 L-MM -12.50 Acc 1234.56 Osc PB 0.4567\n"
      "{123456} DifMM 12.25 -8.75 Vol 1234567 Poc I 18210.25 Poc O 18225.75 Last 18234.25\n"
      "120S: 1234 10S: 567 BVP 18222.50 Next Swap : 12345";
  const std::vector<Prompt> bars = {{"regression", item("mnuRetteRegr")}, {"percentages", item("mnuPercentuali")}};
  const std::pair<GStyle, const std::vector<Prompt>&> styles[] = {{LINEARE, line}, {CVBARS_A, bars}};
  for (const TScreen& screen : kScreens) {
    SCOPED_TRACE(screen.name);
    main_->resize(screen.main);
    qvtest::Pump(std::chrono::milliseconds(5));
    for (const auto& [style, prompts] : styles) {
      SCOPED_TRACE(std::to_string(style));
      for (const Prompt& p : prompts) {
        SCOPED_TRACE(p.name);
        TfrmContainer* w = Open(style);
        if (screen.maximised) qobject_cast<QMdiSubWindow*>(w->parentWidget())->showMaximized();
        qvtest::Pump(std::chrono::milliseconds(5));
        TfraGBase& f = *w->Frames.front();
        TChart& chart = *f.Chart();
        // The header at its longest, painted.
        PaintHeader(chart, header);
        p.arm(*w);
        ASSERT_TRUE(f.AnnotationTool()->Active());
        const QRect box = f.AnnotationTool()->BoxRect();
        ASSERT_FALSE(box.isEmpty());
        EXPECT_TRUE(chart.rect().contains(box)) << "the whole prompt inside the chart";
        for (const auto& [name, at] : ShownOverChart(chart))
          EXPECT_FALSE(at.intersects(box)) << name << " at " << at.x() << "," << at.y() << " " << at.width() << "x"
                                           << at.height() << " over the prompt at " << box.x() << "," << box.y();
        EXPECT_FALSE(chart.TitleTextRect().intersects(box)) << "the prompt over the header";
        const QImage painted = chart.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        EXPECT_EQ(painted.copy(box), ChartAlone(chart).copy(box)) << "something painted over the prompt";
        // Only the text on the box's light yellow: no line of the chart crosses it.
        int foreign = 0;
        for (int y = box.top() + 1; y < box.bottom(); ++y)
          for (int x = box.left() + 1; x < box.right(); ++x) {
            const QColor c = painted.pixelColor(x, y);
            if (std::abs(c.red() - c.green()) > 2 || std::abs(2 * c.blue() - c.red()) > 6) ++foreign;
          }
        EXPECT_EQ(foreign, 0) << "pixels of another colour in the prompt's box";
        delete w;
      }
    }
  }
}

// Labels of a horizontal axis as the chart painted them last: each left apart from the one
// before it (its text's half widths and a gap), and a column with no ink between the two
// in the painted strip under the pane.
void ExpectLabelsApart(const QCPAxis& axis, const QImage& painted) {
  const QVector<double> ticks = axis.tickVector();
  const QVector<QString> labels = axis.tickVectorLabels();
  ASSERT_EQ(ticks.size(), labels.size());
  const QFontMetrics m(axis.tickLabelFont());
  const QRect pane = axis.axisRect()->rect();
  const QRect strip(pane.left(), pane.bottom() + 2, pane.width(), m.height() + axis.tickLabelPadding() + 2);
  const QColor background = qvtest::DominantColour(painted, strip);
  int shown = 0;
  double lastAt = 0, lastHalf = 0;
  for (qsizetype i = 0; i < ticks.size(); ++i) {
    const double at = axis.coordToPixel(ticks[i]);
    if (at < pane.left() - 1 || at > pane.right() + 1) continue;
    const double half = m.horizontalAdvance(labels[i]) / 2.0;
    if (shown++ > 0) {
      EXPECT_GE(at - lastAt, lastHalf + half + 2)
          << labels[i - 1].toStdString() << " and " << labels[i].toStdString() << " run together";
      bool gap = false;
      for (int x = static_cast<int>(lastAt + lastHalf); x <= static_cast<int>(at - half) && !gap; ++x)
        gap = qvtest::PixelsUnlike(painted, QRect(x, strip.top(), 1, strip.height()), background, 100) == 0;
      EXPECT_TRUE(gap) << "no gap painted between " << labels[i - 1].toStdString() << " and " << labels[i].toStdString();
    }
    lastAt = at;
    lastHalf = half;
  }
  EXPECT_GE(shown, 2) << "the histogram's volumes are labelled";
}

// "L" opens the peak monitor's list beside the chart, and closes it: the chart, narrower or
// wider at once, shows its histograms' volume labels apart and its header clear of the
// pictures in the paint that follows, with no later repaint (no trade comes).
TEST_F(HeaderSpaceTest, ThePeakListSwitchShowsTheLabelsApartAndTheHeaderClearAtOnce) {
  clock_.now = test::kFixtureToday + 0.9;
  qvtest::OnlyInstrument(test::TickFixtureSymbol());
  for (const TScreen& screen : kScreens) {
    SCOPED_TRACE(screen.name);
    main_->resize(screen.main);
    qvtest::Pump(std::chrono::milliseconds(5));
    TfrmContainer* w = Open(LINEARE);
    if (screen.maximised) qobject_cast<QMdiSubWindow*>(w->parentWidget())->showMaximized();
    auto* f = dynamic_cast<TfraGLineare*>(w->Frames.at(0));
    ASSERT_NE(f, nullptr);
    f->SendDataBatch(test::TickFixtureRows());
    f->SendDataDone();
    qvtest::Pump(std::chrono::milliseconds(20));
    TChart& chart = *f->Chart();
    QWidget* list = qvtest::Child<QWidget>(f, "pnlAdditonalInfo");
    for (const bool open : {true, false}) {
      SCOPED_TRACE(open ? "list shown" : "list hidden");
      const int before = chart.width();
      qvtest::ClickPicture(*f, "ImtTrendLines");
      qvtest::Pump(std::chrono::milliseconds(20));  // laid out: the chart takes its new width
      ASSERT_EQ(list->isVisible(), open);
      ASSERT_EQ(chart.width() < before, open);
      const QImage painted = qvtest::Grabbed(chart);
      for (QCPAxis* volumes : {f->Panes().Custom[2], f->Panes().Custom[4]}) {
        SCOPED_TRACE(volumes == f->Panes().Custom[2] ? "left histogram" : "right histogram");
        ExpectLabelsApart(*volumes, painted);
      }
      const QRect header = chart.TitleTextRect();
      ASSERT_FALSE(header.isEmpty());
      EXPECT_TRUE(chart.rect().contains(header)) << "the header shows whole";
      for (const auto& [name, at] : ShownOverChart(chart))
        EXPECT_FALSE(at.intersects(header)) << name << " at " << at.x() << "," << at.y() << " " << at.width() << "x"
                                            << at.height() << " under the header " << header.x() << "," << header.y()
                                            << " " << header.width() << "x" << header.height();
    }
    delete w;
  }
}

}  // namespace
}  // namespace qv
