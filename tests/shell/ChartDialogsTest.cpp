// The small chart dialogs on the offscreen platform: OK and cancel of the two editors,
// their defaults and input rules, the popups' texts, the list window's empty text, the
// data window's size and the Market Navigator's order, colours and clamped count; where a
// dialog opens on desktops of other sizes than the tests' display.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QColorDialog>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTextBlock>
#include <QTextEdit>
#include <QTranslator>

#include <cstdio>
#include <optional>
#include <random>

#include "DialogPlacement.h"
#include "ShellTestKit.h"
#include "TApplication.h"
#include "TfrmAdditonalInfo.h"
#include "TfrmAlerts.h"
#include "TfrmListToShow.h"
#include "TfrmMarketNavigator.h"
#include "TfrmMedieMobili.h"
#include "TfrmShowData.h"
#include "TfrmSpecialSettings.h"
#include "util/DateTimeSerial.h"

namespace qv {
namespace {

class ChartDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override { qvtest::OffscreenApp(); }
};

void Type(QLineEdit* e, const QString& keys) {
  for (QChar c : keys) {
    const int key = c == '\b' ? static_cast<int>(Qt::Key_Backspace) : c.unicode();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, c == '\b' ? QString() : QString(c));
    QCoreApplication::sendEvent(e, &press);
  }
}

// From a record whose accelerations are zero, both acceleration edits open empty rather than
// showing "0", while the two seconds edits open at 30 and 5, and Save stays off until both
// accelerations hold a number.
TEST_F(ChartDialogsTest, PeakMonitorSettingsWithZerosAndSave) {
  TPeakMonitorSettings in;
  in.AfterClose = true;
  in.EsportaPeakMonitor = false;
  std::optional<TPeakMonitorSettings> out;
  // Execute hands the dialog back at once, and the lambda receives the finished record when a
  // button is clicked, so each check on the result comes after a click.
  auto* d = TfrmSpecialSettings::Execute(0, in, [&](const TPeakMonitorSettings& s) { out = s; });
  EXPECT_EQ(d->windowTitle(), "Peak Monitor Settings");
  EXPECT_TRUE(d->edtAcc120->text().isEmpty());
  EXPECT_TRUE(d->edtAcc10->text().isEmpty());
  EXPECT_EQ(d->edtSecondi120->text(), "30");
  EXPECT_EQ(d->edtSecondi10->text(), "5");
  EXPECT_FALSE(d->btnSalva->isEnabled());
  // Traced: of "1-2.,a5" only 1, 2 and 5 get through, giving "125". The backspace below then drops
  // the last digit, leaving "12".
  Type(d->edtAcc120, "1-2.,a5");  // digits only
  EXPECT_EQ(d->edtAcc120->text(), "125");
  Type(d->edtAcc120, "\b");
  EXPECT_EQ(d->edtAcc120->text(), "12");
  // Acc120 alone is not enough: edtAcc10 is still empty here, and Save turns on only once "7" is
  // typed into it.
  EXPECT_FALSE(d->btnSalva->isEnabled());
  Type(d->edtAcc10, "7");
  EXPECT_TRUE(d->btnSalva->isEnabled());
  d->btnSalva->click();
  ASSERT_TRUE(out);
  EXPECT_EQ(out->Confirmed, 1);
  EXPECT_EQ(out->Acc120, 12);
  EXPECT_EQ(out->Acc10, 7);
  EXPECT_EQ(out->Secondi120, 30);
  EXPECT_EQ(out->Secondi10, 5);
  // The check boxes open in their own states whatever the record held.
  EXPECT_FALSE(out->AfterClose);
  EXPECT_TRUE(out->EsportaPeakMonitor);
}

TEST_F(ChartDialogsTest, PeakMonitorSettingsCancelled) {
  // The aggregate fills the fields in declaration order; the checks below pin its first value as
  // Acc120 and its fourth as Secondi10.
  TPeakMonitorSettings in{150, 40, 20, 3, 1, true, false};
  std::optional<TPeakMonitorSettings> out;
  auto* d = TfrmSpecialSettings::Execute(0, in, [&](const TPeakMonitorSettings& s) { out = s; });
  EXPECT_EQ(d->edtAcc120->text(), "150");
  EXPECT_EQ(d->edtSecondi10->text(), "3");
  EXPECT_TRUE(d->btnSalva->isEnabled());
  // The edit made before Cancel is not copied back: the callback still runs, but with Confirmed 0
  // and Acc120 still at 150.
  d->edtAcc120->setText("9");
  d->btnAnnulla->click();
  ASSERT_TRUE(out);
  EXPECT_EQ(out->Confirmed, 0);
  EXPECT_EQ(out->Acc120, 150);
  EXPECT_TRUE(out->AfterClose);
}

// Rows not made visible are shown with their default period and colour instead of the record's
// values: row 1 ignores its 99 and shows 50, and row 2, never set, shows 200.
TEST_F(ChartDialogsTest, MovingAveragesOkAndCancel) {
  TMedieMobiliRec in;
  in.Visible[0] = true;
  in.Periodi[0] = 14;
  in.Colore[0] = 0xFF0000;
  in.Visible[1] = false;  // its row keeps 50 and red
  in.Periodi[1] = 99;
  in.Colore[1] = 0x123456;
  std::optional<TMedieMobiliRec> out;
  auto* d = TfrmMedieMobili::Execute(in, [&](const TMedieMobiliRec& r) { out = r; });
  EXPECT_TRUE(d->CheckBox[0]->isChecked());
  EXPECT_EQ(d->UDPeriodi[0]->value(), 14);
  EXPECT_EQ(d->UDPeriodi[1]->value(), 50);
  EXPECT_EQ(d->PanelColour(1), 0x0000FFu);
  EXPECT_EQ(d->UDPeriodi[2]->value(), 200);
  EXPECT_EQ(d->PanelColour(2), 0x00FF00u);
  // The spin box holds the value inside its range, so 500 comes out as 200 in Periodi[2].
  d->UDPeriodi[2]->setValue(500);  // kept inside 3 .. 200
  d->btnOk->click();
  ASSERT_TRUE(out);
  EXPECT_TRUE(out->Visible[0]);
  EXPECT_FALSE(out->Visible[1]);
  EXPECT_EQ(out->Periodi[1], 50);
  EXPECT_EQ(out->Colore[0], 0xFF0000u);
  EXPECT_EQ(out->Periodi[2], 200);

  // A second run ends with Cancel. Unlike the peak monitor editor, this dialog does not call back
  // on Cancel, so out stays empty.
  out.reset();
  d = TfrmMedieMobili::Execute(in, [&](const TMedieMobiliRec& r) { out = r; });
  d->btnAnnulla->click();
  EXPECT_FALSE(out);
}

TEST_F(ChartDialogsTest, AlertAndInfoPopups) {
  auto* alert = TfrmAlerts::Execute("FDAX\n1200 @ 21850", "Info Block Trade");
  EXPECT_EQ(alert->windowTitle(), "Info Block Trade");
  EXPECT_EQ(alert->stScandenza->text(), "FDAX\n1200 @ 21850");
  EXPECT_TRUE(alert->isVisible());
  // Each call builds a separate window, and the test deletes both of them itself.
  auto* second = TfrmAlerts::Execute("x", "y");
  EXPECT_NE(alert, second);  // a new popup each call
  delete alert;
  delete second;

  // ShowInfo replaces the earlier "old" text rather than appending to it, and it sets the title
  // from its first argument.
  auto* info = new TfrmAdditonalInfo;
  info->memInfo->setPlainText("old");
  info->ShowInfo("FDAX :Tool Percentuale", "a\nb");
  EXPECT_EQ(info->windowTitle(), "FDAX :Tool Percentuale");
  EXPECT_EQ(info->memInfo->toPlainText(), "a\nb");
  EXPECT_TRUE(info->testAttribute(Qt::WA_DeleteOnClose));
  delete info;
}

// Walks the document's blocks from begin() until the invalid block past the end, one entry per
// paragraph, so an empty trailing paragraph appears as "".
QStringList Lines(QTextEdit* rich) {
  QStringList out;
  for (QTextBlock b = rich->document()->begin(); b.isValid(); b = b.next()) out << b.text();
  return out;
}

// Takes the foreground colour of the first fragment of the 0-based block line; it only holds when
// the whole line is drawn in one colour.
QColor LineColour(QTextEdit* rich, int line) {
  const QTextBlock b = rich->document()->findBlockByNumber(line);
  return b.begin().fragment().charFormat().foreground().color();
}

TEST_F(ChartDialogsTest, ListWindow) {
  // A null list still opens the window, with the single line "Nessun elemento trovato". The global
  // frmListToShow tracks the window and is back to nullptr once both are deleted.
  auto* empty = TfrmListToShow::Execute(nullptr, "Lista Gaps", 400);
  EXPECT_EQ(Lines(empty->Rich), QStringList{"Nessun elemento trovato"});
  EXPECT_EQ(frmListToShow, empty);
  const std::vector<std::string> list{"a", "b"};
  auto* w = TfrmListToShow::Execute(&list, "Lista Gaps", 400);
  EXPECT_EQ(Lines(w->Rich), (QStringList{"a", "b"}));
  EXPECT_EQ(LineColour(w->Rich, 1), QColor(Qt::white));
  // The width is the 400 passed in; the height comes out at 200 whatever the list holds.
  EXPECT_EQ(w->width(), 400);
  EXPECT_EQ(w->height(), 200);
  EXPECT_EQ(w->windowTitle(), "Lista Gaps");
  delete empty;
  delete w;
  EXPECT_EQ(frmListToShow, nullptr);
}

TEST_F(ChartDialogsTest, DataWindow) {
  TfrmShowData d;
  d.ShowValues("Data ...", "Time\nLast", "10:00\n21850");
  EXPECT_EQ(d.memFields->toPlainText(), "Time\nLast");
  EXPECT_EQ(d.memValues->toPlainText(), "10:00\n21850");
  // Four lines with the flag set give a 250 by 175 window.
  d.FitToLines(4, true);
  EXPECT_EQ(d.width(), 250);
  EXPECT_EQ(d.height(), 175);
  // Traced at the border: 14 gives back 64 and 15 gives back 15, so the splitter's minimum sits
  // between the two.
  EXPECT_EQ(d.Splitter1CanResize(14, 64), 64);
  EXPECT_EQ(d.Splitter1CanResize(15, 64), 15);
}

// Each name stands beside its value, both whole, on one line: at the window's first
// size, at its narrowest and after a scroll of the values.
TEST_F(ChartDialogsTest, DataWindowKeepsEveryNameBesideItsValue) {
  // Both charts' texts use CRLF line ends, and every value starts with ':'; "VSI " keeps its
  // trailing space.
  struct Case {
    const char* chart;
    std::string names, values;
  } cases[] = {
      {"line", "Time\r\nLast\r\nOscill PB\r\nOS_Up\r\nMMClose\r\nOS_Down\r\nTotVolume\r\nVolume\r\nAcc.",
       ":09/12/2025 10:41:07\r\n:21850.5\r\n:0.4312\r\n:21861.25\r\n:21849.75\r\n:21838.25\r\n:123456\r\n:3\r\n:-12.5"},
      {"bars", "Time\r\nOP\r\nHI\r\nLO\r\nCL\r\nOS_Up\r\nMMClose\r\nOS_Down\r\nBVOL\r\nTVOL\r\nVSI ",
       ":09/12/25-10:41:07\r\n:1\r\n:2\r\n:3\r\n:4\r\n:5\r\n:6\r\n:7\r\n:8\r\n:9\r\n:10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chart);
    // Width 0 keeps the window's first size, and 150 squeezes it to its narrowest before it is
    // shown.
    for (const int width : {0, 150}) {
      SCOPED_TRACE(width);
      TfrmShowData d;
      d.ShowValues("FDAX", c.names, c.values);
      if (width > 0) d.resize(width, 160);
      d.show();
      // Lets the show and the resize lay the two memos out before cursor rectangles are measured.
      QCoreApplication::processEvents();
      const int lines = d.memValues->document()->blockCount();
      // The rows are compared by block number, so both memos must hold the same number of lines.
      ASSERT_EQ(d.memFields->document()->blockCount(), lines);
      // The top of the cursor rectangle at the start of block k, in viewport coordinates, so equal
      // tops mean the two lines sit on the same screen row.
      auto top = [](QPlainTextEdit* m, int k) {
        QTextCursor at(m->document()->findBlockByNumber(k));
        return m->cursorRect(at).top();
      };
      for (int k = 0; k < lines; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(top(d.memFields, k), top(d.memValues, k));
        for (QPlainTextEdit* m : {d.memFields, d.memValues}) {
          const QString line = m->document()->findBlockByNumber(k).text();
          // A line no wider than the viewport is neither wrapped nor cut off.
          EXPECT_LE(m->fontMetrics().horizontalAdvance(line), m->viewport()->width()) << line.toStdString();
        }
      }
      // Only the values are scrolled, to the bottom; the names must follow through their own
      // scroll bar and stay level with them.
      d.memValues->verticalScrollBar()->setValue(d.memValues->verticalScrollBar()->maximum());
      EXPECT_EQ(d.memFields->verticalScrollBar()->value(), d.memValues->verticalScrollBar()->value());
      EXPECT_EQ(top(d.memFields, lines - 1), top(d.memValues, lines - 1));
    }
  }
}

TEST_F(ChartDialogsTest, MarketNavigatorOrderColoursAndCount) {
  // Worked times: day + 0.6 is 14.24, + 0.75 is 18.00 and + 0.7 is 16.48. With Count 3, the rows
  // are sorted by value (7, 7, 5, 3), and only the first three are printed, in the "0.0" format.
  const DateTime day = EncodeDate(2026, 3, 2);
  RecValues v;
  v.Values = {3, 7, 5, 7};
  v.Kinds = {0, 1, 2, 0};
  v.Times = {day + 0.5, day + 0.6, day + 0.7, day + 0.75};
  v.Count = 3;
  auto* w = TfrmMarketNavigator::Execute("FDAX", {"one", "two", "three", "four"}, "0.0", v);
  const QStringList lines = Lines(w->Rich);
  // After the four header lines come a blank, the separator, a blank, then one line per counted
  // row and a trailing blank.
  EXPECT_EQ(lines, (QStringList{"one", "two", "three", "four", "", "<<<<<<>>>>>>", "", "02/03 14.24 7.0",
                                "02/03 18.00 7.0", "02/03 16.48 5.0", ""}));
  EXPECT_EQ(LineColour(w->Rich, 2), QColor(Qt::green));
  EXPECT_EQ(LineColour(w->Rich, 3), QColor(Qt::white));
  EXPECT_EQ(LineColour(w->Rich, 7), QColor(Qt::red));    // kind 1
  EXPECT_EQ(LineColour(w->Rich, 8), QColor(Qt::green));  // kind 0
  EXPECT_EQ(LineColour(w->Rich, 9), QColor(Qt::yellow));
  // The caller's rows come back sorted, equal values in their order.
  EXPECT_EQ(v.Values, (std::vector<double>{7, 7, 5, 3}));
  EXPECT_EQ(v.Kinds, (std::vector<std::int32_t>{1, 0, 2, 0}));
  delete w;

  // With a count of 0, neither the separator nor any row is written; only the header line remains.
  RecValues none{{1}, {0}, {day}, 0};
  w = TfrmMarketNavigator::Execute("X", {"a"}, "0", none);
  EXPECT_EQ(Lines(w->Rich), QStringList{"a"});
  delete w;

  // A count of 9 over two rows is held to 2, so exactly two dated lines appear.
  RecValues over{{1, 2}, {0, 0}, {day, day}, 9};  // a count past the arrays
  w = TfrmMarketNavigator::Execute("X", {}, "0", over);
  EXPECT_EQ(Lines(w->Rich).filter("02/03 ").size(), 2);
  delete w;
}

// Qt's own dialogs and buttons (the colour picker of the chart editor, the folder picker)
// in Italian, as the rest of the program; English again once the catalogue is removed.
TEST_F(ChartDialogsTest, QtsOwnDialogsSpeakItalian) {
  QTranslator italian;
  // Each test below depends on the Italian catalogue having loaded.
  ASSERT_TRUE(qv::InstallQtItalian(italian));
  auto buttonTexts = [](QWidget& dialog) {
    QStringList texts;
    // The '&' mnemonic markers are stripped so the texts can be compared as plain words.
    for (const QPushButton* b : dialog.findChildren<QPushButton*>()) texts << b->text().remove('&');
    return texts;
  };
  {
    QColorDialog colours;
    // Without the native dialog the buttons are Qt widgets, so findChildren can reach them.
    colours.setOption(QColorDialog::DontUseNativeDialog);
    EXPECT_TRUE(buttonTexts(colours).contains("Annulla")) << buttonTexts(colours).join(",").toStdString();
  }
  {
    QFileDialog files;
    files.setOption(QFileDialog::DontUseNativeDialog);
    EXPECT_TRUE(buttonTexts(files).contains("Annulla")) << buttonTexts(files).join(",").toStdString();
  }
  // The English dialog is built only after the translator is removed, which is why it shows
  // "Cancel".
  QCoreApplication::removeTranslator(&italian);
  QColorDialog english;
  english.setOption(QColorDialog::DontUseNativeDialog);
  EXPECT_TRUE(buttonTexts(english).contains("Cancel"));
}

// The comparison pickers as the main window, maximised, placed them: at 1600x1000 the third
// chart opened across the middle of the desktop, at 1280x800 the new chart maximised.
TEST(DialogFrameTest, ThePickersOpenCentredOrOffTheNewChartsToolBar) {
  // Worked example for the first case: the room's centre gives x 296 and a centred top of 251,
  // which overlaps the bar at 441..472, so the picker moves to just below it at 473. In the fifth
  // case there is no room below (732 + 497 > 999), so it goes above, ending at 699 with top 203.
  // In the sixth case neither side fits, so its top is 306, which is 800 - 494.
  const struct {
    const char* name;
    QRect room;
    QRect bar;
    QSize picker;
    QRect expected;
  } cases[] = {
      {"1600x1000, tool bar across the middle: just below it", {0, 0, 1600, 1000}, {4, 441, 892, 32}, {1007, 497},
       {296, 473, 1007, 497}},
      {"1600x1000, tool bar at the top: centred", {0, 0, 1600, 1000}, {4, 62, 892, 32}, {1007, 497},
       {296, 251, 1007, 497}},
      {"1280x800, tool bar at the top: centred", {0, 0, 1280, 800}, {4, 62, 1272, 32}, {790, 494}, {245, 153, 790, 494}},
      {"1280x800, tool bar across the middle: just below it", {0, 0, 1280, 800}, {4, 243, 892, 32}, {790, 494},
       {245, 275, 790, 494}},
      {"no room below: just above it", {0, 0, 1600, 1000}, {4, 700, 892, 32}, {1007, 497}, {296, 203, 1007, 497}},
      {"room neither side: below it, as far as the desktop lets", {0, 0, 1280, 800}, {4, 380, 892, 32}, {790, 494},
       {245, 306, 790, 494}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DialogFrame(c.picker, c.room, c.room.center(), c.bar), c.expected);
  }
}

// Any desktop, tool bar and dialog: the dialog is wholly on the desktop when it fits, never
// over the tool bar when it fits below or above it, and centred when the bar is not in the way.
TEST(DialogFrameTest, OnAnyDesktopTheDialogKeepsOffTheToolBarAndOnTheScreen) {
  // The seed is fixed and printed so that any failing draw among the 5000 can be replayed.
  const unsigned seed = 70010;
  std::printf("seed %u\n", seed);
  std::mt19937 random(seed);
  auto in = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  for (int n = 0; n < 5000; ++n) {
    const QRect room(in(-1600, 1600), in(0, 60), in(640, 2560), in(480, 1440));
    // The dialog is never larger than the room, so it can always fit wholly on the desktop.
    const QSize size(in(100, room.width()), in(100, room.height()));
    const QPoint centre(in(room.left(), room.right()), in(room.top(), room.bottom()));
    // The bar always lies vertically inside the room, but it may run past the room's right edge.
    const QRect bar(in(room.left(), room.right() - 50), in(room.top(), room.bottom() - 32), in(50, 1600), 32);
    const QRect r = DialogFrame(size, room, centre, bar);
    SCOPED_TRACE(std::to_string(n));
    ASSERT_EQ(r.size(), size);
    ASSERT_TRUE(room.contains(r));
    QRect centred(QPoint(0, 0), size);
    centred.moveCenter(centre);
    // QRect bottoms are inclusive: a dialog whose top is bar.bottom()+1 ends at
    // bar.bottom()+height, hence these two fit tests.
    const bool fitsBelow = bar.bottom() + size.height() <= room.bottom();
    const bool fitsAbove = bar.top() - size.height() >= room.top();
    // Only the rule of the case at hand is checked: a centred frame that misses the bar stays put
    // when it is on the desktop, and otherwise the frame goes below the bar first and above it
    // second.
    if (!centred.intersects(bar)) {
      // Only moved as far as the desktop asks.
      if (room.contains(centred)) {
        ASSERT_EQ(r, centred);
      }
    } else if (fitsBelow) {
      ASSERT_EQ(r.top(), bar.bottom() + 1);
    } else if (fitsAbove) {
      ASSERT_EQ(r.bottom(), bar.top() - 1);
    }
    if (centred.intersects(bar) && (fitsBelow || fitsAbove)) {
      ASSERT_FALSE(r.intersects(bar));
    }
  }
}

}  // namespace
}  // namespace qv
