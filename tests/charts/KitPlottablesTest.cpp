// The kit's array line and profile bars draw what their data say when many points or
// levels share one pixel: checked on the rendered picture.
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <memory>
#include <vector>

#include "TArrayLine.h"
#include "TChart.h"
#include "THorizontalBars.h"
#include "TNumberTicker.h"
#include "support/GuiApp.h"

namespace qv {
namespace {

constexpr int W = 300, H = 200;

std::unique_ptr<QCustomPlot> BarePlot() {
  qvtest::GuiApp();
  auto plot = std::make_unique<QCustomPlot>();
  plot->setFixedSize(W, H);
  plot->setBackground(Qt::black);
  plot->axisRect()->setAutoMargins(QCP::msNone);
  plot->axisRect()->setMargins(QMargins(0, 0, 0, 0));
  for (QCPAxis* a : plot->axisRect()->axes()) a->setVisible(false);
  plot->xAxis->grid()->setVisible(false);
  plot->yAxis->grid()->setVisible(false);
  plot->setNotAntialiasedElements(QCP::aeAll);
  return plot;
}

QImage Render(QCustomPlot& plot) {
  plot.replot();
  return plot.toPixmap(W, H).toImage().convertToFormat(QImage::Format_RGB32);
}

bool Lit(const QImage& img, int x, int y) { return (img.pixel(x, y) & 0xFFFFFF) != 0; }

// 20,000 points on 300 columns: every column's painted run reaches its points' lowest
// and highest value, a spike of one point included, and nothing is painted outside
// the series' overall range.
TEST(KitPlottablesTest, ArrayLineKeepsEveryColumnsExtremes) {
  auto plot = BarePlot();
  const int n = 20000;
  std::vector<double> v(n);
  for (int i = 0; i < n; ++i) v[static_cast<std::size_t>(i)] = 50 + 20 * std::sin(i / 900.0) + (i % 7) * 0.8;
  v[12345] = 95;  // one spike
  v[777] = 5;
  auto* line = new TArrayLine(plot->xAxis, plot->yAxis);
  line->SetValues(&v);
  line->SetCount(n);
  line->setPen(QPen(Qt::white, 1));
  plot->xAxis->setRange(0, n - 1);
  plot->yAxis->setRange(0, 100);
  const QImage img = Render(*plot);

  std::vector<double> lo(W, 1e9), hi(W, -1e9);
  for (int i = 0; i < n; ++i) {
    const int c = static_cast<int>(std::floor(plot->xAxis->coordToPixel(i)));
    if (c < 0 || c >= W) continue;
    const double y = plot->yAxis->coordToPixel(v[static_cast<std::size_t>(i)]);
    lo[static_cast<std::size_t>(c)] = std::min(lo[static_cast<std::size_t>(c)], y);
    hi[static_cast<std::size_t>(c)] = std::max(hi[static_cast<std::size_t>(c)], y);
  }
  const int top = static_cast<int>(plot->yAxis->coordToPixel(95)) - 1;
  const int bottom = static_cast<int>(plot->yAxis->coordToPixel(5)) + 1;
  for (int x = 1; x < W - 1; ++x) {
    if (lo[static_cast<std::size_t>(x)] > hi[static_cast<std::size_t>(x)]) continue;
    const int from = static_cast<int>(std::lround(lo[static_cast<std::size_t>(x)])) + 1;
    const int to = static_cast<int>(std::lround(hi[static_cast<std::size_t>(x)])) - 1;
    for (int y = std::max(from, 0); y <= std::min(to, H - 1); ++y) ASSERT_TRUE(Lit(img, x, y)) << x << "," << y;
    for (int y = 0; y < H; ++y)
      if (y < top || y > bottom) { ASSERT_FALSE(Lit(img, x, y)) << x << "," << y; }
  }
  const int spike = static_cast<int>(std::floor(plot->xAxis->coordToPixel(12345)));
  EXPECT_TRUE(Lit(img, spike, static_cast<int>(std::lround(plot->yAxis->coordToPixel(95)))));
}

// Per-point colours: the columns left of the change are drawn in the first colour, those
// right of it in the second, with many points to a column.
TEST(KitPlottablesTest, ArrayLineColoursFollowThePoints) {
  auto plot = BarePlot();
  const int n = 9000;
  std::vector<double> v(n, 50.0);
  for (int i = 0; i < n; ++i) v[static_cast<std::size_t>(i)] += (i % 2) * 10;
  std::vector<std::uint32_t> colours(n, 0x0000FF);  // red (0x00BBGGRR)
  for (int i = n / 2; i < n; ++i) colours[static_cast<std::size_t>(i)] = 0x00FF00;  // green
  auto* line = new TArrayLine(plot->xAxis, plot->yAxis);
  line->SetValues(&v);
  line->SetColours(&colours);
  line->SetCount(n);
  line->setPen(QPen(Qt::white, 1));
  plot->xAxis->setRange(0, n - 1);
  plot->yAxis->setRange(0, 100);
  const QImage img = Render(*plot);
  const int y = static_cast<int>(std::lround(plot->yAxis->coordToPixel(55)));
  EXPECT_EQ(img.pixel(W / 4, y) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(img.pixel(3 * W / 4, y) & 0xFFFFFF, 0x00FF00u);
}

// A profile with more levels than its pane has rows: each row is painted as far as the
// largest level drawn on it; a profile with few levels keeps filled, outlined bars.
TEST(KitPlottablesTest, ProfileBarsThinnerThanAPixel) {
  auto plot = BarePlot();
  // Vertical key axis: prices up the pane, volumes to the right.
  auto* bars = new THorizontalBars(plot->yAxis, plot->xAxis);
  bars->setPen(QPen(Qt::white));
  bars->setBrush(QColor(0xC0, 0xC0, 0xC0));
  std::vector<double> prices, volumes;
  for (int i = 0; i < 1000; ++i) {
    prices.push_back(5000 + i * 0.25);
    volumes.push_back(i == 500 ? 990 : 100 + (i % 10) * 30);
  }
  bars->SetLevels(prices, volumes);
  plot->yAxis->setRange(4999, 5251);
  plot->xAxis->setRange(0, 1000);
  QImage img = Render(*plot);
  const int row = static_cast<int>(std::floor(plot->yAxis->coordToPixel(5000 + 500 * 0.25)));
  const int tip = static_cast<int>(plot->xAxis->coordToPixel(990));
  bool reached = false;
  for (int y = row - 1; y <= row + 1; ++y) reached = reached || Lit(img, tip - 2, y);
  EXPECT_TRUE(reached) << "the largest level's row reaches its volume";
  const int longest = static_cast<int>(plot->xAxis->coordToPixel(100 + 9 * 30));
  for (int y = 5; y < H - 5; ++y) {
    if (std::abs(y - row) <= 2) continue;
    EXPECT_FALSE(Lit(img, longest + 3, y)) << "no row runs past the longest level, y " << y;
    EXPECT_TRUE(Lit(img, 2, y)) << "every row of the profile is painted, y " << y;
  }

  // Ten levels: bars many pixels thick, filled grey inside a white outline.
  prices.resize(10);
  volumes.assign(10, 500);
  for (int i = 0; i < 10; ++i) prices[static_cast<std::size_t>(i)] = 5000 + i * 25;
  bars->SetLevels(prices, volumes);
  img = Render(*plot);
  const int mid = static_cast<int>(std::lround(plot->yAxis->coordToPixel(5100)));
  EXPECT_EQ(img.pixel(static_cast<int>(plot->xAxis->coordToPixel(250)), mid) & 0xFFFFFF, 0xC0C0C0u);
}

// Number labels never repeat: a tick lies on a multiple of the last decimal shown, so
// whole volumes read 0 1 2, not 0 0 1 1 2 2, on any range.
TEST(KitPlottablesTest, NumberLabelsNeverRepeat) {
  struct Case {
    int decimals;
    double lower, upper;
  } cases[] = {{0, 0, 2.4}, {0, 0, 5}, {0, 0, 1}, {0, 0, 0.3}, {0, 0, 37}, {0, 0, 123456}, {1, 0, 0.5},
               {2, 100, 100.06}, {4, 21850, 21851}, {6, -0.000004, 0.000004}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.decimals) + " decimals, " + std::to_string(c.lower) + ".." + std::to_string(c.upper));
    TNumberTicker ticker(c.decimals);
    QVector<double> ticks, subTicks;
    QVector<QString> labels;
    ticker.generate(QCPRange(c.lower, c.upper), QLocale::c(), 'g', 6, ticks, &subTicks, &labels);
    ASSERT_FALSE(ticks.isEmpty());
    const double unit = std::pow(10.0, -c.decimals);
    for (int i = 0; i < ticks.size(); ++i) {
      EXPECT_NEAR(ticks[i] / unit, std::round(ticks[i] / unit), 1e-6) << ticks[i];
      if (i > 0) { EXPECT_NE(labels[i], labels[i - 1]) << labels.join(' ').toStdString(); }
    }
  }
}

// The chart's title keeps its measured size between replots; the layout it gets is the
// one a plain text element of the same text and font gets, as the text and font change.
TEST(ChartTitle, TakesTheLayoutOfAPlainTextElementAsItsTextChanges) {
  qvtest::GuiApp();
  TChart chart;
  chart.resize(600, 350);
  QCustomPlot plain;
  plain.resize(600, 350);
  plain.plotLayout()->insertRow(0);
  auto* reference = new QCPTextElement(&plain, QString(), QFont("Tahoma", 13, QFont::Bold));
  reference->setTextFlags(Qt::AlignRight | Qt::AlignVCenter);
  plain.plotLayout()->addElement(0, 0, reference);
  const struct {
    QString text;
    int pointSize;
  } steps[] = {
      {"", 13},
      {"MM 4500.25 H 4510 L 4490.5 C 4501", 13},
      {"MM 4500.25 H 4510 L 4490.5 C 4501\n{1200} DifMM 3 -2 Vol 81234\nBVP 4499.75 Next Swap : 34000", 13},
      {"MM 4500.25 H 4510 L 4490.5 C 4501\n{1200} DifMM 3 -2 Vol 81234\nBVP 4499.75 Next Swap : 34000", 9},
      {"L:4501.5", 9},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.text.toStdString());
    QFont font("Tahoma", s.pointSize, QFont::Bold);
    chart.Title()->setFont(font);
    chart.Title()->setText(s.text);
    reference->setFont(font);
    reference->setText(s.text);
    for (int twice = 0; twice < 2; ++twice) {
      chart.replot();
      plain.replot();
      EXPECT_EQ(chart.Title()->outerRect(), reference->outerRect());
      EXPECT_EQ(chart.axisRect()->outerRect(), plain.axisRect()->outerRect());
    }
  }
}

// A title wider than its row beside the pictures takes the largest pixel size at which its
// widest line fits, not below 8 (too wide even then: its lines break between words), as
// its text grows and narrows again at each repaint; it paints what drawText of that size
// paints there.
TEST(ChartTitle, TakesTheLargestSizeThatFitsAsItsTextChanges) {
  qvtest::GuiApp();
  TChart chart;
  chart.resize(600, 350);
  chart.SetTitleLeftInset(140);
  const QFont own("Tahoma", 13, QFont::Bold);
  const int align = Qt::AlignRight | Qt::AlignVCenter;
  const QString wide = "MM 18234.25 H 18290.75 L 18190.50 C 18234.25 L-MM -12.50 Acc 1234.56 Osc PB 0.4567";
  const QString steps[] = {
      wide + "\n{123456} Vol 1234567 Last 18234.25\nBVP 18222.50 Next Swap : 12345",
      wide + " 1234.5678\n{123456} Vol 1234567 Last 18234.25\nBVP 18222.50 Next Swap : 12345",
      "MM 4500 H 4510 L 4490 C 4501 L-MM 1 Acc 12\n{1200} Vol 81234 Last 4501\nBVP 4499.75 Next Swap : 34000",
      wide + wide + wide,
      "L:4501.5",
      wide + "\n{123456} Vol 1234567 Last 18234.25\nBVP 18222.50 Next Swap : 12345",
      "MM 4500 H 4510 L 4490 C 4501 L-MM 1 Acc 12 Osc PB 0.45 Vol 81234",
  };
  std::vector<int> sizes;
  for (const QString& text : steps) {
    SCOPED_TRACE(text.toStdString());
    chart.Title()->setText(text);
    const QImage painted = chart.toPixmap(chart.width(), chart.height()).toImage().convertToFormat(QImage::Format_RGB32);
    const QRect room = chart.Title()->rect().adjusted(140, 0, 0, 0);
    QFont expected = own;
    if (QFontMetrics(own).boundingRect(0, 0, 0, 0, Qt::TextDontClip, text).width() > room.width()) {
      int px = QFontInfo(own).pixelSize();
      for (; px > 8; --px) {
        expected.setPixelSize(px);
        if (QFontMetrics(expected).boundingRect(QRect(), Qt::TextDontClip | align, text).width() <= room.width()) break;
      }
      expected.setPixelSize(px);
    }
    sizes.push_back(QFontInfo(expected).pixelSize());
    // Too wide even at 8: its lines break between words, right of the pictures.
    const bool wraps = QFontMetrics(expected).boundingRect(QRect(), Qt::TextDontClip | align, text).width() > room.width();
    const int flags = Qt::TextDontClip | align | (wraps ? Qt::TextWordWrap : 0);
    const QRect rect = QFontMetrics(expected).boundingRect(room, flags, text);
    ASSERT_EQ(chart.TitleTextRect(), rect);
    if (sizes.back() > 8 || wraps) {
      EXPECT_GE(rect.left(), room.left()) << "the widest line beside the pictures";
      EXPECT_LE(rect.right(), room.right());
    }
    QImage reference(painted.size(), QImage::Format_ARGB32_Premultiplied);
    reference.fill(Qt::black);
    {
      QPainter p(&reference);
      p.translate(0.5, 0.5);  // as QCustomPlot's painter stands while it antialiases
      p.setFont(expected);
      p.setPen(Qt::cyan);
      p.drawText(room, flags, text);
    }
    reference = reference.convertToFormat(QImage::Format_RGB32);
    const QRect box = rect & painted.rect();
    EXPECT_EQ(painted.copy(box), reference.copy(box)) << "painted as drawText paints it";
  }
  // The steps go down, up, down to the least size, back to the own size and down again.
  EXPECT_GT(sizes[0], sizes[1]);
  EXPECT_LT(sizes[1], sizes[2]);
  EXPECT_EQ(sizes[3], 8);
  EXPECT_EQ(sizes[4], QFontInfo(own).pixelSize());
  EXPECT_EQ(sizes[5], sizes[0]);
}

}  // namespace
}  // namespace qv
