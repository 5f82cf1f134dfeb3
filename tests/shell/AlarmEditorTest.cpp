// The chart alarm editor over a real WindowsInfo.txt in a temporary profile: loading
// with skipped alarms, numbering, the over-shooting rules, what "Salva" writes and keeps,
// the save button's rules, the sound file dialog and the "test" sound.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>

#include "EngineInterfaces.h"
#include "TAlarmsRec.h"
#include "ShellTestKit.h"
#include "TfrmAllarmi.h"
#include "app/Globals.h"
#include "engineio/ChartAlarmsFile.h"
#include "support/TestFiles.h"
#include "util/Ini.h"
#include "util/Text.h"

namespace qv {
namespace {

class TRecordingPlayer final : public ISoundPlayer {
 public:
  std::vector<std::string> played;
  bool GlobalSoundOn() const override { return false; }
  void PlayAsync(const std::string& file) override { played.push_back(file); }
};

constexpr const char* Key = "W1";

class AlarmEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qvtest::OffscreenApp();
    QLocale::setDefault(QLocale::c());
    ASSERT_TRUE(dir.isValid());
    CurProfile.ProfileDir = dir.path().toStdString();
  }
  void TearDown() override {
    delete editor;
    CurProfile.ProfileDir.clear();
  }

  void WriteFile(const std::string& text) {
    IniFile ini;
    ini.Parse(text);
    ASSERT_TRUE(ini.Save(WindowsInfoFile()));
  }
  TfrmAllarmi& Open(const std::string& key = Key) {
    editor = new TfrmAllarmi;
    editor->setAttribute(Qt::WA_DeleteOnClose, false);
    editor->SoundPlayer = &player;
    editor->LoadChartAlarms(key);
    return *editor;
  }
  std::vector<std::string> Entries() const {
    std::vector<std::string> out;
    for (int i = 0; i < editor->AlarmList->count(); ++i) out.push_back(editor->AlarmList->item(i)->text().toStdString());
    return out;
  }
  static bool Bold(QLabel* l) { return l->font().bold(); }
  IniFile Saved() const {
    IniFile ini;
    ini.Load(WindowsInfoFile());
    return ini;
  }

  QTemporaryDir dir;
  TRecordingPlayer player;
  TfrmAllarmi* editor = nullptr;
};

const char* ThreeWithASkippedOne =
    "[W1]\n"
    "Left=10\n"
    "AlarmsCount=3\n"
    "AlarmSerie0=0\nAlarmType0=1\nAlarmValue0=2.5\nAlarmSound0=a.wav\nAlarmReloadSound0=20\nAlarmEnable0=1\n"
    "AlarmSerie1=4\nAlarmType1=3\n"
    "AlarmSerie2=2\nAlarmType2=2\nAlarmValue2=0\nAlarmSound2=c.wav\nAlarmReloadSound2=10\nAlarmEnable2=0\n"
    "[Other]\nAlarmsCount=1\n";

TEST_F(AlarmEditorTest, LoadsSkipsAndSavesRenumbered) {
  WriteFile(ThreeWithASkippedOne);
  TfrmAllarmi& e = Open();
  // Numbered by their place, as "Salva" numbers their keys: the same after a reopening.
  EXPECT_EQ(Entries(), (std::vector<std::string>{"00 TsAccelerazione", "01 TsOverShooting"}));
  EXPECT_EQ(e.AlarmList->currentRow(), 0);
  EXPECT_EQ(e.cmbSerie->currentIndex(), 0);
  EXPECT_EQ(e.CmbTipo->currentIndex(), 1);
  EXPECT_EQ(e.edtValore->text(), "2.5");
  EXPECT_EQ(e.edtSuono->text(), "a.wav");
  EXPECT_EQ(e.UpDown1->value(), 20);
  EXPECT_TRUE(e.checkEnableDisable->isChecked());
  EXPECT_FALSE(e.btnSalva->isEnabled()) << "nothing changed yet";
  EXPECT_TRUE(e.btnElimina->isEnabled());
  EXPECT_TRUE(e.btnTestSound->isEnabled());
  e.AlarmList->setCurrentRow(1);
  e.checkEnableDisable->click();
  e.AlarmList->setCurrentRow(0);
  ASSERT_TRUE(e.btnSalva->isEnabled());

  bool accepted = false;
  QObject::connect(&e, &QDialog::accepted, [&] { accepted = true; });
  e.btnSalva->click();
  EXPECT_TRUE(accepted);
  const IniFile ini = Saved();
  EXPECT_EQ(ini.Get(Key, "AlarmsCount", ""), "2");
  EXPECT_EQ(ini.Get(Key, "AlarmSerie1", ""), "2");
  EXPECT_EQ(ini.Get(Key, "AlarmType1", ""), "2");
  EXPECT_EQ(ini.Get(Key, "AlarmSound1", ""), "c.wav");
  EXPECT_EQ(ini.Get(Key, "AlarmEnable1", ""), "1");
  EXPECT_EQ(ini.Get(Key, "AlarmValue0", ""), "2.5");
  // The old third alarm's keys stay, never read; other keys and sections too.
  EXPECT_EQ(ini.Get(Key, "AlarmSound2", ""), "c.wav");
  EXPECT_EQ(ini.Get(Key, "Left", ""), "10");
  EXPECT_EQ(ini.Get("Other", "AlarmsCount", ""), "1");
  const auto rows = ReadChartAlarms(WindowsInfoFile(), Key);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].ReloadPercent, 20);
  EXPECT_TRUE(rows[0].Enabled);
}

TEST_F(AlarmEditorTest, NewAlarmNumberingAndCompletion) {
  WriteFile(
      "[W1]\nAlarmsCount=2\n"
      "AlarmSerie0=0\nAlarmType0=0\nAlarmValue0=1\nAlarmSound0=a.wav\nAlarmReloadSound0=10\nAlarmEnable0=1\n"
      "AlarmSerie1=1\nAlarmType1=1\nAlarmValue1=2\nAlarmSound1=b.wav\nAlarmReloadSound1=10\nAlarmEnable1=1\n");
  TfrmAllarmi& e = Open();
  e.btnNuovo->click();
  EXPECT_EQ(Entries().back(), "02 ....");
  EXPECT_EQ(e.AlarmList->currentRow(), 2);
  for (QLabel* l : {e.labelSerie, e.labelTipo, e.labelValore, e.labelSuono}) EXPECT_TRUE(Bold(l));
  EXPECT_FALSE(e.btnSalva->isEnabled());

  e.cmbSerie->setCurrentIndex(3);
  EXPECT_EQ(Entries().back(), "02 TsAcc10");
  EXPECT_FALSE(Bold(e.labelSerie));
  e.CmbTipo->setCurrentIndex(1);
  e.edtValore->setText("1,500");  // the other separator before three digits: thousands, or a decimal?
  EXPECT_TRUE(Bold(e.labelValore));
  e.edtValore->setText("1.5");
  EXPECT_FALSE(Bold(e.labelValore));
  EXPECT_FALSE(e.btnSalva->isEnabled());
  e.edtSuono->setText("  s.wav ");
  EXPECT_TRUE(e.btnSalva->isEnabled());
  EXPECT_TRUE(e.btnTestSound->isEnabled());
  e.btnTestSound->click();
  EXPECT_EQ(player.played, (std::vector<std::string>{"s.wav"}));  // the program's switch is off

  EXPECT_EQ(e.Alarms()[2].Alarm.Sound, "  s.wav ");  // as typed
  e.btnSalva->click();
  const IniFile ini = Saved();
  EXPECT_EQ(ini.Get(Key, "AlarmsCount", ""), "3");
  EXPECT_EQ(ini.Get(Key, "AlarmValue2", ""), "1.5");
}

TEST_F(AlarmEditorTest, OverShootingRules) {
  WriteFile(
      "[W1]\nAlarmsCount=2\n"
      "AlarmSerie0=2\nAlarmType0=2\nAlarmValue0=0\nAlarmSound0=o.wav\nAlarmReloadSound0=10\nAlarmEnable0=1\n"
      "AlarmSerie1=0\nAlarmType1=1\nAlarmValue1=5\nAlarmSound1=m.wav\nAlarmReloadSound1=30\nAlarmEnable1=0\n");
  TfrmAllarmi& e = Open();
  // Showing the over-shooting alarm and then the other leaves the other as stored.
  EXPECT_FALSE(e.CmbTipo->isEnabled());
  EXPECT_TRUE(e.edtValore->text().isEmpty());
  e.AlarmList->setCurrentRow(1);
  EXPECT_TRUE(e.CmbTipo->isEnabled());
  EXPECT_EQ(e.edtValore->text(), "5");
  EXPECT_EQ(e.Alarms()[1].Alarm.AlarmType, 1);
  EXPECT_EQ(e.Alarms()[1].Alarm.Value, 5);
  EXPECT_FALSE(e.Alarms()[1].Alarm.Enabled);

  // Choosing over-shooting empties and disables type and value; stored as type 2, value 0.
  e.cmbSerie->setCurrentIndex(2);
  EXPECT_FALSE(e.CmbTipo->isEnabled());
  EXPECT_FALSE(e.edtValore->isEnabled());
  EXPECT_EQ(e.CmbTipo->currentIndex(), -1);
  EXPECT_EQ(e.Alarms()[1].Alarm.AlarmType, 2);
  EXPECT_EQ(e.Alarms()[1].Alarm.Value, 0);
  EXPECT_TRUE(e.Alarms()[1].Complete);

  // Two over-shooting alarms: the message, nothing written, the editor stays.
  const std::string before = qvtest::ReadFile(WindowsInfoFile());
  bool accepted = false;
  QObject::connect(&e, &QDialog::accepted, [&] { accepted = true; });
  e.btnSalva->click();
  EXPECT_FALSE(accepted);
  auto* box = e.findChild<QMessageBox*>("OverShootingMessage");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->text().toStdString(), TfrmAllarmi::OverShootingMessage);
  EXPECT_EQ(qvtest::ReadFile(WindowsInfoFile()), before);
}

// A deleted entry's followers move up, as their keys do when saved.
TEST_F(AlarmEditorTest, DeletingRenumbersTheEntriesAfterIt) {
  WriteFile(
      "[W1]\nAlarmsCount=3\n"
      "AlarmSerie0=0\nAlarmType0=0\nAlarmValue0=1\nAlarmSound0=a.wav\n"
      "AlarmSerie1=1\nAlarmType1=1\nAlarmValue1=2\nAlarmSound1=b.wav\n"
      "AlarmSerie2=3\nAlarmType2=1\nAlarmValue2=3\nAlarmSound2=c.wav\n");
  TfrmAllarmi& e = Open();
  e.btnNuovo->click();
  e.AlarmList->setCurrentRow(1);
  e.btnElimina->click();
  EXPECT_EQ(Entries(), (std::vector<std::string>{"00 TsAccelerazione", "01 TsAcc10", "02 ...."}));
  for (std::size_t i = 0; i < e.Alarms().size(); ++i) EXPECT_EQ(e.Alarms()[i].Index, static_cast<int>(i));
}

TEST_F(AlarmEditorTest, DeletingTheLastAlarmDisablesSave) {
  WriteFile("[W1]\nAlarmsCount=1\nAlarmSerie0=1\nAlarmType0=0\nAlarmValue0=3\nAlarmSound0=p.wav\n");
  TfrmAllarmi& e = Open();
  EXPECT_FALSE(e.btnSalva->isEnabled());
  e.btnElimina->click();
  EXPECT_EQ(e.AlarmList->count(), 0);
  EXPECT_FALSE(e.btnSalva->isEnabled());
  EXPECT_FALSE(e.btnElimina->isEnabled());
  EXPECT_TRUE(e.checkEnableDisable->isChecked());
  EXPECT_TRUE(e.edtSuono->text().isEmpty());
}

// "Salva" waits for a change: the alarms as the file holds them (after a save, in a profile
// saved under another name, at any reopening) need no saving; a change enables it, the
// same change taken back disables it again.
TEST_F(AlarmEditorTest, SaveWaitsForAChange) {
  WriteFile(
      "[W1]\nAlarmsCount=2\n"
      "AlarmSerie0=0\nAlarmType0=0\nAlarmValue0=1\nAlarmSound0=a.wav\nAlarmReloadSound0=10\nAlarmEnable0=1\n"
      "AlarmSerie1=1\nAlarmType1=1\nAlarmValue1=2\nAlarmSound1=b.wav\nAlarmReloadSound1=10\nAlarmEnable1=1\n");
  TfrmAllarmi& e = Open();
  e.show();
  const struct {
    const char* name;
    std::function<void()> act;
    bool enabled;
  } steps[] = {
      {"as read", [] {}, false},
      {"a threshold typed", [&] { QTest::keyClicks(e.edtValore, "5"); }, true},
      {"typed back", [&] { QTest::keyClick(e.edtValore, Qt::Key_Backspace); }, false},
      {"the other alarm shown", [&] { e.AlarmList->setCurrentRow(1); }, false},
      {"its sound", [&] { e.edtSuono->setText("c.wav"); }, true},
      {"its sound back", [&] { e.edtSuono->setText("b.wav"); }, false},
      {"its series", [&] { e.cmbSerie->setCurrentIndex(TsAcc10); }, true},
      {"its series back", [&] { e.cmbSerie->setCurrentIndex(TsPBA); }, false},
      {"a new alarm, not complete", [&] { QTest::mouseClick(e.btnNuovo, Qt::LeftButton); }, false},
      {"the new alarm completed",
       [&] {
         e.cmbSerie->setCurrentIndex(TsPBA);
         e.CmbTipo->setCurrentIndex(TaMaggiorDi);
         QTest::keyClicks(e.edtValore, "3");
         QTest::keyClicks(e.edtSuono, "d.wav");
       },
       true},
      {"the new alarm deleted", [&] { QTest::mouseClick(e.btnElimina, Qt::LeftButton); }, false},
      {"an alarm read deleted", [&] { QTest::mouseClick(e.btnElimina, Qt::LeftButton); }, true},
  };
  for (const auto& step : steps) {
    step.act();
    EXPECT_EQ(e.btnSalva->isEnabled(), step.enabled) << step.name;
  }
  QTest::mouseClick(e.btnSalva, Qt::LeftButton);
  EXPECT_EQ(e.result(), QDialog::Accepted);
  EXPECT_EQ(ReadChartAlarms(WindowsInfoFile(), Key).size(), 1u);
}

TEST_F(AlarmEditorTest, MissingFileOrKeyGivesAnEmptyList) {
  TfrmAllarmi& e = Open();
  EXPECT_EQ(e.AlarmList->count(), 0);
  EXPECT_FALSE(e.btnSalva->isEnabled());
  EXPECT_FALSE(e.btnElimina->isEnabled());
}

TEST_F(AlarmEditorTest, CancellingTheFileDialogEmptiesTheSound) {
  WriteFile("[W1]\nAlarmsCount=1\nAlarmSerie0=1\nAlarmType0=0\nAlarmValue0=3\nAlarmSound0=p.wav\n");
  AppPath = dir.path().toStdString() + "/";
  ASSERT_TRUE(QDir(dir.path()).mkpath("QVSounds"));
  TfrmAllarmi& e = Open();
  e.BitBtn1->click();
  ASSERT_NE(e.OPD, nullptr);
  EXPECT_TRUE(e.OPD->directory().absolutePath().endsWith("QVSounds"));
  e.OPD->reject();
  AppPath.clear();
  EXPECT_TRUE(e.edtSuono->text().isEmpty());
  EXPECT_TRUE(Bold(e.labelSuono));
  EXPECT_FALSE(e.Alarms()[0].Complete);
  EXPECT_FALSE(e.btnSalva->isEnabled());
}

TEST_F(AlarmEditorTest, ListWidthUnderFiftyIsRefused) {
  TfrmAllarmi& e = Open();
  EXPECT_EQ(e.Splitter1CanResize(49, 216), 216);
  EXPECT_EQ(e.Splitter1CanResize(50, 216), 50);
}

// Locales a trader may run: with and without group separators, "." or "," decimals.
const QLocale TraderLocales[] = {QLocale::c(),
                                 QLocale(QLocale::English, QLocale::UnitedStates),
                                 QLocale(QLocale::Italian, QLocale::Italy),
                                 QLocale(QLocale::German, QLocale::Germany),
                                 QLocale(QLocale::German, QLocale::Switzerland),
                                 QLocale(QLocale::French, QLocale::France)};

// A new alarm saved with a threshold of thousands, as a trader types it in the locale,
// reopens showing it as typed, valid; after another field is changed "Salva" is enabled
// and saves the same threshold.
TEST_F(AlarmEditorTest, ASavedThresholdReopensAsTypedAndSavesAgain) {
  const QLocale before = QLocale();
  for (const QLocale& locale : TraderLocales) {
    SCOPED_TRACE(locale.name().toStdString());
    QLocale::setDefault(locale);
    WriteFile("[W1]\nLeft=10\n");
    const QString typed = "-1500" + locale.decimalPoint() + "5";
    {
      TfrmAllarmi& e = Open();
      e.show();
      QTest::mouseClick(e.btnNuovo, Qt::LeftButton);
      EXPECT_EQ(Entries(), std::vector<std::string>{"00 ...."});
      e.cmbSerie->setCurrentIndex(TsPBA);
      e.CmbTipo->setCurrentIndex(TaMinoreDi);
      QTest::keyClicks(e.edtValore, typed);
      QTest::keyClicks(e.edtSuono, "allarme.wav");
      ASSERT_TRUE(e.btnSalva->isEnabled());
      QTest::mouseClick(e.btnSalva, Qt::LeftButton);
      EXPECT_EQ(e.result(), QDialog::Accepted);
      delete editor;
      editor = nullptr;
    }
    EXPECT_EQ(Saved().Get(Key, "AlarmValue0", ""), "-1500.5");

    TfrmAllarmi& e = Open();
    e.show();
    EXPECT_EQ(Entries(), std::vector<std::string>{"00 TsPBA"});
    EXPECT_EQ(e.edtValore->text().toStdString(), typed.toStdString());
    EXPECT_FALSE(Bold(e.labelValore));
    EXPECT_FALSE(e.btnSalva->isEnabled()) << "nothing changed yet";
    // Any other change: "Allarme attivo" clicked on its box.
    QTest::mouseClick(e.checkEnableDisable, Qt::LeftButton, {}, QPoint(8, e.checkEnableDisable->height() / 2));
    EXPECT_FALSE(e.checkEnableDisable->isChecked());
    EXPECT_FALSE(Bold(e.labelValore));
    EXPECT_EQ(Entries(), std::vector<std::string>{"00 TsPBA"});
    ASSERT_TRUE(e.btnSalva->isEnabled());
    QTest::mouseClick(e.btnSalva, Qt::LeftButton);
    EXPECT_EQ(e.result(), QDialog::Accepted);
    EXPECT_EQ(Saved().Get(Key, "AlarmValue0", ""), "-1500.5");
    EXPECT_EQ(Saved().Get(Key, "AlarmEnable0", ""), "0");
    delete editor;
    editor = nullptr;
  }
  QLocale::setDefault(before);
}

// Random thresholds of every size: in every locale the text shown has no group separator
// and reads back to the very same value; through the editor, a threshold stored in the file
// is shown, kept by an edit of another field and saved unchanged.
TEST_F(AlarmEditorTest, RandomThresholdsReadBackAsShown) {
  // QV_TEST_SEED replays another set of thresholds.
  const char* given = std::getenv("QV_TEST_SEED");
  const auto seed = static_cast<unsigned>(given ? std::strtoul(given, nullptr, 10) : 4114u);
  std::printf("[ seed ] %u\n", seed);
  std::mt19937_64 random(seed);
  auto threshold = [&] {
    const double mantissa = std::uniform_real_distribution<double>(-10, 10)(random);
    switch (std::uniform_int_distribution<int>(0, 3)(random)) {
      case 0: return std::round(mantissa * 1e6);        // whole, thousands
      case 1: return std::round(mantissa * 1e5) / 100;  // cents
      case 2: return mantissa * std::pow(10.0, std::uniform_int_distribution<int>(-12, 20)(random));
      default: return std::bit_cast<double>((random() & ~(0x7FFull << 52)) | (std::uint64_t{1020 + random() % 40} << 52));
    }
  };
  const QLocale before = QLocale();
  for (const QLocale& locale : TraderLocales) {
    SCOPED_TRACE(locale.name().toStdString());
    QLocale::setDefault(locale);
    for (int i = 0; i < 20000; ++i) {
      const double v = threshold();
      const QString shown = TfrmAllarmi::ThresholdText(v);
      double back = 0;
      ASSERT_TRUE(TfrmAllarmi::ValueOf(shown, back)) << shown.toStdString();
      ASSERT_EQ(back, v) << shown.toStdString();
      ASSERT_TRUE(locale.groupSeparator().isEmpty() || !shown.contains(locale.groupSeparator())) << shown.toStdString();
    }
    for (int i = 0; i < 5; ++i) {
      const double v = threshold();
      WriteFile("[W1]\nAlarmsCount=1\nAlarmSerie0=0\nAlarmType0=1\nAlarmValue0=" + FloatToText(v) +
                "\nAlarmSound0=a.wav\nAlarmReloadSound0=10\nAlarmEnable0=1\n");
      TfrmAllarmi& e = Open();
      EXPECT_FALSE(Bold(e.labelValore)) << e.edtValore->text().toStdString();
      QTest::keyClick(e.UpDown1, Qt::Key_Up);
      ASSERT_TRUE(e.btnSalva->isEnabled()) << e.edtValore->text().toStdString();
      e.btnSalva->click();
      EXPECT_EQ(ReadChartAlarms(WindowsInfoFile(), Key).at(0).Value, v) << e.edtValore->text().toStdString();
      delete editor;
      editor = nullptr;
    }
  }
  QLocale::setDefault(before);
}

// Whether the editor paints a red text inside the label.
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

// A threshold typed with real keys in the locale the program runs in: the trader's decimal
// mark is taken whichever the locale writes ("2,75" under the C locale of a system set to
// English, "2.75" under the Italian one); a text that is no number, or whose mark may stand
// for thousands, is told in red under the field which form is wanted, and "Salva" waits.
TEST_F(AlarmEditorTest, AThresholdTakesTheTradersDecimalMarkOrSaysWhichFormItWants) {
  const struct {
    const char* typed;
    double value;  // NaN: refused
  } cases[] = {{"2,75", 2.75}, {"2.75", 2.75}, {"-1500,5", -1500.5}, {" 0,125 ", 0.125},
               {"1,5e3", 1500}, {"abc", NAN}, {"2,7,5", NAN}, {"2,75.1", NAN}, {"", NAN}};
  const QLocale before = QLocale();
  for (const QLocale& locale : TraderLocales) {
    QLocale::setDefault(locale);
    for (const auto& c : cases) {
      SCOPED_TRACE(locale.name().toStdString() + " \"" + c.typed + "\"");
      WriteFile("[W1]\nLeft=10\n");
      TfrmAllarmi& e = Open();
      e.show();
      QTest::mouseClick(e.btnNuovo, Qt::LeftButton);
      e.cmbSerie->setCurrentIndex(TsPBA);
      e.CmbTipo->setCurrentIndex(TaMaggiorDi);
      QTest::keyClicks(e.edtSuono, "allarme.wav");
      QTest::keyClicks(e.edtValore, c.typed);
      const bool taken = !std::isnan(c.value);
      EXPECT_EQ(Bold(e.labelValore), !taken);
      EXPECT_EQ(e.btnSalva->isEnabled(), taken);
      // Said only of a text that is there and no number: an empty one is just missing.
      const bool told = !taken && !QString(c.typed).trimmed().isEmpty();
      EXPECT_EQ(e.labelValoreForma->isVisible(), told);
      if (told) {
        EXPECT_EQ(e.labelValoreForma->text(), TfrmAllarmi::ValueFormText());
        EXPECT_TRUE(e.labelValoreForma->text().contains(TfrmAllarmi::ThresholdText(2.75)));
        EXPECT_TRUE(PaintedRed(e, *e.labelValoreForma));
      }
      if (taken) {
        QTest::mouseClick(e.btnSalva, Qt::LeftButton);
        EXPECT_EQ(e.result(), QDialog::Accepted);
        EXPECT_EQ(ReadChartAlarms(WindowsInfoFile(), Key).at(0).Value, c.value);
      }
      delete editor;
      editor = nullptr;
    }
    // The locale's own mark reads before three digits; the other one does not.
    double v = 0;
    const QString own = QString("2") + locale.decimalPoint() + "750";
    ASSERT_TRUE(TfrmAllarmi::ValueOf(own, v)) << own.toStdString();
    EXPECT_EQ(v, 2.75);
    const QString other = QString("2") + (locale.decimalPoint() == "," ? "." : ",") + "750";
    EXPECT_FALSE(TfrmAllarmi::ValueOf(other, v)) << other.toStdString() << " read as " << v;
  }
  QLocale::setDefault(before);
}

// "Salva" into a description file that the alarms would take past its bounds: nothing is
// written, a note over the editor says why and what to trim, and the editor stays open. A
// window at the most alarms a read takes gets no new one, and is told so.
TEST_F(AlarmEditorTest, AlarmsTheFileCannotTakeAreSaidNotLost) {
  // Other windows' sections up to a few lines short of the file's bound.
  std::string full = "[W1]\nLeft=10\n";
  for (std::size_t s = 0, lines = 2; lines + 10 < MaxLayoutLines; ++s) {
    full += "[X" + std::to_string(s) + "]\n";
    ++lines;
    for (std::size_t k = 0; k + 1 < MaxLayoutSectionLines && lines + 10 < MaxLayoutLines; ++k, ++lines)
      full += "K" + std::to_string(k) + "=1\n";
  }
  WriteFile(full);
  const std::string before = qvtest::ReadFile(WindowsInfoFile());
  TfrmAllarmi& e = Open();
  e.show();
  for (int i = 0; i < 2; ++i) {
    QTest::mouseClick(e.btnNuovo, Qt::LeftButton);
    e.cmbSerie->setCurrentIndex(TsPBA);
    e.CmbTipo->setCurrentIndex(TaMaggiorDi);
    QTest::keyClicks(e.edtValore, "2");
    QTest::keyClicks(e.edtSuono, "allarme.wav");
  }
  ASSERT_TRUE(e.btnSalva->isEnabled());
  QTest::mouseClick(e.btnSalva, Qt::LeftButton);
  auto* note = e.findChild<QMessageBox*>("AlarmsNotSavedMessage");
  ASSERT_NE(note, nullptr);
  EXPECT_TRUE(note->isVisible());
  EXPECT_EQ(note->text().toStdString(), std::string(TfrmAllarmi::NotSavedText) + WindowsInfoName +
                                            " non scritto: più di " + std::to_string(MaxLayoutLines) +
                                            " righe. Togliere allarmi o linee di tendenza da questa o da altre finestre");
  EXPECT_TRUE(e.isVisible());
  EXPECT_NE(e.result(), QDialog::Accepted);
  EXPECT_EQ(qvtest::ReadFile(WindowsInfoFile()), before);
  delete editor;
  editor = nullptr;

  std::string most = "[W1]\nAlarmsCount=" + std::to_string(MaxChartAlarms) + "\n";
  for (long long i = 0; i < MaxChartAlarms; ++i) {
    const std::string n = std::to_string(i);
    most += "AlarmSerie" + n + "=1\nAlarmType" + n + "=1\nAlarmValue" + n + "=2\nAlarmSound" + n + "=a.wav\n";
  }
  WriteFile(most);
  TfrmAllarmi& full2 = Open();
  full2.show();
  ASSERT_EQ(full2.Alarms().size(), static_cast<std::size_t>(MaxChartAlarms));
  QTest::mouseClick(full2.btnNuovo, Qt::LeftButton);
  EXPECT_EQ(full2.Alarms().size(), static_cast<std::size_t>(MaxChartAlarms));
  auto* tooMany = full2.findChild<QMessageBox*>("TooManyAlarmsMessage");
  ASSERT_NE(tooMany, nullptr);
  EXPECT_EQ(tooMany->text().toStdString(), "Una finestra tiene al massimo " + std::to_string(MaxChartAlarms) + " allarmi.");
}

TEST(ChartAlarmsWriter, ThresholdsWithDotReadWithDotOrComma) {
  IniFile ini;
  ini.Parse("[K]\nKeep=1\n");
  TAlarmSetting a;
  a.Serie = 0;
  a.AlarmType = 0;
  a.Value = -0.25;
  a.Sound = "x.wav";
  TAlarmSetting none;  // series 4: only its series and type
  WriteChartAlarms(ini, "K", {a, none});
  EXPECT_EQ(ini.Get("K", "AlarmValue0", ""), "-0.25");
  EXPECT_FALSE(ini.HasKey("K", "AlarmValue1"));
  EXPECT_EQ(ini.Get("K", "AlarmSerie1", ""), "4");
  EXPECT_EQ(ini.Get("K", "Keep", ""), "1");
  ini.Set("K", "AlarmValue0", "-0,25");
  EXPECT_EQ(ReadChartAlarms(ini, "K")[0].Value, -0.25);
}

}  // namespace
}  // namespace qv
