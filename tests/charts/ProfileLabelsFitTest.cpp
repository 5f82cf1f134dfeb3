// The profile charts' column labels and marks as painted: every line of each column's info
// label lies whole inside the label (its width and its height, as the label's font
// measures them) and the label inside the chart, at the style's opening size and at a
// maximised 1280 x 800 size; the last label keeps the others' size; the sessions' open and
// close marks lie whole inside their column; the refresh button of the ten-session chart
// stays beside the candle controls through every size.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <memory>
#include <string>

#include "ChartStyles.h"
#include "TChart.h"
#include "TCalcClass.h"
#include "TestFrameContext.h"
#include "TfraGIst10.h"
#include "TfraGIstBase.h"
#include "support/EventLoop.h"
#include "support/GuiApp.h"
#include "support/PaintedPixels.h"

namespace qv {
namespace {

// A session with long prices and large volumes: the widest texts a label shows.
TArrIstOggiIeri WideSession(double base) {
  TArrIstOggiIeri s;
  for (int i = 0; i < 40; ++i) {
    s.Prezzi.push_back(base + i * 0.25);
    s.Volumi.push_back(1000000 + 37000.0 * ((i * 7) % 13));
  }
  s.Empty = false;
  s.High = s.Prezzi.back();
  s.Low = s.Prezzi.front();
  s.MaxVolume = 1000000 + 37000.0 * 12;
  s.LastPrice = base + 7.75;
  s.POCIndex = 17;
  s.VALowIndex = 8;
  s.VAHighIndex = 30;
  s.TotVolume = 48123456789.0;
  s.VolBelowPOC = 21234567891.0;
  s.VolBelowLast = 11234567891.0;
  s.OP1 = base + 3;
  s.CL1 = base + 5.5;
  return s;
}

std::unique_ptr<TfraGIstBase> OpenProfile(GStyle style) {
  const TChartStyleRow* row = FindChartStyle(style);
  EXPECT_NE(row, nullptr);
  EXPECT_NE(row->Frame, nullptr);
  std::unique_ptr<TfraGIstBase> f(dynamic_cast<TfraGIstBase*>(row->Frame(nullptr, style, qvtest::TestContext())));
  EXPECT_NE(f, nullptr);
  f->SetDecimals(2);
  f->show();
  for (int c = 0; c < f->ColumnCount(); ++c)
    const_cast<TArrIstOggiIeri&>(f->Slot(c)) = WideSession(18234.25 + c * 11);
  return f;
}

TEST(ProfileLabelsFit, EveryLineOfEveryInfoLabelShowsWholeAtEverySize) {
  qvtest::GuiApp();
  const GStyle styles[] = {IST_10HOURS, IST_10SWING, VOLUME_PROFILE_10_SESSIONS, IST_10, IST_5, IST_2DAYS};
  for (const GStyle style : styles) {
    const TChartStyleRow* row = FindChartStyle(style);
    ASSERT_NE(row, nullptr);
    const QSize sizes[] = {QSize(row->OpenWidth, row->OpenHeight), QSize(1270, 700)};
    auto f = OpenProfile(style);
    ASSERT_NE(f, nullptr);
    for (const QSize size : sizes) {
      SCOPED_TRACE(std::to_string(style) + " at " + std::to_string(size.width()) + "x" +
                   std::to_string(size.height()));
      f->resize(size);
      qvtest::Pump(std::chrono::milliseconds(5));
      f->ShowInfoLabels();
      f->UpdateInfoLabels();
      const QRect chart = f->Chart()->rect();
      for (int c = 0; c < f->ColumnCount(); ++c) {
        SCOPED_TRACE("column " + std::to_string(c));
        const QLabel& l = *f->Columns[static_cast<std::size_t>(c)].InfoLabel;
        const QStringList lines = l.text().split("\n");
        ASSERT_EQ(lines.size(), 5) << l.text().toStdString();
        const QFontMetrics m(l.font());
        const QRect room = l.contentsRect();
        for (const QString& line : lines)
          EXPECT_LE(m.horizontalAdvance(line.trimmed()), room.width()) << line.toStdString();
        EXPECT_LE(m.lineSpacing() * lines.size(), room.height()) << "font " << l.font().pixelSize();
        EXPECT_TRUE(chart.contains(l.geometry())) << l.x() << "+" << l.width() << " in " << chart.width();
      }
    }
  }
}

// The painted text of a label: the height from its first to its last row of pixels unlike
// the label's background.
int PaintedTextHeight(QLabel& label) {
  const QImage image = qvtest::Grabbed(label);
  const QColor back = qvtest::DominantColour(image, image.rect());
  int first = -1, last = -1;
  for (int y = 0; y < image.height(); ++y)
    if (qvtest::PixelsUnlike(image, QRect(0, y, image.width(), 1), back, qvtest::kReadableDistance) > 0) {
      if (first < 0) first = y;
      last = y;
    }
  return first < 0 ? 0 : last - first + 1;
}

// Sessions of whole prices as the server sends them: the last column's label, which adds
// the last price, is the longest; it keeps the size the other labels have, painted as tall
// as theirs, at the opening size, on a narrow screen and maximised.
TEST(ProfileLabelsFit, TheLastColumnsLongerLabelKeepsTheOthersSize) {
  qvtest::GuiApp();
  for (const GStyle style : {VOLUME_PROFILE_10_SESSIONS, IST_10}) {
    const TChartStyleRow* row = FindChartStyle(style);
    ASSERT_NE(row, nullptr);
    auto f = OpenProfile(style);
    ASSERT_NE(f, nullptr);
    f->SetDecimals(0);
    for (int c = 0; c < f->ColumnCount(); ++c) {
      TArrIstOggiIeri s = WideSession(0);
      for (std::size_t i = 0; i < s.Prezzi.size(); ++i) s.Prezzi[i] = 14900 + c * 10 + 5.0 * static_cast<double>(i);
      s.High = s.Prezzi.back();
      s.Low = s.Prezzi.front();
      s.LastPrice = s.Prezzi[5];
      s.CL2 = s.Prezzi[31];
      s.TotVolume = 8123;
      s.VolBelowPOC = 4100;
      s.VolBelowLast = 2050;
      const_cast<TArrIstOggiIeri&>(f->Slot(c)) = s;
    }
    for (const QSize size : {QSize(row->OpenWidth, row->OpenHeight), QSize(1270, 700), QSize(1900, 1000)}) {
      SCOPED_TRACE(std::to_string(style) + " at " + std::to_string(size.width()) + "x" + std::to_string(size.height()));
      f->resize(size);
      qvtest::Pump(std::chrono::milliseconds(5));
      f->ShowInfoLabels();
      f->UpdateInfoLabels();
      qvtest::Pump(std::chrono::milliseconds(5));
      QLabel& last = *f->Columns.back().InfoLabel;
      int smallest = TfraGIstBase::InfoLabelFontPixels, others = 0;
      for (int c = 0; c + 1 < f->ColumnCount(); ++c) {
        QLabel& l = *f->Columns[static_cast<std::size_t>(c)].InfoLabel;
        smallest = std::min(smallest, l.font().pixelSize());
        others = std::max(others, PaintedTextHeight(l));
      }
      EXPECT_GE(last.font().pixelSize(), smallest) << last.text().toStdString();
      EXPECT_GT(last.font().pixelSize(), TfraGIstBase::InfoLabelMinFontPixels);
      EXPECT_GE(PaintedTextHeight(last), others - 1) << "painted smaller than the other labels";
      const QFontMetrics m(last.font());
      for (const QString& line : last.text().split("\n"))
        EXPECT_LE(m.horizontalAdvance(line.trimmed()), last.contentsRect().width()) << line.toStdString();
      EXPECT_TRUE(f->Chart()->rect().contains(last.geometry()));
    }
  }
}

// The first-session open and close marks of every column, column 0 among them, painted
// whole inside the column's plot: none of their orange over the price scale beside it.
// Column 0 trades least (its open sits right at its axis); the widest column's close ends
// at its plot's right edge.
TEST(ProfileLabelsFit, TheSessionMarksArePaintedWholeInsideTheirColumn) {
  qvtest::GuiApp();
  const QColor orange(255, 128, 0);
  for (const GStyle style : {IST_10, VOLUME_PROFILE_10_SESSIONS}) {
    const TChartStyleRow* row = FindChartStyle(style);
    ASSERT_NE(row, nullptr);
    auto f = OpenProfile(style);
    ASSERT_NE(f, nullptr);
    for (int c = 0; c < f->ColumnCount(); ++c) {
      TArrIstOggiIeri s = WideSession(18234.25 + c * 11);
      if (c == 0)
        for (double& v : s.Volumi) v /= 20;
      s.MaxVolume = *std::max_element(s.Volumi.begin(), s.Volumi.end());
      const_cast<TArrIstOggiIeri&>(f->Slot(c)) = s;
    }
    for (const QSize size : {QSize(row->OpenWidth, row->OpenHeight), QSize(1900, 1000)}) {
      SCOPED_TRACE(std::to_string(style) + " at " + std::to_string(size.width()));
      f->resize(size);
      qvtest::Pump(std::chrono::milliseconds(5));
      f->DisegnaGraficoDaStorico();
      f->Chart()->replot(QCustomPlot::rpImmediateRefresh);
      const QImage painted = qvtest::Grabbed(*f->Chart());
      int marks = 0;
      for (int c = 0; c < f->ColumnCount(); ++c) {
        const QCPGraph* m = f->Marks1[static_cast<std::size_t>(c)];
        const QRect plot = m->keyAxis()->axisRect()->rect();
        for (int i = 0; i < m->dataCount(); ++i) {
          SCOPED_TRACE("column " + std::to_string(c) + " mark " + std::to_string(i));
          ++marks;
          const int y = static_cast<int>(m->valueAxis()->coordToPixel(m->data()->at(i)->value));
          EXPECT_GT(qvtest::PixelsNear(painted, QRect(plot.left(), y - 6, plot.width(), 13), orange, 60), 20);
          EXPECT_EQ(qvtest::PixelsNear(painted, QRect(plot.left() - 8, y - 6, 8, 13), orange, 60), 0)
              << "past the plot's left edge";
          EXPECT_EQ(qvtest::PixelsNear(painted, QRect(plot.right() + 1, y - 6, 8, 13), orange, 60), 0)
              << "past the plot's right edge";
        }
      }
      EXPECT_EQ(marks, 2 * f->ColumnCount());
    }
  }
}

// A mark as painted around its point (within 14 pixels up and down; to the left as far as
// a mark at the column's right edge is moved in): its orange pixels, their height and their
// middle.
struct TPaintedMark {
  int Pixels = 0;
  int Height = 0;
  double Middle = 0;
  double At = 0;  // where its price stands
};
TPaintedMark PaintedMark(const QImage& painted, const QCPGraph& m, int i) {
  const QPointF at(m.keyAxis()->coordToPixel(m.data()->at(i)->key), m.valueAxis()->coordToPixel(m.data()->at(i)->value));
  const QRect box = QRect(at.toPoint() - QPoint(30, 14), QSize(45, 29)) & painted.rect();
  TPaintedMark mark;
  mark.At = at.y();
  int top = box.bottom(), bottom = box.top();
  for (int y = box.top(); y <= box.bottom(); ++y) {
    const int n = qvtest::PixelsNear(painted, QRect(box.left(), y, box.width(), 1), QColor(255, 128, 0), 60);
    mark.Pixels += n;
    if (n > 0) top = std::min(top, y), bottom = std::max(bottom, y);
  }
  mark.Height = bottom - top + 1;
  mark.Middle = (top + bottom) / 2.0;
  return mark;
}

// The current column's last price at the top of the price range and a close at its bottom
// are painted whole at their own prices, as a mark inside the plot is: at the opening size
// and maximised on both screens.
TEST(ProfileLabelsFit, MarksAtTheEndsOfThePriceRangeArePaintedWholeAtTheirPrices) {
  qvtest::GuiApp();
  for (const GStyle style : {IST_10, VOLUME_PROFILE_10_SESSIONS}) {
    const TChartStyleRow* row = FindChartStyle(style);
    ASSERT_NE(row, nullptr);
    auto f = OpenProfile(style);
    ASSERT_NE(f, nullptr);
    const int current = f->ColumnCount() - 1;
    f->Engine()->IstoCurrent = current;
    auto& last = const_cast<TArrIstOggiIeri&>(f->Slot(current));
    last.LastPrice = last.High;  // the newest trade made the range's high
    last.LastVolume = last.Volumi.back();
    const_cast<TArrIstOggiIeri&>(f->Slot(current - 1)).CL1 = f->Slot(0).Low;  // closed at the range's low
    for (const QSize size : {QSize(row->OpenWidth, row->OpenHeight), QSize(1270, 700), QSize(1590, 900)}) {
      SCOPED_TRACE(std::to_string(style) + " at " + std::to_string(size.width()) + "x" + std::to_string(size.height()));
      f->resize(size);
      qvtest::Pump(std::chrono::milliseconds(5));
      f->ShowInfoLabels();
      f->UpdateInfoLabels();
      f->DisegnaGraficoDaStorico();
      f->Chart()->replot(QCustomPlot::rpImmediateRefresh);
      const QImage painted = qvtest::Grabbed(*f->Chart());  // the info labels over it too
      const QCPGraph& top = *f->Marks1[static_cast<std::size_t>(current)];
      const QCPGraph& bottom = *f->Marks1[static_cast<std::size_t>(current - 1)];
      ASSERT_EQ(top.dataCount(), 2);
      ASSERT_EQ(bottom.dataCount(), 2);
      ASSERT_DOUBLE_EQ(top.data()->at(1)->value, top.valueAxis()->range().upper);
      ASSERT_DOUBLE_EQ(bottom.data()->at(1)->value, bottom.valueAxis()->range().lower);
      const TPaintedMark inside = PaintedMark(painted, top, 0);  // the open
      EXPECT_GT(inside.Pixels, 60);
      for (const auto& [what, mark] : {std::pair{"the last price at the top", PaintedMark(painted, top, 1)},
                                       std::pair{"the close at the bottom", PaintedMark(painted, bottom, 1)}}) {
        SCOPED_TRACE(what);
        EXPECT_GE(mark.Height, inside.Height - 1);
        EXPECT_GE(mark.Pixels, inside.Pixels * 85 / 100);
        EXPECT_LE(std::abs(mark.Middle - mark.At), 1.5) << "beside its own price";
      }
    }
  }
}

TEST(ProfileLabelsFit, TheTenSessionRefreshFollowsTheCandleControlsThroughEverySize) {
  qvtest::GuiApp();
  auto f = OpenProfile(VOLUME_PROFILE_10_SESSIONS);
  ASSERT_NE(f, nullptr);
  auto* ten = dynamic_cast<TfraGIst10*>(f.get());
  ASSERT_NE(ten, nullptr);
  ten->pnlRefresh->show();
  const TChartStyleRow* row = FindChartStyle(VOLUME_PROFILE_10_SESSIONS);
  // Opening size, maximised, restored, narrow, maximised again.
  const QSize sizes[] = {QSize(row->OpenWidth, row->OpenHeight), QSize(1590, 900), QSize(row->OpenWidth, row->OpenHeight),
                         QSize(520, 360), QSize(1270, 700)};
  for (const QSize size : sizes) {
    SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
    f->resize(size);
    qvtest::Pump(std::chrono::milliseconds(5));
    const QRect refresh = ten->pnlRefresh->geometry();
    const QRect candles = ten->PanTest->geometry();
    EXPECT_TRUE(ten->pnlRefresh->isVisible());
    EXPECT_TRUE(f->Chart()->rect().contains(refresh)) << refresh.x() << "," << refresh.y();
    EXPECT_EQ(refresh.left(), candles.right() + 3);
    EXPECT_EQ(refresh.bottom(), candles.bottom());
    EXPECT_EQ(candles.bottom(), f->Chart()->height() - 1) << "at the chart's bottom left";
    EXPECT_FALSE(refresh.intersects(candles));
  }
}

}  // namespace
}  // namespace qv
