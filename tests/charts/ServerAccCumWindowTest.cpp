// "Acc Cumulate 9 prodotti" in its chart window inside the main window, as painted on the
// screens a trader has (1280x800 and 1600x1000, the window at its opening size and
// maximised), at the smallest and at random sizes, the range panels shown or not: every
// mark ("Pivot") is painted, whole or its first letters, on its own level's row wherever
// the last prices trade, its centre nearer that row than any other level's, its letters on
// their own ground with no bar through them; beside the last price's box or on its ground,
// never over it: the box paints as it does alone. A last price
// between two levels stands between their rows without a red bar; every box of the window
// is one size.

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QAction>
#include <QCheckBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "ChartStyles.h"
#include "LastPriceBoxes.h"
#include "ServerWindowTestKit.h"
#include "TAppServices.h"
#include "TChart.h"
#include "TFittedText.h"
#include "TfraGAccCumulate8gg.h"
#include "TfrmContainer.h"
#include "TfrmMain.h"
#include "dispatch/ChartDefaults.h"
#include "support/PaintedPixels.h"

namespace {

using namespace qv;

// A product as the demo server analyses it: the middle of its profile and its tick.
struct TProduct {
  double centre, step;
};
// Prices of four to eight characters, as the nine columns of the demo show them.
constexpr TProduct kProducts[] = {{15000, 5},  {4200, 2},   {28000, 25}, {5000, 0.25}, {18000, 1},
                                  {39000, 5},  {2000, 0.5}, {75, 0.05},  {130, 0.05},  {14823.5, 0.25}};
constexpr int kLevels = 40;

std::string PriceText(double price) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", price);
  return text;
}

// A mark of the server's and its level, counted from the pivot's.
struct TMarkAt {
  int offset;
  std::string text;
};

// One column's profile: 40 levels around the product's middle, every fifth labelled with
// its price, the pivot's level marked "Pivot" (the longest level, or not), other levels
// with the marks given.
struct TColumn {
  TProduct product;
  int pivot = kLevels / 2;
  bool pivotLongest = true;
  std::vector<TMarkAt> marks = {{0, "Pivot"}};
  double Price(int level) const { return product.centre + (level - kLevels / 2) * product.step; }
  std::string File(const std::string& title, const std::string& stamp, std::mt19937& random) const {
    std::string t;
    for (int i = 0; i < kLevels; ++i) {
      const double shape = std::exp(-std::pow((i - kLevels / 2.0) / (kLevels / 5.0), 2));
      // At most 1400: the pivot's 2000 is the longest.
      int value = static_cast<int>(1000 * shape * (0.6 + 0.8 * static_cast<double>(random() % 1000) / 1000));
      if (i == pivot) value = pivotLongest ? 2000 : std::max(1, value / 3);
      std::string mark;
      for (const TMarkAt& m : marks)
        if (pivot + m.offset == i) mark = "|" + m.text;
      t += PriceText(Price(i)) + "|" + std::to_string(i) + "|" + std::to_string(value) + "|" + (i % 5 == 0 ? "L" : "") +
           mark + "\r\n";
    }
    return t + stamp + "\r\nProfilo " + title + "\r\n";
  }
};

class AccCumulateWindow : public qvtest::ServerWindowTest {
 protected:
  void ServeFirst() override {
    AccumulateList = {{"acc9", "Acc Cumulate 9 prodotti"}};
    for (int n = 1; n <= TfraGAccCumulate8gg::ProfileCount; ++n) AccProductList.push_back({"P" + std::to_string(n), n});
  }

  // The window as "Nuovo Grafico" opens it, its profiles drawn.
  TfraGAccCumulate8gg& Open() {
    TSelectedGraph r;
    r.Style = ACCCUM_8GG;
    r.Confirmed = true;
    SetDefaultChartSettings(r);
    r.Info.ToolBarVisible = true;
    r.Info.AccCumulatID = 0;
    r.DateTo = Now();
    window_ = TfrmContainer::Open(r, main_.get());
    EXPECT_EQ(window_->Frames.size(), 1u);
    auto* f = dynamic_cast<TfraGAccCumulate8gg*>(window_->Frames.at(0));
    EXPECT_NE(f, nullptr);
    EXPECT_TRUE(qvtest::WaitFor([&] { return f->ShownProfiles() == TfraGAccCumulate8gg::ProfileCount; }, 10000));
    return *f;
  }

  void ServeProfiles(const std::vector<TColumn>& columns, const std::string& stamp, std::mt19937& random) {
    for (std::size_t p = 0; p < columns.size(); ++p)
      http_.Serve("/ita/AccCum/" + std::to_string(p + 1) + "_acc9.txt",
                  {.body = columns[p].File("P" + std::to_string(p + 1), stamp, random)});
  }
  void ServeLastPrices(const std::vector<double>& prices) {
    std::string t;
    for (std::size_t p = 0; p < prices.size(); ++p) t += "P" + std::to_string(p + 1) + "|x|" + PriceText(prices[p]) + "\r\n";
    http_.Serve("/ita/AccCum/LastServerUpdate.txt", {.body = t});
  }
  static void ReadLastPrices(TfraGAccCumulate8gg& f) {
    qvtest::AwaitRun(*f.LastPriceDownload(), [&] { f.ReadLastServerUpdate(); });
  }
  // The main window on a screen of that size, the chart window open in it (opened at the
  // first screen) and the last prices read.
  void OnScreen(QSize screen, TfraGAccCumulate8gg*& f) {
    main_->resize(screen);
    qvtest::Pump(std::chrono::milliseconds(20));
    if (!f) f = &Open();
    ReadLastPrices(*f);
  }
  // The chart window's opening size in the main window's room.
  QSize OpeningSize() const {
    return Sub()->mdiArea()->viewport()->size().boundedTo(
        QSize(FindChartStyle(ACCCUM_8GG)->OpenWidth, FindChartStyle(ACCCUM_8GG)->OpenHeight));
  }
  // The chart window dragged as small as it goes: at its least size (which follows its
  // columns as they are laid out), inside the room the main window gives it.
  void ShowLeast() {
    for (int step = 0; step < 4 && Sub()->size() != Sub()->minimumSizeHint(); ++step)
      ShowWindow(false, Sub()->minimumSizeHint());
    EXPECT_EQ(Sub()->size(), Sub()->minimumSizeHint()) << "the least size does not settle";
    const QSize room = Sub()->mdiArea()->viewport()->size();
    EXPECT_LE(Sub()->width(), room.width());
    EXPECT_LE(Sub()->height(), room.height());
  }
  // The chart window maximised, or at size, once its columns follow.
  void ShowWindow(bool maximised, QSize size) {
    if (maximised) {
      Sub()->showMaximized();
    } else {
      Sub()->showNormal();
      Sub()->resize(size);
    }
    qvtest::Pump(std::chrono::milliseconds(400));  // the columns follow the resize once it settles
  }
};

// What the check of one painted window found.
struct TMarksSeen {
  int marks = 0;         // painted
  int besideTheBox = 0;  // on the last price's level
  int shortened = 0;     // its first letters, for want of room beside a last price's box
  int moved = 0;         // just off a last price's box, which leaves its row no room
  int leftOut = 0;       // a file's further marks a short column has no row for
};

// The marks a column always shows: the profile's own levels and the file's first dozen (the
// files here list their levels upwards).
bool AlwaysShown(const std::vector<TAccLevel>& levels, const TAccLevel& mark) {
  static const std::set<std::string> own = {"Pivot", "POC", "VAH", "VAL", "R1", "R2", "S1", "S2"};
  if (own.count(mark.Text)) return true;
  int before = 0;
  for (const TAccLevel& l : levels)
    if (l.Price < mark.Price && l.Text.find_first_not_of("0123456789.,-") != std::string::npos) ++before;
  return before < 12;
}

// Price labels of a column's axis clear of each other.
void ExpectAxisLabelsApart(TfraGAccCumulate8gg& f, int p) {
  const QCPAxis* price = f.ProfileRect(p)->axis(QCPAxis::atLeft);
  const double tall = QFontMetricsF(price->tickLabelFont()).height();
  std::optional<double> before;
  for (const double at : qSharedPointerCast<QCPAxisTickerText>(price->ticker())->ticks().keys()) {
    const double y = price->coordToPixel(at);
    if (before) { EXPECT_GE(std::abs(*before - y), tall) << "price labels over each other at " << PriceText(at); }
    before = y;
  }
}

// The last price's box with every line of its frame, no other text over it (a mark on
// its own ground stands inside it, beside its price).
void ExpectLastPriceBoxWhole(TfraGAccCumulate8gg& f, int p, const QImage& painted) {
  auto* label = qobject_cast<TFittedText*>(f.MarkerLabel(p));
  if (!label) return;
  SCOPED_TRACE("column " + std::to_string(p) + " last price " + label->text().toStdString());
  const QRectF box = label->PaintedBox();
  ASSERT_FALSE(box.isEmpty()) << "the last price left out";
  for (int k = 0; k < f.Chart()->itemCount(); ++k)
    if (auto* t = qobject_cast<TFittedText*>(f.Chart()->item(k));
        t && t != label && t->visible() && !qvtest::OnTheBoxsGround(*t, box)) {
      EXPECT_FALSE(t->PaintedBox().intersects(box)) << "\"" << t->PaintedText().toStdString() << "\" over the price";
    }
  const qvtest::TFrameLines lines = qvtest::FrameLinesPainted(painted, box, qvtest::Reddish);
  const QRect column = f.ProfileRect(p)->rect();
  EXPECT_TRUE(lines.left && lines.top) << "its left and top lines, at " << box.left() << "," << box.top();
  EXPECT_TRUE(lines.right) << "its right line, at " << box.right() << " in the column's " << column.left() << ".."
                           << column.right();
  EXPECT_TRUE(lines.bottom) << "its bottom line, at " << box.bottom() << " in the column's " << column.top() << ".."
                            << column.bottom();
}

// Every mark of the painted chart: whole in its column, on its level's row (inside the
// row's band where it fits, else centred on its level; at the pane's edge the part of the
// row inside), at a size that reads, clear of the price axis' ticks, its text painted in
// its box; the last price's box framed whole.
TMarksSeen ExpectMarksOnTheirRows(TfraGAccCumulate8gg& f) {
  TMarksSeen seen;
  TChart& chart = *f.Chart();
  const QImage painted = qvtest::Grabbed(chart);
  for (int p = 0; p < TfraGAccCumulate8gg::ProfileCount; ++p) {
    if (!f.ProfileVisible(p)) continue;
    ExpectLastPriceBoxWhole(f, p, painted);
    ExpectAxisLabelsApart(f, p);
    const std::vector<TAccLevel>& levels = f.Levels(p);
    int leftOut = 0;
    double step = 0;
    for (std::size_t i = 1; i < levels.size(); ++i)
      if (const double gap = levels[i].Price - levels[i - 1].Price; gap > 0 && (step == 0 || gap < step)) step = gap;
    const QCPAxis* price = f.ProfileRect(p)->axis(QCPAxis::atLeft);
    const QCPBarsDataContainer& marker = *f.MarkerBars(p)->data();
    for (const TAccLevel& l : levels) {
      if (l.Text.empty() || l.Text.find_first_not_of("0123456789.,-") == std::string::npos) continue;
      SCOPED_TRACE("column " + std::to_string(p) + " " + l.Text + " at " + PriceText(l.Price));
      TFittedText* mark = nullptr;
      for (int k = 0; k < chart.itemCount(); ++k)
        if (auto* t = qobject_cast<TFittedText*>(chart.item(k));
            t && t->clipAxisRect() == f.ProfileRect(p) && t->position->value() == l.Price &&
            t->text().toStdString() == l.Text)
          mark = t;
      if (!mark || mark->PaintedBox().isEmpty()) {
        EXPECT_FALSE(AlwaysShown(levels, l)) << "left out";
        ++leftOut;
        continue;
      }
      const QRectF box = mark->PaintedBox();
      ++seen.marks;
      // Its first letters or moved just off a last price's box only where the box leaves
      // its row no room for more.
      auto* last = qobject_cast<TFittedText*>(f.MarkerLabel(p));
      const QRectF lastBox = last ? last->PaintedBox() : QRectF();
      const auto [crosses, noRoom, noRoomFirst] = qvtest::RoomBesideBox(*mark, last);
      EXPECT_TRUE(qvtest::WholeOrFirstLetters(*mark)) << "\"" << mark->PaintedText().toStdString() << "\"";
      if (mark->PaintedText() != mark->text()) {
        EXPECT_TRUE(noRoom) << "shortened to \"" << mark->PaintedText().toStdString() << "\"";
        ++seen.shortened;
      }
      if (!marker.isEmpty() && marker.constBegin()->key == l.Price) ++seen.besideTheBox;
      const QRectF room = mark->PaintedRoom();
      EXPECT_TRUE(room.contains(box)) << "whole in its column";
      EXPECT_GE(mark->PaintedFont().pixelSize(), TFittedText::ReadablePixels) << "too small to read";
      EXPECT_GE(box.left(), f.ProfileRect(p)->rect().left() + price->tickLengthIn() + 1) << "the axis' ticks cut it";
      // The level's row: half a step above and below it.
      const double at = price->coordToPixel(l.Price);
      const double half = std::abs(price->coordToPixel(l.Price + step / 2) - at);
      const double h = box.height();
      const double centre = std::clamp(at, room.top() + h / 2, room.bottom() - h / 2);
      const bool onItsRow = h <= 2 * half ? box.top() >= at - half - 1 && box.bottom() <= at + half + 1
                                          : std::abs(box.center().y() - centre) <= 1;
      const bool moved = !onItsRow && noRoomFirst && qvtest::JustOffTheBox(*mark, lastBox);
      if (moved) {
        ++seen.moved;  // where its level's row leads, just off the box
      } else if (h <= 2 * half) {
        EXPECT_GE(box.top(), at - half - 1) << "over the row above: the box " << box.top() << ".." << box.bottom()
                                            << ", the row " << at - half << ".." << at + half;
        EXPECT_LE(box.bottom(), at + half + 1) << "over the row below: the box " << box.top() << ".." << box.bottom()
                                               << ", the row " << at - half << ".." << at + half;
      } else {
        EXPECT_NEAR(box.center().y(), centre, 1) << "taller than its row: centred on its level";
      }
      // Nearer its own level's row than any other level's (at the room's edge, as near as
      // the room lets it; moved off the box, its leader shows the row).
      const double c = box.center().y();
      const bool againstTheEdge = std::abs(c - centre) <= 1 && std::abs(centre - at) > 0.01;
      for (const TAccLevel& other : levels) {
        if (other.Price == l.Price || againstTheEdge || moved) continue;
        const double y = price->coordToPixel(other.Price);
        EXPECT_LT(std::abs(c - at), std::abs(c - y))
            << "painted at " << c << ", nearer the row of " << PriceText(other.Price) << " at " << y << " than its own at "
            << at;
        if (std::abs(c - at) >= std::abs(c - y)) break;
      }
      // Its letters on their own ground: no bar through them.
      const QRect inner = box.adjusted(1, 1, -1, -1).toAlignedRect();
      EXPECT_EQ(qvtest::PixelsNear(painted, inner, QColor(0x00, 0x80, 0xFF), 60), 0) << "a bar through \""
                                                                                    << mark->PaintedText().toStdString() << "\"";
      EXPECT_EQ(qvtest::PixelsNear(painted, inner, QColor(0xFF, 0x00, 0x00), 60), 0) << "the red bar through \""
                                                                                    << mark->PaintedText().toStdString() << "\"";
      // Painted where it says: text in the box, unlike the box's ground.
      const QRect in = box.toAlignedRect();
      EXPECT_GE(qvtest::PixelsUnlike(painted, in, qvtest::DominantColour(painted, in), qvtest::kReadableDistance),
                qvtest::kTextPixels)
          << "no text painted in its box " << box.x() << "," << box.y() << " " << box.width() << "x" << box.height();
    }
    // What is left out, the column says: whole, on its own ground, over no mark.
    SCOPED_TRACE("column " + std::to_string(p));
    seen.leftOut += leftOut;
    auto* note = qobject_cast<TFittedText*>(f.LeftOutNote(p));
    EXPECT_EQ(note != nullptr, leftOut > 0) << leftOut << " marks left out";
    if (!note) continue;
    EXPECT_EQ(note->text(), leftOut == 1 ? QString("1 livello non mostrato") : QString("%1 livelli non mostrati").arg(leftOut));
    const QRectF at = note->PaintedBox();
    EXPECT_FALSE(at.isEmpty()) << "the note left out";
    if (at.isEmpty()) continue;
    EXPECT_EQ(note->PaintedText(), note->text());
    EXPECT_GE(note->PaintedFont().pixelSize(), TFittedText::ReadablePixels) << "too small to read";
    EXPECT_TRUE(f.ProfileRect(p)->rect().contains(at.toAlignedRect())) << "cut by its column";
    EXPECT_GE(qvtest::PixelsUnlike(painted, at.toAlignedRect(), Qt::white, qvtest::kReadableDistance), qvtest::kTextPixels)
        << "no text painted";
    for (int k = 0; k < chart.itemCount(); ++k)
      if (auto* t = qobject_cast<TFittedText*>(chart.item(k)); t && t != note && t->clipAxisRect() == f.ProfileRect(p)) {
        EXPECT_FALSE(t->PaintedBox().intersects(at)) << "over \"" << t->text().toStdString() << "\"";
      }
  }
  return seen;
}

TEST_F(AccCumulateWindow, EveryMarkStaysOnItsLevelsRowOnEveryScreenWhereverTheLastPricesTrade) {
  const char* replay = std::getenv("QV_MARKS_SEED");
  const unsigned seed = replay ? static_cast<unsigned>(std::stoul(replay)) : std::random_device{}();
  std::cout << "marks seed " << seed << " (QV_MARKS_SEED replays it)\n";
  std::mt19937 random(seed);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };

  // Round 0 is the demo's: the pivot in the middle, the longest, every last price on it.
  // Then at random: the pivot anywhere (the first and last levels too), the longest or
  // not; each last price on the pivot, beside it, on a labelled level, between levels.
  auto columnsFor = [&](int round) {
    std::vector<TColumn> columns;
    for (int p = 0; p < TfraGAccCumulate8gg::ProfileCount; ++p) {
      TColumn c;
      c.product = kProducts[round == 0 ? p : pick(static_cast<int>(std::size(kProducts)))];
      if (round > 0) {
        const int where = pick(4);
        c.pivot = where == 0 ? 0 : where == 1 ? kLevels - 1 : where == 2 ? kLevels / 2 : pick(kLevels);
        c.pivotLongest = pick(3) != 0;
      }
      columns.push_back(c);
    }
    return columns;
  };
  auto lastPricesFor = [&](int round, const std::vector<TColumn>& columns) {
    std::vector<double> prices;
    for (const TColumn& c : columns) {
      const int where = round == 0 ? 0 : pick(5);
      const int level = where == 3 ? pick(kLevels / 5) * 5 : std::clamp(c.pivot + (where == 1 ? 1 : where == 2 ? -1 : 0), 0, kLevels - 1);
      // A quarter of a step off the level: a longer text, the same level.
      prices.push_back(c.Price(level) + (where == 4 ? c.product.step / 4 : 0));
    }
    return prices;
  };

  std::vector<TColumn> columns = columnsFor(0);
  ServeProfiles(columns, "s0", random);
  ServeLastPrices(lastPricesFor(0, columns));
  TfraGAccCumulate8gg* f = nullptr;
  int besideTheBox = 0;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    if (round > 0) {
      columns = columnsFor(round);
      ServeProfiles(columns, "s" + std::to_string(round), random);
      ServeLastPrices(lastPricesFor(round, columns));
      qvtest::AwaitRun(*f->ProfileDownload(), [&] { f->BitBtn1Click(); });
      ASSERT_EQ(f->ProfileStamps[0], "s" + std::to_string(round));
    }
    for (const QSize screen : {QSize(1280, 800), QSize(1600, 1000)}) {
      SCOPED_TRACE(std::to_string(screen.width()) + "x" + std::to_string(screen.height()));
      OnScreen(screen, f);
      const QSize room = Sub()->mdiArea()->viewport()->size();
      const QSize sizes[] = {OpeningSize(), room, QSize(600 + pick(room.width() - 599), 450 + pick(room.height() - 449))};
      for (std::size_t s = 0; s < std::size(sizes); ++s) {
        SCOPED_TRACE(s == 0 ? "opening size" : s == 1 ? "maximised" : "at random");
        ShowWindow(s == 1, sizes[s]);
        const TMarksSeen seen = ExpectMarksOnTheirRows(*f);
        EXPECT_EQ(seen.marks, TfraGAccCumulate8gg::ProfileCount);
        besideTheBox += seen.besideTheBox;
      }
    }
  }
  EXPECT_GE(besideTheBox, 12) << "the last prices on the marks' levels: the case is not shown";
}

// The server's marks around each pivot and every last price a level, then half a level,
// above its pivot, as a trader saw the marks cover the red boxes, then vanish beside them:
// on both screens, at the opening size and maximised, each box paints as it does alone (no
// mark, no mark's ground, no frame over any pixel of it), its whole text inside its frame's
// four lines, every box at one size; every mark is there, whole or its first letters (giving
// way only where its row crosses a box). A price half a level up stands between its two
// levels' rows, with no red bar; a price on a level has its bar.
TEST_F(AccCumulateWindow, EveryMarkIsFoundAndNoneCoversALastPriceOnAnyScreen) {
  std::mt19937 random(89);
  const std::vector<TMarkAt> demo = {{10, "R2"},   {5, "R1"},   {4, "VAH"}, {2, "POC"},
                                     {0, "Pivot"}, {-3, "VAL"}, {-5, "S1"}, {-10, "S2"}};
  // The demo's and five more of a server that marks weekly and seven-day levels too: the
  // file's thirteenth mark (H7, the highest) is the only one a short column may leave out.
  std::vector<TMarkAt> thirteen = demo;
  thirteen.insert(thirteen.end(), {{15, "R3"}, {17, "H7"}, {7, "W1"}, {-17, "L7"}, {-15, "S3"}});
  std::vector<TColumn> columns(TfraGAccCumulate8gg::ProfileCount);
  TfraGAccCumulate8gg* f = nullptr;
  int crowded = 0;  // marks whose level lies across a box's rows
  int gaveWay = 0;  // marks shortened or moved off their rows for a box (the kit's own tests show it)
  // The window as a trader sizes it; at its least size, dragged as small as it goes.
  struct TView {
    const char* name;
    bool maximised, least, panels;
  };
  const TView opening = {"opening size", false, false, false}, maximised = {"maximised", true, false, false},
              least = {"least size", false, true, false}, panels = {"opening size, range panels on", false, false, true};
  struct TMarksCase {
    const char* name;
    const std::vector<TMarkAt>& marks;
    std::vector<double> above;  // the last prices, in levels above each pivot
    std::vector<TView> views;
  };
  const TMarksCase cases[] = {{"the demo's eight marks", demo, {1.0, 0.5}, {opening, maximised, least, panels}},
                              {"thirteen marks", thirteen, {0.5}, {opening, maximised, least}}};
  for (const TMarksCase& mc : cases) {
    SCOPED_TRACE(mc.name);
    const std::vector<TMarkAt>& marks = mc.marks;
    for (int p = 0; p < TfraGAccCumulate8gg::ProfileCount; ++p) {
      columns[static_cast<std::size_t>(p)].product = kProducts[p];
      columns[static_cast<std::size_t>(p)].marks = marks;
    }
    ServeProfiles(columns, mc.name, random);
    if (f) qvtest::AwaitRun(*f->ProfileDownload(), [&] { f->BitBtn1Click(); });
    for (const double above : mc.above) {
      SCOPED_TRACE(above == 1 ? "a level above the pivot" : "half a level above the pivot");
      std::vector<double> prices;
      for (const TColumn& c : columns) prices.push_back(c.Price(c.pivot) + above * c.product.step);
      ServeLastPrices(prices);
      for (const QSize screen : {QSize(1280, 800), QSize(1600, 1000)}) {
        SCOPED_TRACE(std::to_string(screen.width()) + "x" + std::to_string(screen.height()));
        OnScreen(screen, f);
        for (const TView& view : mc.views) {
          SCOPED_TRACE(view.name);
          auto* all = window_->findChild<QAction*>("mnuAll");
          ASSERT_NE(all, nullptr);
          if (all->isChecked() != view.panels) all->trigger();
          ShowWindow(view.maximised, OpeningSize());
          if (view.least) ShowLeast();
          const TMarksSeen seen = ExpectMarksOnTheirRows(*f);
          EXPECT_EQ(seen.marks + seen.leftOut, TfraGAccCumulate8gg::ProfileCount * static_cast<int>(marks.size()));
          // Every mark of the demo shows; of more, maximised too.
          if (marks.size() <= 12 || view.maximised) { EXPECT_EQ(seen.leftOut, 0) << "marks left out"; }
          gaveWay += seen.shortened + seen.moved;
          TChart& chart = *f->Chart();
          const QImage painted = qvtest::Grabbed(chart);
          std::set<int> sizes;
          for (int p = 0; p < TfraGAccCumulate8gg::ProfileCount; ++p) {
            const double last = prices[static_cast<std::size_t>(p)];
            SCOPED_TRACE("column " + std::to_string(p) + " last price " + PriceText(last));
            auto* box = qobject_cast<TFittedText*>(f->MarkerLabel(p));
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->text().toStdString(), PriceText(last));
            const QRectF at = box->PaintedBox();
            ASSERT_FALSE(at.isEmpty()) << "left out";
            sizes.insert(box->PaintedFont().pixelSize());
            EXPECT_TRUE(box->PaintedRoom().contains(at)) << "whole in its column";
            EXPECT_GE(at.width() + 0.5, QFontMetricsF(box->PaintedFont()).horizontalAdvance(box->text()) + 6)
                << "its whole text";
            const qvtest::TFrameLines lines = qvtest::FrameLinesPainted(painted, at, qvtest::Reddish);
            EXPECT_TRUE(lines.left && lines.top && lines.right && lines.bottom)
                << "frame lines left " << lines.left << " top " << lines.top << " right " << lines.right << " bottom "
                << lines.bottom;
            // On its level with that level's bar; half a level up between the two levels' rows,
            // with no bar: the red of the column outside the box.
            const TColumn& c = columns[static_cast<std::size_t>(p)];
            const QCPAxis* price = f->ProfileRect(p)->axis(QCPAxis::atLeft);
            const double below = price->coordToPixel(c.Price(c.pivot)), up = price->coordToPixel(c.Price(c.pivot + 1));
            if (above < 1 && below - up > 4) {
              EXPECT_GT(at.center().y(), up + 1) << "on the row above";
              EXPECT_LT(at.center().y(), below - 1) << "on the pivot's row";
            }
            EXPECT_NEAR(at.center().y(), price->coordToPixel(last), 1.5) << "where it trades";
            EXPECT_EQ(f->MarkerBars(p)->data()->isEmpty(), above < 1) << "a red bar only to a level";
            QImage column = painted.copy(f->ProfileRect(p)->rect());
            QPainter blank(&column);
            blank.fillRect(at.translated(-f->ProfileRect(p)->rect().topLeft()).adjusted(-1, -1, 2, 2), Qt::white);
            blank.end();
            const int bar = qvtest::PixelsNear(column, column.rect(), QColor(0xFF, 0, 0), 60);
            // A bar of a pixel or more: in the smallest columns a level is thinner.
            if (below - up > 2) { EXPECT_EQ(bar > 0, above == 1) << bar << " red pixels outside the box"; }
            // Every other text hidden but a mark on the box's own ground: the box alone.
            std::vector<TFittedText*> hidden;
            for (int k = 0; k < chart.itemCount(); ++k) {
              auto* t = qobject_cast<TFittedText*>(chart.item(k));
              if (!t || t == box || !t->visible() ||
                  (t->clipAxisRect() == box->clipAxisRect() && qvtest::OnTheBoxsGround(*t, at)))
                continue;
              t->setVisible(false);
              hidden.push_back(t);
            }
            chart.replot(QCustomPlot::rpImmediateRefresh);
            const QImage alone = qvtest::Grabbed(chart);
            for (TFittedText* t : hidden) t->setVisible(true);
            chart.replot(QCustomPlot::rpImmediateRefresh);
            const QRect region = at.toAlignedRect().adjusted(-1, -1, 2, 2) & painted.rect();
            int differ = 0;
            for (int y = region.top(); y <= region.bottom(); ++y)
              for (int x = region.left(); x <= region.right(); ++x) differ += painted.pixel(x, y) != alone.pixel(x, y) ? 1 : 0;
            std::string over;
            for (TFittedText* t : hidden)
              if (t->PaintedBox().intersects(QRectF(region))) over += " \"" + t->text().toStdString() + "\"";
            EXPECT_EQ(differ, 0) << "pixels of the box painted over by" << over;
            EXPECT_GE(qvtest::PixelsNear(alone, at.toAlignedRect().adjusted(2, 2, -2, -2), QColor(0xFF, 0, 0), 250),
                      qvtest::kTextPixels)
                << "no red text in the box";
            // A mark gives way (shortened or moved) only where its row crosses the box.
            for (TFittedText* t : hidden) {
              if (t->clipAxisRect() != box->clipAxisRect() ||
                  t->text().toStdString().find_first_not_of("0123456789.,-") == std::string::npos)
                continue;
              const double levelY = t->position->pixelPosition().y();
              const double reach = QFontMetricsF(t->PaintedFont()).height() / 2 + 1;
              const bool across = levelY > at.top() - reach - 6 && levelY < at.bottom() + reach + 6;
              crowded += across ? 1 : 0;
              if (!across) {
                EXPECT_FALSE(t->PaintedBox().isEmpty()) << "\"" << t->text().toStdString() << "\" left out";
                EXPECT_EQ(t->PaintedText(), t->text()) << "shortened";
              }
            }
          }
          EXPECT_EQ(sizes.size(), 1u) << "last prices in " << sizes.size() << " sizes, from " << *sizes.begin()
                                      << " to " << *sizes.rbegin() << " pixels";
        }
      }
    }
  }
  std::cout << "marks across a box's rows: " << crowded << ", giving way: " << gaveWay << "\n";
  EXPECT_GE(crowded, 72) << "the marks around the last prices: the case is not shown";
  // The columns leave the marks crossing a box room beside it: none need give way there.

  // Maximised, a price update moves no column, wherever the prices go: half a level below
  // each pivot, a level and 2.5 levels above, beyond the profile's top; where nine columns
  // fit a row, one row.
  for (const QSize screen : {QSize(1280, 800), QSize(1600, 1000)}) {
    SCOPED_TRACE(std::to_string(screen.width()) + "x" + std::to_string(screen.height()) + " maximised");
    OnScreen(screen, f);
    ShowWindow(true, OpeningSize());
    std::vector<QPointF> places;
    for (const double above : {-0.5, 1.0, 2.5, 25.0}) {
      SCOPED_TRACE(std::to_string(above) + " levels above the pivots");
      std::vector<double> prices;
      for (const TColumn& c : columns) prices.push_back(c.Price(c.pivot) + above * c.product.step);
      ServeLastPrices(prices);
      ReadLastPrices(*f);
      qvtest::Pump(std::chrono::milliseconds(400));  // the columns follow the prices once they settle
      std::vector<QPointF> now;
      for (int p = 0; p < TfraGAccCumulate8gg::ProfileCount; ++p) now.push_back(f->ProfileRect(p)->outerRect().topLeft());
      if (places.empty()) places = now;
      for (std::size_t p = 0; p < now.size(); ++p) {
        EXPECT_EQ(now[p], places[p]) << "column " << p << " moved";
      }
      const TMarksSeen seen = ExpectMarksOnTheirRows(*f);
      EXPECT_EQ(seen.leftOut, 0) << "marks left out";
    }
    std::set<double> rows;
    for (const QPointF& at : places) rows.insert(at.y());
    if (screen.width() == 1600) { EXPECT_EQ(rows.size(), 1u) << "nine columns in " << rows.size() << " rows"; }
  }
}

// With the legend's "Selezione utente" on, the range panels stand below the chart's drawing
// tools, whole: on both screens, at the opening size and maximised, the tool strip paints as
// it does without the panels (no panel pixel over it), and each panel shows whole where it
// stands, its frame's top line, its check box and its caption included.
TEST_F(AccCumulateWindow, TheRangePanelsStandWholeBelowTheDrawingTools) {
  std::mt19937 random(93);
  std::vector<TColumn> columns;
  std::vector<double> prices;
  for (int p = 0; p < TfraGAccCumulate8gg::ProfileCount; ++p) {
    TColumn c;
    c.product = kProducts[p];
    prices.push_back(c.Price(c.pivot + 1));
    columns.push_back(c);
  }
  ServeProfiles(columns, "s0", random);
  ServeLastPrices(prices);
  TfraGAccCumulate8gg* f = nullptr;
  for (const QSize screen : {QSize(1280, 800), QSize(1600, 1000)}) {
    SCOPED_TRACE(std::to_string(screen.width()) + "x" + std::to_string(screen.height()));
    OnScreen(screen, f);
    auto* all = window_->findChild<QAction*>("mnuAll");
    ASSERT_NE(all, nullptr);
    if (!all->isChecked()) all->trigger();
    for (const bool maximised : {false, true}) {
      SCOPED_TRACE(maximised ? "maximised" : "opening size");
      ShowWindow(maximised, OpeningSize());
      TChart& chart = *f->Chart();
      // The strip of drawing tools at the chart's top left.
      QRect strip;
      for (const char* name : {"ImgHideToolB", "ImgShowToolB", "Panel14", "ImgTrendNO", "ImgTrendSI"})
        if (auto* tool = chart.findChild<QWidget*>(name, Qt::FindDirectChildrenOnly); tool && tool->isVisible())
          strip |= tool->geometry();
      ASSERT_FALSE(strip.isEmpty()) << "no tools shown";
      const QImage painted = qvtest::Grabbed(chart);
      for (QWidget* panel : f->RangePanels) panel->hide();
      const QImage without = qvtest::Grabbed(chart);
      for (QWidget* panel : f->RangePanels) panel->show();
      int differ = 0;
      for (int y = strip.top(); y <= strip.bottom(); ++y)
        for (int x = strip.left(); x <= strip.right(); ++x)
          differ += painted.pixel(x, y) != without.pixel(x, y) ? 1 : 0;
      EXPECT_EQ(differ, 0) << "pixels of the drawing tools painted over";
      for (std::size_t p = 0; p < f->RangePanels.size(); ++p) {
        QWidget* panel = f->RangePanels[p];
        SCOPED_TRACE(panel->objectName().toStdString());
        ASSERT_TRUE(panel->isVisible());
        const QRect at = panel->geometry();
        EXPECT_FALSE(at.intersects(strip)) << "over the drawing tools";
        EXPECT_TRUE(chart.rect().contains(at)) << "cut by the chart's edge";
        EXPECT_EQ(painted.copy(at), panel->grab().toImage()) << "the chart shows the panel whole where it stands";
        // Its frame's top line, along its width.
        int line = 0;
        for (int x = at.left() + 1; x < at.right(); ++x)
          line += painted.pixelColor(x, at.top()).lightness() < 100 ? 1 : 0;
        EXPECT_GE(line, at.width() - 3) << "its top line";
        // The check box and its caption at their whole size, inside the frame.
        const QCheckBox* check = f->RangeChecks[p];
        EXPECT_GE(check->height(), check->sizeHint().height()) << "its check box cut";
        EXPECT_GE(check->width(), check->sizeHint().width()) << "its caption cut";
        EXPECT_TRUE(panel->contentsRect().contains(check->geometry())) << "its check box over the frame";
        const QRect caption = check->geometry().translated(at.topLeft());
        EXPECT_GE(qvtest::PixelsUnlike(painted, caption, qvtest::DominantColour(painted, caption),
                                       qvtest::kReadableDistance),
                  qvtest::kTextPixels)
            << "no caption painted";
      }
    }
  }
}

}  // namespace

