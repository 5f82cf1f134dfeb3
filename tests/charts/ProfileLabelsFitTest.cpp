// The profile charts' column labels as painted: every line of each column's info label
// lies whole inside the label (its width and its height, as the label's font measures
// them) and the label inside the chart, at the style's opening size and at a maximised
// 1280 x 800 size; the refresh button of the ten-session chart stays beside the candle
// controls through every size.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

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
