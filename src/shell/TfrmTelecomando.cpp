/*
 * Runs the offline replay's remote control window. BuildForm lays out the date, time and
 * instrument pickers and a tool bar of eight command buttons, each tagged and wired to the one
 * handler ToolBPauseClick. That handler first moves the button states (and the Paused flag)
 * through SetButtonStates, then shows the button's hint in StInfo and sends the command to the
 * shared TReplay: pause toggle, stop, play from the chosen start, or a play speed. The replay's
 * Finished signal brings the flags and buttons back to idle, and closing the window stops a
 * running replay.
 */
#include "TfrmTelecomando.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QTimeEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "DialogPlacement.h"
#include "ProgramTitle.h"
#include "QtDates.h"
#include "app/Globals.h"
#include "dispatch/SymbolMaster.h"
#include "store/TReplay.h"
#include "util/DateTimeSerial.h"
#include "util/Trace.h"
#include "TypedDatePicker.h"

namespace qv {

namespace {

// One tool button: name is its object name, which Button finds it by; hint is both its text and
// the tooltip StInfo shows on a click; tag is the command ToolBPauseClick switches on.
struct ButtonDef {
  const char* name;
  const char* hint;
  int tag;
};
constexpr ButtonDef Buttons[] = {
    {"ToolBPause", "PAUSE", 0}, {"ToolBStop", "STOP", 1},  {"ToolBPlay", "PLAY", 2},
    {"ToolB2Per", "2x", 3},     {"ToolB3Per", "4x", 4},    {"ToolB4Per", "8x", 5},
    {"ToolButton3", "16x", 6},  {"ToolButton4", "32x", 7},
};
// Tags 3 to 7 are the speed buttons, whose tag goes to TReplay::SetPlaySpeed unchanged.
constexpr int TagPause = 0, TagStop = 1, TagPlay = 2;

}  // namespace

TfrmTelecomando::TfrmTelecomando(TReplay& replay, SettingsSource settings, QWidget* parent)
    : TDAV_BaseForm(parent), replay_(replay), settings_(std::move(settings)) {
  setObjectName("frmTelecomando");
  PlaceWhenShown(*this, DialogPlace::Desktop);
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint);
  KeepFormStyle = true;
  // BuildForm must come before FormCreate: FormCreate's SetButtonStates looks every button up by
  // name and calls it without a null check.
  BuildForm();
  connect(&replay_, &TReplay::Finished, this, &TfrmTelecomando::ReplayFinished);
  FormCreate();
}

TfrmTelecomando::~TfrmTelecomando() = default;

void TfrmTelecomando::BuildForm() {
  auto* client = new QWidget(this);
  auto* grid = new QGridLayout;
  auto label = [&](const char* name, const char* text, int col) {
    auto* l = new QLabel(text, client);
    l->setObjectName(name);
    grid->addWidget(l, 0, col);
  };
  label("Label1", "DATA", 0);
  label("Label2", "ORA", 1);
  label("Label3", "TITOLO", 2);
  DtHistD = new QDateEdit(client);
  DtHistD->setObjectName("DtHistD");
  DtHistD->setCalendarPopup(true);
  DtHistD->setDisplayFormat("dd/MM/yyyy");
  dtHistT = new QTimeEdit(client);
  dtHistT->setObjectName("dtHistT");
  dtHistT->setDisplayFormat("HH:mm:ss");
  SetUpPicker(DtHistD);
  SetUpPicker(dtHistT);
  cmbTitolo = new QComboBox(client);
  cmbTitolo->setObjectName("cmbTitolo");
  grid->addWidget(DtHistD, 1, 0);
  grid->addWidget(dtHistT, 1, 1);
  grid->addWidget(cmbTitolo, 1, 2);

  ToolBComandi = new QToolBar(client);
  ToolBComandi->setObjectName("ToolBComandi");
  for (const ButtonDef& d : Buttons) {
    auto* b = new QToolButton(ToolBComandi);
    b->setObjectName(d.name);
    b->setText(d.hint);
    b->setToolTip(d.hint);
    // ToolBPauseClick reads the command from this property, not from the button's text.
    b->setProperty("Tag", d.tag);
    ToolBComandi->addWidget(b);
    // Capturing the button lets the single handler read that button's tag and tooltip.
    connect(b, &QToolButton::clicked, this, [this, b] { ToolBPauseClick(b); });
  }
  StInfo = new QLabel(client);
  StInfo->setObjectName("StInfo");
  StInfo->setAlignment(Qt::AlignCenter);
  StInfo->setStyleSheet("color: black");
  auto* help = new QWidget(client);  // the help button's panel, shown by the help switch
  help->setObjectName("PanHelp");
  help->setProperty("Tag", 1500);
  help->setProperty("HelpTag", 28);
  help->hide();
  grid->addWidget(ToolBComandi, 2, 0, 1, 2);
  grid->addWidget(StInfo, 2, 2);
  client->setLayout(grid);
  setCentralWidget(client);
}

void TfrmTelecomando::FormCreate() {
  TDAV_BaseForm::FormCreate();
  HideMainMenuItems();
  DtHistD->setDate(ToQDate(LastDate));
  dtHistT->setTime(ToQTime(EndOfDay));
  FillSymbols();
  // -1 starts idle, with only PLAY enabled.
  SetButtonStates(-1);
  Paused = false;
  Running = false;
  // The main window's title, which a profile chosen or saved here gives it too.
  setWindowTitle(QString::fromStdString(CurProfile.Nome.empty() ? std::string(ProgramTitle)
                                                                : ProfileCaption(CurProfile.Nome)));
}

void TfrmTelecomando::FillSymbols() {
  cmbTitolo->clear();
  for (std::size_t i = 0; i < SymbolMaster.size(); ++i) {
    const TRecSymbol& s = SymbolMaster[i];
    const std::string text = s.ReqToIB == 1 ? s.CodDB + "   [H]" : s.CodDB;
    // The item's data is the master index, so Play uses it rather than the text, which may carry
    // the "[H]" suffix.
    cmbTitolo->addItem(QString::fromStdString(text), static_cast<int>(i));
  }
  // A remembered index outside the list leaves no item chosen (-1), so PLAY does nothing until one
  // is picked.
  const bool known = LastChosenSymbolIndex >= 0 && LastChosenSymbolIndex < cmbTitolo->count();
  cmbTitolo->setCurrentIndex(known ? LastChosenSymbolIndex : -1);
}

QToolButton* TfrmTelecomando::Button(int tag) const {
  for (const ButtonDef& d : Buttons)
    if (d.tag == tag) return findChild<QToolButton*>(d.name);
  return nullptr;
}

void TfrmTelecomando::SetButtonStates(int tag) {
  // Every button starts disabled; each branch below enables only the ones the new state allows.
  for (const ButtonDef& d : Buttons) Button(d.tag)->setEnabled(false);
  auto enableAllBut = [&](int except) {
    for (const ButtonDef& d : Buttons)
      if (d.tag != except) Button(d.tag)->setEnabled(true);
  };
  // PAUSE flips Paused here, so callers see the new value after this call: paused leaves only
  // PAUSE (to resume) and STOP; resumed enables all but PLAY.
  if (tag == TagPause) {
    Paused = !Paused;
    if (Paused) {
      Button(TagPause)->setEnabled(true);
      Button(TagStop)->setEnabled(true);
    } else {
      enableAllBut(TagPlay);
    }
  } else if (tag >= TagPlay && tag <= 7) {
    enableAllBut(TagPlay);
  } else {
    Button(TagPlay)->setEnabled(true);
  }
}

void TfrmTelecomando::ToolBPauseClick(QToolButton* button) {
  guarded("TfrmTelecomando.ToolBPauseClick", [&] {
    const int tag = button->property("Tag").toInt();
    // Without an instrument there is nothing to play.
    if (tag == TagPlay && cmbTitolo->currentIndex() < 0) return;
    // States come first so the PAUSE case below sees Paused already flipped: a click while paused
    // sets Paused false, and the label goes back to PLAY.
    SetButtonStates(tag);
    StInfo->setText(button->toolTip());
    switch (tag) {
      case TagPause:
        replay_.TogglePause();
        if (!Paused) StInfo->setText("PLAY");
        break;
      case TagStop:
        Running = false;
        replay_.Stop();
        break;
      case TagPlay:
        Play();
        break;
      // Speed buttons: "8x" has tag 5, so SetPlaySpeed(5); the buttons stay as SetButtonStates
      // left them.
      default:
        replay_.SetPlaySpeed(tag);
    }
  });
}

void TfrmTelecomando::Play() {
  Running = true;
  Paused = false;
  // currentData is the master index stored by FillSymbols; the start is the picked day plus the
  // picked time as one DateTime serial.
  const int index = cmbTitolo->currentData().toInt();
  const DateTime start = FromQDate(DtHistD->date()) + FromQTime(dtHistT->time());
  // settings_ is called on each play, so the replay reads from the settings current at that
  // moment.
  replay_.PlayOffline(index, settings_(), start);
}

void TfrmTelecomando::ReplayFinished() {
  // The replay also ends by itself (rows exhausted, nothing stored, read error).
  Running = false;
  Paused = false;
  SetButtonStates(-1);
}

void TfrmTelecomando::closeEvent(QCloseEvent* event) {
  // The window is deleted on close (WA_DeleteOnClose), so a running replay is stopped first rather
  // than left going with no window to control it.
  if (Running) {
    Running = false;
    replay_.Stop();
  }
  TDAV_BaseForm::closeEvent(event);
}

}  // namespace qv
