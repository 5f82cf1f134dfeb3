// The daily-comparison symbol pickers on the offscreen platform: the limit of 20, the
// moves and copies of each side, category changes, the spread's validation, presets from
// a record, OK and cancel through the completion call; and the records through the
// DP_ keys of a chart window's section in WindowsInfo.txt.

#include <gtest/gtest.h>

#include <QScreen>

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QMouseEvent>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QToolButton>
#include <functional>
#include <memory>

#include "FrameServices.h"
#include "ProfileLayout.h"
#include "QtDates.h"
#include "ShellTestKit.h"
#include "TfraListaQorv.h"
#include "TfrmListDailySpread.h"
#include "TfrmListPercSinottico.h"
#include "core/TempAppPath.h"
#include "dispatch/SymbolMaster.h"
#include "support/PaintedPixels.h"
#include "util/DateTimeSerial.h"
#include "util/Ini.h"

namespace {

using namespace qv;

struct FixedClock : IClock {
  DateTime now = EncodeDateTime(2026, 3, 2, 10, 0, 0, 0);
  DateTime Now() const override { return now; }
};

TRecSymbol Symbol(const std::string& code, std::uint8_t recorded, std::uint8_t contract) {
  TRecSymbol s;
  s.CodDB = code;
  s.ReqToIB = recorded;
  s.SecIB = contract;
  return s;
}

std::shared_ptr<std::vector<std::string>> List(std::vector<std::string> v) {
  return std::make_shared<std::vector<std::string>>(std::move(v));
}

// The record as a chart window of style keeps it in its section of a WindowsInfo.txt
// file, read back on day today.
TDailyPercInfo ThroughWindowKeys(const TDailyPercInfo& info, GStyle style, DateTime today) {
  // Builds the chart window's record around info, under the key "W" plus the style's number, and
  // saves it to WindowsInfo.txt in the temporary saved-files folder. It then loads that file into
  // a fresh IniFile, so only what the file holds comes back. The record is read on day today,
  // which an "end date today" record's DP_DateTo follows.
  TInfoForm window;
  window.WindowKey = "W" + std::to_string(style);
  window.Type = style;
  window.DailyPerc = info;
  const std::string file = qv::TmpSavedFilesDir + "WindowsInfo.txt";
  SaveWindowInfo(window, true, file);
  IniFile ini;
  ini.Load(file);
  return ReadWindowInfo(ini, window.WindowKey, today).Info.DailyPerc;
}

// The fixture starts the offscreen application and a temporary program folder with its defaults.
// It sends status messages to status_ and installs the fixed clock as the engine's clock. It
// empties the symbol master before and after each test, so each test lists only the instruments it
// adds.
class Pickers : public ::testing::Test {
 protected:
  void SetUp() override {
    qvtest::OffscreenApp();
    dir_.SetDefaults();
    SetReportSink(&status_);
    EngineServices services;
    services.Clock = &clock_;
    InstallEngineServices(services);
    ClearSymbolMaster();
  }
  void TearDown() override {
    // picker_ is null once Qt has deleted the dialog. The close and the flush of deferred deletes
    // remove the last picker before the engine services are set back to an empty set.
    if (picker_) picker_->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    InstallEngineServices(EngineServices{});
    ClearSymbolMaster();
  }
  // n recorded futures "F00".."Fnn" and a few others.
  void Master(int futures) {
    for (int i = 0; i < futures; ++i) {
      char code[16];
      std::snprintf(code, sizeof code, "F%02d", i);
      SymbolMaster.push_back(Symbol(code, 1, 2));
    }
    SymbolMaster.push_back(Symbol("AAPL", 0, 0));
    SymbolMaster.push_back(Symbol("EURUSD", 0, 4));
  }
  // An ASSERT inside this void helper ends only the helper, not the test. The entry must match the
  // text exactly and appear once.
  static void Highlight(QListWidget* list, const QString& text) {
    const auto found = list->findItems(text, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << text.toStdString();
    list->setCurrentItem(found.first());
  }
  template <class P>
  P* Open(TDailyPercInfo& info) {
    // Each picker opens at 40,50 with caller_ as the owner of its completion. Every completion
    // appends its ok flag to results_, so tests can check the order of OK and cancel outcomes. The
    // dialog is kept in picker_ for closing later.
    auto* p = P::Execute(info, 40, 50, &caller_, [this](bool ok) { results_.push_back(ok); });
    picker_ = p;
    return p;
  }

  // Temporary program folder, torn down with the fixture; SetUp fills it with defaults.
  qvtest::TempAppPath dir_;
  // Collects the messages the pickers report; HasMessage checks for a given text.
  qvtest::StatusLog status_;
  FixedClock clock_;
  QObject caller_;
  std::vector<bool> results_;
  // Held through the base class, so both pickers fit; the QPointer turns null when the dialog is
  // deleted.
  QPointer<TfrmListDailyBase> picker_;
};

// ---- percent picker ---------------------------------------------------------------------

TEST_F(Pickers, PercentPickerStartsWithEveryInstrumentAndTheDefaults) {
  // Two futures give four instruments. The list is alphabetical: recorded futures carry
  // "-Historical", and the others keep their bare code.
  Master(2);
  TDailyPercInfo info;
  auto* p = Open<TfrmListPercSinottico>(info);
  EXPECT_TRUE(p->isModal());
  EXPECT_EQ(p->windowTitle(), "Selezione Titoli per grafico Daily % Sinottico...");
  EXPECT_EQ(TfraListaQorv::Texts(p->fraListaTitoli->lstTitDisp),
            QStringList({"AAPL", "EURUSD", "F00-Historical", "F01-Historical"}));
  EXPECT_EQ(TfraListaQorv::Texts(p->fraBenchMark->lstTitDisp), TfraListaQorv::Texts(p->fraListaTitoli->lstTitDisp));
  // The clock reads 2 March 2026, so the default range runs from 31 January, thirty days back, to
  // today, and the default title carries today's date.
  EXPECT_EQ(p->cmbTitDisp->currentText(), "All");
  EXPECT_EQ(p->cmbTitDisp->count(), 14);
  EXPECT_EQ(p->dtFrom->date(), QDate(2026, 1, 31));
  EXPECT_EQ(p->dtTo->date(), QDate(2026, 3, 2));
  EXPECT_TRUE(p->chkDtToday->isChecked());
  EXPECT_EQ(p->edtTitoloFinestra->text(), "Daily % Sinottico 02/03/2026");
  // The instruments side offers ">>". The benchmark side does not, because its box takes one entry
  // (see BenchmarkBoxHoldsOneEntry).
  EXPECT_FALSE(p->fraListaTitoli->UpDPeriodi->isVisible());
  EXPECT_TRUE(p->fraListaTitoli->btnAddAll->isVisible());
  EXPECT_FALSE(p->fraBenchMark->btnAddAll->isVisible());
  // Dates as every date of the program shows them, whatever the system's language.
  EXPECT_EQ(p->dtFrom->text(), "31/01/2026");
  EXPECT_EQ(p->dtTo->text(), "02/03/2026");
  // Where a desktop puts a dialog (here, with no main window, the screen's middle), not at
  // the caller's corner.
  const QRect room = p->screen()->availableGeometry();
  // The dialog is centred horizontally within one pixel, and its frame lies wholly inside the
  // screen's free area.
  EXPECT_LE(std::abs(p->frameGeometry().center().x() - room.center().x()), 1);
  EXPECT_NE(p->pos(), QPoint(40, 50));
  EXPECT_TRUE(room.contains(p->frameGeometry()));
}

// On a desktop in English the date pickers' calendars name months and days in Italian,
// as the rest of the program does; the program's own locale, which numbers follow, and
// the dialog's other widgets keep the desktop's.
TEST_F(Pickers, DatePickersCalendarsSpeakItalianAndNumbersKeepTheirFormat) {
  // setDefault changes the locale for the whole process, so the old one is kept and put back
  // below. Otherwise later tests would run in English.
  const QLocale before = QLocale();
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  // The number is formatted before the picker opens, to show that opening it leaves the program's
  // locale alone.
  const QString number = QLocale().toString(1234.5, 'f', 1);
  Master(2);
  TDailyPercInfo info;
  auto* p = Open<TfrmListPercSinottico>(info);
  p->show();
  // Everything each calendar showed is gathered first and checked only after the dialog is closed
  // and the locale restored. That way the restore runs whatever the checks find.
  struct Shown {
    QString month, firstDay, text;
    bool visible = false;
  };
  std::vector<Shown> shown;
  for (QDateEdit* picker : {p->dtFrom, p->dtTo}) {
    // A November date makes the calendar's month name one whose Italian and English forms differ.
    picker->setDate(QDate(2026, 11, 14));
    // The calendar, as a trader opens it: a click on the picker's arrow.
    const QPointF arrow(picker->width() - 6, picker->height() / 2);
    QMouseEvent press(QEvent::MouseButtonPress, arrow, picker->mapToGlobal(arrow), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(picker, &press);
    QCalendarWidget* calendar = picker->calendarWidget();
    Shown s;
    s.text = picker->text();
    if (calendar) {
      s.visible = calendar->isVisible();
      // These object names belong to Qt's calendar widget. If a child is not found, its field
      // stays empty and the checks below fail rather than crash.
      if (auto* month = calendar->findChild<QToolButton*>("qt_calendar_monthbutton")) s.month = month->text();
      if (auto* days = calendar->findChild<QTableView*>("qt_calendar_calendarview"))
        s.firstDay = days->model()->index(0, 1).data().toString();
      // The popup is hidden so the second picker's calendar opens on its own.
      calendar->window()->hide();
    }
    shown.push_back(s);
  }
  const QLocale after = QLocale();
  // The spinner's locale is read while the dialog still exists. It stands for the dialog's widgets
  // other than the calendars.
  const QLocale others = p->fraListaTitoli->UpDPeriodi->locale();
  const QString afterNumber = after.toString(1234.5, 'f', 1);
  p->close();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QLocale::setDefault(before);

  for (const Shown& s : shown) {
    EXPECT_TRUE(s.visible);
    EXPECT_EQ(s.month.toStdString(), "novembre");
    EXPECT_EQ(s.firstDay.toStdString(), "lun");  // and the week starts on Monday
    EXPECT_EQ(s.text.toStdString(), "14/11/2026");
  }
  EXPECT_EQ(after.language(), QLocale::English);
  EXPECT_EQ(afterNumber, number);
  EXPECT_EQ(afterNumber.toStdString(), "1,234.5");
  EXPECT_EQ(others.language(), QLocale::English);
}

// Thirty futures plus AAPL and EURUSD give 32 instruments. A move takes an entry out of the
// available list, so the two lists always hold 32 between them.
TEST_F(Pickers, PercentPickerLeftSideMovesUpToTwenty) {
  struct Case {
    const char* name;
    int selectedBefore;  // moved with ">" first
    const char* action;  // "add", "dbl", "addAll"
    int wantSelected;
  };
  const Case cases[] = {
      {"> below the limit", 3, "add", 4},  {"> at 20", 20, "add", 20},      {"double-click at 20", 20, "dbl", 20},
      {">> with 5", 5, "addAll", 20},       {">> with 20", 20, "addAll", 20}, {">> with 0", 0, "addAll", 20},
  };
  // Each case builds a fresh master and a fresh picker, so no case inherits earlier choices.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearSymbolMaster();
    Master(30);
    TDailyPercInfo info;
    auto* p = Open<TfrmListPercSinottico>(info);
    QListWidget* avail = p->fraListaTitoli->lstTitDisp;
    QListWidget* sel = p->fraListaTitoli->lstTitSel;
    // Taking row 0 again and again moves the first selectedBefore entries across.
    for (int i = 0; i < c.selectedBefore; ++i) {
      avail->setCurrentRow(0);
      p->fraListaTitoli->btnAdd->click();
    }
    ASSERT_EQ(sel->count(), c.selectedBefore);
    const QStringList before = TfraListaQorv::Texts(avail);
    // Row 1 is highlighted so that a move leaves an entry under the highlight. The check below
    // expects the current row to stay 1 after the move.
    avail->setCurrentRow(1);
    const QString highlighted = avail->currentItem()->text();
    if (std::string(c.action) == "add") p->fraListaTitoli->btnAdd->click();
    if (std::string(c.action) == "dbl") emit avail->itemDoubleClicked(avail->currentItem());
    if (std::string(c.action) == "addAll") p->fraListaTitoli->btnAddAll->click();
    EXPECT_EQ(sel->count(), c.wantSelected);
    EXPECT_EQ(avail->count() + sel->count(), 32);
    if (std::string(c.action) == "addAll") {
      // exactly the first entries, in list order
      const int moved = c.wantSelected - c.selectedBefore;
      for (int i = 0; i < moved; ++i) EXPECT_TRUE(TfraListaQorv::Holds(sel, before[i])) << i;
      if (moved < before.size()) {
        EXPECT_EQ(avail->item(0)->text(), before[moved]);
      }
    } else if (c.wantSelected > c.selectedBefore) {
      EXPECT_TRUE(TfraListaQorv::Holds(sel, highlighted));
      EXPECT_EQ(avail->currentRow(), 1);
    }
    // The picker is closed before the next case, because Open replaces picker_.
    picker_->close();
  }
}

TEST_F(Pickers, PercentPickerOkFollowsTheChosenInstruments) {
  Master(3);
  TDailyPercInfo info;
  auto* p = Open<TfrmListPercSinottico>(info);
  TfraListaQorv* left = p->fraListaTitoli;
  QListWidget* sel = left->lstTitSel;
  EXPECT_FALSE(p->btnOk->isEnabled());  // a new picker: nothing chosen
  // Each move of the left side, and the state of OK after it.
  struct Step {
    const char* name;
    std::function<void()> run;
    bool ok;
  };
  const std::vector<Step> steps = {
      {">", [&] { Highlight(left->lstTitDisp, "AAPL"); left->btnAdd->click(); }, true},
      {"<", [&] { sel->setCurrentRow(0); left->btnRemove->click(); }, false},
      {"double-click", [&] { Highlight(left->lstTitDisp, "F00-Historical"); emit left->lstTitDisp->itemDoubleClicked(left->lstTitDisp->currentItem()); }, true},
      {"double-click back", [&] { sel->setCurrentRow(0); emit sel->itemDoubleClicked(sel->currentItem()); }, false},
      {">>", [&] { left->btnAddAll->click(); }, true},
      {"<<", [&] { left->btnRemoveAll->click(); }, false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.run();
    EXPECT_EQ(p->btnOk->isEnabled(), step.ok);
    EXPECT_EQ(sel->count() > 0, step.ok);
  }
  // A preset record opens with OK enabled.
  TDailyPercInfo preset;
  preset.Analyses = List({"AAPL"});
  preset.Titles = List({"AAPL"});
  preset.DP_Caption = "Mio";
  picker_->close();
  EXPECT_TRUE(Open<TfrmListPercSinottico>(preset)->btnOk->isEnabled());
}

TEST_F(Pickers, CategoryChangeKeepsOrListsAgainTheChosenOnes) {
  Master(3);
  SymbolMaster.push_back(Symbol("GOLD", 1, 3));
  TDailyPercInfo info;
  auto* p = Open<TfrmListPercSinottico>(info);
  Highlight(p->fraListaTitoli->lstTitDisp, "F01-Historical");
  p->fraListaTitoli->btnAdd->click();
  // F01 was chosen before the change, so the Futures list shows only F00 and F02. Index 3 then
  // lists GOLD, whose category value is 3.
  p->cmbTitDisp->setCurrentIndex(2);  // Futures
  EXPECT_EQ(TfraListaQorv::Texts(p->fraListaTitoli->lstTitDisp), QStringList({"F00-Historical", "F02-Historical"}));
  p->cmbTitDisp->setCurrentIndex(3);
  EXPECT_EQ(TfraListaQorv::Texts(p->fraListaTitoli->lstTitDisp), QStringList({"GOLD-Historical"}));
  picker_->close();

  // On the spread picker the benchmark leaves its list when chosen, but comes back when the
  // category is chosen again.
  TDailyPercInfo info2;
  auto* s = Open<TfrmListDailySpread>(info2);
  Highlight(s->fraBenchMark->lstTitDisp, "F01-Historical");
  s->fraBenchMark->btnAdd->click();  // the benchmark moves out of its list
  EXPECT_FALSE(TfraListaQorv::Holds(s->fraBenchMark->lstTitDisp, "F01-Historical"));
  s->cmbTitDispBench->setCurrentIndex(2);
  EXPECT_EQ(TfraListaQorv::Texts(s->fraBenchMark->lstTitDisp),
            QStringList({"F00-Historical", "F01-Historical", "F02-Historical"}));
}

TEST_F(Pickers, BenchmarkBoxHoldsOneEntry) {
  Master(3);
  TDailyPercInfo info;
  auto* p = Open<TfrmListPercSinottico>(info);
  QListWidget* avail = p->fraBenchMark->lstTitDisp;
  QListWidget* box = p->fraBenchMark->lstTitSel;
  // The double-click fills the box. The ">" that follows with F01 finds the box full and changes
  // nothing.
  Highlight(avail, "F00-Historical");
  emit avail->itemDoubleClicked(avail->currentItem());
  Highlight(avail, "F01-Historical");
  p->fraBenchMark->btnAdd->click();
  EXPECT_EQ(TfraListaQorv::Texts(box), QStringList({"F00-Historical"}));
  box->setCurrentRow(0);
  // "<" empties the box and puts F00 back among the available entries.
  p->fraBenchMark->btnRemove->click();
  EXPECT_EQ(box->count(), 0);
  EXPECT_TRUE(TfraListaQorv::Holds(avail, "F00-Historical"));
}

TEST_F(Pickers, PercentPickerOkAndCancel) {
  Master(3);
  TDailyPercInfo original;
  original.Analyses = List({"F02-Historical"});
  original.Titles = List({"F02"});
  original.DP_Caption = "Mio";
  original.DP_DTFrom = EncodeDate(2025, 6, 1);
  original.DP_DateTo = EncodeDate(2025, 7, 1);
  TDailyPercInfo info = original;

  // Cancel: the record and its lists stay exactly as they were.
  auto* p = Open<TfrmListPercSinottico>(info);
  EXPECT_EQ(p->edtTitoloFinestra->text(), "Mio");
  EXPECT_EQ(TfraListaQorv::Texts(p->fraListaTitoli->lstTitSel), QStringList({"F02-Historical"}));
  p->btnSave->click();
  ASSERT_EQ(results_, std::vector<bool>({false}));
  EXPECT_EQ(info.Analyses, original.Analyses);
  EXPECT_EQ(*info.Analyses, std::vector<std::string>({"F02-Historical"}));
  EXPECT_EQ(info.DP_Caption, "Mio");

  // An empty title: red message, the picker stays.
  p = Open<TfrmListPercSinottico>(info);
  // A title of blanks counts as empty. The picker reports the message, stays open and makes no
  // completion call, so results_ still holds the single cancel.
  p->edtTitoloFinestra->setText("  ");
  p->btnOk->click();
  EXPECT_TRUE(status_.HasMessage("Verificare selezione titoli"));
  EXPECT_TRUE(p->isVisible());
  EXPECT_EQ(results_.size(), 1u);

  p->edtTitoloFinestra->setText("Confronto");
  Highlight(p->fraListaTitoli->lstTitDisp, "AAPL");
  p->fraListaTitoli->btnAdd->click();
  Highlight(p->fraBenchMark->lstTitDisp, "F00-Historical");
  p->fraBenchMark->btnAdd->click();
  // With "today" unchecked, the end date stays the record's 1 July 2025 rather than the clock's
  // day.
  p->chkDtToday->setChecked(false);
  p->btnOk->click();
  ASSERT_EQ(results_, std::vector<bool>({false, true}));
  // OK installs new lists instead of editing the shared ones, so original still holds its one
  // entry. Titles drop the "-Historical" suffix, F02-Historical becoming F02, and the benchmark is
  // kept in both forms. Each picked date comes back with PickedTimeOfDay added.
  EXPECT_NE(info.Analyses, original.Analyses);  // new lists
  EXPECT_EQ(*info.Analyses, std::vector<std::string>({"AAPL", "F02-Historical"}));
  EXPECT_EQ(*info.Titles, std::vector<std::string>({"AAPL", "F02"}));
  EXPECT_EQ(info.DP_Ben, "F00");
  EXPECT_EQ(info.DP_BenA, "F00-Historical");
  EXPECT_EQ(info.DP_Caption, "Confronto");
  EXPECT_DOUBLE_EQ(info.DP_DTFrom, EncodeDate(2025, 6, 1) + TfrmListDailyBase::PickedTimeOfDay);
  EXPECT_DOUBLE_EQ(info.DP_DateTo, EncodeDate(2025, 7, 1) + TfrmListDailyBase::PickedTimeOfDay);
  EXPECT_FALSE(info.DB_LastToday);
  EXPECT_EQ(info.DP_Operator, 0);
  EXPECT_EQ(*original.Analyses, std::vector<std::string>({"F02-Historical"}));
}

// What a line edit of the field's size, font and text paints with its start in view.
QImage FieldFromItsStart(const QLineEdit& field) {
  // The reference is a line edit with the same text, font, palette and size, and its cursor at 0,
  // so it shows the text from its start. If the real field's grab equals it, the field is not
  // scrolled toward its end.
  QLineEdit start(field.text());
  start.setFont(field.font());
  start.setPalette(field.palette());
  start.setFixedSize(field.size());
  start.setCursorPosition(0);
  return qvtest::Grabbed(start);
}

// The window title's field, as painted: the title each picker proposes reads whole, and a
// longer one restored from a window shows its start, not its end.
TEST_F(Pickers, TheWindowTitleReadsFromItsStart) {
  Master(2);
  auto check = [&](TfrmListDailyBase* p, const QString& title, bool whole) {
    SCOPED_TRACE(title.toStdString());
    p->show();
    // Focus moves elsewhere, and the pending events are processed, so the field is painted settled
    // and without focus.
    p->cmbTitDisp->setFocus();  // the field is painted as the trader sees it before typing
    QApplication::processEvents();
    QLineEdit* field = p->edtTitoloFinestra;
    ASSERT_EQ(field->text(), title);
    const QImage painted = qvtest::Grabbed(*field);
    EXPECT_EQ(painted, FieldFromItsStart(*field)) << "scrolled: its start is off";
    // A title longer than the field only has to show its start; the ink check would fail for it.
    if (!whole) return;
    // As much of it as the title paints on one line, in the field's font.
    QLabel line(title);
    line.setFont(field->font());
    line.adjustSize();
    const QImage alone = qvtest::Grabbed(line);
    // The pixels are counted against each image's dominant colour, with a tolerance of 200. The
    // field's count skips a two-pixel border to leave its frame out. The field must show at least
    // 95% of the title's ink: a title of 1000 such pixels needs 950 in the field.
    const int all = qvtest::PixelsUnlike(alone, alone.rect(), qvtest::DominantColour(alone, alone.rect()), 200);
    const int seen = qvtest::PixelsUnlike(painted, field->rect().adjusted(2, 2, -2, -2),
                                          qvtest::DominantColour(painted, field->rect()), 200);
    EXPECT_GE(seen * 100, all * 95) << "painted " << seen << " of " << all << " pixels";
  };
  TDailyPercInfo percent, spread;
  check(Open<TfrmListPercSinottico>(percent), "Daily % Sinottico 02/03/2026", true);
  picker_->close();
  check(Open<TfrmListDailySpread>(spread), "Daily Spread 02/03/2026", true);
  picker_->close();
  // A title restored from a window, longer than the field.
  TDailyPercInfo restored;
  restored.Analyses = List({"F01-Historical"});
  restored.Titles = List({"F01"});
  restored.DP_Caption = "Daily % Sinottico dei future europei, americani e asiatici 02/03/2026";
  check(Open<TfrmListPercSinottico>(restored), QString::fromStdString(restored.DP_Caption), false);
}

TEST_F(Pickers, PresetMatchesHistoricalEntriesExactly) {
  // A preset entry must match a listed text exactly. F00-Historical matches, but "F01" does not,
  // since F01 is listed only with its suffix. AAPL matches, but "AAPL-Historical" does not, since
  // AAPL is not recorded. GONE is not in the master.
  Master(2);  // F00, F01 recorded; AAPL not
  TDailyPercInfo info;
  info.Analyses = List({"F00-Historical", "F01", "AAPL-Historical", "AAPL", "GONE"});
  info.Titles = List({"F00", "F01", "AAPL", "AAPL", "GONE"});
  info.DP_BenA = "EURUSD";
  auto* p = Open<TfrmListPercSinottico>(info);
  EXPECT_EQ(TfraListaQorv::Texts(p->fraListaTitoli->lstTitSel), QStringList({"AAPL", "F00-Historical"}));
  EXPECT_EQ(TfraListaQorv::Texts(p->fraBenchMark->lstTitSel), QStringList({"EURUSD"}));
}

TEST_F(Pickers, ResultForACallerThatHasGoneIsDropped) {
  Master(2);
  // The caller and the record are both destroyed before OK. The picker must then make no
  // completion call, and it is left open for TearDown to close.
  auto caller = std::make_unique<QObject>();
  auto info = std::make_unique<TDailyPercInfo>();
  bool called = false;
  auto* p = TfrmListPercSinottico::Execute(*info, 0, 0, caller.get(), [&](bool) { called = true; });
  picker_ = p;
  Highlight(p->fraListaTitoli->lstTitDisp, "AAPL");
  p->fraListaTitoli->btnAdd->click();
  info.reset();
  caller.reset();
  p->btnOk->click();
  EXPECT_FALSE(called);
}

// ---- spread picker ----------------------------------------------------------------------

TEST_F(Pickers, SpreadPickerValidatesItsPairs) {
  Master(3);
  struct Case {
    const char* name;
    std::vector<const char*> boxes;  // texts for the four boxes, "" = empty
    const char* title;
    bool ok;
  };
  const Case cases[] = {
      {"pair 1 only", {"F00-Historical", "F01-Historical", "", ""}, "T", true},
      {"same in pair 1", {"F00-Historical", "F00-Historical", "", ""}, "T", false},
      {"pair 1 half", {"F00-Historical", "", "", ""}, "T", false},
      {"pair 2 half", {"F00-Historical", "F01-Historical", "F02-Historical", ""}, "T", false},
      {"pair 2 same", {"F00-Historical", "F01-Historical", "AAPL", "AAPL"}, "T", false},
      {"both pairs", {"F00-Historical", "F01-Historical", "F00-Historical", "AAPL"}, "T", true},
      {"blank title", {"F00-Historical", "F01-Historical", "", ""}, "  ", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TDailyPercInfo info;
    auto* s = Open<TfrmListDailySpread>(info);
    EXPECT_FALSE(s->btnOk->isEnabled());
    s->edtTitoloFinestra->setText(c.title);
    QPushButton* adds[] = {s->fraListaTitoli->btnAdd, s->btnAdd1, s->btnAdd21, s->BtnAdd22};
    for (int i = 0; i < 4; ++i) {
      // An empty text means the box is left empty.
      if (!*c.boxes[i]) continue;
      Highlight(s->fraListaTitoli->lstTitDisp, c.boxes[i]);
      adds[i]->click();
    }
    EXPECT_EQ(s->btnOk->isEnabled(), c.ok);
    EXPECT_EQ(s->fraListaTitoli->lstTitDisp->count(), 5);  // copies: nothing leaves the list
    picker_->close();
  }
}

TEST_F(Pickers, SpreadPickerBoxesTakeOneEntryAndOkBuildsTheRecord) {
  Master(3);
  TDailyPercInfo info;
  auto* s = Open<TfrmListDailySpread>(info);
  // The spread picker hides its start date and the ">>" button.
  EXPECT_FALSE(s->dtFrom->isVisibleTo(s));
  EXPECT_FALSE(s->fraListaTitoli->btnAddAll->isVisibleTo(s));
  QListWidget* avail = s->fraListaTitoli->lstTitDisp;
  Highlight(avail, "F00-Historical");
  s->fraListaTitoli->btnAdd->click();
  Highlight(avail, "F01-Historical");
  // The left box is full, so a second ">" and a double-click on the available list both leave it
  // alone.
  s->fraListaTitoli->btnAdd->click();  // box filled: nothing
  emit avail->itemDoubleClicked(avail->currentItem());  // nothing on this side
  s->btnAdd1->click();
  EXPECT_EQ(TfraListaQorv::Texts(s->fraListaTitoli->lstTitSel), QStringList({"F00-Historical"}));
  EXPECT_EQ(TfraListaQorv::Texts(s->lstTitSel1), QStringList({"F01-Historical"}));
  // "<" and a double-click delete the box's entry; it was never taken from the list.
  s->lstTitSel1->setCurrentRow(0);
  s->btnRemove1->click();
  EXPECT_EQ(s->lstTitSel1->count(), 0);
  Highlight(avail, "AAPL");
  s->btnAdd1->click();
  // AAPL is still highlighted, so box 22 takes it too.
  s->BtnAdd22->click();
  Highlight(avail, "F02-Historical");
  s->btnAdd21->click();
  s->ListSel22->setCurrentRow(0);
  // The double-click empties box 22 while box 21 is full, so pair 2 is half done and OK turns off.
  emit s->ListSel22->itemDoubleClicked(s->ListSel22->item(0));
  EXPECT_FALSE(s->btnOk->isEnabled());
  Highlight(avail, "EURUSD");
  s->BtnAdd22->click();
  EXPECT_TRUE(s->btnOk->isEnabled());
  // RbMeno is stored as operator 3.
  s->findChild<QRadioButton*>("RbMeno")->click();
  s->btnOk->click();
  ASSERT_EQ(results_, std::vector<bool>({true}));
  // The record lists the left box, pair 1's second box, then boxes 21 and 22, in that order.
  EXPECT_EQ(*info.Analyses, std::vector<std::string>({"F00-Historical", "AAPL", "F02-Historical", "EURUSD"}));
  EXPECT_EQ(*info.Titles, std::vector<std::string>({"F00", "AAPL", "F02", "EURUSD"}));
  EXPECT_EQ(info.DP_Operator, 3);
  // "Today" is checked by default, so the end date is the clock's day. The spread's start is the
  // fixed date it keeps with its start date hidden. No benchmark was picked, so DP_Ben stays
  // empty.
  EXPECT_TRUE(info.DB_LastToday);
  EXPECT_DOUBLE_EQ(info.DP_DateTo, EncodeDate(2026, 3, 2) + TfrmListDailyBase::PickedTimeOfDay);
  EXPECT_DOUBLE_EQ(info.DP_DTFrom, EncodeDate(2007, 10, 9) + TfrmListDailyBase::PickedTimeOfDay);
  EXPECT_TRUE(info.DP_Ben.empty());

  // The record as a chart window's section keeps it and a later day reads it back.
  const TDailyPercInfo back = ThroughWindowKeys(info, DAILY_SPREAD, EncodeDateTime(2026, 3, 5, 9, 0, 0, 0));
  ASSERT_TRUE(back.Analyses && back.Titles);
  EXPECT_EQ(*back.Analyses, *info.Analyses);
  EXPECT_EQ(*back.Titles, *info.Titles);
  EXPECT_EQ(back.DP_Operator, 3);
  EXPECT_EQ(back.DP_Caption, info.DP_Caption);
  EXPECT_DOUBLE_EQ(back.DP_DateTo, EncodeDate(2026, 3, 5));  // "Data finale oggi"
  EXPECT_DOUBLE_EQ(back.DP_DTFrom, EncodeDate(2007, 10, 9));
}

TEST_F(Pickers, SpreadPresetOfThreeEntriesNeedsPairTwoCompleted) {
  Master(3);
  TDailyPercInfo info;
  // Three entries fill the left box, pair 1's second box and box 21, leaving box 22 empty. Pair 2
  // is therefore half done and OK starts disabled.
  info.Analyses = List({"F00-Historical", "F01-Historical", "F02-Historical"});
  info.Titles = List({"F00", "F01", "F02"});
  info.DP_BenA = "AAPL";
  info.DP_Caption = "Spread";
  info.DP_Operator = 2;
  auto* s = Open<TfrmListDailySpread>(info);
  EXPECT_EQ(TfraListaQorv::Texts(s->lstTitSel1), QStringList({"F01-Historical"}));
  EXPECT_EQ(TfraListaQorv::Texts(s->ListSel21), QStringList({"F02-Historical"}));
  EXPECT_EQ(s->ListSel22->count(), 0);
  EXPECT_EQ(TfraListaQorv::Texts(s->fraBenchMark->lstTitSel), QStringList({"AAPL"}));
  // On this side the preset benchmark is copied, so it stays available as well.
  EXPECT_TRUE(TfraListaQorv::Holds(s->fraBenchMark->lstTitDisp, "AAPL"));  // copied
  // Operator 2 selects RbPiu.
  EXPECT_TRUE(s->findChild<QRadioButton*>("RbPiu")->isChecked());
  EXPECT_EQ(s->Operator, 2);
  EXPECT_FALSE(s->btnOk->isEnabled());
  // Calling the handler directly shows that the check runs even with the button disabled: the
  // message appears, the picker stays open and there is no completion.
  s->btnOkClick();  // the check at OK holds whatever the button's state
  EXPECT_TRUE(status_.HasMessage("Verificare selezione titoli"));
  EXPECT_TRUE(s->isVisible());
  EXPECT_TRUE(results_.empty());
  s->ListSel21->setCurrentRow(0);
  // Emptying box 21 leaves pair 2 empty, which is valid, so OK turns on. The record keeps only the
  // two entries of pair 1.
  s->btnRemove21->click();
  EXPECT_TRUE(s->btnOk->isEnabled());
  s->btnOk->click();
  ASSERT_EQ(results_, std::vector<bool>({true}));
  EXPECT_EQ(*info.Titles, std::vector<std::string>({"F00", "F01"}));
  EXPECT_EQ(info.DP_Ben, "AAPL");
  EXPECT_EQ(info.DP_Operator, 2);
}

// ---- DP_ keys ---------------------------------------------------------------------------

TEST_F(Pickers, RecordsRoundTripThroughTheWindowKeys) {
  struct Case {
    const char* name;
    GStyle style;
    bool lastToday;
  };
  // Every case picks on the percent picker. The style chosen sets only the section's key and the
  // operator stored in the record.
  for (const Case& c : {Case{"percent, end date today", DAILY_PERCSINOTTICO, true},
                        Case{"percent, fixed end date", DAILY_PERCSINOTTICO, false},
                        Case{"spread, fixed end date", DAILY_SPREAD, false}}) {
    SCOPED_TRACE(c.name);
    // The master is rebuilt each pass and emptied at its end, so entries never pile up.
    Master(2);
    TDailyPercInfo info;
    auto* p = Open<TfrmListPercSinottico>(info);
    // F00 is chosen before AAPL, yet the record lists AAPL first, following the order of the
    // selected list rather than the order of the clicks.
    Highlight(p->fraListaTitoli->lstTitDisp, "F00-Historical");
    p->fraListaTitoli->btnAdd->click();
    Highlight(p->fraListaTitoli->lstTitDisp, "AAPL");
    p->fraListaTitoli->btnAdd->click();
    Highlight(p->fraBenchMark->lstTitDisp, "F01-Historical");
    p->fraBenchMark->btnAdd->click();
    p->chkDtToday->setChecked(c.lastToday);
    p->btnOk->click();
    ASSERT_TRUE(info.Analyses);
    info.DP_Operator = c.style == DAILY_SPREAD ? 1 : 0;

    // The record is picked on 2 March and read on 9 March. With "today" set, the end date becomes
    // the day of reading. Otherwise it keeps 2 March. Both dates come back as whole days.
    const DateTime later = EncodeDateTime(2026, 3, 9, 8, 15, 0, 0);  // a week after the pick
    const TDailyPercInfo r = ThroughWindowKeys(info, c.style, later);
    ASSERT_TRUE(r.Titles && r.Analyses);
    EXPECT_EQ(*r.Titles, std::vector<std::string>({"AAPL", "F00"}));
    EXPECT_EQ(*r.Analyses, std::vector<std::string>({"AAPL", "F00-Historical"}));
    EXPECT_EQ(r.DP_Ben, "F01");
    EXPECT_EQ(r.DP_BenA, "F01-Historical");
    EXPECT_EQ(r.DP_Caption, "Daily % Sinottico 02/03/2026");
    EXPECT_DOUBLE_EQ(r.DP_DTFrom, EncodeDate(2026, 1, 31));  // whole days
    EXPECT_DOUBLE_EQ(r.DP_DateTo, c.lastToday ? EncodeDate(2026, 3, 9) : EncodeDate(2026, 3, 2));
    EXPECT_EQ(r.DB_LastToday, c.lastToday);
    EXPECT_EQ(r.DP_Operator, info.DP_Operator);
    ClearSymbolMaster();
  }
}

TEST_F(Pickers, NoTitlesRestoresAsNotConfigured) {
  TInfoForm window;
  window.WindowKey = "W19";
  window.Type = DAILY_PERCSINOTTICO;  // a record without lists
  IniFile ini;
  // A record without lists writes a title count of 0.
  WriteWindowInfo(ini, window, false);
  EXPECT_EQ(ini.Get("W19", "DP_NumTit", ""), "0");
  // With a count of 0, the stray title and caption written after it are ignored. The record reads
  // back with no lists and an empty caption.
  ini.Set("W19", "DP_Tit0", "ES");
  ini.Set("W19", "DP_Caption", "left over");
  const TDailyPercInfo r = ReadWindowInfo(ini, "W19", EncodeDate(2026, 3, 9)).Info.DailyPerc;
  EXPECT_FALSE(r.Analyses);
  EXPECT_FALSE(r.Titles);
  EXPECT_TRUE(r.DP_Caption.empty());
}

}  // namespace
