// The scroll bar under a live chart: its range and value follow at once, but it is
// painted only when its handle or ends look different, and while held not before its
// release.
#include <gtest/gtest.h>

#include "TViewScrollBar.h"
#include "support/EventLoop.h"
#include "support/GuiApp.h"
#include "support/PaintCounter.h"

namespace qv {
namespace {

struct ScrollBarFixture : ::testing::Test {
  void SetUp() override {
    bar.resize(600, 14);
    bar.setPageStep(5);
    bar.setRange(250, 30000);
    bar.setValue(30000);
    bar.show();
    qvtest::Pump(std::chrono::milliseconds(30));
    paints.Clear();
  }
  // A live bar close: the range grows by one, the view stays at the end.
  void Close() {
    bar.setRange(bar.minimum(), bar.maximum() + 1);
    bar.setValue(bar.maximum());
  }
  const bool app = (qvtest::GuiApp(), true);
  TViewScrollBar bar{Qt::Horizontal};
  qvtest::PaintCounter paints{&bar};
};

TEST_F(ScrollBarFixture, ClosesThatMoveTheHandleLessThanAPixelAreNotPainted) {
  for (int k = 0; k < 20; ++k) {
    Close();
    qvtest::Pump(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(bar.maximum(), 30020);
  EXPECT_EQ(bar.value(), 30020);
  EXPECT_EQ(paints.Of(&bar), 0);
  // A range a fraction of the old one: a longer handle, painted once.
  bar.setRange(250, 260);
  qvtest::Pump(std::chrono::milliseconds(30));
  EXPECT_EQ(paints.Of(&bar), 1);
  // Off the end: the handle and its end change.
  bar.setValue(255);
  qvtest::Pump(std::chrono::milliseconds(30));
  EXPECT_EQ(paints.Of(&bar), 2);
}

// A pressed arrow or handle repaints only its own rectangle: a handle it moved is painted
// again whole, at its new place, not left where the last whole paint put it.
TEST_F(ScrollBarFixture, AHandleMovedUnderAPartialPaintIsPaintedWhereItIs) {
  bar.setRange(250, 260);
  bar.setValue(260);
  qvtest::Pump(std::chrono::milliseconds(30));
  paints.Clear();
  bar.setValue(255);
  bar.repaint(QRect(0, 0, bar.height(), bar.height()));  // the arrow, as its press paints it
  qvtest::Pump(std::chrono::milliseconds(30));
  EXPECT_EQ(paints.Of(&bar), 2) << "the arrow's paint, then the whole bar's";
}

TEST_F(ScrollBarFixture, AHeldBarTakesItsChangesAndPaintsThemAtItsRelease) {
  struct Case {
    const char* name;
    int maximum;  // set while held
    int paintsAtRelease;
  };
  const Case cases[] = {{"a longer handle", 260, 1}, {"less than a pixel", 30001, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bar.setRange(250, 30000);
    bar.setValue(30000);
    qvtest::Pump(std::chrono::milliseconds(30));
    paints.Clear();
    bar.Hold();
    bar.setRange(250, c.maximum);
    bar.setValue(c.maximum);
    qvtest::Pump(std::chrono::milliseconds(30));
    EXPECT_EQ(bar.value(), c.maximum);
    EXPECT_EQ(paints.Of(&bar), 0);
    bar.Release();
    EXPECT_FALSE(bar.Held());
    qvtest::Pump(std::chrono::milliseconds(30));
    EXPECT_EQ(paints.Of(&bar), c.paintsAtRelease);
  }
}

}  // namespace
}  // namespace qv
