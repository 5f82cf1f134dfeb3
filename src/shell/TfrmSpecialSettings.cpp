/*
 * Edits a copy of the peak-monitor settings in four numeric fields and two check boxes. Execute
 * copies the given settings into a new dialog that deletes itself on close, and LoadSettings puts
 * them into the fields. On close, the finished handler hands Done either that copy as
 * StoreSettings left it after "Salva", or the settings as given. "Salva" is enabled only while all
 * four fields hold text, and the fields accept only digits from the keyboard.
 */
#include "TfrmSpecialSettings.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "DialogPlacement.h"
#include "EngineFormat.h"
#include "util/Text.h"
#include "util/Trace.h"

namespace qv {

TfrmSpecialSettings::TfrmSpecialSettings(QWidget* parent) : QDialog(parent) {
  setObjectName("frmSpecialSettings");
  PlaceWhenShown(*this, DialogPlace::Desktop);
  setWindowTitle("Studies");
  resize(274, 242);
  Pages = new QTabWidget(this);
  auto* page = new QWidget(Pages);
  auto* form = new QFormLayout(page);
  auto edit = [page](const char* name, const char* text) {
    auto* e = new QLineEdit(text, page);
    e->setObjectName(name);
    return e;
  };
  edtAcc120 = edit("edtAcc120", "");
  edtAcc10 = edit("edtAcc10", "");
  // Defaults that stay when the given settings hold 0 for these values.
  edtSecondi120 = edit("edtSecondi120", "30");
  edtSecondi10 = edit("edtSecondi10", "5");
  form->addRow("Accelerazione 120", edtAcc120);
  form->addRow("Accelerazione 10", edtAcc10);
  form->addRow("Sec. per Acc. 120", edtSecondi120);
  form->addRow("Sec. per Acc. 10", edtSecondi10);
  chkAfterClose = new QCheckBox("Pulisci le precedenti trendlinest", page);
  chkAfterClose->setObjectName("chkAfterClose");
  chkEsportaPeakMonitor = new QCheckBox("Esporta Peak Monitor", page);
  chkEsportaPeakMonitor->setObjectName("chkEsportaPeakMonitor");
  chkEsportaPeakMonitor->setChecked(true);
  form->addRow(chkAfterClose);
  form->addRow(chkEsportaPeakMonitor);
  Pages->addTab(page, "Peak Monitor");
  Pages->addTab(new QWidget(Pages), "....");

  btnSalva = new QPushButton("Salva", this);
  btnSalva->setObjectName("btnSalva");
  btnSalva->setDefault(true);
  // Enabled only by UpdateSaveButton; in a mode other than 0 it stays disabled.
  btnSalva->setEnabled(false);
  btnAnnulla = new QPushButton("Annulla", this);
  btnAnnulla->setObjectName("btnAnnulla");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnSalva);
  buttons->addWidget(btnAnnulla);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Pages, 1);
  layout->addLayout(buttons);

  for (QLineEdit* e : {edtAcc120, edtAcc10, edtSecondi120, edtSecondi10}) {
    // The filter swallows keys that type anything other than a digit; each change re-checks
    // whether Salva may be enabled.
    e->installEventFilter(this);
    connect(e, &QLineEdit::textChanged, this, [this] { UpdateSaveButton(); });
  }
  connect(btnSalva, &QPushButton::clicked, this,
          [this] { guarded("TfrmSpecialSettings.btnSalvaClick", [&] { btnSalvaClick(); }); });
  connect(btnAnnulla, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmSpecialSettings* TfrmSpecialSettings::Execute(std::uint8_t Mode, const TPeakMonitorSettings& Settings,
                                                  DoneFn Done) {
  auto* d = new TfrmSpecialSettings();
  d->setAttribute(Qt::WA_DeleteOnClose);
  d->setWindowModality(Qt::ApplicationModal);
  d->Mode = Mode;
  d->Settings = Settings;
  // Other modes keep the title "Studies" and load nothing.
  if (Mode == 0) d->setWindowTitle("Peak Monitor Settings");
  d->LoadSettings();
  // Settings is captured by value: after Annulla or a window close the caller gets back exactly
  // what it passed, with only Confirmed set to 0.
  connect(d, &QDialog::finished, d, [d, Settings, Done = std::move(Done)](int result) {
    TPeakMonitorSettings out = result == QDialog::Accepted ? d->Settings : Settings;
    out.Confirmed = result == QDialog::Accepted ? 1 : 0;
    if (Done) Done(out);
  });
  d->show();
  return d;
}

// Mode is set by Execute before this call; with another mode the fields keep their built-in texts.
void TfrmSpecialSettings::LoadSettings() {
  if (Mode != 0) return;
  // A 0 keeps the text the dialog was built with.
  if (Settings.Acc120 != 0) edtAcc120->setText(QString::fromStdString(calcfmt::FloatToStr(Settings.Acc120)));
  if (Settings.Acc10 != 0) edtAcc10->setText(QString::fromStdString(calcfmt::FloatToStr(Settings.Acc10)));
  if (Settings.Secondi120 != 0) edtSecondi120->setText(QString::number(Settings.Secondi120));
  if (Settings.Secondi10 != 0) edtSecondi10->setText(QString::number(Settings.Secondi10));
  UpdateSaveButton();
}

void TfrmSpecialSettings::UpdateSaveButton() {
  if (Mode != 0) return;
  bool all = true;
  // Blank or whitespace-only text in any of the four fields disables Salva.
  for (QLineEdit* e : {edtAcc120, edtAcc10, edtSecondi120, edtSecondi10}) all = all && !e->text().trimmed().isEmpty();
  btnSalva->setEnabled(all);
}

bool TfrmSpecialSettings::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && qobject_cast<QLineEdit*>(watched)) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const QString text = key->text();
    // A typed "5" counts as a digit; "." or "-" does not, so those keys are dropped.
    const bool digit = text.size() == 1 && text[0] >= '0' && text[0] <= '9';
    // Digits and Backspace only; the other keys that type nothing (arrows) still move.
    if (!digit && key->key() != Qt::Key_Backspace && !text.isEmpty()) return true;
  }
  return QDialog::eventFilter(watched, event);
}

void TfrmSpecialSettings::StoreSettings() {
  if (Mode != 0) return;
  // Typed text holds digits only; a pasted text that is no number keeps the old value.
  const auto number = [](QLineEdit* e, double old) {
    const auto v = TextToFloat(e->text().toStdString());
    return v ? *v : old;
  };
  Settings.Acc120 = number(edtAcc120, Settings.Acc120);
  Settings.Acc10 = number(edtAcc10, Settings.Acc10);
  const auto seconds = [&number](QLineEdit* e, std::int32_t old) {
    // Clamped before the cast so a negative or oversized number cannot overflow the 32-bit field:
    // -5 becomes 0 and 3e10 becomes 2147483647.
    return static_cast<std::int32_t>(std::clamp(number(e, old), 0.0, 2147483647.0));
  };
  Settings.Secondi120 = seconds(edtSecondi120, Settings.Secondi120);
  Settings.Secondi10 = seconds(edtSecondi10, Settings.Secondi10);
  Settings.AfterClose = chkAfterClose->isChecked();
  Settings.EsportaPeakMonitor = chkEsportaPeakMonitor->isChecked();
}

void TfrmSpecialSettings::btnSalvaClick() {
  // StoreSettings runs before accept, because accept emits finished at once and the handler must
  // already see the edited copy.
  StoreSettings();
  accept();
}

}  // namespace qv
