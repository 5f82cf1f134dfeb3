// The settings dialog and its pages over a profiles-file fixture: what each page shows and
// writes, the CurProfile fields it keeps in step, the list frame's buttons and the rollover
// across profiles.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <cmath>
#include <filesystem>

#include "FrameServices.h"
#include "QtDates.h"
#include "ShellTestKit.h"
#include "TfraAllarmi.h"
#include "TfraListaQorv.h"
#include "TfraProf.h"
#include "TfraRollover.h"
#include "TfraSettGLineare.h"
#include "TfrmHelp.h"
#include "TfrmSettings.h"
#include "app/Globals.h"
#include "core/TempAppPath.h"
#include "dispatch/SymbolMaster.h"
#include "support/EventLoop.h"
#include "util/DateTimeSerial.h"
#include "util/Ini.h"
#include "util/Text.h"

namespace fs = std::filesystem;

namespace {

using namespace qv;

// Stands in for the engine's sound service and keeps each path handed to PlayAsync; the row's test
// button is expected to reach PlayAsync even though GlobalSoundOn reports off here.
struct RecordingPlayer : ISoundPlayer {
  std::vector<std::string> played;
  bool GlobalSoundOn() const override { return false; }
  void PlayAsync(const std::string& f) override { played.push_back(f); }
};

// Builds a symbol-master entry; in the Lista Sinottico test only entries with ReqToIB set to 1 are
// expected among the available instruments.
TRecSymbol Symbol(const std::string& code, std::uint8_t recorded, std::uint8_t contract = 2) {
  TRecSymbol s;
  s.CodDB = code;
  s.ReqToIB = recorded;
  s.SecIB = contract;
  return s;
}

// Fixture shared by every dialog test; the Rollover fixture builds on it.
class Settings : public ::testing::Test {
 protected:
  // Each test starts from a fresh temporary application folder, a status sink that keeps every
  // message, the recording player installed as the sound service, an empty record named Trader and
  // an empty symbol master.
  void SetUp() override {
    qvtest::OffscreenApp();
    dir_.SetDefaults();
    SetReportSink(&status_);
    EngineServices services;
    services.Sound = &player_;
    InstallEngineServices(services);
    CurProfile = TProfileRec{};
    // The profile name chosen here is the section that Key reads by default, so page writes land
    // where the tests look.
    CurProfile.Nome = "Trader";
    ClearSymbolMaster();
  }
  // dialog_ is a QPointer, so the delete is harmless when a test already deleted the dialog;
  // posted deferred deletions are run before the services are removed so no page outlives them.
  void TearDown() override {
    delete dialog_;
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    InstallEngineServices(EngineServices{});
    CurProfile = TProfileRec{};
    ClearSymbolMaster();
  }

  // Replaces the whole profiles file, so each case sets every key it relies on.
  void WriteProfiles(const std::string& text) { qvtest::TempAppPath::WriteFile(CliProfilesIni, text); }
  std::string Key(const std::string& key, const std::string& section = "Trader") const {
    IniFile ini;
    ini.Load(CliProfilesIni);
    return ini.Get(section, key, "<none>");
  }
  // Opens the dialog on a page.
  template <class Page>
  Page* Show(int page) {
    // The dialog is built once and reused until it is deleted; a later call only switches the
    // page.
    if (!dialog_) {
      dialog_ = new TfrmSettings();
      dialog_->show();
    }
    // Selecting a tree item is what hosts the page; the cast returns null when the hosted page is
    // of another type, which the tests' ASSERT_NE checks catch.
    dialog_->TreeView1->setCurrentItem(dialog_->TreeView1->topLevelItem(page));
    return qobject_cast<Page*>(dialog_->HostedPage());
  }
  void Save() { dialog_->btnSave->click(); }
  // Looks only at the newest message; the tests use kind 2 for success and kind 0 for failure.
  bool LastStatus(int kind, const std::string& text) const {
    return !status_.messages.empty() && status_.messages.back() == std::make_pair(kind, text);
  }

  qvtest::TempAppPath dir_;
  qvtest::StatusLog status_;
  RecordingPlayer player_;
  // Goes null once the dialog is deleted, so the per-case "delete dialog_" makes the next Show
  // build a new dialog.
  QPointer<TfrmSettings> dialog_;
};

// ---- the dialog ---------------------------------------------------------------------------

TEST_F(Settings, TreeListsSixPagesAndBarChartsKeepThePageOnDisplay) {
  // QorvPeriods is read back later by the list page, which proves that page loads from the file.
  WriteProfiles("[Trader]\nQorvPeriods=20\n");
  auto* prof = Show<TfraProf>(TfrmSettings::ProfiloPage);
  ASSERT_NE(prof, nullptr);
  EXPECT_EQ(dialog_->windowTitle(), "Settings");
  ASSERT_EQ(dialog_->TreeView1->topLevelItemCount(), 6);
  EXPECT_EQ(dialog_->TreeView1->topLevelItem(4)->text(0), "Grafici a barre");
  EXPECT_TRUE(dialog_->isModal());

  // RBIB is expected to be saved as AutoConnect=1.
  prof->RBIB->click();
  // The bar charts item does not replace the hosted page.
  dialog_->TreeView1->setCurrentItem(dialog_->TreeView1->topLevelItem(TfrmSettings::GraficiBarrePage));
  EXPECT_EQ(dialog_->HostedPage(), prof);  // "Salva" still saves it
  Save();
  EXPECT_EQ(Key("AutoConnect"), "1");

  // Another page: the old one and its unsaved edits are gone.
  prof->RBVT->click();
  // Held through a QPointer so that the destruction of the old page can be observed.
  QPointer<TfraProf> old = prof;
  auto* list = Show<TfraListaQorv>(TfrmSettings::ListaSinotticoPage);
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(old.isNull());
  // Still the value of the earlier save, so the discarded edit reached neither the file nor the
  // record.
  EXPECT_EQ(Key("AutoConnect"), "1");
  EXPECT_EQ(list->UpDPeriodi->value(), 20);
  EXPECT_TRUE(list->isVisible());
}

TEST_F(Settings, ValueThatDoesNotConvertLeavesThePageDisplayed) {
  // The division time converts and "molti" does not, so loading stops partway through the page's
  // keys.
  WriteProfiles("[Trader]\nGLineareIstDivision=09:45:00\nGMaxLinearData=molti\n");
  auto* page = Show<TfraSettGLineare>(TfrmSettings::GraficiLineariPage);
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->isVisible());
  EXPECT_EQ(page->DtPDivIst->time(), QTime(9, 45));  // filled before the bad key
  EXPECT_TRUE(page->MaxButtons[0]->isChecked());     // not reached: its initial state
  ASSERT_FALSE(status_.messages.empty());
  // The failure is reported as a kind-0 message that quotes the value that could not be converted.
  EXPECT_EQ(status_.messages.back().first, 0);
  EXPECT_NE(status_.messages.back().second.find("molti"), std::string::npos);
}

TEST_F(Settings, HelpPicturesShowTheirTopic) {
  WriteProfiles("[Trader]\n");
  // Help texts are files named by topic number; the rollover page is expected to show topic 26,
  // the same topic as the profile page.
  qvtest::TempAppPath::WriteFile(HelpDir + "26.txt", "Aiuto profilo");
  qvtest::TempAppPath::WriteFile(HelpDir + "27.txt", "Aiuto lista");
  TfrmHelp help;
  // The pages reach the help window through this global; it is reset at the end because help lives
  // on the stack.
  frmHelp = &help;
  struct Case {
    int page;
    const char* text;
  };
  for (const Case& c : {Case{TfrmSettings::ProfiloPage, "Aiuto profilo"}, Case{TfrmSettings::ListaSinotticoPage, "Aiuto lista"},
                        Case{TfrmSettings::RolloverPage, "Aiuto profilo"}}) {
    SCOPED_TRACE(c.page);
    // Hidden before each click, so isVisible proves that this click showed it.
    help.hide();
    auto* page = Show<TfraSettingsBase>(c.page);
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->Image11, nullptr);
    page->Image11->click();
    EXPECT_TRUE(help.isVisible());
    EXPECT_EQ(help.memoHelp()->toPlainText().toStdString(), c.text);
  }
  frmHelp = nullptr;
}

// ---- Profilo ---------------------------------------------------------------------------

TEST_F(Settings, ProfiloShowsTheRecordAndSavesKeysAndRecord) {
  struct Case {
    std::uint8_t autoConnect;
    bool logout;
    const char* checked;
    const char* written;
  };
  // AutoConnect 3 is shown as RBVT and written back as 2, so any value above 2 falls to that
  // choice.
  for (const Case& c : {Case{0, false, "RBNonAttiva", "0"}, Case{1, true, "RBIB", "1"}, Case{2, false, "RBVT", "2"},
                        Case{3, true, "RBVT", "2"}}) {
    SCOPED_TRACE(c.written);
    WriteProfiles("[Trader]\nOther=kept\n");
    CurProfile.AutoConnect = c.autoConnect;
    CurProfile.LogoutEnable = c.logout;
    // The date part is ignored: only TimeOf of the stored value is compared.
    CurProfile.LogoutTime = EncodeDateTime(2026, 1, 5, 18, 30, 0, 0);
    auto* page = Show<TfraProf>(TfrmSettings::ProfiloPage);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->findChild<QRadioButton*>(c.checked)->isChecked());
    EXPECT_EQ(page->CheckLogoutEnable->isChecked(), c.logout);
    EXPECT_EQ(page->dtLogout->isEnabled(), c.logout);
    // With logout off, the picker shows the current time; a 5-second margin covers the time
    // between opening and reading it.
    const QTime expected = c.logout ? QTime(18, 30) : QTime::currentTime();
    EXPECT_LE(std::abs(page->dtLogout->time().secsTo(expected)), 5);

    Save();
    EXPECT_TRUE(LastStatus(2, "Salvataggio andato a buon fine"));
    EXPECT_EQ(Key("AutoConnect"), c.written);
    // True is stored as -1 and false as 0.
    EXPECT_EQ(Key("LogoutEnable"), c.logout ? "-1" : "0");
    // Keys the page does not own survive the save.
    EXPECT_EQ(Key("Other"), "kept");
    const auto stored = TextToFloat(Key("LogoutTime"));
    ASSERT_TRUE(stored);
    // TimeOf yields a fraction of a day; multiplying by 86400 turns the difference into seconds.
    EXPECT_LE(std::abs(TimeOf(*stored) - qv::FromQTime(expected)) * 86400, 5.0);
    EXPECT_EQ(CurProfile.AutoConnect, std::stoi(c.written));
    EXPECT_EQ(CurProfile.LogoutEnable, c.logout);
    EXPECT_DOUBLE_EQ(CurProfile.LogoutTime, *stored);
    // A fresh dialog for the next case, so its page reloads from the rewritten file and record.
    delete dialog_;
  }
}

TEST_F(Settings, ProfiloLogoutCheckBoxEnablesThePicker) {
  WriteProfiles("[Trader]\n");
  auto* page = Show<TfraProf>(TfrmSettings::ProfiloPage);
  // The record was reset in SetUp, so this click turns logout on.
  page->CheckLogoutEnable->click();
  EXPECT_TRUE(page->dtLogout->isEnabled());
  page->dtLogout->setTime(QTime(17, 45));
  Save();
  EXPECT_EQ(Key("LogoutEnable"), "-1");
  EXPECT_TRUE(CurProfile.LogoutEnable);
  EXPECT_NEAR(TimeOf(CurProfile.LogoutTime), EncodeTime(17, 45, 0, 0), 1e-9);
}

// ---- Grafici lineari --------------------------------------------------------------------

TEST_F(Settings, GraficiLineariLoadsAndSavesItsKeys) {
  struct Case {
    const char* name;
    const char* keys;          // stored before the page opens
    const char* clickMax;      // button clicked before saving, or ""
    QTime division;            // shown
    const char* checkedMax;    // button shown selected
    const char* checkedSwap;
    int background;            // cmbSfondo index shown
    bool blockTrade;
    const char* wMax;          // written
    const char* wSwap;
    const char* wColour;
  };
  // In the defaults case the shown and written values differ (RB35000 shown, 50000 written). The
  // stored "9.45.00" is shown as 09:45 and written back as "09:45:00". Both -1 and True read as
  // enabled. A stored 60000 is written back unchanged when no button is clicked, while clicking
  // RB100000 writes 130000.
  const Case cases[] = {
      {"defaults", "", "", QTime(15, 30), "RB35000", "RB5000", 1, false, "50000", "10000", "clBlack"},
      {"stored", "GLineareIstDivision=9.45.00\nGMaxLinearData=100000\nGSwapLinearData=40000\nGColSfondoLin=clWhite\n"
                 "GEnableLinearBlockTrade=-1\n",
       "", QTime(9, 45), "RB75000", "RB20000", 0, true, "100000", "40000", "clWhite"},
      {"60000 kept", "GMaxLinearData=60000\nGEnableLinearBlockTrade=True\n", "", QTime(15, 30), "RB35000", "RB5000", 1,
       true, "60000", "10000", "clBlack"},
      {"60000 clicked", "GMaxLinearData=60000\n", "RB100000", QTime(15, 30), "RB35000", "RB5000", 1, false, "130000",
       "10000", "clBlack"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteProfiles(std::string("[Trader]\n") + c.keys);
    auto* page = Show<TfraSettGLineare>(TfrmSettings::GraficiLineariPage);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->DtPDivIst->time(), c.division);
    EXPECT_TRUE(page->findChild<QRadioButton*>(c.checkedMax)->isChecked());
    EXPECT_TRUE(page->findChild<QRadioButton*>(c.checkedSwap)->isChecked());
    EXPECT_EQ(page->cmbSfondo->currentIndex(), c.background);
    EXPECT_EQ(page->chkAlertBlockTrade->isChecked(), c.blockTrade);
    if (*c.clickMax) page->findChild<QRadioButton*>(c.clickMax)->click();
    Save();
    EXPECT_TRUE(LastStatus(2, "Salvataggio andato a buon fine"));
    EXPECT_EQ(Key("GMaxLinearData"), c.wMax);
    EXPECT_EQ(Key("GSwapLinearData"), c.wSwap);
    EXPECT_EQ(Key("GColSfondoLin"), c.wColour);
    EXPECT_EQ(Key("GEnableLinearBlockTrade"), c.blockTrade ? "-1" : "0");
    // The division is always written back in HH:mm:ss form, whatever form it was read in.
    EXPECT_EQ(Key("GLineareIstDivision"), c.division.toString("HH:mm:ss").toStdString());
    EXPECT_EQ(CurProfile.GMaxLinearData, std::stoi(c.wMax));
    EXPECT_EQ(CurProfile.GSwapLinearData, std::stoi(c.wSwap));
    // Background index 0 is stored in the record as 0xFFFFFF (clWhite); index 1 is stored as 0
    // (clBlack).
    EXPECT_EQ(CurProfile.GColSfondoLin, c.background == 0 ? 0xFFFFFFu : 0u);
    EXPECT_EQ(CurProfile.GEnableLinearBlockTrade, c.blockTrade);
    EXPECT_EQ(CurProfile.GLineareIstDivision, Key("GLineareIstDivision"));
    delete dialog_;
  }
}

// With the debug-only box checked, the two edits must hold whole numbers; "7e4", an empty text and
// "2.5" are each refused before anything is written.
TEST_F(Settings, DebugOnlyTextsMustBeWholeNumbersBeforeAnythingIsWritten) {
  struct Case {
    const char* ticks;
    const char* swap;
    bool saved;
  };
  for (const Case& c : {Case{"70000", "20", true}, Case{"7e4", "20", false}, Case{"70000", "", false},
                        Case{"70000", "2.5", false}}) {
    SCOPED_TRACE(std::string(c.ticks) + "/" + c.swap);
    const std::string before = "[Trader]\nGMaxLinearData=75000\nGSwapLinearData=15000\nGLineareIstDivision=10:00:00\n";
    WriteProfiles(before);
    CurProfile.GMaxLinearData = 75000;
    CurProfile.GSwapLinearData = 15000;
    auto* page = Show<TfraSettGLineare>(TfrmSettings::GraficiLineariPage);
    page->chkDebugOnly->setChecked(true);
    page->edtTickVisibili->setText(c.ticks);
    page->edtSwap->setText(c.swap);
    // Also changing the division time shows that a refused save writes none of the page's keys.
    page->DtPDivIst->setTime(QTime(11, 0));
    Save();
    if (c.saved) {
      EXPECT_TRUE(LastStatus(2, "Salvataggio andato a buon fine"));
      EXPECT_EQ(Key("GMaxLinearData"), "70000");
      EXPECT_EQ(Key("GSwapLinearData"), "20");
      EXPECT_EQ(CurProfile.GMaxLinearData, 70000);
      EXPECT_EQ(CurProfile.GSwapLinearData, 20);
    } else {
      ASSERT_FALSE(status_.messages.empty());
      EXPECT_EQ(status_.messages.back().first, 0);
      // rfind with position 0 is a prefix test; the cause follows the colon.
      EXPECT_EQ(status_.messages.back().second.rfind("Salvataggio non riuscito :", 0), 0u);
      // The file is compared byte for byte, and the record keeps its old values as well.
      EXPECT_EQ(qvtest::TempAppPath::ReadFile(CliProfilesIni), before);
      EXPECT_EQ(CurProfile.GMaxLinearData, 75000);
      EXPECT_EQ(CurProfile.GSwapLinearData, 15000);
    }
    delete dialog_;
  }
}

// ---- Allarmi ---------------------------------------------------------------------------

TEST_F(Settings, AllarmiShowsRowsWithSymbolsAndWritesEveryRow) {
  WriteProfiles("[Trader]\n");
  CurProfile.AL_FiltriVolumi1MinutoEnable = true;
  // Record rows are indexed from 0, while file keys carry a suffix counted from 1 (row 0 is _1 and
  // row 9 is _10).
  CurProfile.AL_FiltriVol1MinSymbols[0] = "ES,NQ";
  CurProfile.AL_FiltriVol1MinAlarms[0] = "a.wav";
  // The type combo index is the stored type minus one: "3" shows index 2, and index 12 is written
  // as "13".
  CurProfile.AL_FiltriVol1MinTypes[0] = "3";
  CurProfile.AL_FiltriVol1MinSymbols[6] = "FDAX";
  CurProfile.AL_FiltriVol1MinTypes[6] = "14";  // no such type: no selection
  CurProfile.AL_FiltriVol1MinSymbols[8] = "FGBL";
  CurProfile.AL_FiltriVol1MinTypes[8] = "";
  // A row without symbols is not shown, and saving writes its alarm and type back as empty.
  CurProfile.AL_FiltriVol1MinAlarms[9] = "lost.wav";  // row without symbols: not shown
  CurProfile.AL_FiltriVol1MinTypes[9] = "2";
  auto* page = Show<TfraAllarmi>(TfrmSettings::AllarmiPage);
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->Chk_AL_FiltriUnMinuto->isChecked());
  EXPECT_EQ(page->edtSymbols[0]->text(), "ES,NQ");
  EXPECT_EQ(page->tipo[0]->currentIndex(), 2);
  // The test-sound button is enabled only while the row has an alarm file.
  EXPECT_TRUE(page->btnTestSound[0]->isEnabled());
  EXPECT_EQ(page->tipo[6]->currentIndex(), -1);
  EXPECT_EQ(page->tipo[8]->currentIndex(), -1);
  EXPECT_EQ(page->edtAlarms[9]->text(), "");
  EXPECT_FALSE(page->btnTestSound[9]->isEnabled());

  // Symbols are trimmed before they are stored.
  page->edtSymbols[3]->setText("  CL  ");
  page->tipo[3]->setCurrentIndex(12);
  page->Chk_AL_FiltriUnMinuto->setChecked(false);
  Save();
  EXPECT_TRUE(LastStatus(2, "Salvataggio andato a buon fine"));
  EXPECT_EQ(Key("AL_FiltriVolumi1MinutoEnable"), "0");
  EXPECT_EQ(Key("AL_FiltriVol1MinSymbols_1"), "ES,NQ");
  EXPECT_EQ(Key("AL_FiltriVol1MinAlarms_1"), "a.wav");
  EXPECT_EQ(Key("AL_FiltriVol1MinTypes_1"), "3");
  EXPECT_EQ(Key("AL_FiltriVol1MinSymbols_4"), "CL");
  EXPECT_EQ(Key("AL_FiltriVol1MinTypes_4"), "13");
  EXPECT_EQ(Key("AL_FiltriVol1MinTypes_7"), "");
  EXPECT_EQ(Key("AL_FiltriVol1MinAlarms_10"), "");  // written back empty
  EXPECT_EQ(Key("AL_FiltriVol1MinTypes_10"), "");
  EXPECT_FALSE(CurProfile.AL_FiltriVolumi1MinutoEnable);
  EXPECT_EQ(CurProfile.AL_FiltriVol1MinSymbols[3], "CL");
  EXPECT_EQ(CurProfile.AL_FiltriVol1MinTypes[3], "13");
  EXPECT_EQ(CurProfile.AL_FiltriVol1MinAlarms[9], "");
}

TEST_F(Settings, AllarmiRowButtonsActOnTheirOwnRow) {
  WriteProfiles("[Trader]\n");
  // The sound goes in the QVSounds folder under the application root, where the file dialog is
  // expected to open.
  const std::string wav = (dir_.Root() / "QVSounds" / "ding.wav").string();
  qvtest::TempAppPath::WriteFile(wav, "RIFF");
  auto* page = Show<TfraAllarmi>(TfrmSettings::AllarmiPage);
  for (int row : {0, 5, 9}) {
    SCOPED_TRACE(row);
    page->btnAlarms[row]->click();
    // OPD returns the page's open file dialog, or null when none is open.
    QFileDialog* opd = page->OPD();
    ASSERT_NE(opd, nullptr);
    EXPECT_EQ(fs::path(opd->directory().absolutePath().toStdString()), dir_.Root() / "QVSounds");
    opd->selectFile(QString::fromStdString(wav));
    // accept is a slot, so it can be called by name, as an OK click would trigger it.
    QMetaObject::invokeMethod(opd, "accept");
    EXPECT_EQ(page->edtAlarms[row]->text().toStdString(), wav);
    EXPECT_TRUE(page->btnTestSound[row]->isEnabled());
    // Rows after the current one are still empty, so each button filled only its own row; earlier
    // rows were filled by earlier iterations.
    for (int other = 0; other < TfraAllarmi::RowCount; ++other)
      if (other > row) {
        EXPECT_EQ(page->edtAlarms[other]->text(), "") << other;
      }
    page->btnTestSound[row]->click();
    ASSERT_FALSE(player_.played.empty());
    EXPECT_EQ(player_.played.back(), wav);
  }
  // Cancel removes the row's sound.
  page->btnAlarms[5]->click();
  ASSERT_NE(page->OPD(), nullptr);
  page->OPD()->reject();
  EXPECT_EQ(page->edtAlarms[5]->text(), "");
  EXPECT_FALSE(page->btnTestSound[5]->isEnabled());
  EXPECT_EQ(page->edtAlarms[9]->text().toStdString(), wav);
}

// ---- Lista Sinottico ---------------------------------------------------------------------

TEST_F(Settings, ListaSinotticoLoadsTheRecordedInstrumentsAndTheStoredList) {
  // FDAX is not recorded, so it is never offered.
  for (const TRecSymbol& s : {Symbol("ES", 1), Symbol("NQ", 1), Symbol("FDAX", 0), Symbol("CL", 1)})
    SymbolMaster.push_back(s);
  WriteProfiles("[Trader]\nQorvList=es   Historical;OLD   Historical\nQorvPeriods=30\n");
  auto* page = Show<TfraListaQorv>(TfrmSettings::ListaSinotticoPage);
  ASSERT_NE(page, nullptr);
  // Entries are shown as the code followed by three spaces and "Historical". The stored lowercase
  // es keeps ES out of the available list. The order puts "OLD" before "es", so case counts when
  // sorting.
  EXPECT_EQ(TfraListaQorv::Texts(page->lstTitDisp), QStringList({"CL   Historical", "NQ   Historical"}));
  EXPECT_EQ(TfraListaQorv::Texts(page->lstTitSel), QStringList({"OLD   Historical", "es   Historical"}));
  EXPECT_EQ(page->UpDPeriodi->value(), 30);
  // The period text is read-only; the spin box is the only way to change it.
  EXPECT_TRUE(page->edtPeriodi->isReadOnly());

  // An entry no longer in the master is still listed, and "<" makes it available.
  page->lstTitSel->setCurrentRow(0);
  page->btnRemove->click();
  EXPECT_TRUE(TfraListaQorv::Holds(page->lstTitDisp, "OLD   Historical"));
  page->UpDPeriodi->setValue(12);
  Save();
  // The list is written as entries joined by ";".
  EXPECT_EQ(Key("QorvList"), "es   Historical");
  EXPECT_EQ(Key("QorvPeriods"), "12");
  EXPECT_NE(page->lblSaveInfo->text().indexOf(" Salvataggio andato a buon fine."), -1);

  // An empty selection leaves the stored list as it was and still writes the periods.
  page->btnRemoveAll->click();
  page->UpDPeriodi->setValue(5);
  Save();
  EXPECT_EQ(Key("QorvList"), "es   Historical");
  EXPECT_EQ(Key("QorvPeriods"), "5");
  EXPECT_TRUE(LastStatus(2, "Salvataggio andato a buon fine"));
}

TEST_F(Settings, ListFrameButtonsAndHighlights) {
  struct Case {
    const char* name;
    QStringList available;
    QStringList selected;
    int availRow, selRow;  // highlighted before
    const char* button;
    QStringList wantAvailable;
    QStringList wantSelected;
    int wantAvailRow, wantSelRow;
  };
  // Add keeps the highlight on the same row, moves it to row 0 when the last row leaves, and
  // clears it when the list empties; with nothing highlighted, Add does nothing. Add-all appends
  // after entries already selected.
  const Case cases[] = {
      {"> middle", {"A", "B", "C"}, {}, 1, -1, "btnAdd", {"A", "C"}, {"B"}, 1, -1},
      {"> last", {"A", "B", "C"}, {}, 2, -1, "btnAdd", {"A", "B"}, {"C"}, 0, -1},
      {"> only", {"A"}, {}, 0, -1, "btnAdd", {}, {"A"}, -1, -1},
      {"> none highlighted", {"A", "B"}, {}, -1, -1, "btnAdd", {"A", "B"}, {}, -1, -1},
      {">>", {"A", "B"}, {"C"}, 0, -1, "btnAddAll", {}, {"A", "B", "C"}, -1, -1},
      {"<", {"A"}, {"B", "C", "D"}, -1, 1, "btnRemove", {"A", "C"}, {"B", "D"}, -1, 0},
      {"< last one", {}, {"B"}, -1, 0, "btnRemove", {"B"}, {}, -1, -1},
      {"<<", {"A"}, {"B", "C"}, -1, -1, "btnRemoveAll", {"A", "B", "C"}, {}, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A frame built on its own, outside the dialog, so the buttons are tested without the profiles
    // file.
    TfraListaQorv frame;
    frame.lstTitDisp->addItems(c.available);
    frame.lstTitSel->addItems(c.selected);
    frame.lstTitDisp->setCurrentRow(c.availRow);
    frame.lstTitSel->setCurrentRow(c.selRow);
    frame.findChild<QPushButton*>(c.button)->click();
    EXPECT_EQ(TfraListaQorv::Texts(frame.lstTitDisp), c.wantAvailable);
    EXPECT_EQ(TfraListaQorv::Texts(frame.lstTitSel), c.wantSelected);
    EXPECT_EQ(frame.lstTitDisp->currentRow(), c.wantAvailRow);
    // The selected list's highlight is only checked where a case gives a row.
    if (c.wantSelRow >= 0) {
      EXPECT_EQ(frame.lstTitSel->currentRow(), c.wantSelRow);
    }
  }
}

// ---- Rollover --------------------------------------------------------------------------

class Rollover : public Settings {
 protected:
  // Three profiles: Trader has a window file, SenzaFile has no folder, and "../x" names a folder
  // outside the profiles directory; its file at the root's x folder must stay untouched.
  void SetUp() override {
    Settings::SetUp();
    WriteProfiles(
        "[Profiles]\nTrader=\nSenzaFile=\n../x=\n[Trader]\nQorvList=ES   Historical;ESTX   Historical\n"
        "[SenzaFile]\nQorvList=NQ;ES\n[../x]\nQorvList=ES\n");
    windows_ = fs::path(ProfilesDir) / "Trader" / "WindowsInfo.txt";
    // CRLF lines. Only the DBCode keys hold codes to replace; the alarm series and trend keys also
    // say ES, which the test expects to remain ES.
    qvtest::TempAppPath::WriteFile(windows_,
                                   "[W1]\r\nDBCode=ES\r\nType=2\r\nAlarmsCount=1\r\nAlarmSerie0=ES\r\n"
                                   "[W2]\r\nDBCode=ESTX\r\n[W1_T]\r\nNTrendLines=1\r\nTrend0_y0=ES\r\n");
    outside_ = dir_.Root() / "x" / "WindowsInfo.txt";
    qvtest::TempAppPath::WriteFile(outside_, "[W9]\r\nDBCode=ES\r\n");
  }
  fs::path windows_, outside_;
};

TEST_F(Rollover, ReplacesTheCodeInEveryProfile) {
  auto* page = Show<TfraRollover>(TfrmSettings::RolloverPage);
  ASSERT_NE(page, nullptr);
  // Both codes are trimmed, so " ES " and "ESZ6  " act as ES and ESZ6.
  page->edtOldValue->setText(" ES ");
  page->edtNewValue->setText("ESZ6  ");
  page->btnSave->click();
  // Replacement waits on a Yes in the confirmation box.
  ASSERT_NE(page->Question(), nullptr);
  page->Question()->button(QMessageBox::Yes)->click();
  EXPECT_TRUE(LastStatus(2, "Salvataggio Effettuato"));

  // The list is changed by plain text replacement, so ESTX becomes ESZ6TX.
  EXPECT_EQ(Key("QorvList"), "ESZ6   Historical;ESZ6TX   Historical");  // also inside longer codes
  EXPECT_EQ(Key("QorvList", "SenzaFile"), "NQ;ESZ6");
  // The "../x" profile is skipped entirely: neither its list nor the file outside is changed.
  EXPECT_EQ(Key("QorvList", "../x"), "ES");
  IniFile windows;
  windows.Load(windows_.string());
  EXPECT_EQ(windows.Get("W1", "DBCode", ""), "ESZ6");
  // In window files only an exact DBCode match is replaced, and no DBCode is added to sections
  // without one.
  EXPECT_EQ(windows.Get("W2", "DBCode", ""), "ESTX");  // only an exact match
  EXPECT_EQ(windows.Get("W1", "AlarmSerie0", ""), "ES");
  EXPECT_EQ(windows.Get("W1_T", "Trend0_y0", ""), "ES");
  EXPECT_FALSE(windows.HasKey("W1_T", "DBCode"));
  EXPECT_EQ(qvtest::TempAppPath::ReadFile(outside_), "[W9]\r\nDBCode=ES\r\n");
  // A profile without a folder gets none made for it.
  EXPECT_FALSE(fs::exists(fs::path(ProfilesDir) / "SenzaFile"));
}

TEST_F(Rollover, EmptyInputsAndAnswersOtherThanYesChangeNothing) {
  const std::string before = qvtest::TempAppPath::ReadFile(CliProfilesIni);
  auto* page = Show<TfraRollover>(TfrmSettings::RolloverPage);
  page->edtOldValue->setText("ES");
  // A new code that is blank once trimmed is refused before any question is asked.
  page->edtNewValue->setText("   ");
  page->btnSave->click();
  EXPECT_TRUE(LastStatus(0, "Controllare i campi di input"));
  EXPECT_EQ(page->Question(), nullptr);
  for (auto answer : {QMessageBox::No, QMessageBox::Cancel}) {
    page->edtNewValue->setText("ESZ6");
    page->btnSave->click();
    ASSERT_NE(page->Question(), nullptr);
    page->Question()->button(answer)->click();
    // Deferred deletions are run so each click deals with a fresh confirmation box.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  EXPECT_EQ(qvtest::TempAppPath::ReadFile(CliProfilesIni), before);
  // The "Salva" of the dialog does nothing on this page.
  Save();
  EXPECT_EQ(qvtest::TempAppPath::ReadFile(CliProfilesIni), before);
  EXPECT_EQ(qvtest::TempAppPath::ReadFile(windows_.string()).find("ESZ6"), std::string::npos);
}

TEST_F(Rollover, UnreadableWindowFileStopsAndIsNotRewritten) {
  // Replaces the fixture's file with three profiles, all listing ES.
  WriteProfiles("[Profiles]\nTrader=\nSecondo=\nTerzo=\n[Trader]\nQorvList=ES\n[Secondo]\nQorvList=ES\n"
                "[Terzo]\nQorvList=ES\n");
  // A directory where the window file should be cannot be read, so the rollover throws at the
  // second profile.
  fs::create_directories(fs::path(ProfilesDir) / "Secondo" / "WindowsInfo.txt");  // exists, not a file
  EXPECT_THROW(TfraRollover::RollOver("ES", "ESZ6"), std::runtime_error);
  // Profiles are processed in order: the first was finished before the throw and is not rolled
  // back; the third is never reached.
  EXPECT_EQ(Key("QorvList"), "ESZ6");            // done before
  EXPECT_EQ(Key("QorvList", "Secondo"), "ES");   // stopped here
  EXPECT_EQ(Key("QorvList", "Terzo"), "ES");
  EXPECT_TRUE(fs::is_directory(fs::path(ProfilesDir) / "Secondo" / "WindowsInfo.txt"));
  IniFile windows;
  windows.Load(windows_.string());
  // The first profile's window file was also rewritten before the failure.
  EXPECT_EQ(windows.Get("W1", "DBCode", ""), "ESZ6");
}

}  // namespace
