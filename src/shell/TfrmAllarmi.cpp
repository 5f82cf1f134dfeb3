/*
 * Edits the alarms of one chart window. LoadChartAlarms reads the rows for a key from the
 * windows-info file into alarms_, with an untouched copy in loaded_. The list shows one entry per
 * alarm, and the editor on the right shows the selected one. StoreEditor writes each edit straight
 * back into the selected entry, marks the entry complete or not and bolds the labels of missing
 * fields. The Updating flag blocks the change handlers while the code itself fills controls, so
 * those changes never count as edits. Salva rewrites the key's rows in the file and closes the
 * dialog. A chosen sound file is checked asynchronously, and any problem is shown under the sound
 * field.
 */
#include "TfrmAllarmi.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QVBoxLayout>

#include <cmath>
#include <filesystem>

#include "DialogPlacement.h"
#include "TAlarmsRec.h"
#include "TQtSoundPlayer.h"
#include "TSoundWorker.h"
#include "TfrmHelp.h"
#include "app/Globals.h"
#include "engineio/ChartAlarmsFile.h"
#include "util/Ini.h"
#include "util/Text.h"
#include "util/Trace.h"

namespace qv {

namespace {

// Indexed by the Serie value. Only the entries up to TsAcc10 go into the combo box; EntryText uses
// TsAltro's name for any value out of range.
const char* const SerieNames[] = {"TsAccelerazione", "TsPBA", "TsOverShooting", "TsAcc10", "TsAltro"};
const char* const TypeNames[] = {"TaMinoreDi", "TaMaggiorDi"};

QLabel* Caption(const char* text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  QFont f = l->font();
  f.setBold(true);
  l->setFont(f);
  return l;
}

// A line that says what is wrong with the field above it, in red; hidden while nothing is.
QLabel* Warning(const char* name, QWidget* parent) {
  auto* l = new QLabel(parent);
  l->setObjectName(name);
  l->setWordWrap(true);
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, QColor(0xC0, 0, 0));
  l->setPalette(p);
  l->hide();
  return l;
}

}  // namespace

TfrmAllarmi::TfrmAllarmi(QWidget* parent) : QDialog(parent) {
  BuildComponents();
  FormCreate();
}

TfrmAllarmi::~TfrmAllarmi() = default;

void TfrmAllarmi::BuildComponents() {
  setObjectName("frmAllarmi");
  PlaceWhenShown(*this, DialogPlace::Desktop);
  setWindowTitle("Allarmi");
  setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
  setFixedSize(603, 337);
  setAttribute(Qt::WA_DeleteOnClose);

  Splitter1 = new QSplitter(Qt::Horizontal, this);
  Splitter1->setObjectName("Splitter1");
  Splitter1->setHandleWidth(5);
  auto* left = new QWidget(Splitter1);
  auto* leftLayout = new QVBoxLayout(left);
  // Top and bottom margins are zeroed and the side ones kept; the editor's grid does the same.
  leftLayout->setContentsMargins(leftLayout->contentsMargins().left(), 0, leftLayout->contentsMargins().right(), 0);
  leftLayout->addWidget(Caption("LISTA ALLARMI", left));
  AlarmList = new QListWidget(left);
  AlarmList->setObjectName("AlarmList");
  leftLayout->addWidget(AlarmList);
  left->setMinimumWidth(MinListWidth);  // the splitter refuses a narrower list

  auto* right = new QWidget(Splitter1);
  auto* grid = new QGridLayout(right);
  // Room for two lines of each warning in the dialog's height (the list's panel alike).
  grid->setContentsMargins(grid->contentsMargins().left(), 0, grid->contentsMargins().right(), 0);
  grid->setVerticalSpacing(4);
  grid->addWidget(Caption("PARAMETRI ALLARME", right), 0, 0, 1, 3);
  auto label = [right](const char* name, const char* text) {
    auto* l = new QLabel(text, right);
    l->setObjectName(name);
    return l;
  };
  labelSerie = label("labelSerie", "Serie");
  cmbSerie = new QComboBox(right);
  cmbSerie->setObjectName("cmbSerie");
  labelTipo = label("labelTipo", "Tipo allarme");
  CmbTipo = new QComboBox(right);
  CmbTipo->setObjectName("CmbTipo");
  labelValore = label("labelValore", "Valore allarme");
  edtValore = new QLineEdit(right);
  edtValore->setObjectName("edtValore");
  labelValoreForma = Warning("labelValoreForma", right);
  labelSuono = label("labelSuono", "Suono");
  edtSuono = new QLineEdit(right);
  edtSuono->setObjectName("edtSuono");
  labelSuonoStato = Warning("labelSuonoStato", right);
  BitBtn1 = new QPushButton("...", right);
  BitBtn1->setObjectName("BitBtn1");
  BitBtn1->setFixedWidth(28);
  btnTestSound = new QPushButton("\u266A", right);
  btnTestSound->setObjectName("btnTestSound");
  btnTestSound->setToolTip("test");
  btnTestSound->setFixedWidth(28);
  // Starts disabled; from then on it follows whether the sound field has text.
  btnTestSound->setEnabled(false);
  labelRiallarme = label("labelRiallarme", "% di riallarme");
  UpDown1 = new QSpinBox(right);
  UpDown1->setObjectName("UpDown1");
  // The rearm percentage runs from 1 to 100, starting at 10.
  UpDown1->setRange(1, 100);
  UpDown1->setValue(10);
  // The spin box's own line edit is made read-only, so the value moves only by its arrows or arrow
  // keys. It also serves as the sender passed to the handler for this field.
  edtPerc = UpDown1->findChild<QLineEdit*>();
  edtPerc->setObjectName("edtPerc");
  edtPerc->setReadOnly(true);
  checkEnableDisable = new QCheckBox("Allarme attivo", right);
  checkEnableDisable->setObjectName("checkEnableDisable");
  checkEnableDisable->setChecked(true);
  btnNuovo = new QPushButton("Nuovo", right);
  btnNuovo->setObjectName("btnNuovo");
  btnElimina = new QPushButton("Elimina", right);
  btnElimina->setObjectName("btnElimina");
  btnElimina->setEnabled(false);

  grid->addWidget(labelSerie, 1, 0);
  grid->addWidget(cmbSerie, 1, 1, 1, 3);
  grid->addWidget(labelTipo, 2, 0);
  grid->addWidget(CmbTipo, 2, 1, 1, 3);
  grid->addWidget(labelValore, 3, 0);
  grid->addWidget(edtValore, 3, 1, 1, 3);
  grid->addWidget(labelValoreForma, 4, 0, 1, 4);
  grid->addWidget(labelSuono, 5, 0);
  grid->addWidget(edtSuono, 5, 1);
  grid->addWidget(BitBtn1, 5, 2);
  grid->addWidget(btnTestSound, 5, 3);
  grid->addWidget(labelSuonoStato, 6, 0, 1, 4);
  grid->addWidget(labelRiallarme, 7, 0);
  grid->addWidget(UpDown1, 7, 1);
  grid->addWidget(checkEnableDisable, 8, 1, 1, 3);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnNuovo);
  buttons->addWidget(btnElimina);
  buttons->addStretch(1);
  grid->addLayout(buttons, 9, 0, 1, 4);
  grid->setRowStretch(10, 1);
  Splitter1->addWidget(left);
  Splitter1->addWidget(right);
  // The list starts 216 pixels wide. The editor gets the rest of the 603-pixel width less the
  // 5-pixel handle: 382.
  Splitter1->setSizes({216, 603 - 216 - 5});
  // The list panel cannot be collapsed to nothing by dragging the handle.
  Splitter1->setCollapsible(0, false);

  btnSalva = new QPushButton("Salva", this);
  btnSalva->setObjectName("btnSalva");
  btnSalva->setDefault(true);
  // Stays disabled until UpdateSaveButton finds every entry complete and something changed.
  btnSalva->setEnabled(false);
  BitBtn2 = new QPushButton("Annulla", this);
  BitBtn2->setObjectName("BitBtn2");
  Image2 = new QLabel("?", this);
  Image2->setObjectName("Image2");
  // Image2Click reads this Tag as the help topic.
  Image2->setProperty("Tag", HelpTopic);
  Image2->setCursor(Qt::PointingHandCursor);
  Image2->installEventFilter(this);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(Image2);
  bottom->addStretch(1);
  bottom->addWidget(btnSalva);
  bottom->addWidget(BitBtn2);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Splitter1, 1);
  layout->addLayout(bottom);

  // Every field change goes to one slot, cmbSerieChange, which is told which control fired. Each
  // of these connections passes guarded the same name.
  const auto handler = [this](QObject* sender) {
    return [this, sender] { guarded("TfrmAllarmi.cmbSerieChange", [&] { cmbSerieChange(sender); }); };
  };
  connect(cmbSerie, &QComboBox::currentIndexChanged, this, handler(cmbSerie));
  connect(CmbTipo, &QComboBox::currentIndexChanged, this, handler(CmbTipo));
  connect(edtValore, &QLineEdit::textChanged, this, handler(edtValore));
  connect(edtSuono, &QLineEdit::textChanged, this, handler(edtSuono));
  // What was said of the file before goes with it.
  connect(edtSuono, &QLineEdit::textChanged, labelSuonoStato, &QLabel::hide);
  // The file is checked when editing finishes, not at each keystroke.
  connect(edtSuono, &QLineEdit::editingFinished, this, [this] { guarded("TfrmAllarmi.CheckSound", [&] { CheckSound(); }); });
  connect(UpDown1, &QSpinBox::valueChanged, this, handler(edtPerc));
  connect(checkEnableDisable, &QCheckBox::clicked, this, handler(checkEnableDisable));
  connect(AlarmList, &QListWidget::currentRowChanged, this, [this] {
    if (!Updating) guarded("TfrmAllarmi.AlarmListClick", [&] { AlarmListClick(); });
  });
  connect(btnNuovo, &QPushButton::clicked, this, [this] { guarded("TfrmAllarmi.btnNuovoClick", [&] { btnNuovoClick(); }); });
  connect(btnElimina, &QPushButton::clicked, this,
          [this] { guarded("TfrmAllarmi.btnEliminaClick", [&] { btnEliminaClick(); }); });
  connect(btnSalva, &QPushButton::clicked, this, [this] { guarded("TfrmAllarmi.btnSalvaClick", [&] { btnSalvaClick(); }); });
  // Annulla drops every change; nothing reaches the file before Salva.
  connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
  connect(BitBtn1, &QPushButton::clicked, this, [this] { guarded("TfrmAllarmi.BitBtn1Click", [&] { BitBtn1Click(); }); });
  connect(btnTestSound, &QPushButton::clicked, this,
          [this] { guarded("TfrmAllarmi.btnTestSoundClick", [&] { btnTestSoundClick(); }); });
}

void TfrmAllarmi::FormCreate() {
  // Updating stops the combo boxes' index signals from reaching cmbSerieChange while they are
  // filled.
  Updating = true;
  cmbSerie->clear();
  // The combo box ends at TsAcc10, so TsAltro can never be chosen.
  for (int i = 0; i <= TsAcc10; ++i) cmbSerie->addItem(SerieNames[i]);
  CmbTipo->clear();
  for (int i = 0; i <= TaMaggiorDi; ++i) CmbTipo->addItem(TypeNames[i]);
  cmbSerie->setCurrentIndex(-1);
  CmbTipo->setCurrentIndex(-1);
  Updating = false;
  IsOvershooting = false;
}

bool TfrmAllarmi::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Image2 && event->type() == QEvent::MouseButtonRelease) {
    guarded("TfrmAllarmi.Image2Click", [&] { Image2Click(); });
    // Returning true consumes the click, so the label does nothing further with it.
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

// Two digits, zero-padded: 3 gives "03"; values of 100 or more show all their digits.
QString TfrmAllarmi::EntryNumber(int index) { return QString::asprintf("%02d", index); }

std::string TfrmAllarmi::EntryText(const TClassAlarm& a, bool isNew) {
  const std::string index = EntryNumber(a.Index).toStdString();
  if (isNew) return index + " ....";
  // A Serie out of range is shown with TsAltro's name instead of indexing past the array.
  const int s = a.Alarm.Serie >= 0 && a.Alarm.Serie <= TsAltro ? a.Alarm.Serie : TsAltro;
  return index + " " + SerieNames[s];
}

namespace {

// The locale's numbers without group separators, both ways: a shown threshold reads back.
QLocale ThresholdLocale() {
  QLocale locale;
  // Grouping is left out when writing and refused when reading, so what ThresholdText writes reads
  // back, and a grouped number is never taken silently.
  locale.setNumberOptions(QLocale::RejectGroupSeparator | QLocale::OmitGroupSeparator);
  return locale;
}

}  // namespace

QString TfrmAllarmi::ThresholdText(double value) {
  // The shortest text that reads back to the same double, using the locale's decimal mark.
  return ThresholdLocale().toString(value, 'g', QLocale::FloatingPointShortest);
}

namespace {

// A number written with the decimal mark the locale does not use: the trader's own,
// whatever the system is set to. Not when it may be a thousands separator.
bool WithTheOtherMark(const QString& text, double& value) {
  // Only text with exactly one mark is tried; "1.234,5" fails here.
  if (text.count(',') + text.count('.') != 1) return false;
  // indexOf gives -1 for the mark that is absent, so max picks the position of the one present.
  const qsizetype at = std::max(text.indexOf(','), text.indexOf('.'));
  // "2,750" may mean thousands; "0,125", "12345,678" and "2,75" cannot.
  qsizetype after = 0, before = 0;
  while (at + 1 + after < text.size() && text[at + 1 + after].isDigit()) ++after;
  while (at - 1 - before >= 0 && text[at - 1 - before].isDigit()) ++before;
  // For "2,750": after is 3, before is 1 and the first digit is '2', so it is refused. For "0,125"
  // the leading '0' lets it through, and for "12345,678" before is 5.
  if (after == 3 && before >= 1 && before <= 3 && text[at - before] != '0') return false;
  QString c = text;
  // The single mark becomes '.', which the C locale reads as the decimal mark.
  c[at] = '.';
  QLocale plain = QLocale::c();
  plain.setNumberOptions(QLocale::RejectGroupSeparator);
  bool ok = false;
  value = plain.toDouble(c, &ok);
  return ok;
}

}  // namespace

bool TfrmAllarmi::ValueOf(const QString& text, double& value) {
  const QString t = text.trimmed();
  bool ok = false;
  value = ThresholdLocale().toDouble(t, &ok);
  // Tried only when the locale's own reading fails; a text the locale reads is never
  // reinterpreted.
  if (!ok) ok = WithTheOtherMark(t, value);
  // An infinite or NaN result is refused even when the text parsed.
  return ok && std::isfinite(value);
}

QString TfrmAllarmi::ValueFormText() {
  // The examples are written with ThresholdText, so they show the locale's own decimal mark.
  return "Non è un numero: scrivere ad es. " + ThresholdText(2.75) + " o " + ThresholdText(-1500.5) +
         ", senza separatori delle migliaia";
}

// ---- loading ----

void TfrmAllarmi::LoadChartAlarms(const std::string& Key) {
  // An empty key leaves the list empty, and WriteAlarms then writes nothing.
  SettingsKey = Key;
  ReloadAlarms();
}

void TfrmAllarmi::ReloadAlarms() {
  Updating = true;
  AlarmList->clear();
  alarms_.clear();
  loaded_.clear();
  if (!SettingsKey.empty()) {
    const std::vector<TAlarmSetting> rows = ReadChartAlarms(WindowsInfoFile(), SettingsKey);
    for (const TAlarmSetting& row : rows) {
      // Such rows are left out of both alarms_ and loaded_, so UpdateSaveButton's comparison
      // ignores them as well.
      if (row.Serie == TsAltro || row.AlarmType == TaNone) continue;
      // Alarms read from the file count as complete and are numbered from 0 in reading order.
      TClassAlarm a{true, static_cast<std::int32_t>(alarms_.size()), row};
      alarms_.push_back(a);
      loaded_.push_back(row);
      AlarmList->addItem(QString::fromStdString(EntryText(a, false)));
    }
  }
  // The row is selected while Updating is set, so currentRowChanged does not run AlarmListClick.
  // ShowAlarm is called explicitly once the flag is cleared.
  if (!alarms_.empty()) AlarmList->setCurrentRow(0);
  Updating = false;
  if (!alarms_.empty()) ShowAlarm();
  UpdateSaveButton();
}

// ---- showing and editing ----

void TfrmAllarmi::AlarmListClick() { ShowAlarm(); }

// The spin box is left alone in both cases; the flag only decides whether the active box is reset
// to checked.
void TfrmAllarmi::ClearEditor(bool keepRearmAndEnable) {
  cmbSerie->setCurrentIndex(-1);
  CmbTipo->setCurrentIndex(-1);
  edtValore->clear();
  labelValoreForma->hide();
  edtSuono->clear();
  if (!keepRearmAndEnable) checkEnableDisable->setChecked(true);
}

void TfrmAllarmi::ShowAlarm() {
  const int row = AlarmList->currentRow();
  btnElimina->setEnabled(row >= 0);
  Updating = true;
  // With no valid selection, the editor is emptied and the series rules are reapplied to the empty
  // combo box.
  if (row < 0 || row >= static_cast<int>(alarms_.size())) {
    ClearEditor(false);
    ApplySerieRules();
    Updating = false;
    return;
  }
  const TAlarmSetting& a = alarms_[static_cast<std::size_t>(row)].Alarm;
  // Values outside the combo box's range show as no selection, which MarkMissing then flags in
  // bold.
  cmbSerie->setCurrentIndex(a.Serie >= 0 && a.Serie <= TsAcc10 ? a.Serie : -1);
  CmbTipo->setCurrentIndex(a.AlarmType >= 0 && a.AlarmType <= TaMaggiorDi ? a.AlarmType : -1);
  edtValore->setText(ThresholdText(a.Value));
  edtSuono->setText(QString::fromStdString(a.Sound));
  UpDown1->setValue(a.ReloadPercent);
  checkEnableDisable->setChecked(a.Enabled);
  ApplySerieRules();
  Updating = false;
  btnTestSound->setEnabled(!edtSuono->text().trimmed().isEmpty());
  // The bold marks and the value warning are refreshed for the shown entry, but nothing is stored.
  MarkMissing();
}

void TfrmAllarmi::ApplySerieRules() {
  // An overshooting alarm has no type or value: those fields are disabled and emptied, and
  // StoreEditor saves them as TaFormula with value 0.
  IsOvershooting = cmbSerie->currentIndex() == TsOverShooting;
  for (QWidget* w : std::initializer_list<QWidget*>{labelTipo, CmbTipo, labelValore, edtValore})
    w->setEnabled(!IsOvershooting);
  if (IsOvershooting) {
    // The flag is saved and restored, so a call made while it is already set leaves it set.
    const bool was = Updating;
    Updating = true;
    CmbTipo->setCurrentIndex(-1);
    edtValore->clear();
    Updating = was;
  }
}

void TfrmAllarmi::SetBold(QLabel* label, bool bold) {
  QFont f = label->font();
  f.setBold(bold);
  label->setFont(f);
}

bool TfrmAllarmi::MarkMissing() {
  double v = 0;
  const bool serie = cmbSerie->currentIndex() >= 0;
  const bool type = IsOvershooting || CmbTipo->currentIndex() >= 0;
  // For overshooting, type and value count as present even though their fields are empty.
  const bool value = IsOvershooting || ValueOf(edtValore->text(), v);
  const bool sound = !edtSuono->text().trimmed().isEmpty();
  SetBold(labelSerie, !serie);
  SetBold(labelTipo, !type);
  SetBold(labelValore, !value);
  SetBold(labelSuono, !sound);
  // A bold label says something is missing; a text that is no number is told what to be.
  const bool unreadable = !value && !edtValore->text().trimmed().isEmpty();
  if (unreadable) labelValoreForma->setText(ValueFormText());
  labelValoreForma->setVisible(unreadable);
  // True only when every needed field is filled; StoreEditor keeps this as the entry's Complete.
  return serie && type && value && sound;
}

void TfrmAllarmi::cmbSerieChange(QObject* Sender) {
  if (Updating) return;
  // Only a series change can switch the overshooting rules on or off.
  if (Sender == cmbSerie) ApplySerieRules();
  const int row = AlarmList->currentRow();
  // With no row selected, the edit is not stored anywhere.
  if (row >= 0) StoreEditor(row);
  if (Sender == edtSuono) btnTestSound->setEnabled(!edtSuono->text().trimmed().isEmpty());
}

void TfrmAllarmi::StoreEditor(int Row) {
  if (Row < 0 || Row >= static_cast<int>(alarms_.size())) return;
  TClassAlarm& entry = alarms_[static_cast<std::size_t>(Row)];
  // A fresh entry is built from the controls and replaces the old one whole, keeping only its
  // Index.
  TClassAlarm a;
  a.Index = entry.Index;
  a.Complete = MarkMissing();
  // With no series chosen, 0 is stored, but Complete is then false, so Salva stays off.
  a.Alarm.Serie = std::max(cmbSerie->currentIndex(), 0);
  if (IsOvershooting)
    a.Alarm.AlarmType = TaFormula;
  else
    a.Alarm.AlarmType = CmbTipo->currentIndex() >= 0 ? CmbTipo->currentIndex() : TaMinoreDi;
  double v = 0;
  // An unreadable value stores 0 while Complete stays false.
  a.Alarm.Value = !IsOvershooting && ValueOf(edtValore->text(), v) ? v : 0;
  a.Alarm.Sound = edtSuono->text().toStdString();  // as typed: blanks only matter for emptiness
  a.Alarm.ReloadPercent = UpDown1->value();
  a.Alarm.Enabled = checkEnableDisable->isChecked();
  entry = a;
  AlarmList->item(Row)->setText(QString::fromStdString(EntryText(a, false)));
  UpdateSaveButton();
}

void TfrmAllarmi::btnNuovoClick() {
  // More would be saved and then read as the first MaxChartAlarms.
  if (static_cast<long long>(alarms_.size()) >= MaxChartAlarms) {
    Tell("TooManyAlarmsMessage", "Una finestra tiene al massimo " + QString::number(MaxChartAlarms) + " allarmi.");
    return;
  }
  Updating = true;
  TClassAlarm a;
  a.Complete = false;
  // The new entry's Index equals its row, the last one.
  a.Index = static_cast<std::int32_t>(alarms_.size());
  // The rearm percentage and the active box carry over from the previous alarm into the editor.
  // The entry itself keeps its default settings until the first edit stores the controls.
  ClearEditor(true);
  ApplySerieRules();
  alarms_.push_back(a);
  AlarmList->addItem(QString::fromStdString(EntryText(a, true)));
  // Selecting the row while Updating is set skips ShowAlarm, which would refill the editor from
  // the empty entry.
  AlarmList->setCurrentRow(AlarmList->count() - 1);
  for (QLabel* l : {labelSerie, labelTipo, labelValore, labelSuono}) SetBold(l, true);
  btnElimina->setEnabled(true);
  Updating = false;
  UpdateSaveButton();
}

void TfrmAllarmi::btnEliminaClick() {
  const int row = AlarmList->currentRow();
  if (row < 0 || row >= static_cast<int>(alarms_.size())) return;
  Updating = true;
  // takeItem hands the item over, so it is deleted here.
  delete AlarmList->takeItem(row);
  alarms_.erase(alarms_.begin() + row);
  // The entries after it move up, as their keys will when saved.
  for (int r = row; r < static_cast<int>(alarms_.size()); ++r) {
    alarms_[static_cast<std::size_t>(r)].Index = r;
    QListWidgetItem* item = AlarmList->item(r);
    // Only the number before the first space is replaced: "03 TsPBA" at row 2 becomes "02 TsPBA".
    item->setText(EntryNumber(r) + item->text().mid(item->text().indexOf(' ')));
  }
  // The first row is selected, or none when the list is now empty. ShowAlarm below then fills or
  // clears the editor.
  AlarmList->setCurrentRow(alarms_.empty() ? -1 : 0);
  Updating = false;
  ShowAlarm();
  UpdateSaveButton();
}

void TfrmAllarmi::UpdateSaveButton() {
  // An empty list keeps Salva disabled.
  bool all = !alarms_.empty();
  for (const TClassAlarm& a : alarms_) all = all && a.Complete;
  // The alarms as they were read need no saving: "Salva" waits for a change.
  bool changed = alarms_.size() != loaded_.size();
  // Entries are compared by position, so the same alarms in another order count as changed.
  for (std::size_t i = 0; !changed && i < alarms_.size(); ++i) changed = !(alarms_[i].Alarm == loaded_[i]);
  btnSalva->setEnabled(all && changed);
}

// ---- saving ----

void TfrmAllarmi::btnSalvaClick() {
  int overshooting = 0;
  // A window may hold at most one overshooting alarm; two or more stop the save with a message.
  for (const TClassAlarm& a : alarms_) overshooting += a.Alarm.Serie == TsOverShooting ? 1 : 0;
  if (overshooting > 1) {
    Tell("OverShootingMessage", OverShootingMessage);
    return;
  }
  // A file the write refuses (past its bounds, unreadable) keeps the editor open, said.
  try {
    WriteAlarms();
  } catch (const std::exception& e) {
    WriteTrace(std::string("TfrmAllarmi.btnSalvaClick : ") + e.what());
    Tell("AlarmsNotSavedMessage", NotSavedText + QString::fromStdString(e.what()));
    return;
  }
  // accept closes the dialog, which frees itself on close.
  accept();
}

void TfrmAllarmi::Tell(const char* name, const QString& text) {
  // The box does not block and frees itself when closed; the dialog stays open behind it.
  auto* box = new QMessageBox(QMessageBox::Warning, windowTitle(), text, QMessageBox::Ok, this);
  box->setObjectName(name);
  box->setAttribute(Qt::WA_DeleteOnClose);
  OpenOverOwnWindows(*box);
}

void TfrmAllarmi::WriteAlarms() {
  // With no key nothing is written, yet btnSalvaClick still accepts.
  if (SettingsKey.empty()) return;
  std::vector<TAlarmSetting> rows;
  for (const TClassAlarm& a : alarms_) rows.push_back(a.Alarm);
  const std::string file = WindowsInfoFile();
  IniFile ini;
  LoadWindowsInfo(ini, file);  // a file it refuses throws, said as it is
  WriteChartAlarms(ini, SettingsKey, rows);
  // When the contents exceed WindowsInfoBounds, the file is not written and the message goes up
  // through btnSalvaClick to the user.
  if (const auto beyond = ini.Beyond(WindowsInfoBounds))
    throw std::runtime_error(std::string(WindowsInfoName) + " non scritto: " + *beyond +
                             ". Togliere allarmi o linee di tendenza da questa o da altre finestre");
  // The folder is created first, so a missing one does not stop the first save.
  std::filesystem::create_directories(std::filesystem::path(file).parent_path());
  SaveWindowsInfo(ini, file);
}

// ---- sound file ----

void TfrmAllarmi::BitBtn1Click() {
  // While OPD is set, a click does nothing.
  if (OPD) return;
  const QString folder = QDir(QString::fromStdString(AppPath)).filePath("QVSounds");
  OPD = new QFileDialog(this, "Suono", folder, "Sounds file (*.wav *.mid *.midi *.mp3 *.wma)");
  OPD->setObjectName("OPD");
  OPD->setFileMode(QFileDialog::ExistingFile);
  OPD->setOption(QFileDialog::DontUseNativeDialog);
  OPD->setAttribute(Qt::WA_DeleteOnClose);
  connect(OPD, &QFileDialog::fileSelected, this, [this](const QString& file) {
    edtSuono->setText(file);
    guarded("TfrmAllarmi.CheckSound", [&] { CheckSound(); });
  });
  // Cancelling empties the sound field. Through the textChanged handler, that stores the entry as
  // incomplete and bolds the sound label.
  connect(OPD, &QDialog::rejected, this, [this] { edtSuono->clear(); });
  OPD->open();
}

void TfrmAllarmi::btnTestSoundClick() {
  const std::string file = edtSuono->text().trimmed().toStdString();
  if (file.empty()) return;
  // The check's player is used when the program has none.
  if (!SoundPlayer) SoundPlayer = &Checker();
  CheckSound();
  SoundPlayer->PlayAsync(file);  // whatever the alarm's and the program's sound switches say
}

TQtSoundPlayer& TfrmAllarmi::Checker() {
  // Uses the program's player when it is a TQtSoundPlayer; otherwise one owned by this dialog,
  // created once.
  auto* player = dynamic_cast<TQtSoundPlayer*>(SoundPlayer);
  if (!player) {
    if (!ownPlayer_) ownPlayer_ = std::make_unique<TQtSoundPlayer>();
    player = ownPlayer_.get();
  }
  // The connections follow the player's worker: on a switch, the old worker is first disconnected
  // from this dialog, so each outcome arrives once.
  if (watched_ != player->Worker()) {
    if (watched_) watched_->disconnect(this);
    watched_ = player->Worker();
    connect(watched_, &TSoundWorker::Checked, this, &TfrmAllarmi::ShowSoundState);
    // What a play found (a sample Qt could not load, no audio device).
    connect(watched_, &TSoundWorker::Failed, this, &TfrmAllarmi::ShowSoundState);
  }
  return *player;
}

void TfrmAllarmi::CheckSound() {
  const std::string file = edtSuono->text().trimmed().toStdString();
  if (!file.empty()) Checker().CheckAsync(file);
}

void TfrmAllarmi::ShowSoundState(const QString& path, const QString& cause) {
  if (path != TQtSoundPlayer::SoundPath(edtSuono->text().trimmed().toStdString())) return;  // an earlier file
  if (cause.isEmpty()) {
    labelSuonoStato->hide();
    return;
  }
  // The red line under the sound field shows the fixed prefix followed by the cause the worker
  // reported.
  labelSuonoStato->setText(SoundProblemText + cause);
  labelSuonoStato->show();
}

int TfrmAllarmi::Splitter1CanResize(int NewSize, int OldSize) const {
  // A drag that would make the list narrower than MinListWidth keeps its old width.
  return NewSize < MinListWidth ? OldSize : NewSize;
}

void TfrmAllarmi::Image2Click() {
  if (!frmHelp) return;
  // The help topic is the Tag set in BuildComponents.
  frmHelp->ShowHelp(Image2->property("Tag").toInt(), Image2->toolTip().toStdString());
  frmHelp->show();
}

}  // namespace qv
