/*
 * Builds the linear-chart settings page: the division time of the histograms, two groups of four
 * radio buttons for visible ticks and ticks per data shift, the background colour, block-trade
 * alerts, and a debug box with free numbers. Each group's "Tag" property holds its current value:
 * clicking a button copies that button's Tag into its group. SaveSettings reads the two group Tags
 * or, when "Debug Only" is ticked, the two debug fields. LoadSettings reads the profiles file
 * once, and SaveSettings writes the file and then CurProfile.
 */
#include "TfraSettGLineare.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <stdexcept>

#include "ProfileKeys.h"
#include "QtDates.h"
#include "app/Globals.h"
#include "util/DateTimeSerial.h"
#include "util/Ini.h"
#include "TypedDatePicker.h"

namespace qv {

namespace {

struct ButtonRow {
  const char* name;
  int tag;
};
// Each button is labelled and tagged with the number in its tag field; the names stand as given.
constexpr ButtonRow kMax[] = {{"RB35000", 50000}, {"RB50000", 75000}, {"RB75000", 100000}, {"RB100000", 130000}};
constexpr ButtonRow kSwap[] = {{"RB5000", 10000}, {"RB10000", 15000}, {"RB15000", 25000}, {"RB20000", 40000}};

constexpr TColor White = 0xFFFFFF;
// The division time as the profile readers take it, whatever the locale.
constexpr const char* TimeFormat = "hh:nn:ss";

QGroupBox* Group(QWidget* parent, const char* name, const char* title, const ButtonRow (&rows)[4],
                 std::array<QRadioButton*, 4>& buttons) {
  auto* g = new QGroupBox(QString::fromUtf8(title), parent);
  g->setObjectName(name);
  // The group starts with its first button's value, matching the first button being checked, so it
  // holds 50000 or 10000 until a button is clicked or a value is loaded.
  g->setProperty("Tag", rows[0].tag);
  auto* l = new QVBoxLayout(g);
  for (int i = 0; i < 4; ++i) {
    buttons[i] = new QRadioButton(QString::number(rows[i].tag), g);
    buttons[i]->setObjectName(rows[i].name);
    buttons[i]->setProperty("Tag", rows[i].tag);
    l->addWidget(buttons[i]);
  }
  buttons[0]->setChecked(true);
  return g;
}

// Selects the button whose Tag is value, if any; the group's Tag takes value anyway.
void SelectByTag(QGroupBox* group, const std::array<QRadioButton*, 4>& buttons, int value) {
  // A value that no button carries leaves the checked button as it was, yet the group keeps that
  // value and SaveSettings writes it back. For example, a saved 60000 keeps "50000" checked but is
  // saved again as 60000.
  for (QRadioButton* b : buttons)
    if (b->property("Tag").toInt() == value) b->setChecked(true);
  group->setProperty("Tag", value);
}

// A debug text as the whole number the profile readers need.
int WholeNumber(const QLineEdit* edit) {
  const std::string text = edit->text().toStdString();
  try {
    // Only std::invalid_argument is rethrown with the text quoted; any other exception from
    // StrictInt passes unchanged.
    return StrictInt(text);
  } catch (const std::invalid_argument&) {
    throw std::invalid_argument("'" + text + "' is not a valid integer value");
  }
}

}  // namespace

TfraSettGLineare::TfraSettGLineare(QWidget* parent) : TfraSettingsBase(parent) {
  setObjectName("fraSettGLineare");
  auto* main = new QVBoxLayout(this);
  main->addWidget(AddTitleStrip("GRAFICI LINEARI"));

  auto* division = new QHBoxLayout;
  division->addWidget(new QLabel("Orario divisione Istogrammi", this));
  DtPDivIst = new QTimeEdit(this);
  DtPDivIst->setObjectName("DtPDivIst");
  DtPDivIst->setDisplayFormat("HH:mm:ss");
  SetUpPicker(DtPDivIst);
  division->addWidget(DtPDivIst, 1);
  main->addLayout(division);

  auto* groups = new QHBoxLayout;
  GBMaxLinearData = Group(this, "GBMaxLinearData", "Max Ticks visibili", kMax, MaxButtons);
  GBSwapLinearData = Group(this, "GBSwapLinearData", "Ticks per shift dati", kSwap, SwapButtons);
  for (QRadioButton* b : MaxButtons) connect(b, &QRadioButton::clicked, this, [this, b] { RB35000Click(b); });
  for (QRadioButton* b : SwapButtons) connect(b, &QRadioButton::clicked, this, [this, b] { RB5000Click(b); });
  groups->addWidget(GBMaxLinearData);
  groups->addWidget(GBSwapLinearData);
  main->addLayout(groups);

  auto* colour = new QHBoxLayout;
  colour->addWidget(new QLabel("Colore di sfondo del grafico", this));
  cmbSfondo = new QComboBox(this);
  cmbSfondo->setObjectName("cmbSfondo");
  cmbSfondo->addItems({"Bianco", "Nero"});
  // Index 1, "Nero", is the default.
  cmbSfondo->setCurrentIndex(1);
  colour->addWidget(cmbSfondo, 1);
  main->addLayout(colour);

  chkAlertBlockTrade = new QCheckBox("Attiva Alerts su Block Trade", this);
  chkAlertBlockTrade->setObjectName("chkAlertBlockTrade");
  main->addWidget(chkAlertBlockTrade);

  chkDebugOnly = new QCheckBox("Debug Only", this);
  chkDebugOnly->setObjectName("chkDebugOnly");
  auto* debug = new QGroupBox(this);
  auto* dl = new QFormLayout(debug);
  dl->addRow(chkDebugOnly);
  // The debug defaults are 50000 visible ticks and 10 ticks per shift, used only while "Debug
  // Only" is ticked.
  edtTickVisibili = new QLineEdit("50000", debug);
  edtTickVisibili->setObjectName("edtTickVisibili");
  edtSwap = new QLineEdit("10", debug);
  edtSwap->setObjectName("edtSwap");
  dl->addRow("Tick Visibili", edtTickVisibili);
  dl->addRow("Swap", edtSwap);
  main->addWidget(debug);
  main->addStretch(1);
}

int TfraSettGLineare::GroupTag(const QGroupBox* group) { return group->property("Tag").toInt(); }

void TfraSettGLineare::RB35000Click(QRadioButton* Sender) { GBMaxLinearData->setProperty("Tag", Sender->property("Tag")); }

void TfraSettGLineare::RB5000Click(QRadioButton* Sender) { GBSwapLinearData->setProperty("Tag", Sender->property("Tag")); }

void TfraSettGLineare::LoadSettings() {
  // Only the first call reads the file; later calls keep the user's edits.
  if (loaded_) return;
  loaded_ = true;
  IniFile ini;
  ini.Load(CliProfilesIni);
  const std::string section = Section();
  const std::string division = ini.Get(section, "GLineareIstDivision", "15:30:00");
  // A key that is present but empty shows the current time. An unparseable one throws
  // std::invalid_argument before the groups, colour and alert are set.
  if (division.empty()) {
    DtPDivIst->setTime(ToQTime(Now()));
  } else {
    const auto t = ParseTime(division);
    if (!t) throw std::invalid_argument("'" + division + "' is not a valid time");
    DtPDivIst->setTime(ToQTime(*t));
  }
  SelectByTag(GBMaxLinearData, MaxButtons, StrictInt(ini.Get(section, "GMaxLinearData", "50000")));
  SelectByTag(GBSwapLinearData, SwapButtons, StrictInt(ini.Get(section, "GSwapLinearData", "10000")));
  // Only a colour equal to White selects "Bianco"; any other name, including the default
  // "clBlack", selects "Nero".
  cmbSfondo->setCurrentIndex(ColorFromName(ini.Get(section, "GColSfondoLin", "clBlack")) == White ? 0 : 1);
  chkAlertBlockTrade->setChecked(ProfileBool(ini.Get(section, "GEnableLinearBlockTrade", "False")));
}

void TfraSettGLineare::SaveSettings() {
  GuardedSave([&] {
    // The readers take only whole numbers: a bad debug text stops the save before any write.
    const bool debug = chkDebugOnly->isChecked();
    const int maxData = debug ? WholeNumber(edtTickVisibili) : GroupTag(GBMaxLinearData);
    const int swapData = debug ? WholeNumber(edtSwap) : GroupTag(GBSwapLinearData);
    // The time is formatted with the fixed TimeFormat pattern, not with the editor's display
    // format.
    const std::string division = FormatDateTime(TimeFormat, FromQTime(DtPDivIst->time()));
    const bool white = cmbSfondo->currentIndex() == 0;
    const bool blockTrade = chkAlertBlockTrade->isChecked();

    IniFile ini = LoadProfiles();
    const std::string section = Section();
    ini.Set(section, "GLineareIstDivision", division);
    ini.Set(section, "GMaxLinearData", std::to_string(maxData));
    ini.Set(section, "GSwapLinearData", std::to_string(swapData));
    ini.Set(section, "GColSfondoLin", white ? "clWhite" : "clBlack");
    ini.Set(section, "GEnableLinearBlockTrade", blockTrade ? "-1" : "0");
    const bool success = SaveProfiles(ini);
    CurProfile.GLineareIstDivision = division;
    CurProfile.GMaxLinearData = maxData;
    CurProfile.GSwapLinearData = swapData;
    // Black is kept in CurProfile as 0 and written to the file as "clBlack".
    CurProfile.GColSfondoLin = white ? White : 0;
    // CurProfile takes the new values whether or not the file was written.
    CurProfile.GEnableLinearBlockTrade = blockTrade;
    ReportSave(success);
  });
}

}  // namespace qv
