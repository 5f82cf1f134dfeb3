/*
 * Builds a two-list picker with the available instruments on the left, the selected ones on the
 * right, and four buttons that move either the highlighted entry or every entry between the lists.
 * Both lists sort themselves, so the selected list, and the ";"-joined QorvList saved from it,
 * follows alphabetical order rather than the order of adding. LoadSettings fills the available
 * list from SymbolMaster and takes out whatever the saved list already holds. SaveSettings writes
 * that list and the number of calculation days.
 */
#include "TfraListaQorv.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTime>
#include <QVBoxLayout>

#include "ProfileKeys.h"
#include "app/Globals.h"
#include "dispatch/SymbolMaster.h"
#include "util/Ini.h"
#include "util/Text.h"

namespace qv {

namespace {

QListWidget* SortedList(QWidget* parent, const char* name) {
  auto* l = new QListWidget(parent);
  l->setObjectName(name);
  // With sorting on, addItem places each entry by its text, so a moved entry never keeps its old
  // position.
  l->setSortingEnabled(true);
  l->setMinimumSize(137, 120);
  return l;
}

QPushButton* MoveButton(QWidget* parent, const char* name, const char* text) {
  auto* b = new QPushButton(QString::fromUtf8(text), parent);
  b->setObjectName(name);
  b->setFixedSize(32, 22);
  return b;
}

QLabel* PageLabel(QWidget* parent, const char* name, const char* text) {
  auto* l = new QLabel(QString::fromUtf8(text), parent);
  l->setObjectName(name);
  return l;
}

}  // namespace

TfraListaQorv::TfraListaQorv(QWidget* parent) : TfraSettingsBase(parent) {
  setObjectName("fraListaQorv");
  setMinimumSize(372, 378);
  auto* main = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  top->addWidget(AddHelpPicture(27, ""));
  StaticText1 = AddTitleStrip("LISTA SINOTTICO");
  top->addWidget(StaticText1, 1);
  main->addLayout(top);

  auto* grid = new QGridLayout;
  lblTitoliDisponibili = PageLabel(this, "lblTitoliDisponibili", "Titoli disponibili");
  Label1 = PageLabel(this, "Label1", "Titoli selezionati");
  lstTitDisp = SortedList(this, "lstTitDisp");
  lstTitSel = SortedList(this, "lstTitSel");
  btnAdd = MoveButton(this, "btnAdd", ">");
  btnAddAll = MoveButton(this, "btnAddAll", ">>");
  btnRemove = MoveButton(this, "btnRemove", "<");
  btnRemoveAll = MoveButton(this, "btnRemoveAll", "<<");
  auto* buttons = new QVBoxLayout;
  buttons->addStretch(1);
  for (QPushButton* b : {btnAdd, btnAddAll, btnRemove, btnRemoveAll}) {
    buttons->addWidget(b);
    connect(b, &QPushButton::clicked, this, [this, b] { btnAddClick(b); });
  }
  buttons->addStretch(1);
  grid->addWidget(lblTitoliDisponibili, 0, 0);
  grid->addWidget(Label1, 0, 2);
  grid->addWidget(lstTitDisp, 1, 0);
  grid->addLayout(buttons, 1, 1);
  grid->addWidget(lstTitSel, 1, 2);
  main->addLayout(grid, 1);

  auto* bottom = new QHBoxLayout;
  lblPeriodi = PageLabel(this, "lblPeriodi", "Giorni di calcolo");
  UpDPeriodi = new QSpinBox(this);
  UpDPeriodi->setObjectName("UpDPeriodi");
  // setValue clamps to this range, so a saved QorvPeriods of 0 shows 1 and one of 120 shows 80.
  UpDPeriodi->setRange(1, 80);
  UpDPeriodi->setValue(80);
  // This is the spin box's own line edit, found as its child. It is read-only, so the value
  // changes only through the arrows and keys.
  edtPeriodi = UpDPeriodi->findChild<QLineEdit*>();
  edtPeriodi->setObjectName("edtPeriodi");
  edtPeriodi->setReadOnly(true);
  lblSaveInfo = PageLabel(this, "lblSaveInfo", "");
  QPalette teal = lblSaveInfo->palette();
  teal.setColor(QPalette::WindowText, QColor(0x00, 0x80, 0x80));
  lblSaveInfo->setPalette(teal);
  bottom->addWidget(lblPeriodi);
  bottom->addWidget(UpDPeriodi);
  bottom->addWidget(lblSaveInfo, 1);
  main->addLayout(bottom);
}

bool TfraListaQorv::MoveCurrent(QListWidget* from, QListWidget* to) {
  const int row = from->currentRow();
  QListWidgetItem* item = from->currentItem();
  if (!item || row < 0) return false;
  to->addItem(item->text());
  // takeItem detaches the entry and the delete frees it.
  delete from->takeItem(row);
  if (from->count() == 0)
    from->setCurrentRow(-1);
  else
    from->setCurrentRow(row < from->count() ? row : 0);
  return true;
}

void TfraListaQorv::MoveAll(QListWidget* from, QListWidget* to) {
  // The texts are copied first and from is cleared after; to sorts them among its own entries.
  to->addItems(Texts(from));
  from->clear();
}

QStringList TfraListaQorv::Texts(const QListWidget* list) {
  QStringList texts;
  for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
  return texts;
}

bool TfraListaQorv::Holds(const QListWidget* list, const QString& text, Qt::CaseSensitivity cs) {
  for (int i = 0; i < list->count(); ++i)
    if (list->item(i)->text().compare(text, cs) == 0) return true;
  return false;
}

void TfraListaQorv::btnAddClick(QPushButton* Sender) {
  if (Sender == btnAdd) {
    MoveCurrent(lstTitDisp, lstTitSel);
  } else if (Sender == btnAddAll) {
    MoveAll(lstTitDisp, lstTitSel);
  } else if (Sender == btnRemove) {
    const int row = lstTitSel->currentRow();
    if (row < 0 || !lstTitSel->currentItem()) return;
    lstTitDisp->addItem(lstTitSel->currentItem()->text());
    delete lstTitSel->takeItem(row);
    // Unlike btnAdd, a removal always highlights the first remaining selected entry.
    lstTitSel->setCurrentRow(lstTitSel->count() > 0 ? 0 : -1);
  } else if (Sender == btnRemoveAll) {
    MoveAll(lstTitSel, lstTitDisp);
  }
}

void TfraListaQorv::LoadSettings() {
  // Only the first call reads the file; later calls keep what the user has moved.
  if (loaded_) return;
  loaded_ = true;
  lstTitDisp->clear();
  for (const TRecSymbol& s : SymbolMaster)
    if (s.ReqToIB == 1) lstTitDisp->addItem(QString::fromStdString(s.CodDB + "   Historical"));

  IniFile ini;
  ini.Load(CliProfilesIni);
  const std::string list = ini.Get(Section(), "QorvList", "");
  if (!Trim(list).empty()) {
    // Each ";"-separated piece becomes one selected entry exactly as written.
    for (const std::string& entry : SplitString(';', list)) lstTitSel->addItem(QString::fromStdString(entry));
    // The loop walks backwards so that deleting an entry does not shift the ones not yet checked;
    // the match ignores case.
    for (int i = lstTitDisp->count() - 1; i >= 0; --i)
      if (Holds(lstTitSel, lstTitDisp->item(i)->text(), Qt::CaseInsensitive)) delete lstTitDisp->takeItem(i);
  }
  UpDPeriodi->setValue(StrictInt(ini.Get(Section(), "QorvPeriods", "80")));
}

void TfraListaQorv::SaveSettings() {
  GuardedSave([&] {
    IniFile ini = LoadProfiles();
    const std::string section = Section();
    // With no selected entries the key is not written, so the file keeps whatever list it held.
    if (lstTitSel->count() > 0) ini.Set(section, "QorvList", Texts(lstTitSel).join(';').toStdString());
    ini.Set(section, "QorvPeriods", std::to_string(UpDPeriodi->value()));
    const bool success = SaveProfiles(ini);
    ReportSave(success);
    // The note shows the time of the last successful save, e.g. "14:05:09 Salvataggio andato a
    // buon fine."
    if (success) lblSaveInfo->setText(QTime::currentTime().toString("HH:mm:ss") + " Salvataggio andato a buon fine.");
  });
}

}  // namespace qv
