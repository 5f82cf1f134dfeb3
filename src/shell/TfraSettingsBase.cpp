/*
 * Gives the settings pages their shared pieces: a grey title strip, a help button, access to the
 * profiles file with the current profile's section name, and the status-bar report of a save's
 * outcome. The help button keeps its topic and hint as widget properties. Image11Click reads them
 * back at click time, so a page sets them once when it builds the button.
 */
#include "TfraSettingsBase.h"

#include <QLabel>
#include <QStyle>
#include <QToolButton>

#include "TfrmHelp.h"
#include "app/Globals.h"
#include "util/Ini.h"

namespace qv {

TfraSettingsBase::TfraSettingsBase(QWidget* parent) : QFrame(parent) {}

QLabel* TfraSettingsBase::AddTitleStrip(const char* text) {
  auto* strip = new QLabel(QString::fromUtf8(text), this);
  strip->setObjectName("StaticText1");
  strip->setAlignment(Qt::AlignCenter);
  strip->setAutoFillBackground(true);
  strip->setFixedHeight(23);
  QPalette pal = strip->palette();
  pal.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
  pal.setColor(QPalette::WindowText, Qt::white);
  strip->setPalette(pal);
  QFont f("Tahoma");
  f.setBold(true);
  strip->setFont(f);
  return strip;
}

QToolButton* TfraSettingsBase::AddHelpPicture(int tag, const char* hint) {
  // Image11Click reads the topic from this member, not from the button that was clicked.
  Image11 = new QToolButton(this);
  Image11->setObjectName("Image11");
  Image11->setIcon(style()->standardIcon(QStyle::SP_MessageBoxQuestion));
  Image11->setAutoRaise(true);
  Image11->setProperty("Tag", tag);
  Image11->setProperty("Hint", QString::fromUtf8(hint));
  Image11->setToolTip("Help");
  connect(Image11, &QToolButton::clicked, this, [this] { Image11Click(); });
  return Image11;
}

void TfraSettingsBase::Image11Click() {
  // Nothing happens until the shared help window exists, or on a page that added no picture.
  if (!frmHelp || !Image11) return;
  frmHelp->ShowHelp(Image11->property("Tag").toInt(), Image11->property("Hint").toString().toStdString());
  frmHelp->show();
}

IniFile TfraSettingsBase::LoadProfiles() {
  IniFile ini;
  ini.LoadExisting(CliProfilesIni);
  return ini;
}

bool TfraSettingsBase::SaveProfiles(const IniFile& ini) { return ini.Save(CliProfilesIni); }

// Each profile's keys live under a section named after that profile.
std::string TfraSettingsBase::Section() { return CurProfile.Nome; }

// Picks the success or failure text. The first argument to ShowStatusMessage differs between the
// two outcomes.
void TfraSettingsBase::ReportSave(bool success) {
  if (success)
    ShowStatusMessage(2, SavedText);
  else
    ShowStatusMessage(0, NotSavedText);
}

}  // namespace qv
