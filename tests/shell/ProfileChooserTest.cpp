// The profile chooser and the profiles file on the offscreen platform: names that may
// become sections and folders, the empty profile, overwriting, deleting, the selection
// kept in SEL_PROFILE and the automatic choice of "_defaultprofile".

#include <gtest/gtest.h>

#include <QComboBox>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <filesystem>

#include "ProfileKeys.h"
#include "ServerSettings.h"
#include "ShellTestKit.h"
#include "TfrmSelectProfile.h"
#include "app/Globals.h"
#include "core/TempAppPath.h"
#include "sources/TwsStartUp.h"
#include "support/EventLoop.h"
#include "support/TempTrash.h"
#include "support/TimeBudget.h"
#include "util/Ini.h"

namespace fs = std::filesystem;

namespace {

using qv::TfrmSelectProfile;

class Chooser : public ::testing::Test {
 protected:
  // Each test starts from default paths with a QVSettings folder and reports in status_. No
  // profile is named on the command line, so no automatic choice starts.
  void SetUp() override {
    qvtest::OffscreenApp();
    dir_.SetDefaults();
    fs::create_directories(dir_.Root() / "QVSettings");
    qv::SetReportSink(&status_);
    qv::DefaultProfileParam.clear();
  }
  void TearDown() override {
    // chooser_ is a QPointer that becomes null once the chooser is deleted, so this delete does
    // nothing after a test has already deleted it.
    delete chooser_;
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    qv::DefaultProfileParam.clear();
    // CurProfile is zeroed so the profile one test loaded cannot reach the next.
    qv::CurProfile = qv::TProfileRec{};
  }

  void WriteProfiles(const std::string& text) { qvtest::TempAppPath::WriteFile(qv::CliProfilesIni, text); }
  qv::IniFile Profiles() const {
    qv::IniFile ini;
    ini.Load(qv::CliProfilesIni);
    return ini;
  }
  TfrmSelectProfile& Open() {
    chooser_ = new TfrmSelectProfile(nullptr);
    // finished stores the dialog's result in result_; the value -1 means the dialog has not
    // finished yet.
    QObject::connect(chooser_.data(), &TfrmSelectProfile::finished, [this](int r) { result_ = r; });
    chooser_->show();
    return *chooser_;
  }
  // Looks up a child by object name, a QLineEdit by default. A missing child fails the test but
  // still returns nullptr.
  template <class T = QLineEdit>
  T* Child(const char* name) const {
    T* w = chooser_->findChild<T*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  QComboBox* List() const { return Child<QComboBox>("cmbProfilo"); }
  QPushButton* Button(const char* name) const { return Child<QPushButton>(name); }
  // The question box the chooser opened, answered with button.
  void Answer(QMessageBox::StandardButton button) {
    QMessageBox* box = nullptr;
    // The question box may appear only after the click returns, so it is waited for up to two
    // seconds. Events are processed after the click so the answer takes effect.
    ASSERT_TRUE(qvtest::WaitFor([&] { return (box = chooser_->findChild<QMessageBox*>()) != nullptr; }, 2000));
    box->button(button)->click();
    QApplication::processEvents();
  }
  // The base colour without its alpha byte: 0xFFFFFF for a plain input, 0xFFFF00 for one the
  // chooser marks as missing.
  static std::uint32_t BaseColour(QWidget* w) { return w->palette().color(QPalette::Base).rgb() & 0xFFFFFF; }

  qvtest::TempAppPath dir_;
  // A trash folder under the temporary root's home, where deleted profile folders are expected to
  // land.
  qvtest::TempTrash trash_{dir_.Root() / "home"};
  qvtest::StatusLog status_;
  QPointer<TfrmSelectProfile> chooser_;
  int result_ = -1;
};

// A name tried as a new profile, and whether it must be saved.
struct NameCase {
  const char* name;
  bool saved;
};

// Names of up to 15 characters are saved and non-ASCII letters are allowed; "Sedici_caratteri" has
// 16 and is refused. Also refused: path separators and the colon, "." and "..", a leading dot, a
// line break, and device names with or without extension in any case. So are the pipe and question
// mark, a trailing dot or space, "=", "]" and a leading ";". Conto and COM10 only start like
// device names and are kept.
TEST_F(Chooser, OnlyPlainShortNamesBecomeProfiles) {
  const NameCase cases[] = {
      {"Mattina", true},          {"Quindici_lette", true},    {"Quindici_letter", true},  // 14 and 15
      {"Città e borsa", true},    {"Sedici_caratteri", false}, {"a/b", false},
      {"a\\b", false},            {"a:b", false},              {".", false},
      {"..", false},              {".nascosto", false},        {"due\nrighe", false},
      {"CON", false},             {"lpt1.txt", false},         {"Nul", false},
      {"Conto", true},            {"COM10", true},             {"a|b", false},
      {"chi?", false},            {"fine.", false},            {"fine ", false},
      {"a=b", false},             {"x]y", false},              {";nota", false},
  };
  Open();
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each name starts from a fresh "Nuovo" with no messages, so every case stands alone.
    chooser_->cmdNewProfileClick();
    status_.messages.clear();
    chooser_->SaveProfileSettings(c.name);
    const qv::IniFile ini = Profiles();
    EXPECT_EQ(ini.HasKey("Profiles", c.name), c.saved);
    EXPECT_EQ(ini.HasSection(c.name), c.saved);
    EXPECT_EQ(status_.HasMessage("Nome profilo non valido"), !c.saved);
    if (c.saved) {
      EXPECT_EQ(List()->currentText().toStdString(), c.name);
      EXPECT_EQ(qv::CurProfile.Nome, c.name);
      // Saving makes the name current, with the folder ProfilesDir plus the name.
      EXPECT_EQ(qv::CurProfile.ProfileDir, qv::ProfilesDir + c.name);
    }
  }
  // Nothing was created outside the settings: folders come with the first profile save.
  EXPECT_FALSE(fs::exists(qv::ProfilesDir));
  // No folder b appears next to the temporary root, so the "a/b" case did not escape it.
  EXPECT_FALSE(fs::exists(dir_.Root().parent_path() / "b"));
}

// "Nuovo" fills the socket port 7496, "OPEN 10.1" and ImgDefDir, while BaseHttp stays empty with
// only a placeholder.
TEST_F(Chooser, SaveChecksEveryInputAndWritesTheDialogsKeys) {
  Open();
  chooser_->cmdNewProfileClick();
  // "Nuovo" fills the defaults; a name is all a new profile needs.
  EXPECT_EQ(Child("edtIBPortaSocket")->text(), "7496");
  EXPECT_EQ(Child("edtT3OpenText")->text(), "OPEN 10.1");
  EXPECT_EQ(Child("edtDirImages")->text().toStdString(), qv::ImgDefDir);
  // No analysis server is built in: the address is asked for.
  EXPECT_TRUE(Child("edtBaseHttp")->text().isEmpty());
  EXPECT_FALSE(Child("edtBaseHttp")->placeholderText().isEmpty());

  // Four inputs are left missing: a blank name, a cleared TCP port, no style and an empty
  // BaseHttp. Salva writes nothing, those four turn 0xFFFF00 while a filled one such as edtIBIP
  // stays 0xFFFFFF. The memo lists them as name, style, Base Http, TCP port.
  Child("edtProfilo")->setText("   ");
  Child("edtT3OpenTCPPort")->clear();
  Child<QComboBox>("cmbStile")->setCurrentIndex(-1);
  Button("cmdSalva")->click();
  EXPECT_FALSE(fs::exists(qv::CliProfilesIni));
  EXPECT_EQ(BaseColour(Child("edtProfilo")), 0xFFFF00u);
  EXPECT_EQ(BaseColour(Child("edtT3OpenTCPPort")), 0xFFFF00u);
  EXPECT_EQ(BaseColour(Child("edtIBIP")), 0xFFFFFFu);
  EXPECT_EQ(BaseColour(Child<QComboBox>("cmbStile")), 0xFFFF00u);
  EXPECT_EQ(BaseColour(Child("edtBaseHttp")), 0xFFFF00u);
  // Why nothing was saved, naming the yellow inputs, and the analysis server's address.
  EXPECT_EQ(Child<QPlainTextEdit>("memInfo")->toPlainText(),
            QString(TfrmSelectProfile::MissingInputsText) + "Nome profilo, Stile finestra, Base Http, TCP Port.\n" +
                TfrmSelectProfile::BaseHttpMissingText);

  // The surrounding spaces are trimmed, so " Sera " is saved as "Sera". Style index 1 saves as
  // "SDI" with SingleDocument 1, and language index 1 saves as "ENG" with LanguageCode 1. The
  // section gets 13 keys.
  Child("edtProfilo")->setText(" Sera ");
  Child("edtBaseHttp")->setText("/127.0.0.1:8080/");
  Child("edtT3OpenTCPPort")->setText("5444");
  Child<QComboBox>("cmbStile")->setCurrentIndex(1);
  Child<QComboBox>("cmbLingua")->setCurrentIndex(1);
  Button("cmdSalva")->click();
  const qv::IniFile ini = Profiles();
  EXPECT_EQ(ini.Keys("Profiles"), std::vector<std::string>{"Sera"});
  EXPECT_EQ(ini.Get("Sera", "Nome", ""), "Sera");
  EXPECT_EQ(ini.Get("Sera", "T3_TCPPort", ""), "5444");
  EXPECT_EQ(ini.Get("Sera", "FormStyle", ""), "SDI");
  EXPECT_EQ(ini.Get("Sera", "Lingua", ""), "ENG");
  EXPECT_EQ(ini.Get("Sera", "BaseHttp", ""), "/127.0.0.1:8080/");
  EXPECT_EQ(ini.Keys("Sera").size(), 13u);
  // Saving selects the new profile, which becomes the current one.
  EXPECT_EQ(List()->currentText(), "Sera");
  EXPECT_EQ(qv::CurProfile.T3_TCPPort, 5444);
  EXPECT_EQ(qv::CurProfile.SingleDocument, 1);
  EXPECT_EQ(qv::LanguageCode, 1);
  // With a saved profile selected, delete and repair become enabled.
  EXPECT_TRUE(Button("cmdCancella")->isEnabled());
  EXPECT_TRUE(Button("btnRepair")->isEnabled());
}

// "Salva" with a blank "Path Immagini" says so; the next good save takes the warning away.
TEST_F(Chooser, SaveSaysWhichFieldsAreMissingUntilAGoodSave) {
  Open();
  chooser_->cmdNewProfileClick();
  Child("edtProfilo")->setText("Mattina");
  Child("edtBaseHttp")->setText("/127.0.0.1:8080/");
  Child("edtDirImages")->clear();
  auto* info = Child<QPlainTextEdit>("memInfo");
  // The only missing input is edtDirImages, so the memo names just "Path Immagini." and nothing is
  // written.
  Button("cmdSalva")->click();
  EXPECT_FALSE(fs::exists(qv::CliProfilesIni));
  EXPECT_EQ(BaseColour(Child("edtDirImages")), 0xFFFF00u);
  EXPECT_EQ(info->toPlainText(), QString(TfrmSelectProfile::MissingInputsText) + "Path Immagini.");
  // Shown: the memo's text is painted, not only held.
  info->resize(400, 60);
  // The memo's viewport is grabbed while it shows the warning. After the good save the grab must
  // differ, so the cleared text is really painted.
  const QImage before = info->viewport()->grab().toImage();
  EXPECT_GT(before.width(), 0);

  Child("edtDirImages")->setText("/tmp/img");
  Button("cmdSalva")->click();
  EXPECT_EQ(Profiles().Get("Mattina", "PathImg", ""), "/tmp/img");
  EXPECT_TRUE(info->toPlainText().isEmpty());
  EXPECT_EQ(BaseColour(Child("edtDirImages")), 0xFFFFFFu);
  EXPECT_NE(info->viewport()->grab().toImage(), before);
}

// The profiles file scripts/run writes (from scripts/common.sh, as the script calls it).
std::string DemoProfiles(const std::string& bin, const std::string& data, const std::string& port) {
  // bash runs with the source folder as $0 and bin, data and port as $1 to $3, sources
  // scripts/common.sh and calls qv_demo_profiles. Its output is the profiles text. The wait is
  // bounded by BudgetMs(10000), and a non-zero exit prints the script's errors.
  QProcess bash;
  bash.start("bash", {"-c", "source \"$0/scripts/common.sh\" && qv_demo_profiles \"$1\" \"$2\" \"$3\"", QV_SOURCE_DIR,
                      QString::fromStdString(bin), QString::fromStdString(data), QString::fromStdString(port)});
  EXPECT_TRUE(bash.waitForFinished(static_cast<int>(qvtest::BudgetMs(10000))));
  EXPECT_EQ(bash.exitCode(), 0) << bash.readAllStandardError().toStdString();
  return bash.readAllStandardOutput().toStdString();
}

// The profiles a newcomer meets save as they stand, with the keys and clicks of the
// README's first start: the "Demo" profile that scripts/run writes ("Salva" over it), one
// an older scripts/run wrote without a picture folder, and a new one made from either with
// "Nuovo", a typed name and "Salva", which keeps the analysis server of the profile shown.
TEST_F(Chooser, TheProfilesANewcomerMeetsSaveAsTheyStand) {
  // The temporary root serves as the build folder the generated profile names.
  const std::string bin = dir_.Root().string();
  const struct Case {
    const char* name;
    std::string profiles;
  } cases[] = {
      {"scripts/run", DemoProfiles(bin, bin + "/.local/mariadb", "8123")},
      {"an older scripts/run",
       "[Profiles]\r\nDemo=\r\n\r\n[SEL_PROFILE]\r\nSELECTED=Demo\r\n\r\n[Demo]\r\nNome=Demo\r\n"
       "BaseHttp=/127.0.0.1:8123/\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteProfiles(c.profiles);
    // Both files open with "Demo" selected and an empty memo. Salva asks before overwriting, and
    // Return takes the default OK. Afterwards no input is marked and all 13 keys hold a value.
    // PathImg is ImgDefDir even for the older file that had none, and BaseHttp keeps port 8123.
    Open();
    ASSERT_EQ(List()->currentText(), "Demo");
    EXPECT_TRUE(Child<QPlainTextEdit>("memInfo")->toPlainText().isEmpty());
    // "Salva" as the profile stands: it asks before it overwrites, "OK" is the default answer.
    QTest::mouseClick(Button("cmdSalva"), Qt::LeftButton);
    QMessageBox* box = nullptr;
    ASSERT_TRUE(qvtest::WaitFor([&] { return (box = chooser_->findChild<QMessageBox*>()) != nullptr; }, 2000))
        << Child<QPlainTextEdit>("memInfo")->toPlainText().toStdString();
    QTest::keyClick(box, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_TRUE(Child<QPlainTextEdit>("memInfo")->toPlainText().isEmpty())
        << Child<QPlainTextEdit>("memInfo")->toPlainText().toStdString();
    for (QLineEdit* e : chooser_->findChildren<QLineEdit*>())
      if (e->objectName().startsWith("edt") || e->objectName().startsWith("Edt")) {
        EXPECT_EQ(BaseColour(e), 0xFFFFFFu) << e->objectName().toStdString();
      }
    qv::IniFile ini = Profiles();
    for (const char* key : {"Nome", "Lingua", "IB_Ip", "VT_Ip", "IB_Port", "T3_Ip", "T3_HTTPPort", "T3_TCPPort",
                            "T3_OpenText", "FormStyle", "PathImg", "PathDBMySQL", "BaseHttp"})
      EXPECT_FALSE(ini.Get("Demo", key, "").empty()) << key;
    EXPECT_EQ(ini.Get("Demo", "PathImg", ""), qv::ImgDefDir);
    EXPECT_EQ(ini.Get("Demo", "BaseHttp", ""), "/127.0.0.1:8123/");

    // "Nuovo", a name typed, "Salva".
    QTest::mouseClick(Button("cmdNewProfile"), Qt::LeftButton);
    QTest::mouseClick(Child("edtProfilo"), Qt::LeftButton);
    QTest::keyClicks(Child("edtProfilo"), "Sera");
    QTest::mouseClick(Button("cmdSalva"), Qt::LeftButton);
    EXPECT_TRUE(Child<QPlainTextEdit>("memInfo")->toPlainText().isEmpty())
        << Child<QPlainTextEdit>("memInfo")->toPlainText().toStdString();
    ini = Profiles();
    EXPECT_TRUE(ini.HasKey("Profiles", "Sera"));
    EXPECT_EQ(ini.Get("Sera", "BaseHttp", ""), "/127.0.0.1:8123/");
    EXPECT_EQ(ini.Get("Sera", "PathImg", ""), qv::ImgDefDir);
    EXPECT_EQ(List()->currentText(), "Sera");
    // The chooser is deleted each round so the next Open reads the rewritten file.
    delete chooser_;
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // The file scripts/run writes names the folders of the build it runs.
  EXPECT_NE(cases[0].profiles.find("\r\nPathImg=" + bin + "/QVImgDef/\r\n"), std::string::npos) << cases[0].profiles;
  // PathDBMySQL is the data folder given to the script followed by "qvdb/".
  EXPECT_NE(cases[0].profiles.find("\r\nPathDBMySQL=" + bin + "/.local/mariadb/qvdb/\r\n"), std::string::npos);
}

TEST_F(Chooser, AnExistingNameIsOverwrittenOnlyWhenConfirmed) {
  WriteProfiles(
      "[Profiles]\r\nA=\r\nB=\r\n[A]\r\nNome=A\r\nIB_Ip=1.1.1.1\r\nPathImg=/tmp/img\r\nDelayDB=777\r\n"
      "[B]\r\nNome=B\r\n");
  Open();
  EXPECT_EQ(List()->currentText(), "A");
  Child("edtIBIP")->setText("10.0.0.9");
  Button("cmdSalva")->click();
  Answer(QMessageBox::Cancel);
  EXPECT_EQ(Profiles().Get("A", "IB_Ip", ""), "1.1.1.1");

  Button("cmdSalva")->click();
  Answer(QMessageBox::Ok);
  const qv::IniFile ini = Profiles();
  EXPECT_EQ(ini.Get("A", "IB_Ip", ""), "10.0.0.9");
  EXPECT_EQ(ini.Get("A", "DelayDB", ""), "777");  // keys the dialog does not write stay
  EXPECT_EQ(ini.Keys("Profiles"), (std::vector<std::string>{"A", "B"}));
  // The saved profile stays the selected one, not the last of the list.
  EXPECT_EQ(List()->currentText(), "A");
  EXPECT_EQ(qv::CurProfile.IB_Ip, "10.0.0.9");
  EXPECT_EQ(qv::CurProfile.DelayDB, 777);
}

// With no profiles the list is empty and delete and repair are disabled. Ok still finishes with
// ModalResultOk and starts a zeroed profile with no name or folder, for which HasCurrentProfile is
// false. No profiles file is created.
TEST_F(Chooser, WithoutProfilesSelectStartsTheZeroedProfile) {
  Open();
  EXPECT_EQ(List()->count(), 0);
  EXPECT_FALSE(Button("cmdCancella")->isEnabled());
  EXPECT_FALSE(Button("btnRepair")->isEnabled());
  Button("cmdOk")->click();
  ASSERT_TRUE(qvtest::WaitFor([&] { return result_ >= 0; }, 2000));
  EXPECT_EQ(result_, TfrmSelectProfile::ModalResultOk);
  EXPECT_EQ(qv::CurProfile.Nome, "");
  EXPECT_EQ(qv::CurProfile.ProfileDir, "");
  EXPECT_FALSE(qv::HasCurrentProfile());
  EXPECT_FALSE(fs::exists(qv::CliProfilesIni));
}

// Closing the window finishes with result 0, not ModalResultOk, and SEL_PROFILE gets no SELECTED
// key.
TEST_F(Chooser, ClosingWithoutSelectIsNoOk) {
  WriteProfiles("[Profiles]\r\nA=\r\n[A]\r\nNome=A\r\n");
  Open();
  chooser_->close();
  ASSERT_TRUE(qvtest::WaitFor([&] { return result_ >= 0; }, 2000));
  EXPECT_EQ(result_, 0);
  EXPECT_FALSE(Profiles().HasKey("SEL_PROFILE", "SELECTED"));
}

// SELECTED=B loads B as the chooser opens. Missing keys take defaults: the local host, T3 port
// 5333, "OPEN 10.1", a 768 x 1024 maximised window, DelayDB 5000 and GMaxLinearData 50000.
// Lingua=ENG gives 1, replacing LanguageCode 4, and FormStyle=SDI gives SingleDocument 1.
// "$00102030" is read as hex, and the key suffix _10 fills index 9.
TEST_F(Chooser, TheLastSelectedProfileIsLoaded) {
  WriteProfiles(
      "[Profiles]\r\nA=\r\nB=\r\n[SEL_PROFILE]\r\nSELECTED=B\r\n[A]\r\nNome=A\r\n"
      "[B]\r\nNome=B\r\nLingua=ENG\r\nFormStyle=SDI\r\nIB_Port=7497\r\nBaseHttp=\r\nAutoConnect=1\r\n"
      "GColSfondoLin=$00102030\r\nAL_FiltriVol1MinSymbols_10=FDAX\r\nAcc30PercentiliFolder=percentili\r\n");
  qv::LanguageCode = 4;
  Open();
  EXPECT_EQ(List()->currentText(), "B");
  const qv::TProfileRec& p = qv::CurProfile;
  EXPECT_EQ(p.Nome, "B");
  EXPECT_EQ(p.ProfileDir, qv::ProfilesDir + "B");
  EXPECT_EQ(p.IB_Port, 7497);
  EXPECT_EQ(qv::IBPort, 7497);
  EXPECT_EQ(qv::IBHost, "127.0.0.1");
  EXPECT_EQ(qv::T3TcpPort, 5333);
  EXPECT_EQ(qv::T3WindowText, "OPEN 10.1");
  EXPECT_EQ(p.Lingua, 1);
  EXPECT_EQ(Child<QComboBox>("cmbLingua")->currentText(), "ENG");
  EXPECT_EQ(p.SingleDocument, 1);
  EXPECT_EQ(p.MainWidth, 768);
  EXPECT_EQ(p.MainHeight, 1024);
  EXPECT_EQ(p.MainWindowState, 2);
  EXPECT_EQ(p.DelayDB, 5000);
  EXPECT_EQ(p.GMaxLinearData, 50000);
  EXPECT_EQ(p.GColSfondoLin, 0x00102030u);
  EXPECT_EQ(p.AutoConnect, 1);
  EXPECT_EQ(p.PathDBMySQL, qv::DefMySQLDataDir);
  EXPECT_EQ(p.BaseHttp, qv::WebBasePath);
  EXPECT_EQ(p.BaseUrl, "http:/" + qv::WebBasePath);
  EXPECT_EQ(p.AL_FiltriVol1MinSymbols[9], "FDAX");
  EXPECT_EQ(p.Acc30PercentiliFolder, "percentili");
}

// A SELECTED name no longer listed selects nothing: the index is -1, delete and repair are
// disabled and no profile is loaded.
TEST_F(Chooser, ASelectedProfileThatWasDeletedSelectsNothing) {
  WriteProfiles("[Profiles]\r\nA=\r\nB=\r\n[SEL_PROFILE]\r\nSELECTED=Via\r\n[A]\r\nNome=A\r\n[B]\r\nNome=B\r\n");
  Open();
  EXPECT_EQ(List()->count(), 2);
  EXPECT_EQ(List()->currentIndex(), -1);
  EXPECT_FALSE(Button("cmdCancella")->isEnabled());
  EXPECT_FALSE(Button("btnRepair")->isEnabled());
  EXPECT_EQ(qv::CurProfile.Nome, "");
}

TEST_F(Chooser, SelectNamesTheProfileEverywhere) {
  WriteProfiles("[Profiles]\r\nA=\r\nB=\r\n[A]\r\nNome=A\r\n[B]\r\nNome=B\r\n");
  Open();
  // setCurrentIndex does not emit activated, so the test emits it as a user's choice would, and
  // that loads B. Ok then writes SELECTED=B and sets the application name to "QV[B]".
  List()->setCurrentIndex(1);
  emit List()->activated(1);
  EXPECT_EQ(qv::CurProfile.Nome, "B");
  Button("cmdOk")->click();
  ASSERT_TRUE(qvtest::WaitFor([&] { return result_ >= 0; }, 2000));
  EXPECT_EQ(result_, TfrmSelectProfile::ModalResultOk);
  EXPECT_EQ(Profiles().Get("SEL_PROFILE", "SELECTED", ""), "B");
  EXPECT_EQ(QCoreApplication::applicationName(), "QV[B]");
}

// A listed name must pass the name rules and match its Nome key. A path, device names, a pipe, a
// missing Nome and a Nome differing from its entry ("../Altro" under "Altro") are all refused.
// Only "Buono" is selected, with the folder ProfilesDir plus "Buono".
TEST_F(Chooser, SelectRefusesAProfileThatCannotBeAFolder) {
  const struct Case {
    const char* listed;
    const char* nome;  // the section's Nome key; nullptr: none
    bool selected;
  } cases[] = {
      {"../../evil", "../../evil", false},
      {"CON", "CON", false},
      {"nul.txt", "nul.txt", false},
      {"a|b", "a|b", false},
      {"Senza", nullptr, false},  // no name: no folder
      {"Altro", "../Altro", false},
      {"Buono", "Buono", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.listed);
    // One profile per case, with the Nome line left out when nome is nullptr.
    WriteProfiles(std::string("[Profiles]\r\n") + c.listed + "=\r\n[" + c.listed + "]\r\n" +
                  (c.nome ? std::string("Nome=") + c.nome + "\r\n" : "") + "IB_Port=7496\r\n");
    result_ = -1;
    status_.messages.clear();
    Open();
    ASSERT_EQ(List()->currentText().toStdString(), c.listed);
    Button("cmdOk")->click();
    // A refusal shows as nothing happening: after 20 ms result_ is still -1 and the chooser is
    // still open. The memo holds InvalidProfileText and a level-0 message is reported.
    qvtest::Pump(std::chrono::milliseconds(20));
    if (c.selected) {
      EXPECT_EQ(result_, TfrmSelectProfile::ModalResultOk);
      EXPECT_EQ(qv::CurProfile.ProfileDir, qv::ProfilesDir + c.listed);
      EXPECT_EQ(Profiles().Get("SEL_PROFILE", "SELECTED", ""), c.listed);
      continue;
    }
    EXPECT_EQ(result_, -1);
    EXPECT_TRUE(chooser_->isVisible());
    EXPECT_NE(Child<QPlainTextEdit>("memInfo")->toPlainText().toStdString().find(TfrmSelectProfile::InvalidProfileText),
              std::string::npos);
    EXPECT_EQ(status_.messages.back().first, 0);
    EXPECT_FALSE(Profiles().HasKey("SEL_PROFILE", "SELECTED"));
    // Deleting here lets the next round open a new chooser; chooser_ then reads null until Open
    // sets it.
    delete chooser_;
  }
  // No evil folder was created beside the temporary root.
  EXPECT_FALSE(fs::exists(dir_.Root().parent_path() / "evil"));

  // Named on the command line, it is refused all the same and the chooser stays open.
  WriteProfiles("[Profiles]\r\n../../evil=\r\n[../../evil]\r\nNome=../../evil\r\n");
  qv::DefaultProfileParam = "../../evil";
  result_ = -1;
  Open();
  // The start timer runs out and its choice is refused. The test waits for the timer to stop and
  // pumps 50 ms more before checking.
  ASSERT_TRUE(qvtest::WaitFor([&] { return !chooser_->TmrStartProfile().isActive(); }, 3000));
  qvtest::Pump(std::chrono::milliseconds(50));
  EXPECT_EQ(result_, -1);
  EXPECT_TRUE(chooser_->isVisible());
}

// A profile named on the command line is chosen by the 1000 ms start timer. Until the timer fires
// the first profile, A, is loaded. After it, B is current, the dialog finishes with Ok, and
// SELECTED=B is written.
TEST_F(Chooser, DefaultProfileChosenAfterASecondWhenItExists) {
  WriteProfiles("[Profiles]\r\nA=\r\nB=\r\n[A]\r\nNome=A\r\n[B]\r\nNome=B\r\n");
  qv::DefaultProfileParam = "B";
  Open();
  EXPECT_TRUE(chooser_->TmrStartProfile().isActive());
  EXPECT_EQ(chooser_->TmrStartProfile().interval(), 1000);
  EXPECT_EQ(qv::CurProfile.Nome, "A");  // the first, until the timer
  ASSERT_TRUE(qvtest::WaitFor([&] { return result_ >= 0; }, 3000));
  EXPECT_EQ(result_, TfrmSelectProfile::ModalResultOk);
  EXPECT_EQ(qv::CurProfile.Nome, "B");
  EXPECT_EQ(Profiles().Get("SEL_PROFILE", "SELECTED", ""), "B");
}

TEST_F(Chooser, DefaultProfileThatDoesNotExistLeavesTheChooserOpen) {
  WriteProfiles("[Profiles]\r\nA=\r\n[A]\r\nNome=A\r\n");
  qv::DefaultProfileParam = "a";  // the choice is case-sensitive
  Open();
  // Once the timer has stopped and 50 ms more have passed, the dialog has still not finished and
  // remains visible.
  ASSERT_TRUE(qvtest::WaitFor([&] { return !chooser_->TmrStartProfile().isActive(); }, 3000));
  qvtest::Pump(std::chrono::milliseconds(50));
  EXPECT_EQ(result_, -1);
  EXPECT_TRUE(chooser_->isVisible());
}

// Deletion follows the selected entry A, not CurProfile.ProfileDir, which the test points at B.
// Esc asks the same question as cmdCancella, and No keeps A. Yes removes A's entry and folder but
// leaves the [A] section. The list shrinks to B, now selected, and folder A lands in trash_ with
// its info entry.
TEST_F(Chooser, DeleteRemovesTheSelectedNameAndOnlyItsFolder) {
  WriteProfiles("[Profiles]\r\nA=\r\nB=\r\n[A]\r\nNome=A\r\n[B]\r\nNome=B\r\n");
  fs::create_directories(qv::ProfilesDir + "A");
  fs::create_directories(qv::ProfilesDir + "B");
  qvtest::TempAppPath::WriteFile(qv::ProfilesDir + "A/WindowsInfo.txt", "[x]\r\n");
  Open();
  ASSERT_EQ(List()->currentText(), "A");
  qv::CurProfile.ProfileDir = qv::ProfilesDir + "B";  // whatever the current profile names
  // Esc is the chooser's cancel key: it asks to delete the selected profile.
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(chooser_, &esc);
  Answer(QMessageBox::No);
  EXPECT_TRUE(Profiles().HasKey("Profiles", "A"));

  Button("cmdCancella")->click();
  Answer(QMessageBox::Yes);
  const qv::IniFile ini = Profiles();
  EXPECT_FALSE(ini.HasKey("Profiles", "A"));
  EXPECT_TRUE(ini.HasSection("A"));  // the section stays in the file
  EXPECT_FALSE(fs::exists(qv::ProfilesDir + "A"));
  EXPECT_TRUE(fs::exists(qv::ProfilesDir + "B"));
  EXPECT_EQ(List()->count(), 1);
  EXPECT_EQ(List()->currentText(), "B");
  // The folder went to the desktop's trash, whence the user can take it back.
  EXPECT_EQ(qvtest::TempAppPath::ReadFile(trash_.File("A") / "WindowsInfo.txt"), "[x]\r\n");
  EXPECT_TRUE(fs::exists(trash_.Info("A")));
  EXPECT_FALSE(fs::exists(trash_.File("B")));
}

// A good name whose folder is a link to a folder elsewhere: refused for where its folder
// lies, not for its name, and its deletion leaves the linked folder and its files alone.
TEST_F(Chooser, AProfileFolderLinkedElsewhereIsRefusedForItsPlaceAndNotDeletedThrough) {
  // "Link" is a symlink in ProfilesDir pointing to a folder outside it. Ok is refused with
  // FolderOutsideText and the name, in the memo and as the last message, and without
  // InvalidProfileText because the name itself is valid. Deleting removes the entry but leaves
  // both the link and the linked file.
  const fs::path elsewhere = dir_.Root() / "altrove";
  qvtest::TempAppPath::WriteFile(elsewhere / "WindowsInfo.txt", "[x]\r\n");
  fs::create_directories(qv::ProfilesDir);
  fs::create_directory_symlink(elsewhere, qv::ProfilesDir + "Link");
  WriteProfiles("[Profiles]\r\nLink=\r\n[Link]\r\nNome=Link\r\n");
  result_ = -1;
  Open();
  ASSERT_EQ(List()->currentText(), "Link");
  Button("cmdOk")->click();
  qvtest::Pump(std::chrono::milliseconds(20));
  EXPECT_EQ(result_, -1);
  const std::string memo = Child<QPlainTextEdit>("memInfo")->toPlainText().toStdString();
  EXPECT_NE(memo.find(std::string(TfrmSelectProfile::FolderOutsideText) + " 'Link'"), std::string::npos) << memo;
  EXPECT_EQ(memo.find(TfrmSelectProfile::InvalidProfileText), std::string::npos) << memo;
  ASSERT_FALSE(status_.messages.empty());
  EXPECT_EQ(status_.messages.back().second, std::string(TfrmSelectProfile::FolderOutsideText) + " 'Link'");

  Button("cmdCancella")->click();
  Answer(QMessageBox::Yes);
  EXPECT_FALSE(Profiles().HasKey("Profiles", "Link"));
  EXPECT_EQ(qvtest::TempAppPath::ReadFile(elsewhere / "WindowsInfo.txt"), "[x]\r\n");
  EXPECT_TRUE(fs::is_symlink(qv::ProfilesDir + "Link"));
}

// Selecting B reads IB_Ip and then fails on IB_Port=abc, and the exception reaches the
// application's handler under the chooser's class name. CurProfile keeps what was read before the
// failure and what B never set, and the chooser stays open.
TEST_F(Chooser, AValueThatIsNoNumberReachesTheApplicationsHandler) {
  WriteProfiles("[Profiles]\r\nA=\r\nB=\r\n[A]\r\nNome=A\r\n[B]\r\nNome=B\r\nIB_Ip=10.1.1.1\r\nIB_Port=abc\r\n");
  Open();
  status_.messages.clear();
  List()->setCurrentIndex(1);
  emit List()->activated(1);
  ASSERT_FALSE(status_.messages.empty());
  EXPECT_EQ(status_.messages.back().second,
            "Global Handler -- Sender Class Name : TfrmSelectProfile - Errore : 'abc' is not a valid integer value");
  EXPECT_EQ(qv::CurProfile.IB_Ip, "10.1.1.1");  // read before the failing key
  EXPECT_EQ(qv::CurProfile.ProfileDir, qv::ProfilesDir + "B");  // never A's folder under B's name
  EXPECT_EQ(qv::CurProfile.VT_Ip, "127.0.0.1");  // left from profile A
  EXPECT_TRUE(chooser_->isVisible());
}

// The key part of LoadProfile over the section of the current profile.
TEST(ProfileKeys, LoadProfileReadsItsKeys) {
  // LoadProfileKeys reads the section that CurProfile.Nome names. "mdi" in lower case keeps
  // SingleDocument 1, LogoutEnable=-1 reads as true, and "0,75" with a comma gives 0.75. With no
  // Lingua key, Lingua follows LanguageCode 2. BaseUrl is "http:/" plus BaseHttp, and a _3 key
  // fills index 2.
  qvtest::TempAppPath dir;
  dir.SetDefaults();
  qvtest::TempAppPath::WriteFile(qv::CliProfilesIni,
                                 "[Profiles]\r\nA=\r\n[A]\r\nIB_Ip=10.0.0.1\r\nIB_Port=4001\r\nFormStyle=mdi\r\n"
                                 "LogoutEnable=-1\r\nLogoutTime=0,75\r\nAutoConnect=2\r\nBaseHttp=/srv.example/\r\n"
                                 "AL_FiltriVolumi1MinutoEnable=True\r\nAL_FiltriVol1MinTypes_3=X\r\nDelayDB=9\r\n");
  qv::CurProfile.Nome = "A";
  qv::CurProfile.DelayDB = 1234;
  qv::LanguageCode = 2;
  qv::LoadProfileKeys();
  const qv::TProfileRec& p = qv::CurProfile;
  EXPECT_EQ(qv::IBHost, "10.0.0.1");
  EXPECT_EQ(p.IB_Port, 4001);
  EXPECT_EQ(p.Lingua, 2);
  EXPECT_EQ(p.SingleDocument, 1);  // only "MDI" exactly is the multi-document layout
  EXPECT_TRUE(p.LogoutEnable);
  EXPECT_DOUBLE_EQ(p.LogoutTime, 0.75);
  EXPECT_EQ(p.AutoConnect, 2);
  EXPECT_EQ(p.BaseUrl, "http://srv.example/");
  EXPECT_TRUE(p.AL_FiltriVolumi1MinutoEnable);
  EXPECT_EQ(p.AL_FiltriVol1MinTypes[2], "X");
  EXPECT_EQ(p.DelayDB, 1234);  // the chooser's keys stay as the chooser set them

  // The second file has only two keys. "0.5" with a dot is read too, and exactly "MDI" gives
  // SingleDocument 0. The missing LogoutEnable turns it off rather than keeping the earlier true.
  qvtest::TempAppPath::WriteFile(qv::CliProfilesIni, "[A]\r\nLogoutTime=0.5\r\nFormStyle=MDI\r\n");
  qv::LoadProfileKeys();
  EXPECT_DOUBLE_EQ(p.LogoutTime, 0.5);
  EXPECT_EQ(p.SingleDocument, 0);
  EXPECT_FALSE(p.LogoutEnable);
  // The globals are reset for later tests, with LanguageCode back at 4.
  qv::CurProfile = qv::TProfileRec{};
  qv::LanguageCode = 4;
}

// StrictInt trims spaces and accepts a sign, but throws std::invalid_argument for a decimal, an
// empty string or a value as large as 99999999999. ProfileBool reads true and false words in any
// case, numbers such as 2 and -1 as true and 0 as false, and throws for other words. ColorFromName
// takes cl names in any case, "$" hex and decimal, and throws for bad hex or unknown names.
TEST(ProfileKeys, ValueConversions) {
  EXPECT_EQ(qv::StrictInt(" 42 "), 42);
  EXPECT_EQ(qv::StrictInt("-3"), -3);
  EXPECT_THROW(qv::StrictInt("4.5"), std::invalid_argument);
  EXPECT_THROW(qv::StrictInt(""), std::invalid_argument);
  EXPECT_THROW(qv::StrictInt("99999999999"), std::invalid_argument);
  const std::pair<const char*, bool> bools[] = {{"True", true}, {"FALSE", false}, {"-1", true}, {"0", false}, {"2", true}};
  for (const auto& [text, value] : bools) EXPECT_EQ(qv::ProfileBool(text), value) << text;
  EXPECT_THROW(qv::ProfileBool("forse"), std::invalid_argument);
  EXPECT_EQ(qv::ColorFromName("clBlack"), 0u);
  EXPECT_EQ(qv::ColorFromName("clred"), 0x0000FFu);
  EXPECT_EQ(qv::ColorFromName("$00FF8000"), 0x00FF8000u);
  EXPECT_EQ(qv::ColorFromName("255"), 255u);
  EXPECT_THROW(qv::ColorFromName("$XYZ"), std::invalid_argument);
  EXPECT_THROW(qv::ColorFromName("clNessuno"), std::invalid_argument);
}

}  // namespace
