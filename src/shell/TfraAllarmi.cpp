/*
 * Builds the settings page for the one-minute volume-filter alarms: a grid of RowCount rows, each
 * with symbols, a type combo, a read-only sound file, a chooser button and a play button. Every
 * row control carries its 1-based row number in its "Tag" property and an object name ending in
 * that number, so the three shared handlers find a row's sibling controls by name rather than
 * through the arrays. LoadSettings copies CurProfile into the controls, and SaveSettings writes
 * them back to both CurProfile and the profiles file.
 */
#include "TfraAllarmi.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "ProfileKeys.h"
#include "FrameServices.h"
#include "app/Globals.h"
#include "util/Ini.h"
#include "util/Text.h"

namespace qv {

namespace {

const char* const SoundFilter = "Sounds file (*.wav *.mid *.mp3 *.wma)";

// Gives a row control its object name and its row number as "Tag". RowControl and RowOf rely on
// the two agreeing, e.g. "edtAlarms_3" with Tag 3.
template <class T>
T* Named(T* w, const std::string& name, int row) {
  w->setObjectName(QString::fromStdString(name));
  w->setProperty("Tag", row);
  return w;
}

// A sender without a Tag yields 0, and no control is named with suffix 0, so a handler then finds
// nothing and does nothing.
int RowOf(const QObject* o) { return o->property("Tag").toInt(); }

}  // namespace

TfraAllarmi::TfraAllarmi(QWidget* parent) : TfraSettingsBase(parent) {
  setObjectName("fraAllarmi");
  auto* main = new QVBoxLayout(this);
  main->addWidget(AddTitleStrip("ALLARMI"));
  auto* group = new QGroupBox("Filtri Volumi 1 minuto", this);
  group->setObjectName("GBF");
  auto* grid = new QGridLayout(group);
  Chk_AL_FiltriUnMinuto = new QCheckBox("Attiva", group);
  Chk_AL_FiltriUnMinuto->setObjectName("Chk_AL_FiltriUnMinuto");
  grid->addWidget(Chk_AL_FiltriUnMinuto, 0, 0, 1, 2);
  grid->addWidget(new QLabel("Simboli (separati da virgola)", group), 1, 1);
  grid->addWidget(new QLabel("Tipo", group), 1, 2);
  grid->addWidget(new QLabel("File allarme selezionato", group), 1, 3);
  // Grid row 0 holds the check box and row 1 the headings, so data row i sits on grid line i + 2.
  // The columns are number, symbols, type, sound file, chooser and play.
  for (int i = 0; i < RowCount; ++i) {
    const int n = i + 1;
    const std::string s = std::to_string(n);
    const int line = i + 2;
    grid->addWidget(new QLabel(QString::number(n) + ")", group), line, 0);
    edtSymbols[i] = Named(new QLineEdit(group), "edtSymbols_" + s, n);
    tipo[i] = Named(new QComboBox(group), "tipo_" + s, n);
    // The type items are "1" to "13"; index -1 leaves the combo blank, which SaveSettings stores
    // as an empty type.
    for (int t = 1; t <= TypeCount; ++t) tipo[i]->addItem(QString::number(t));
    tipo[i]->setCurrentIndex(-1);
    edtAlarms[i] = Named(new QLineEdit(group), "edtAlarms_" + s, n);
    edtAlarms[i]->setReadOnly(true);
    btnAlarms[i] = Named(new QPushButton("Allarme..", group), "btnAlarms_" + s, n);
    btnTestSound[i] = Named(new QToolButton(group), "btnTestSound_" + s, n);
    btnTestSound[i]->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    // Play stays disabled until the sound field holds non-blank text. edtAlarms_1Change turns it
    // on, also when LoadSettings fills the field.
    btnTestSound[i]->setEnabled(false);
    grid->addWidget(edtSymbols[i], line, 1);
    grid->addWidget(tipo[i], line, 2);
    grid->addWidget(edtAlarms[i], line, 3);
    grid->addWidget(btnAlarms[i], line, 4);
    grid->addWidget(btnTestSound[i], line, 5);
    QLineEdit* alarm = edtAlarms[i];
    QToolButton* test = btnTestSound[i];
    QPushButton* choose = btnAlarms[i];
    // The row pointers are copied into locals so that each lambda passes its own control as
    // Sender.
    connect(alarm, &QLineEdit::textChanged, this, [this, alarm] { edtAlarms_1Change(alarm); });
    connect(test, &QToolButton::clicked, this, [this, test] { btnTestSound_1Click(test); });
    connect(choose, &QPushButton::clicked, this, [this, choose] { btnAlarms_1Click(choose); });
  }
  grid->setColumnStretch(1, 2);
  grid->setColumnStretch(3, 3);
  main->addWidget(group);
  main->addStretch(1);
}

template <class T>
T* TfraAllarmi::RowControl(const char* prefix, int n) const {
  return findChild<T*>(QString(prefix) + QString::number(n));
}

QFileDialog* TfraAllarmi::OPD() const { return opd_; }

QString TfraAllarmi::SoundsFolder() { return QString::fromStdString(AppPath + "QVSounds"); }

void TfraAllarmi::edtAlarms_1Change(QLineEdit* Sender) {
  if (auto* test = RowControl<QToolButton>("btnTestSound_", RowOf(Sender)))
    test->setEnabled(!Sender->text().trimmed().isEmpty());
}

void TfraAllarmi::btnTestSound_1Click(QToolButton* Sender) {
  auto* edit = RowControl<QLineEdit>("edtAlarms_", RowOf(Sender));
  ISoundPlayer* player = InstalledEngineServices().Sound;
  if (!edit || !player) return;
  const std::string file = edit->text().trimmed().toStdString();
  if (!file.empty()) player->PlayAsync(file);
}

void TfraAllarmi::btnAlarms_1Click(QPushButton* Sender) {
  // Only one sound dialog is shown at a time: opd_ is a QPointer and, with WA_DeleteOnClose,
  // returns to null once the dialog is deleted.
  if (opd_ && opd_->isVisible()) return;
  // Held by QPointer so that, if the row's edit is destroyed while the dialog is open, the result
  // is dropped.
  QPointer<QLineEdit> edit = RowControl<QLineEdit>("edtAlarms_", RowOf(Sender));
  auto* dialog = new QFileDialog(this, "", SoundsFolder(), SoundFilter);
  dialog->setObjectName("OPD");
  dialog->setFileMode(QFileDialog::ExistingFile);
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  opd_ = dialog;
  connect(dialog, &QFileDialog::finished, this, [dialog, edit](int result) {
    if (!edit) return;
    const QStringList files = dialog->selectedFiles();
    // The edit is read-only: Cancel is how a row's sound is removed.
    edit->setText(result == QDialog::Accepted && !files.isEmpty() ? files.first() : QString());
  });
  // open() shows the dialog window-modal and returns at once; the chosen file arrives through
  // finished.
  dialog->open();
}

void TfraAllarmi::LoadSettings() {
  const TProfileRec& p = CurProfile;
  Chk_AL_FiltriUnMinuto->setChecked(p.AL_FiltriVolumi1MinutoEnable);
  for (int i = 0; i < RowCount; ++i) {
    // Rows whose saved symbols are empty are skipped, and their controls keep what they show.
    if (p.AL_FiltriVol1MinSymbols[i].empty()) continue;
    edtSymbols[i]->setText(QString::fromStdString(p.AL_FiltriVol1MinSymbols[i]));
    edtAlarms[i]->setText(QString::fromStdString(p.AL_FiltriVol1MinAlarms[i]));
    const std::string& type = p.AL_FiltriVol1MinTypes[i];
    // Saved types are 1-based: "3" selects index 2, while "0", "14" or empty leave the combo
    // blank.
    const int index = type.empty() ? -1 : StrictInt(type) - 1;
    tipo[i]->setCurrentIndex(index >= 0 && index < TypeCount ? index : -1);
  }
}

void TfraAllarmi::SaveSettings() {
  GuardedSave([&] {
    IniFile ini = LoadProfiles();
    const std::string section = Section();
    TProfileRec& p = CurProfile;
    p.AL_FiltriVolumi1MinutoEnable = Chk_AL_FiltriUnMinuto->isChecked();
    // The flag is stored as "-1" or "0".
    ini.Set(section, "AL_FiltriVolumi1MinutoEnable", p.AL_FiltriVolumi1MinutoEnable ? "-1" : "0");
    for (int i = 0; i < RowCount; ++i) {
      const std::string n = std::to_string(i + 1);
      p.AL_FiltriVol1MinSymbols[i] = Trim(edtSymbols[i]->text().toStdString());
      p.AL_FiltriVol1MinAlarms[i] = Trim(edtAlarms[i]->text().toStdString());
      // The combo index is written back 1-based, so index 2 becomes "3" and no selection becomes
      // an empty string.
      p.AL_FiltriVol1MinTypes[i] = tipo[i]->currentIndex() >= 0 ? std::to_string(tipo[i]->currentIndex() + 1) : "";
      ini.Set(section, "AL_FiltriVol1MinSymbols_" + n, p.AL_FiltriVol1MinSymbols[i]);
      ini.Set(section, "AL_FiltriVol1MinAlarms_" + n, p.AL_FiltriVol1MinAlarms[i]);
      ini.Set(section, "AL_FiltriVol1MinTypes_" + n, p.AL_FiltriVol1MinTypes[i]);
    }
    ReportSave(SaveProfiles(ini));
  });
}

}  // namespace qv
