/*
 * Builds the rollover page: two fields for an old and a new instrument code, and a save button.
 * The button asks for confirmation in a non-blocking question box, and only a Yes answer runs
 * RollOver. For every profile listed in the profiles file, RollOver rewrites the DBCode of that
 * profile's chart windows file and the codes inside its QorvList. Each profile's windows file is
 * written as soon as that profile is done, while the QorvList changes are gathered in memory and
 * written to the profiles file once.
 */
#include "TfraRollover.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <filesystem>

#include "DialogPlacement.h"
#include "ProfileKeys.h"
#include "TApplication.h"
#include "app/Globals.h"
#include "app/WindowsInfo.h"
#include "util/Ini.h"
#include "util/Text.h"
#include "util/Trace.h"

namespace qv {

namespace {

// Every occurrence of from in text replaced by to, also inside longer codes.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  // The search restarts after the inserted text, so a new code that contains the old one is not
  // replaced again. Example: "AB1;AB1X" with "AB1" changed to "CD2" gives "CD2;CD2X", and "A"
  // changed to "AA" stops after one replacement.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// The DBCode of every chart window of one profile folder; sections without it (the trend
// lines) and every other key stay as they are.
void RollOverWindows(const std::string& folder, const std::string& oldCode, const std::string& newCode) {
  const std::string file = (std::filesystem::path(folder) / WindowsInfoName).string();
  IniFile ini;
  // A folder whose windows file does not load is left as it is.
  if (!LoadWindowsInfo(ini, file)) return;
  bool changed = false;
  for (const std::string& section : ini.Sections())
    if (ini.Get(section, "DBCode", "") == oldCode) {
      ini.Set(section, "DBCode", newCode);
      changed = true;
    }
  // The file is written only when at least one section changed.
  if (changed) guarded("TfraRollover.btnSaveClick", [&] { SaveWindowsInfo(ini, file); });
}

}  // namespace

TfraRollover::TfraRollover(QWidget* parent) : TfraSettingsBase(parent) {
  setObjectName("fraRollover");
  auto* main = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  top->addWidget(AddHelpPicture(26, ""));
  top->addWidget(AddTitleStrip("ROLLOVER"), 1);
  main->addLayout(top);
  auto* form = new QFormLayout;
  edtOldValue = new QLineEdit(this);
  edtOldValue->setObjectName("edtOldValue");
  edtNewValue = new QLineEdit(this);
  edtNewValue->setObjectName("edtNewValue");
  form->addRow("Titolo da aggiornare", edtOldValue);
  form->addRow("Nuovo valore", edtNewValue);
  main->addLayout(form);
  btnSave = new QToolButton(this);
  btnSave->setObjectName("btnSave");
  btnSave->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
  connect(btnSave, &QToolButton::clicked, this, [this] { btnSaveClick(); });
  main->addWidget(btnSave);
  auto* note = new QLabel(
      QString::fromUtf8("Affinchè le modifiche siano persistenti, ricordarsi di non salvare il profilo al termine "
                        "dell'applicazione"),
      this);
  note->setWordWrap(true);
  main->addWidget(note);
  main->addStretch(1);
}

QMessageBox* TfraRollover::Question() const { return question_; }

void TfraRollover::btnSaveClick() {
  const std::string oldCode = Trim(edtOldValue->text().toStdString());
  const std::string newCode = Trim(edtNewValue->text().toStdString());
  // Both codes are trimmed, and either one being empty stops here with a status message.
  if (oldCode.empty() || newCode.empty()) {
    ShowStatusMessage(0, "Controllare i campi di input");
    return;
  }
  // A question that is already open blocks a second one.
  if (question_) return;
  auto* box = new QMessageBox(QMessageBox::Question, window()->windowTitle(), "Procedere con l'operazione?",
                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this);
  box->button(QMessageBox::Yes)->setText("Sì");
  box->button(QMessageBox::No)->setText("No");
  box->button(QMessageBox::Cancel)->setText("Annulla");
  box->setAttribute(Qt::WA_DeleteOnClose);
  question_ = box;
  // The codes are captured by value as they read now, so later edits to the fields do not change
  // what is rolled over. No, Cancel or closing the box does nothing.
  connect(box, &QMessageBox::finished, this, [this, oldCode, newCode](int answer) {
    if (answer != QMessageBox::Yes) return;
    GlobalGuard(this, [&] {
      RollOver(oldCode, newCode);
      ShowStatusMessage(2, "Salvataggio Effettuato");
    });
  });
  OpenOverOwnWindows(*box);
}

void TfraRollover::RollOver(const std::string& oldCode, const std::string& newCode) {
  IniFile profiles;
  profiles.LoadExisting(CliProfilesIni);
  bool changed = false;
  // The lists of the profiles already done are kept even when a later one stops the run.
  auto saveProfiles = [&] {
    // Writes only when a QorvList changed; a failed write is traced, not thrown.
    if (changed && !profiles.Save(CliProfilesIni)) WriteTrace("TfraRollover.btnSaveClick : " + CliProfilesIni + " not written");
  };
  try {
    for (const std::string& name : profiles.Keys(ProfilesSection)) {
      const auto folder = ProfileFolder(name);
      // A profile name without a folder is traced and skipped, and the other profiles go on.
      if (!folder) {
        WriteTrace("TfraRollover.btnSaveClick : profilo non valido '" + name + "'");
        continue;
      }
      RollOverWindows(*folder, oldCode, newCode);
      // The QorvList is read from the profile's own section, named after the profile, in the
      // profiles file.
      const std::string list = profiles.Get(name, "QorvList", "");
      if (!list.empty()) {
        const std::string replaced = ReplaceAll(list, oldCode, newCode);
        if (replaced != list) {
          profiles.Set(name, "QorvList", replaced);
          changed = true;
        }
      }
    }
  } catch (...) {
    // Saves what the earlier profiles changed, then rethrows the same exception.
    saveProfiles();
    throw;
  }
  saveProfiles();
}

}  // namespace qv
