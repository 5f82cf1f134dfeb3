// The base form on the offscreen platform: caption translation, layouts, input checks
// and the profile menus.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QInputDialog>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>
#include <filesystem>
#include <fstream>
#include <functional>

#include "ProfileOperations.h"
#include "ShellTestKit.h"
#include "TDAV_BaseForm.h"
#include "app/Globals.h"
#include "util/Ini.h"
#include "util/Reports.h"

namespace fs = std::filesystem;

namespace qvtest {

// A main window as the base form recognises it (by its class name).
class TfrmMain : public qv::TDAV_BaseForm {
  Q_OBJECT
 public:
  // FormCreate comes last, after the object name, title and MDI central area are in place; the
  // layout test later finds that area through FormMdiArea. Tag is set first so that FormNumber can
  // copy it.
  TfrmMain() {
    setObjectName("frmMain");
    setWindowTitle("QVClient");
    setCentralWidget(new QMdiArea(this));
    Tag = 1;
    FormNumber = Tag;
    FormCreate();
  }
};

// A dialog-like window with one component of each kind that matters for translation.
class TfrmProva : public qv::TDAV_BaseForm {
  Q_OBJECT
 public:
  class FancyButton : public QPushButton {
   public:
    using QPushButton::QPushButton;
  };

  // keepStyle and dialog are set before FormCreate, so the layout step inside it sees them: either
  // one keeps the window out of the MDI area. Named children match keys in the test language
  // files; the unnamed inputs are there for validation.
  explicit TfrmProva(bool keepStyle = false, bool dialog = false) {
    KeepFormStyle = keepStyle;
    if (dialog) setWindowFlags(Qt::Dialog);
    setObjectName("frmProva");
    setWindowTitle("Prova");
    auto* body = new QWidget(this);
    auto* lay = new QVBoxLayout(body);
    btnOk = new QPushButton("OK", body);
    btnOk->setObjectName("btnOk");
    btnVuoto = new QPushButton("Annulla", body);
    btnVuoto->setObjectName("btnVuoto");
    lblTitolo = new QLabel("Titolo", body);
    lblTitolo->setObjectName("lblTitolo");
    chkTitolo = new QCheckBox("Opzione", body);
    chkTitolo->setObjectName("lblAltro");  // named like a label another window translates
    fancy = new FancyButton("Speciale", body);
    fancy->setObjectName("btnSpeciale");
    tabs = new QTabWidget(body);
    // Created without a parent; addTab reparents it into the tab widget.
    auto* page = new QWidget;
    page->setObjectName("tsGenerale");
    tabs->addTab(page, "Generale");
    edtNome = new QLineEdit(body);
    edtCodice = new QLineEdit(body);
    lstTitoli = new QListWidget(body);
    lstTitoli->addItems({"FDAX", "FESX"});
    cmbMercato = new QComboBox(body);
    cmbMercato->addItems({"EUREX", "IDEM"});
    // No current item, so validation treats the market choice as empty from the start.
    cmbMercato->setCurrentIndex(-1);
    for (QWidget* w : std::initializer_list<QWidget*>{btnOk, btnVuoto, lblTitolo, chkTitolo, fancy, tabs, edtNome,
                                                      edtCodice, lstTitoli, cmbMercato})
      lay->addWidget(w);
    setCentralWidget(body);
    // Runs after every child exists, so that translation at creation and MDI placement both see
    // the finished window.
    FormCreate();
  }

  // Raw pointers only; each widget is owned by body through Qt parenting.
  QPushButton* btnOk;
  QPushButton* btnVuoto;
  QLabel* lblTitolo;
  QCheckBox* chkTitolo;
  QPushButton* fancy;
  QTabWidget* tabs;
  QLineEdit* edtNome;
  QLineEdit* edtCodice;
  QListWidget* lstTitoli;
  QComboBox* cmbMercato;
};

namespace {

using qvtest::RecordedProfiles;
using qvtest::StatusLog;

class BaseForm : public ::testing::Test {
 protected:
  void SetUp() override {
    // Static, because QApplication keeps referring to argc and argv for as long as it lives.
    static int argc = 1;
    static char name[] = "base_form_test";
    static char* argv[] = {name, nullptr};
    // Offscreen unless the environment already picks a platform, so the tests need no display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt allows a single QApplication per process; the first test creates it and later tests reuse
    // it.
    if (!QApplication::instance()) new QApplication(argc, argv);

    // Each test gets its own folder, named after the process id and the test name, so neither
    // parallel runs nor leftovers from an earlier run interfere.
    dir = fs::temp_directory_path() / ("qv_baseform_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir / "QVLanguage");
    fs::create_directories(dir / "QVSettings");
    fs::create_directories(dir / "QVProfiles");
    // The language, profile-list and profile paths all point into the test folder; each test also
    // starts from the same language codes and an empty current profile.
    qv::LanguageDir = (dir / "QVLanguage").string() + "/";
    qv::CliProfilesIni = (dir / "QVSettings" / "QVCliProfiles.ini").string();
    qv::ProfilesDir = (dir / "QVProfiles").string() + "/";
    qv::LanguageCode = 4;
    qv::DefaultLanguage = 0;
    qv::CurProfile = qv::TProfileRec{};
    // The status log and the recorded profiles are fixture members, so they outlive every window a
    // test creates.
    qv::SetReportSink(&status);
    qv::SetProfileOperations(&profiles);
  }
  void TearDown() override {
    // Pending deleteLater calls are delivered first, so windows already scheduled for deletion are
    // not deleted a second time by the loop below.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // One at a time: deleting a window also deletes the windows it owns.
    for (QWidgetList left = QApplication::topLevelWidgets(); !left.isEmpty(); left = QApplication::topLevelWidgets())
      delete left.first();
    qv::CurProfile = qv::TProfileRec{};
    fs::remove_all(dir);
  }
  // Binary mode writes the \r\n line ends exactly as given.
  void WriteFile(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
  // Copies the shipped Italian and English files from the source tree, so the test checks real
  // captions.
  void UseShippedLanguageFiles() {
    for (const char* f : {"0.lng", "1.lng"})
      fs::copy_file(fs::path(QV_SOURCE_DIR) / "resources" / "lang" / f, dir / "QVLanguage" / f);
  }
  // A menu's caption is its title and an action's caption is its text; if constexpr picks the
  // right call at compile time.
  template <class T>
  static QString MenuCaption(QObject* form, const char* name) {
    if constexpr (std::is_same_v<T, QMenu>)
      return form->findChild<QMenu*>(name)->title();
    else
      return form->findChild<QAction*>(name)->text();
  }
  // Lists a menu's items in order, with each separator written as "-".
  std::vector<std::string> Captions(QMenu* menu) {
    std::vector<std::string> out;
    for (QAction* a : menu->actions()) out.push_back(a->isSeparator() ? "-" : a->text().toStdString());
    return out;
  }

  fs::path dir;
  StatusLog status;
  RecordedProfiles profiles;
};

// --- translation -------------------------------------------------------------------------

TEST_F(BaseForm, ShippedFilesSwitchTheMenusOfAnOpenWindow) {
  UseShippedLanguageFiles();
  TfrmMain main;
  TfrmProva prova;
  main.show();
  prova.show();
  // With the shipped files and no language set, the captions are Italian, and the main window's
  // title becomes the program's.
  EXPECT_EQ(MenuCaption<QMenu>(&main, "mnuGrafici"), "Grafici RT");
  EXPECT_EQ(main.windowTitle(), "Qorv Client");
  // The window commands are Italian too, and follow the language like the other items.
  const std::pair<const char*, const char*> windowItems[] = {
      {"WindowClose1", "&Chiudi"},
      {"WindowCascade1", "&Sovrapponi"},
      {"WindowArrange1", "&Disponi icone"},
      {"WindowMinimizeAll1", "&Riduci tutte a icona"},
      {"WindowTileHorizontal1", "Affianca &orizzontalmente"},
      {"WindowTileVertical1", "Affianca &verticalmente"},
  };
  for (const auto& [name, caption] : windowItems) EXPECT_EQ(MenuCaption<QAction>(&main, name), caption) << name;

  // SetLanguage changes the global code and the section; Translate applies that section to this
  // window only.
  main.SetLanguage("ENG");
  main.Translate();
  EXPECT_EQ(qv::LanguageCode, 1);
  EXPECT_EQ(main.LanguageSection, "ENG");
  EXPECT_EQ(MenuCaption<QMenu>(&main, "mnuGrafici"), "Realtime Charts");
  EXPECT_EQ(MenuCaption<QAction>(&main, "mnuNuovoGrafico"), "New Chart");
  EXPECT_EQ(MenuCaption<QAction>(&main, "WindowCascade1"), "&Cascade");
  EXPECT_EQ(MenuCaption<QMenu>(&prova, "mnuGrafici"), "Grafici");  // not translated again yet
  prova.Translate();
  EXPECT_EQ(MenuCaption<QMenu>(&prova, "mnuAdmin"), "Administration");

  // The language items do the same for their own window.
  prova.findChild<QAction*>("mnuITA")->trigger();
  EXPECT_EQ(qv::LanguageCode, 0);
  EXPECT_EQ(MenuCaption<QMenu>(&prova, "mnuAdmin"), "Amministrazione");
  EXPECT_EQ(MenuCaption<QMenu>(&main, "mnuAdmin"), "Administration");
}

TEST_F(BaseForm, OnlyTheListedClassesWithAValueAreTranslated) {
  // An ITA section with only the title, and an ENG section that also has an empty btnVuoto value
  // and a lblAltro key.
  WriteFile(dir / "QVLanguage" / "0.lng",
            "[ITA]\r\nfrmProva=Prova\r\n"
            "[ENG]\r\nfrmProva=Test window\r\nbtnOk=Confirm\r\nbtnVuoto=\r\nlblTitolo=Title\r\nlblAltro=Other\r\n"
            "btnSpeciale=Special\r\ntsGenerale=General\r\nmnuStudi=Studies\r\n");
  TfrmProva prova;
  prova.show();
  struct Case {
    const char* language;
    std::uint8_t code;
    const char* title;
    const char* ok;
    const char* tab;
  };
  // FRA has no section: every caption stays as it was.
  for (const Case& c : {Case{"ENG", 1, "Test window", "Confirm", "General"},
                        Case{"FRA", 2, "Test window", "Confirm", "General"}, Case{"ITA", 0, "Prova", "Confirm", "General"}}) {
    SCOPED_TRACE(c.language);
    prova.SetLanguage(c.language);
    prova.Translate();
    // ENG gives code 1, FRA 2 and ITA 0. The ITA section has no btnOk or tsGenerale key, so after
    // ITA those keep "Confirm" and "General" from the English pass.
    EXPECT_EQ(qv::LanguageCode, c.code);
    EXPECT_EQ(prova.windowTitle(), c.title);
    EXPECT_EQ(prova.btnOk->text(), c.ok);
    EXPECT_EQ(prova.tabs->tabText(0), c.tab);
    EXPECT_EQ(prova.btnVuoto->text(), "Annulla");  // empty value: the designed caption stays
    EXPECT_EQ(prova.chkTitolo->text(), "Opzione");  // a check box is not translated
    EXPECT_EQ(prova.fancy->text(), "Speciale");     // nor a class derived from a button
  }
  // The label kept its English caption, since no later section has a key for it.
  EXPECT_EQ(prova.lblTitolo->text(), "Title");
  EXPECT_EQ(MenuCaption<QMenu>(&prova, "mnuStudi"), "Studies");
}

// An unknown text leaves the code alone but is stored as the section until Translate, which takes
// the section from the code: 1 gives ENG. With code 4, Translate falls back to DefaultLanguage 3,
// which gives DEU.
TEST_F(BaseForm, AnUnknownLanguageTextKeepsTheLanguageCode) {
  qv::LanguageCode = 1;
  TfrmProva prova;
  prova.SetLanguage("XYZ");
  EXPECT_EQ(qv::LanguageCode, 1);
  EXPECT_EQ(prova.LanguageSection, "XYZ");
  prova.Translate();
  EXPECT_EQ(prova.LanguageSection, "ENG");
  qv::LanguageCode = 4;
  qv::DefaultLanguage = 3;
  prova.Translate();
  EXPECT_EQ(prova.LanguageSection, "DEU");
}

TEST_F(BaseForm, AnUnreadableLanguageFileKeepsTheCaptionsAndSaysSo) {
  // A folder cannot be read as a file, so loading fails: the designed captions stay, and a level-0
  // message reports the failure.
  fs::create_directories(dir / "QVLanguage" / "0.lng");  // a folder where the file should be
  TfrmProva prova;
  EXPECT_EQ(prova.btnOk->text(), "OK");
  ASSERT_FALSE(status.messages.empty());
  EXPECT_EQ(status.messages.back(), std::make_pair(0, std::string("Errore lettura file di configurazione")));
}

// GenerateDictionary writes the window's present captions and the base menus into the ITA section
// of 0.lng. The check box named lblAltro is left out, and a level-2 message reports completion.
TEST_F(BaseForm, TheDictionaryHoldsTheCurrentCaptions) {
  TfrmProva prova;
  ASSERT_TRUE(prova.GenerateDictionary());
  qv::IniFile ini;
  ASSERT_TRUE(ini.Load((dir / "QVLanguage" / "0.lng").string()));
  EXPECT_EQ(ini.Get("ITA", "frmProva", "?"), "Prova");
  EXPECT_EQ(ini.Get("ITA", "btnOk", "?"), "OK");
  EXPECT_EQ(ini.Get("ITA", "lblTitolo", "?"), "Titolo");
  EXPECT_EQ(ini.Get("ITA", "mnuNuovoGrafico", "?"), "Nuovo Grafico");
  EXPECT_FALSE(ini.HasKey("ITA", "lblAltro"));
  EXPECT_EQ(status.messages.back(), std::make_pair(2, std::string("Scrittura dizionario completata")));
}

// --- layout ------------------------------------------------------------------------------

TEST_F(BaseForm, MultiDocumentLayoutPutsPlainWindowsIntoTheMainArea) {
  // A plain window goes into the MDI area inside a QMdiSubWindow. A window that keeps its style,
  // or one flagged as a dialog, stays top-level, so the area holds exactly one sub-window.
  TfrmMain main;
  main.show();
  TfrmProva child;
  TfrmProva keeps(true);
  auto* dialog = new TfrmProva(false, true);
  auto* area = main.FormMdiArea();
  ASSERT_NE(area, nullptr);
  EXPECT_NE(qobject_cast<QMdiSubWindow*>(child.parentWidget()), nullptr);
  EXPECT_EQ(keeps.parentWidget(), nullptr);
  EXPECT_EQ(dialog->parentWidget(), nullptr);
  EXPECT_EQ(area->subWindowList().size(), 1);
  delete dialog;
  child.show();
  EXPECT_TRUE(child.parentWidget()->isVisible());  // shown with its frame

  // A child deleted directly takes its frame along; one closed through its frame goes too.
  auto* gone = new TfrmProva;
  gone->show();
  ASSERT_EQ(area->subWindowList().size(), 2);
  delete gone;
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(area->subWindowList().size(), 1);
  QPointer<TfrmProva> closed = new TfrmProva;
  closed->show();
  qobject_cast<QMdiSubWindow*>(closed->parentWidget())->close();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(closed.isNull());
  EXPECT_EQ(area->subWindowList().size(), 1);

  // Switching to the single-document layout turns the child into a window of its own.
  qv::CurProfile.SingleDocument = 1;
  child.ApplyFormStyle();
  EXPECT_EQ(child.parentWidget(), nullptr);
  EXPECT_TRUE(child.isWindow());
  EXPECT_EQ(child.objectName(), "frmProva");
}

// In the single-document layout the main window is a 350 by 80 bar at the origin, and a resize
// cannot change its height.
TEST_F(BaseForm, SingleDocumentMainWindowIsASmallBarThatStaysLow) {
  qv::CurProfile.SingleDocument = 1;
  TfrmMain main;
  main.show();
  QApplication::processEvents();
  EXPECT_EQ(main.width(), 350);
  EXPECT_EQ(main.height(), 80);
  EXPECT_EQ(main.pos(), QPoint(0, 0));
  main.resize(350, 400);
  QApplication::processEvents();
  EXPECT_EQ(main.height(), 80);
  EXPECT_TRUE(main.FormCanResize());

  TfrmProva chooser(true);
  EXPECT_EQ(chooser.parentWidget(), nullptr);
  // Back in the MDI layout, the main window resizes freely and the window that keeps its style
  // stays top-level.
  qv::CurProfile.SingleDocument = 0;
  main.ApplyFormStyle();
  chooser.ApplyFormStyle();
  EXPECT_EQ(chooser.parentWidget(), nullptr);  // keeps its own style in both layouts
  main.resize(800, 600);
  EXPECT_EQ(main.height(), 600);
}

TEST_F(BaseForm, FormStyleTextChoosesTheLayout) {
  // Only the exact text "MDI" selects the multi-document layout; an empty text or lowercase "mdi"
  // selects single-document.
  for (auto [text, sdi] : {std::pair{"MDI", false}, {"SDI", true}, {"", true}, {"mdi", true}}) {
    qv::TDAV_BaseForm::SetFormStyleText(text);
    EXPECT_EQ(qv::SDIMode, sdi) << text;
  }
}

// Of the seven top-level items only the first, Administration, stays visible; the dictionary and
// translate entries inside it are hidden as well.
TEST_F(BaseForm, HidingTheMainMenuLeavesOnlyAdministration) {
  TfrmProva prova;
  prova.HideMainMenuItems();
  const QList<QAction*> top = prova.menuBar()->actions();
  ASSERT_EQ(top.size(), 7);
  EXPECT_TRUE(top[0]->isVisible());
  for (qsizetype i = 1; i < top.size(); ++i) EXPECT_FALSE(top[i]->isVisible()) << i;
  EXPECT_FALSE(prova.findChild<QAction*>("mnuGeneraDizionario")->isVisible());
  EXPECT_FALSE(prova.findChild<QMenu*>("mnuTraduci")->menuAction()->isVisible());
}

// --- inputs ------------------------------------------------------------------------------

TEST_F(BaseForm, ValidationColoursEveryInputAndFailsOnAnyEmptyOne) {
  TfrmProva prova;
  // The input's base colour with alpha masked off: white 0xFFFFFF means filled, yellow 0xFFFF00
  // means empty.
  auto base = [](QWidget* w) { return w->palette().color(QPalette::Base).rgb() & 0xFFFFFF; };
  struct Case {
    const char* nome;
    const char* codice;
    int titolo;
    int mercato;
    bool ok;
  };
  // Every input is coloured on each call, not only up to the first failure. "  " counts as empty
  // because the name is trimmed, while the code field is checked only for plain emptiness.
  for (const Case& c : {Case{"", "", -1, -1, false}, Case{"  ", "FDAX", 0, 1, false}, Case{"Mio", "FDAX", -1, 0, false},
                        Case{"Mio", "FDAX", 1, -1, false}, Case{"Mio", "FDAX", 1, 0, true}}) {
    prova.edtNome->setText(c.nome);
    prova.edtCodice->setText(c.codice);
    prova.lstTitoli->clearSelection();
    if (c.titolo >= 0) prova.lstTitoli->item(c.titolo)->setSelected(true);
    prova.cmbMercato->setCurrentIndex(c.mercato);
    EXPECT_EQ(prova.ValidateInputs(), c.ok) << c.nome << "/" << c.codice;
    const bool nomeOk = !QString(c.nome).trimmed().isEmpty();
    EXPECT_EQ(base(prova.edtNome), nomeOk ? 0xFFFFFFu : 0xFFFF00u);
    EXPECT_EQ(base(prova.edtCodice), std::string(c.codice).empty() ? 0xFFFF00u : 0xFFFFFFu);
    EXPECT_EQ(base(prova.lstTitoli), c.titolo >= 0 ? 0xFFFFFFu : 0xFFFF00u);
    EXPECT_EQ(base(prova.cmbMercato), c.mercato >= 0 ? 0xFFFFFFu : 0xFFFF00u);
  }
  // Empties the text, unselects the list and sets the combo back to no choice.
  prova.ClearInputs();
  EXPECT_TRUE(prova.edtNome->text().isEmpty());
  EXPECT_EQ(prova.cmbMercato->currentIndex(), -1);
  EXPECT_TRUE(prova.lstTitoli->selectedItems().isEmpty());
}

// --- profile menus -----------------------------------------------------------------------

TEST_F(BaseForm, ProfileMenusListTheOtherProfiles) {
  // "C&D" is listed with a doubled ampersand, so Qt shows a literal & instead of a mnemonic.
  WriteFile(qv::CliProfilesIni, "[Profiles]\r\nA=1\r\nB=1\r\nC&D=1\r\n");
  qv::CurProfile.Nome = "A";
  TfrmMain main;
  auto* admin = main.findChild<QMenu*>("mnuAdmin");
  // aboutToShow rebuilds both submenus. Save-as lists the new-profile item, a separator and every
  // name; change lists every name except the current one, A.
  emit admin->aboutToShow();
  auto* saveAs = main.findChild<QMenu*>("mnuSaveProfileAs");
  auto* change = main.findChild<QMenu*>("mnuChangeProfile");
  EXPECT_EQ(Captions(saveAs), (std::vector<std::string>{"Nuovo Profilo", "-", "A", "B", "C&&D"}));
  EXPECT_EQ(Captions(change), (std::vector<std::string>{"B", "C&&D"}));
  emit admin->aboutToShow();  // rebuilt, not appended
  EXPECT_EQ(Captions(change).size(), 2u);

  fs::remove(qv::CliProfilesIni);
  // A folder in place of the profile list makes it unreadable: save-as then offers only the
  // current name, and change offers nothing.
  fs::create_directories(qv::CliProfilesIni);  // the list cannot be read
  emit admin->aboutToShow();
  EXPECT_EQ(Captions(saveAs), (std::vector<std::string>{"Nuovo Profilo", "-", "A"}));
  EXPECT_TRUE(Captions(change).empty());
}

TEST_F(BaseForm, ChangingProfileAsksThenClosesAndLoads) {
  WriteFile(qv::CliProfilesIni, "[Profiles]\r\nA=1\r\nC&D=1\r\n");
  qv::CurProfile.Nome = "A";
  TfrmMain main;
  main.show();
  emit main.findChild<QMenu*>("mnuAdmin")->aboutToShow();
  // The only other profile, C&D, is the first item.
  QAction* item = main.findChild<QMenu*>("mnuChangeProfile")->actions().at(0);
  for (QMessageBox::StandardButton answer : {QMessageBox::Yes, QMessageBox::No}) {
    profiles.calls.clear();
    item->trigger();
    auto* box = main.findChild<QMessageBox*>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "Vuoi salvare il profilo in uso?");
    EXPECT_EQ(box->button(QMessageBox::Yes)->text(), "Sì");
    EXPECT_EQ(box->button(QMessageBox::No)->text(), "No");
    EXPECT_TRUE(profiles.calls.empty());  // nothing happens before the answer
    box->button(answer)->click();
    QApplication::processEvents();
    // Either answer closes the charts and then loads C&D; Yes saves first.
    std::vector<std::string> expected{"CloseAllGraphs", "LoadProfile C&D"};
    if (answer == QMessageBox::Yes) expected.insert(expected.begin(), "SaveProfile");
    EXPECT_EQ(profiles.calls, expected);
    EXPECT_EQ(qv::CurProfile.Nome, "C&D");
    EXPECT_EQ(qv::CurProfile.ProfileDir, qv::ProfilesDir + "C&D");
    EXPECT_EQ(main.windowTitle(), "Qorv Client [C&D]");
  }
}

// A failed save at a profile change is told as at Close: the box that stays until it is
// read (the status line, which the save wrote, fades), and the profile in use stays. The
// questions are answered with the keys a trader presses.
TEST_F(BaseForm, AFailedSaveBeforeAChangeKeepsTheProfileInUse) {
  WriteFile(qv::CliProfilesIni, "[Profiles]\r\nA=1\r\nB=1\r\n");
  qv::CurProfile.Nome = "A";
  qv::CurProfile.ProfileDir = qv::ProfilesDir + "A";
  TfrmMain main;
  main.show();
  qv::SetReportSink(&status);  // the shown main window took the status line
  // Makes the recorded save report this failure.
  profiles.saveFailure = "Salvataggio non riuscito :disco pieno";
  emit main.findChild<QMenu*>("mnuAdmin")->aboutToShow();
  QAction* item = main.findChild<QMenu*>("mnuChangeProfile")->actions().at(0);
  ASSERT_EQ(item->text(), "B");
  // Looks up the question by its text, because the failure box is a QMessageBox child as well.
  const auto question = [&]() -> QMessageBox* {
    for (QMessageBox* box : main.findChildren<QMessageBox*>())
      if (box->isVisible() && box->text() == "Vuoi salvare il profilo in uso?") return box;
    return nullptr;
  };
  item->trigger();
  ASSERT_NE(question(), nullptr);
  QTest::keyClick(question(), Qt::Key_Return);  // "Sì", the default answer
  QApplication::processEvents();
  EXPECT_EQ(profiles.calls, (std::vector<std::string>{"SaveProfile"}));  // no window closed
  EXPECT_EQ(qv::CurProfile.Nome, "A");
  EXPECT_EQ(qv::CurProfile.ProfileDir, qv::ProfilesDir + "A");
  QPointer<QMessageBox> told = main.findChild<QMessageBox*>("SaveFailedMessage");
  ASSERT_NE(told, nullptr);
  EXPECT_TRUE(told->isVisible());
  EXPECT_EQ(told->icon(), QMessageBox::Warning);
  EXPECT_TRUE(told->text().contains("Il profilo non è stato salvato.\nSalvataggio non riuscito :disco pieno"))
      << told->text().toStdString();
  // The warning names the "No" answer as the way to change profile without saving.
  EXPECT_TRUE(told->text().contains("\"No\"")) << told->text().toStdString();
  EXPECT_TRUE(status.messages.empty()) << status.messages.back().second;  // not a second time on the status line
  // Return closes the box, which then deletes itself on the deferred delete.
  QTest::keyClick(told, Qt::Key_Return);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(told.isNull());
  // "No": the change without a save, knowingly.
  profiles.calls.clear();
  item->trigger();
  ASSERT_NE(question(), nullptr);
  // Escape answers "No": no save, then the close and the load.
  QTest::keyClick(question(), Qt::Key_Escape);
  QApplication::processEvents();
  EXPECT_EQ(profiles.calls, (std::vector<std::string>{"CloseAllGraphs", "LoadProfile B"}));
  EXPECT_EQ(qv::CurProfile.Nome, "B");
}

TEST_F(BaseForm, SaveProfileAsOutcomes) {
  qv::CurProfile.Nome = "A";
  qv::CurProfile.ProfileDir = qv::ProfilesDir + "A";
  TfrmMain main;
  struct Case {
    const char* typed;
    bool result;
    std::vector<std::string> calls;
    std::pair<int, std::string> message;
    const char* nome;
  };
  // Blank names are refused before any save. A path-like name and a sixteen-character name are
  // refused with the save error, also before any call. The typed name is trimmed, so " Sera "
  // saves as "Sera". When the save fails, the profile stays A.
  const Case cases[] = {
      {"   ", true, {}, {0, "Inserire un nome per il nuovo profilo"}, "A"},
      {"", true, {}, {0, "Inserire un nome per il nuovo profilo"}, "A"},
      {"../fuori", true, {}, {0, "Errore durante il salvataggio del nuovo profilo"}, "A"},
      {"Sedici_caratteri", true, {}, {0, "Errore durante il salvataggio del nuovo profilo"}, "A"},
      // The save tells its own outcome, and nothing is said after it.
      {"Nuovo", false, {"SaveProfileAs Nuovo"}, {0, "copia non fatta"}, "A"},
      {" Sera ", true, {"SaveProfileAs Sera"}, {2, "copia fatta"}, "Sera"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    profiles.calls.clear();
    profiles.saveAsResult = c.result;
    const std::size_t told = status.messages.size();
    main.SaveProfileAsNamed(c.typed);
    EXPECT_EQ(profiles.calls, c.calls);
    // Each attempt reports exactly one message, whichever step decided it.
    ASSERT_EQ(status.messages.size(), told + 1) << "one outcome, told once";
    EXPECT_EQ(status.messages.back(), c.message);
    EXPECT_EQ(qv::CurProfile.Nome, c.nome);
  }
  EXPECT_EQ(qv::CurProfile.ProfileDir, qv::ProfilesDir + "Sera");
  EXPECT_EQ(main.windowTitle(), "Qorv Client [Sera]");

  // An existing name from the menu saves under it directly.
  profiles.calls.clear();
  // No profile list exists in this test, so index 2, after the new item and the separator, is the
  // current name, Sera.
  emit main.findChild<QMenu*>("mnuAdmin")->aboutToShow();
  main.findChild<QMenu*>("mnuSaveProfileAs")->actions().at(2)->trigger();
  EXPECT_EQ(profiles.calls, (std::vector<std::string>{"SaveProfileAs Sera"}));
  main.findChild<QAction*>("mnuSaveProfile")->trigger();
  EXPECT_EQ(profiles.calls.back(), "SaveProfile");
}

TEST_F(BaseForm, NewProfileAsksForTheNameAndRefusesBlanks) {
  qv::CurProfile.Nome = "A";
  TfrmMain main;
  main.show();
  emit main.findChild<QMenu*>("mnuAdmin")->aboutToShow();
  // The first save-as item opens the name dialog.
  QAction* nuovo = main.findChild<QMenu*>("mnuSaveProfileAs")->actions().at(0);
  ASSERT_EQ(nuovo->text(), "Nuovo Profilo");
  profiles.calls.clear();
  nuovo->trigger();
  auto* input = main.findChild<QInputDialog*>();
  ASSERT_NE(input, nullptr);
  EXPECT_EQ(input->windowTitle(), "Salva come ...");
  EXPECT_EQ(input->labelText(), "Inserire il nome del nuovo profilo");
  EXPECT_EQ(input->textValue(), "");
  EXPECT_EQ(input->cancelButtonText(), "Annulla");
  // Accepting blanks calls no save and reports the same message as a typed blank.
  input->setTextValue("   ");
  input->accept();
  QApplication::processEvents();
  EXPECT_TRUE(profiles.calls.empty());
  ASSERT_FALSE(status.messages.empty());
  EXPECT_EQ(status.messages.back(), (std::pair<int, std::string>{0, "Inserire un nome per il nuovo profilo"}));
  EXPECT_EQ(qv::CurProfile.Nome, "A");
}

// A failed save told from a window whose title is a blank (the replay control), at a profile
// change and by "Save Profile ...": the box carries the main window's title, which names
// the profile, and the whole failure.
TEST_F(BaseForm, AFailedSaveToldFromAWindowWithoutTitleCarriesTheProgramsTitle) {
  WriteFile(qv::CliProfilesIni, "[Profiles]\r\nA=1\r\nB=1\r\n");
  qv::CurProfile.Nome = "A";
  qv::CurProfile.ProfileDir = qv::ProfilesDir + "A";
  TfrmMain main;
  main.setWindowTitle("Qorv Client [A]");
  main.show();
  // A dialog-style window titled with a single blank stands in for a window without a title; the
  // failure box becomes its child.
  TfrmProva control(false, true);
  control.setWindowTitle(" ");
  control.show();
  qv::SetReportSink(&status);
  // 300 characters between the prefix and " fine", to show that the box carries the whole failure
  // text.
  profiles.saveFailure = "Salvataggio non riuscito :" + std::string(300, 'x') + " fine";
  const auto told = [&] { return control.findChild<QMessageBox*>("SaveFailedMessage"); };
  const struct {
    const char* name;
    std::function<void()> save;
  } ways[] = {
      {"a profile change", [&] {
         emit control.findChild<QMenu*>("mnuAdmin")->aboutToShow();
         control.findChild<QMenu*>("mnuChangeProfile")->actions().at(0)->trigger();
         auto* question = control.findChild<QMessageBox*>();
         ASSERT_NE(question, nullptr);
         question->button(QMessageBox::Yes)->click();
       }},
      {"Save Profile ...", [&] { control.findChild<QAction*>("mnuSaveProfile")->trigger(); }},
  };
  for (const auto& w : ways) {
    SCOPED_TRACE(w.name);
    w.save();
    QApplication::processEvents();
    QPointer<QMessageBox> box = told();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    // The box takes the main window's title, which names the profile, not the sender's blank.
    EXPECT_EQ(box->windowTitle(), "Qorv Client [A]");
    EXPECT_TRUE(box->text().contains(QString::fromStdString(profiles.saveFailure))) << box->text().toStdString();
    box->button(QMessageBox::Ok)->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(box.isNull());
  }
  // Neither failed save changed the profile in use.
  EXPECT_EQ(qv::CurProfile.Nome, "A");
}

}  // namespace
}  // namespace qvtest

#include "BaseFormTest.moc"
