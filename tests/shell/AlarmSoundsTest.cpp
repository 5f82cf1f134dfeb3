// Alarm sounds that cannot sound, said where the trader looks: under the sound of the alarm
// editor when it is chosen, typed or tested, and on the main window's status line and in a
// box that lists them until read when an alarm fires, once per sound and cause. Sounds go through the program's Qt player, on the
// offscreen platform (a machine without a sound card plays into Qt's silent sink).

#include <gtest/gtest.h>

#include <QAudioDevice>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMediaDevices>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <map>
#include <string>
#include <vector>

#include "EngineInterfaces.h"
#include "FrameServices.h"
#include "ShellTestKit.h"
#include "TAlarmClass.h"
#include "TAppServices.h"
#include "TChartServices.h"
#include "TQtSoundPlayer.h"
#include "TSoundWorker.h"
#include "TfrmAllarmi.h"
#include "TfrmMain.h"
#include "WavFixtures.h"
#include "app/Globals.h"
#include "core/TempAppPath.h"
#include "support/EventLoop.h"
#include "util/Reports.h"

namespace qv {
namespace {

using qvtest::MakeWav;
using qvtest::TWavFormat;

// What the sounds' thread said of each file, gathered on the GUI thread.
struct TSaid {
  explicit TSaid(const TQtSoundPlayer& player) {
    QObject::connect(player.Worker(), &TSoundWorker::Started, &context, [this](const QString& p) { ++started[p]; });
    QObject::connect(player.Worker(), &TSoundWorker::Checked, &context, [this](const QString& p) { ++checked[p]; });
    QObject::connect(player.Worker(), &TSoundWorker::Failed, &context,
                     [this](const QString& p, const QString& c) { failed[p].push_back(c); });
  }
  QObject context;
  std::map<QString, int> started, checked;
  std::map<QString, std::vector<QString>> failed;
};

const char* const FloatCause =
    "file WAV in virgola mobile (32 bit): si riproducono solo campioni PCM interi";
const char* const NoDevice = "nessun dispositivo audio";

class AlarmSounds : public ::testing::Test {
 protected:
  void SetUp() override {
    qvtest::OffscreenApp();
    dir_.SetDefaults();
    // Long enough that a sample loads in a moment rather than at once.
    Write("24bit-esteso.wav", MakeWav({.tag = qvtest::WavExtensible, .bits = 24, .channels = 2, .rate = 44100,
                                       .fmtBytes = 40},
                                      20000));
    Write("virgola.wav", MakeWav({.tag = qvtest::WavFloat, .bits = 32, .fmtBytes = 18}, 8000));
    const std::string whole = MakeWav(TWavFormat{}, 30000);
    Write("tronco.wav", whole.substr(0, whole.size() / 2));
    std::string unpadded = MakeWav(TWavFormat{}, 8000);
    unpadded.insert(36, std::string("LIST\x03\0\0\0abc", 11));  // an odd chunk without its pad byte
    Write("senzapad.wav", unpadded);
  }
  void Write(const char* name, const std::string& text) { qvtest::TempAppPath::WriteFile(File(name), text); }
  std::string File(const char* name) const { return dir_.Path() + name; }
  QString Path(const char* name) const { return QString::fromStdString(File(name)); }
  // An alarm on value rising above 1 that sounds the file name, enabled.
  void AddAlarm(TAlarmClass& alarms, double& value, const char* name) const {
    TAlarmsRec a;
    a.Value = &value;
    a.AlarmType = TaMaggiorDi;
    a.Threshold = 1;
    a.Serie = TsPBA;
    a.SoundFile = File(name);
    a.ReloadPercent = 10;
    a.ReArmLevel = ReArmLevelOf(TaMaggiorDi, 1, 10);
    a.Enabled = true;
    alarms.AddAlarm(a);
  }

  qvtest::TempAppPath dir_;
};

// Whether a red text is painted inside the label, in the editor as it is drawn.
bool PaintedRed(QWidget& window, const QLabel& label) {
  const QImage image = window.grab().toImage();
  const QRect r(label.mapTo(&window, QPoint(0, 0)), label.size());
  int red = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) {
      const QColor c = image.pixelColor(x, y);
      red += c.red() > 150 && c.green() < 90 && c.blue() < 90 ? 1 : 0;
    }
  return red > 20;
}

// Whether the label shows all its text: as tall as the text needs at its width, inside the
// window and above the next row's widget.
bool WhollyShown(const QLabel& label, const QWidget& below) {
  const QRect r(label.mapTo(label.window(), QPoint(0, 0)), label.size());
  return label.height() >= label.heightForWidth(label.width()) && label.window()->rect().contains(r) &&
         r.bottom() < below.mapTo(below.window(), QPoint(0, 0)).y();
}

// The alarm editor, its sound chosen in its own file dialog, typed and tested: a file that
// cannot sound says why under the sound, painted red; one that can (a 24-bit file in the
// extensible header, as writers make them) says nothing and sounds.
TEST_F(AlarmSounds, TheEditorSaysWhyAChosenTypedOrTestedSoundCannotSound) {
  TQtSoundPlayer player;
  TSaid said(player);
  auto* editor = new TfrmAllarmi;
  editor->setAttribute(Qt::WA_DeleteOnClose, false);
  editor->SoundPlayer = &player;
  editor->LoadChartAlarms("");
  editor->show();
  QTest::mouseClick(editor->btnNuovo, Qt::LeftButton);
  QLabel* state = editor->labelSuonoStato;
  const auto says = [&](const std::string& cause) {
    return qvtest::WaitFor([&] {
      // Whole once the layout has placed it: a check at the moment it shows races the layout.
      return state->isVisible() && state->text().toStdString() == TfrmAllarmi::SoundProblemText + cause &&
             WhollyShown(*state, *editor->UpDown1);
    }, 10000);
  };
  const auto choose = [&](const char* name) {
    QTest::mouseClick(editor->BitBtn1, Qt::LeftButton);
    ASSERT_NE(editor->OPD, nullptr);
    editor->OPD->selectFile(Path(name));
    static_cast<QDialog*>(editor->OPD.data())->accept();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the dialog frees itself
    ASSERT_EQ(editor->edtSuono->text(), Path(name));
  };
  const auto type = [&](const QString& text) {
    editor->edtSuono->clear();
    QTest::keyClicks(editor->edtSuono, text);
    QTest::keyClick(editor->edtSuono, Qt::Key_Return);
  };

  {
    SCOPED_TRACE("chosen: floating point");
    choose("virgola.wav");
    EXPECT_TRUE(says(FloatCause)) << state->text().toStdString();
    EXPECT_TRUE(PaintedRed(*editor, *state));
  }
  {
    SCOPED_TRACE("chosen and tested: 24-bit extensible");
    choose("24bit-esteso.wav");
    const QString good = Path("24bit-esteso.wav");
    ASSERT_TRUE(qvtest::WaitFor([&] { return said.checked[good] > 0; }, 10000));
    EXPECT_FALSE(state->isVisible()) << state->text().toStdString();
    QTest::mouseClick(editor->btnTestSound, Qt::LeftButton);
    EXPECT_TRUE(qvtest::WaitFor([&] { return said.started[good] > 0; }, 10000));
    qvtest::Pump(std::chrono::milliseconds(50));
    for (const QString& c : said.failed[good]) EXPECT_EQ(c.toStdString(), NoDevice);
    // A machine without a sound card hears nothing, and is told so.
    if (QMediaDevices::audioOutputs().isEmpty())
      EXPECT_EQ(state->text().toStdString(), std::string(TfrmAllarmi::SoundProblemText) + NoDevice);
    else
      EXPECT_FALSE(state->isVisible()) << state->text().toStdString();
  }
  {
    SCOPED_TRACE("typed: missing");
    type(Path("manca.wav"));
    EXPECT_TRUE(says("file mancante")) << state->text().toStdString();
  }
  {
    SCOPED_TRACE("typed and tested: cut short");
    type(Path("tronco.wav"));
    QTest::mouseClick(editor->btnTestSound, Qt::LeftButton);
    EXPECT_TRUE(says("file WAV tronco: dati di 60000 byte secondo l'intestazione, presenti 29978 byte"))
        << state->text().toStdString();
    EXPECT_EQ(said.started[Path("tronco.wav")], 0);
  }
  {
    SCOPED_TRACE("chosen: an odd chunk without its pad byte");
    choose("senzapad.wav");
    EXPECT_TRUE(says("file WAV malformato: il blocco \"LIST\" di 3 byte non ha il byte di riempimento"))
        << state->text().toStdString();
    EXPECT_TRUE(PaintedRed(*editor, *state));
    // With the value's warning too, each whole.
    QTest::keyClicks(editor->edtValore, "2,750");
    ASSERT_TRUE(editor->labelValoreForma->isVisible());
    qvtest::Pump(std::chrono::milliseconds(20));
    EXPECT_TRUE(WhollyShown(*editor->labelValoreForma, *editor->edtSuono));
    EXPECT_TRUE(WhollyShown(*state, *editor->UpDown1));
  }
  {
    SCOPED_TRACE("tested again: floating point, failed before");
    type(Path("virgola.wav"));
    QTest::mouseClick(editor->btnTestSound, Qt::LeftButton);
    ASSERT_TRUE(says(FloatCause)) << state->text().toStdString();
    QTest::mouseClick(editor->btnTestSound, Qt::LeftButton);
    qvtest::Pump(std::chrono::milliseconds(200));
    EXPECT_TRUE(says(FloatCause)) << state->text().toStdString();
    EXPECT_EQ(said.started[Path("virgola.wav")], 0);
  }
  // The text changed: what was said of the file before goes with it.
  QTest::keyClick(editor->edtSuono, Qt::Key_Backspace);
  EXPECT_FALSE(state->isVisible());
  delete editor;
}

// Alarms firing on live values with sounds that cannot sound: the main window's status
// line says each sound and cause once, however often its alarm fires; a sound that can
// sound says nothing but, on a machine without a sound card, that none is there.
TEST_F(AlarmSounds, AnAlarmThatCannotSoundSaysSoOnceOnTheStatusLine) {
  TfrmMain main;
  frmMain = &main;
  main.show();
  main.Services()->tmrShowProfile().stop();
  const QLabel* line = main.StatusPanel(TfrmMain::MessagePanelIndex);
  TChartServices services;
  auto* player = dynamic_cast<TQtSoundPlayer*>(InstalledEngineServices().Sound);
  ASSERT_NE(player, nullptr);
  TSaid said(*player);
  SoundsEnabled = true;

  double value = 0;
  TAlarmClass alarms;
  alarms.Player = player;
  for (const char* name : {"virgola.wav", "manca.wav", "24bit-esteso.wav"}) AddAlarm(alarms, value, name);
  // The alarm of one sound fired, then re-armed.
  const auto fire = [&](std::size_t only) {
    for (std::size_t i = 0; i < alarms.Items.size(); ++i) alarms.Items[i].Enabled = i == only;
    value = 2;
    alarms.CheckAlarms();
    value = 0;
    alarms.CheckAlarms();
  };
  const auto shows = [&](const std::string& text) {
    return qvtest::WaitFor([&] { return line->text().toStdString() == text; }, 10000);
  };

  fire(0);
  EXPECT_TRUE(shows(SoundlessAlarmText + std::string("virgola.wav : ") + FloatCause)) << line->text().toStdString();
  // The missing sound gives the system's beep, and says it.
  fire(1);
  EXPECT_TRUE(shows(SoundlessAlarmText + std::string("manca.wav : file mancante"))) << line->text().toStdString();
  ShowStatusMessage(1, "altro");
  fire(2);
  const QString good = Path("24bit-esteso.wav");
  EXPECT_TRUE(qvtest::WaitFor([&] { return said.started[good] > 0; }, 10000));
  for (const QString& c : said.failed[good]) EXPECT_EQ(c.toStdString(), NoDevice);
  if (QMediaDevices::audioOutputs().isEmpty())
    EXPECT_EQ(line->text().toStdString(), SoundlessAlarmText + std::string("24bit-esteso.wav : ") + NoDevice);
  else
    EXPECT_EQ(line->text().toStdString(), "altro");

  // Many firings later the line has said nothing more, though the missing sound failed at
  // each and every sound was played again.
  ShowStatusMessage(1, "altro");
  const std::size_t missed = said.failed[Path("manca.wav")].size();
  for (int i = 0; i < 5; ++i)
    for (std::size_t a = 0; a < alarms.Items.size(); ++a) {
      fire(a);
      qvtest::Pump(std::chrono::milliseconds(20));
    }
  ASSERT_TRUE(qvtest::WaitFor([&] { return said.failed[Path("manca.wav")].size() > missed; }, 10000));
  qvtest::Pump(std::chrono::milliseconds(100));
  EXPECT_EQ(line->text().toStdString(), "altro");
  frmMain = nullptr;
}

// Three alarms that cannot sound, firing in the same second: the status line keeps only the
// last, and the box over the main window lists all three until the trader closes it; a
// refusal after that opens a box of its own.
TEST_F(AlarmSounds, AlarmsThatCannotSoundFiringTogetherAreAllListedUntilRead) {
  TfrmMain main;
  frmMain = &main;
  main.show();
  main.Services()->tmrShowProfile().stop();
  TChartServices services;
  auto* player = dynamic_cast<TQtSoundPlayer*>(InstalledEngineServices().Sound);
  ASSERT_NE(player, nullptr);
  SoundsEnabled = true;
  double value = 0;
  TAlarmClass alarms;
  alarms.Player = player;
  for (const char* name : {"virgola.wav", "manca.wav", "tronco.wav"}) AddAlarm(alarms, value, name);
  value = 2;
  alarms.CheckAlarms();  // all three at once
  const auto box = [&] { return services.SoundlessAlarmsBox(); };
  const auto lists = [&](const std::string& text) { return box() && box()->text().toStdString().find(text) != std::string::npos; };
  EXPECT_TRUE(qvtest::WaitFor([&] { return lists("virgola.wav : ") && lists("manca.wav : ") && lists("tronco.wav : "); }, 10000))
      << (box() ? box()->text().toStdString() : "no box");
  ASSERT_NE(box(), nullptr);
  EXPECT_TRUE(lists(std::string("virgola.wav : ") + FloatCause));
  EXPECT_TRUE(lists("manca.wav : file mancante"));
  EXPECT_TRUE(box()->isVisible());
  EXPECT_FALSE(box()->isModal()) << "the charts go on";
  EXPECT_EQ(box()->parentWidget(), &main);
  EXPECT_EQ(box()->windowTitle(), main.windowTitle());
  // Every line is shown whole: the text's label is as tall as its lines need.
  const auto* label = box()->findChild<QLabel*>("qt_msgbox_label");
  ASSERT_NE(label, nullptr);
  EXPECT_GE(label->height(), label->heightForWidth(label->width()));
  EXPECT_GE(label->height(), 3 * label->fontMetrics().lineSpacing());
  // Read and closed; a later refusal opens a box of its own.
  QPointer<QMessageBox> first = box();
  QTest::mouseClick(first->button(QMessageBox::Ok), Qt::LeftButton);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(first.isNull());
  EXPECT_EQ(box(), nullptr);
  AddAlarm(alarms, value, "mancante2.wav");
  for (std::size_t i = 0; i < alarms.Items.size(); ++i) alarms.Items[i].Enabled = i == 3;
  value = 0;
  alarms.CheckAlarms();
  value = 2;
  alarms.CheckAlarms();
  ASSERT_TRUE(qvtest::WaitFor([&] { return lists("mancante2.wav : file mancante"); }, 10000));
  EXPECT_FALSE(lists("virgola.wav")) << box()->text().toStdString();
  frmMain = nullptr;
}

}  // namespace
}  // namespace qv
