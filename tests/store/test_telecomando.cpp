// The replay's remote control on the offscreen platform: its list, its button states
// through PLAY, PAUSE, the speeds and STOP, closing while playing, and the end of a day.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QThread>
#include <QTimeEdit>
#include <QToolButton>
#include <functional>
#include <vector>

#include "support/EventLoop.h"
#include "support/TestDatabase.h"
#include "TfrmTelecomando.h"
#include "app/Globals.h"
#include "dispatch/SymbolMaster.h"
#include "dispatch/TSubscribeItems.h"
#include "store/TReplay.h"
#include "store/FakeReplayTimer.h"
#include "util/DateTimeSerial.h"

namespace qv {
namespace {

using FakeTimer = qvtest::FakeReplayTimer;

// Keeps each row that reaches the offline path, in arrival order; the live and bid-ask calls do
// nothing, so only replayed rows are counted.
class Receiver : public IDispatcher {
 public:
  std::vector<TBlockRT> got;
  void DispatchData(TBlockRT&) override {}
  void DispatchBidAsk(TBlockBA) override {}
  void DispatchOfflineData(TBlockRT r) override { got.push_back(r); }
};

// Each test builds the form over one replay paced by a fake timer, so rows arrive only when the
// test advances that timer.
class Telecomando : public ::testing::Test {
 protected:
  // One QApplication serves every test and is never deleted; argc and argv are static because Qt
  // keeps references to them for the application's whole life.
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "test_telecomando";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);
  }
  void SetUp() override {
    ClearSymbolMaster();
    // ReqToIB of 1 on FIB and 0 on ENI produce the two list entries the opening test checks, "FIB
    // [H]" and "ENI".
    for (auto [code, rec] : {std::pair{"FIB", 1}, std::pair{"ENI", 0}}) {
      TRecSymbol s;
      s.CodDB = code;
      s.ReqToIB = static_cast<std::uint8_t>(rec);
      SymbolMaster.push_back(s);
    }
    ResetOfflineItems();
    SubscribeSymbolOffline(0);
    std::string token;
    // Slot 0 of the offline set feeds this receiver; the returned success flag is not checked
    // here.
    AddSubscriber(OfflineItems.DispatcherAt(0), &receiver, token);
    // The form opens on LastDate and EndOfDay, and a PLAY with no edits starts at their sum, 14:00
    // of 10 March.
    LastDate = EncodeDate(2026, 3, 10);
    EndOfDay = EncodeTime(14, 0, 0, 0);
    LastChosenSymbolIndex = 0;
  }
  // A test that closed the form has already set it to null, so this delete then does nothing.
  void TearDown() override { delete form; }
  void Open(db::ConnectionSettings settings) {
    // The form asks for settings through this function on each read; Open({}) gives default
    // settings to tests that never read a day.
    form = new TfrmTelecomando(replay, [settings] { return settings; });
    form->show();
  }
  // Enabled buttons by tag, as a string of digits.
  std::string Enabled() const {
    std::string s;
    for (int tag = 0; tag <= 7; ++tag)
      if (form->Button(tag)->isEnabled()) s += char('0' + tag);
    return s;
  }
  void Click(int tag) { form->Button(tag)->click(); }
  // PLAY, then the event loop until the day is read.
  void PlayAndLoad() {
    Click(2);
    // The day is read off the event loop's thread, so the loop must turn before Loading clears.
    ASSERT_TRUE(qvtest::WaitFor([&] { return !replay.Loading(); }, 10000));
  }
  void StoreDay(const qvtest::TestDatabase& db, int rows) {
    db::Connection c;
    c.Open(db.Settings());
    const DateTime start = LastDate + EndOfDay;
    for (int i = 0; i < rows; ++i) {
      db::Statement st = c.Prepare("INSERT INTO REALTIME (CodIB,Tipo,Data,Prezzo,Volume) VALUES (?,?,?,?,?)");
      // i / 86400.0 is i seconds as a fraction of a day: row 2 lands 2 s after 14:00, with price
      // 102 and volume 3.
      st.BindText(0, "FIB").BindInt(1, 2).BindFloat(2, start + i / 86400.0).BindFloat(3, 100 + i).BindInt(4, i + 1);
      st.Execute();
    }
  }

  FakeTimer timer;
  TReplay replay{timer};
  Receiver receiver;
  TfrmTelecomando* form = nullptr;
};

TEST_F(Telecomando, OpensIdleWithTheInstrumentsAndTheLastChoice) {
  CurProfile.Nome = "Prova";
  Open({});
  EXPECT_EQ(form->cmbTitolo->count(), 2);
  EXPECT_EQ(form->cmbTitolo->itemText(0), "FIB   [H]");
  EXPECT_EQ(form->cmbTitolo->itemText(1), "ENI");
  EXPECT_EQ(form->cmbTitolo->currentIndex(), 0);
  EXPECT_EQ(form->DtHistD->date(), QDate(2026, 3, 10));
  EXPECT_EQ(form->dtHistT->time(), QTime(14, 0));
  // Idle means PLAY alone is enabled.
  EXPECT_EQ(Enabled(), "2");
  EXPECT_TRUE(form->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(form->windowTitle().toStdString(), "Qorv Client [Prova]");  // the main window's, from the start
  EXPECT_EQ(form->DtHistD->locale().language(), QLocale::Italian);  // the calendar's months and days
  EXPECT_EQ(form->Button(4)->toolTip(), "4x");
}

// One click inside a section of DATA or ORA, then digits typed: the section takes them.
TEST_F(Telecomando, DateAndTimeTakeTypedDigitsAfterOneClick) {
  Open({});
  form->activateWindow();
  struct Case {
    QDateTimeEdit* picker;
    int at;  // a character inside the section clicked
    const char* digits;
    QDateTime want;
  } cases[] = {
      {form->DtHistD, 1, "25", QDateTime(QDate(2026, 3, 25), QTime(0, 0))},  // day of 10/03/2026
      {form->DtHistD, 7, "2027", QDateTime(QDate(2027, 3, 25), QTime(0, 0))},
      {form->dtHistT, 1, "09", QDateTime(QDate(2000, 1, 1), QTime(9, 0))},  // hour of 14:00:00
      {form->dtHistT, 4, "45", QDateTime(QDate(2000, 1, 1), QTime(9, 45))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.digits);
    auto* text = c.picker->findChild<QLineEdit*>();
    ASSERT_NE(text, nullptr);
    // Where the click puts the cursor: between two characters of the section.
    const int x = text->fontMetrics().horizontalAdvance(text->text().left(c.at)) + text->textMargins().left() + 2;
    const QPoint at(x, text->height() / 2);
    QTest::mouseClick(text, Qt::LeftButton, {}, at);
    QTest::keyClicks(c.picker, c.digits);
    if (auto* date = qobject_cast<QDateEdit*>(c.picker)) {
      EXPECT_EQ(date->date(), c.want.date()) << text->text().toStdString();
    } else {
      EXPECT_EQ(c.picker->time(), c.want.time()) << text->text().toStdString();
    }
  }
}

TEST_F(Telecomando, PlayWithoutAnInstrumentDoesNothing) {
  Open({});
  // Index -1 leaves no instrument chosen, so PLAY must not start a replay.
  form->cmbTitolo->setCurrentIndex(-1);
  Click(2);
  EXPECT_FALSE(form->Running);
  EXPECT_FALSE(replay.Running());
  EXPECT_EQ(Enabled(), "2");
}

TEST_F(Telecomando, PlayPauseSpeedAndStop) {
  QV_REQUIRE_DB(db);
  StoreDay(*db, 10);
  Open(db->Settings());
  PlayAndLoad();
  EXPECT_TRUE(replay.Running());
  EXPECT_TRUE(form->Running);
  // While playing, every button except PLAY is enabled.
  EXPECT_EQ(Enabled(), "0134567");
  EXPECT_EQ(form->StInfo->text(), "PLAY");
  // The first row comes 1 ms after the play starts.
  timer.Advance(1);
  EXPECT_EQ(receiver.got.size(), 1u);

  Click(4);  // "4x"
  EXPECT_EQ(replay.Delay(), 80);
  EXPECT_EQ(form->StInfo->text(), "4x");

  Click(0);  // pause
  EXPECT_TRUE(replay.Paused());
  // While paused only pause, which resumes, and stop stay enabled.
  EXPECT_EQ(Enabled(), "01");
  EXPECT_EQ(form->StInfo->text(), "PAUSE");
  timer.Advance(5000);
  EXPECT_EQ(receiver.got.size(), 1u);
  Click(0);  // resume
  EXPECT_FALSE(replay.Paused());
  EXPECT_EQ(form->StInfo->text(), "PLAY");
  EXPECT_EQ(Enabled(), "0134567");
  // One step at the 4x delay is 80 + 1 ms; the extra 80 leaves slack, so only two rows are
  // required.
  timer.Advance(81 + 80);
  EXPECT_GE(receiver.got.size(), 2u);

  Click(0);
  // Stop while paused must also end the replay, which the extra advance below confirms by
  // delivering nothing.
  Click(1);  // stop while paused
  EXPECT_FALSE(replay.Running());
  EXPECT_FALSE(form->Running);
  EXPECT_EQ(Enabled(), "2");
  const std::size_t got = receiver.got.size();
  timer.Advance(100000);
  EXPECT_EQ(receiver.got.size(), got);
}

TEST_F(Telecomando, TheEndOfTheDayMakesTheControlIdle) {
  QV_REQUIRE_DB(db);
  StoreDay(*db, 3);
  Open(db->Settings());
  PlayAndLoad();
  timer.Advance(100000);
  EXPECT_EQ(receiver.got.size(), 3u);
  EXPECT_EQ(receiver.got[0].Time, LastDate + EndOfDay);
  EXPECT_FALSE(form->Running);
  EXPECT_EQ(Enabled(), "2");
}

// PLAY at 14:00 replays from 14:00 of the chosen day to 14:00 of the next, both included.
TEST_F(Telecomando, PlayReplaysOneDayFromTheChosenTime) {
  QV_REQUIRE_DB(db);
  const DateTime start = LastDate + EndOfDay;
  // One second as a fraction of a day.
  const DateTime second = 1.0 / 86400;
  {
    db::Connection c;
    c.Open(db->Settings());
    // 13:59, 14:00, 02:00 next day, 14:00 next day and 14:00:01 next day; only the middle three
    // fall within the day.
    for (DateTime t : {start - 60 * second, start, start + 0.5, start + 1.0, start + 1.0 + second}) {
      db::Statement st = c.Prepare("INSERT INTO REALTIME (CodIB,Tipo,Data,Prezzo,Volume) VALUES (?,?,?,?,?)");
      st.BindText(0, "FIB").BindInt(1, 2).BindFloat(2, t).BindFloat(3, 100).BindInt(4, 1).Execute();
    }
  }
  Open(db->Settings());
  PlayAndLoad();
  timer.Advance(100000);
  ASSERT_EQ(receiver.got.size(), 3u);
  EXPECT_EQ(receiver.got[0].Time, start);
  EXPECT_EQ(receiver.got[2].Time, start + 1.0);
}

// A day without stored rows ends at once and leaves the control idle.
TEST_F(Telecomando, ADayWithoutRowsEndsAtOnce) {
  QV_REQUIRE_DB(db);
  Open(db->Settings());
  // Nothing is stored, so once loading ends the replay has already finished.
  PlayAndLoad();
  EXPECT_FALSE(replay.Running());
  EXPECT_FALSE(form->Running);
  EXPECT_EQ(Enabled(), "2");
  EXPECT_TRUE(receiver.got.empty());
}

TEST_F(Telecomando, ClosingWhilePlayingStopsTheReplay) {
  QV_REQUIRE_DB(db);
  StoreDay(*db, 5);
  Open(db->Settings());
  PlayAndLoad();
  ASSERT_TRUE(replay.Running());
  QPointer<TfrmTelecomando> closing = form;
  form->close();  // deletes itself
  form = nullptr;
  // Runs the deferred deletion the close posted; form was cleared first so TearDown does not
  // delete it twice.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(closing.isNull());
  // Destroying the form stopped the replay it was driving.
  EXPECT_FALSE(replay.Running());
}

}  // namespace
}  // namespace qv
