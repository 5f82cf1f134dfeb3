/*
 * Builds the user-profile page: three radio buttons choose the data source that connects
 * automatically, and a check box enables a logout time. Each radio button's "Tag" is the value
 * kept in Source and saved as AutoConnect: 0 for RBNonAttiva, 1 for RBIB and 2 for RBVT.
 * LoadSettings takes the values from CurProfile, and SaveSettings writes them to the profiles file
 * and then to CurProfile.
 */
#include "TfraProf.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "QtDates.h"
#include "app/Globals.h"
#include "util/DateTimeSerial.h"
#include "util/Ini.h"
#include "util/Text.h"
#include "TypedDatePicker.h"

namespace qv {

namespace {

QRadioButton* Radio(QWidget* parent, const char* name, const char* text, int tag) {
  auto* b = new QRadioButton(QString::fromUtf8(text), parent);
  b->setObjectName(name);
  b->setProperty("Tag", tag);
  return b;
}

}  // namespace

TfraProf::TfraProf(QWidget* parent) : TfraSettingsBase(parent) {
  setObjectName("fraProf");
  auto* main = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  top->addWidget(AddHelpPicture(26, ""));
  top->addWidget(AddTitleStrip("PROFILO UTENTE"), 1);
  main->addLayout(top);

  auto* connection = new QGroupBox("Connessione automatica flusso dati", this);
  auto* cl = new QVBoxLayout(connection);
  RBNonAttiva = Radio(connection, "RBNonAttiva", "Non attiva", 0);
  RBIB = Radio(connection, "RBIB", "IB", 1);
  RBVT = Radio(connection, "RBVT", "Visual Trader", 2);
  RBNonAttiva->setChecked(true);
  for (QRadioButton* b : {RBNonAttiva, RBIB, RBVT}) {
    cl->addWidget(b);
    connect(b, &QRadioButton::clicked, this, [this, b] { RBNonAttivaClick(b); });
  }
  main->addWidget(connection);

  auto* logout = new QGroupBox("Client Logout", this);
  auto* ll = new QHBoxLayout(logout);
  CheckLogoutEnable = new QCheckBox(logout);
  CheckLogoutEnable->setObjectName("CheckLogoutEnable");
  dtLogout = new QTimeEdit(logout);
  dtLogout->setObjectName("dtLogout");
  dtLogout->setDisplayFormat("HH:mm:ss");
  SetUpPicker(dtLogout);
  // The time can be edited only while the check box is ticked; CheckLogoutEnableClick keeps the
  // two in step.
  dtLogout->setEnabled(false);
  ll->addWidget(CheckLogoutEnable);
  ll->addWidget(dtLogout, 1);
  connect(CheckLogoutEnable, &QCheckBox::clicked, this, [this] { CheckLogoutEnableClick(); });
  main->addWidget(logout);
  main->addStretch(1);
}

void TfraProf::RBNonAttivaClick(QRadioButton* Sender) {
  Source = static_cast<std::uint8_t>(Sender->property("Tag").toInt());
}

void TfraProf::CheckLogoutEnableClick() { dtLogout->setEnabled(CheckLogoutEnable->isChecked()); }

void TfraProf::LoadSettings() {
  // AutoConnect 0 and 1 pick their own buttons, and every other value picks RBVT.
  QRadioButton* chosen = CurProfile.AutoConnect == 0 ? RBNonAttiva : CurProfile.AutoConnect == 1 ? RBIB : RBVT;
  chosen->setChecked(true);
  // setChecked emits no clicked signal, so Source is set by calling the handler directly.
  RBNonAttivaClick(chosen);
  if (CurProfile.LogoutEnable) {
    CheckLogoutEnable->setChecked(true);
    dtLogout->setEnabled(true);
    dtLogout->setTime(ToQTime(CurProfile.LogoutTime));
  } else {
    // With logout off, the editor starts at the current time and the check box is left as it is.
    dtLogout->setTime(ToQTime(Now()));
  }
}

void TfraProf::SaveSettings() {
  GuardedSave([&] {
    IniFile ini = LoadProfiles();
    const std::string section = Section();
    const bool logout = CheckLogoutEnable->isChecked();
    // Today's date with the chosen time: the readers use only the time of day.
    const DateTime logoutTime = DateOf(Now()) + FromQTime(dtLogout->time());
    ini.Set(section, "AutoConnect", std::to_string(Source));
    ini.Set(section, "LogoutEnable", logout ? "-1" : "0");
    // The flag is written as "-1" or "0", and the date and time through FloatToText.
    ini.Set(section, "LogoutTime", FloatToText(logoutTime));
    const bool success = SaveProfiles(ini);
    // CurProfile takes the new values whether or not the file was written.
    CurProfile.AutoConnect = Source;
    CurProfile.LogoutEnable = logout;
    CurProfile.LogoutTime = logoutTime;
    ReportSave(success);
  });
}

}  // namespace qv
