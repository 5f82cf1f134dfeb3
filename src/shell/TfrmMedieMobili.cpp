/*
 * A dialog for editing three moving-average rows, each a check box, a period spin box and a
 * clickable colour panel. Execute creates a dialog that deletes itself on close, loads the record
 * into it, and on accept passes StoreMedieMobili's result to Done. Colours live in colours_, which
 * is what gets returned, and each panel's palette only mirrors them. A click on a panel reaches
 * eventFilter, which opens one non-native colour dialog at a time; the colour picked there updates
 * that row.
 */
#include "TfrmMedieMobili.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>

#include "DialogPlacement.h"
#include "ColorRef.h"
#include "TDAV_BaseForm.h"

namespace qv {

TfrmMedieMobili::TfrmMedieMobili(QWidget* parent) : QDialog(parent) {
  setObjectName("frmMedieMobili");
  setWindowTitle("Gestione Medie Mobili");
  // The dialog stays on top, and its fixed size is pinned at the end to the layout's size hint.
  setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint);
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, ColorFromRef(0x000080));  // maroon
  p.setColor(QPalette::WindowText, Qt::white);
  setPalette(p);
  auto* grid = new QGridLayout(this);
  for (int i = 0; i < 3; ++i) {
    const QString n = QString::number(i + 1);
    CheckBox[i] = new QCheckBox("MM" + n + " - Periodi:", this);
    CheckBox[i]->setObjectName("CheckBox" + n);
    UDPeriodi[i] = new QSpinBox(this);
    UDPeriodi[i]->setObjectName("UDPeriodi" + n);
    UDPeriodi[i]->setRange(3, 200);
    UDPeriodi[i]->setValue(DefaultPeriods[i]);
    // The spin box's inner line edit, found by findChild, gets its own object name.
    UDPeriodi[i]->findChild<QLineEdit*>()->setObjectName("edtPeriodi" + n);
    pnlMedia[i] = new QLabel(this);
    pnlMedia[i]->setObjectName("pnlMedia" + n);
    pnlMedia[i]->setFixedSize(40, 20);
    pnlMedia[i]->setAutoFillBackground(true);
    pnlMedia[i]->setCursor(Qt::PointingHandCursor);
    // The dialog filters each panel's events, so a mouse release on a panel reaches eventFilter.
    pnlMedia[i]->installEventFilter(this);
    // SetPanelColour both stores and paints, so colours_ matches the panels from the start.
    SetPanelColour(i, DefaultColours[i]);
    grid->addWidget(CheckBox[i], i, 0);
    grid->addWidget(UDPeriodi[i], i, 1);
    grid->addWidget(pnlMedia[i], i, 2);
  }
  btnOk = new QPushButton("Ok      ", this);
  btnOk->setObjectName("btnOk");
  btnOk->setDefault(true);
  btnAnnulla = new QPushButton("Annulla", this);
  btnAnnulla->setObjectName("btnAnnulla");
  grid->addWidget(btnOk, 3, 1);
  grid->addWidget(btnAnnulla, 3, 2);
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnAnnulla, &QPushButton::clicked, this, &QDialog::reject);
  setFixedSize(sizeHint());
}

TfrmMedieMobili* TfrmMedieMobili::Execute(const TMedieMobiliRec& Rec, DoneFn Done) {
  auto* d = new TfrmMedieMobili();
  d->setAttribute(Qt::WA_DeleteOnClose);
  d->setWindowModality(Qt::ApplicationModal);
  d->LoadMedieMobili(Rec);
  // Done is moved into the lambda and runs only on accept. A null Done is skipped.
  connect(d, &QDialog::accepted, d, [d, Done = std::move(Done)] {
    if (Done) Done(d->StoreMedieMobili());
  });
  PlaceDialog(*d, DialogPlace::OwnerCentre, TDAV_BaseForm::MainForm());
  d->show();
  return d;
}

void TfrmMedieMobili::SetPanelColour(int i, TColor c) {
  colours_[i] = c;
  QPalette p = pnlMedia[i]->palette();
  p.setColor(QPalette::Window, ColorFromRef(c));
  pnlMedia[i]->setPalette(p);
}

void TfrmMedieMobili::LoadMedieMobili(const TMedieMobiliRec& Rec) {
  for (int i = 0; i < 3; ++i) {
    CheckBox[i]->setChecked(Rec.Visible[i]);
    if (!Rec.Visible[i]) continue;  // an unchecked row keeps its defaults
    // QSpinBox clamps a period outside 3..200 into range, so 500 becomes 200.
    UDPeriodi[i]->setValue(Rec.Periodi[i]);
    SetPanelColour(i, Rec.Colore[i]);
  }
}

// Reads all three rows, unchecked ones included, so an unchecked row returns its shown period and
// colour.
TMedieMobiliRec TfrmMedieMobili::StoreMedieMobili() const {
  TMedieMobiliRec r;
  for (int i = 0; i < 3; ++i) {
    r.Visible[i] = CheckBox[i]->isChecked();
    r.Periodi[i] = UDPeriodi[i]->value();
    r.Colore[i] = colours_[i];
  }
  return r;
}

void TfrmMedieMobili::PanelClick(int i) {
  // Further panel clicks are ignored while a colour dialog is open. The QPointer turns null once
  // that dialog deletes itself on close, which allows the next one.
  if (ColorDialog) return;
  ColorDialog = new QColorDialog(ColorFromRef(colours_[i]), this);
  ColorDialog->setAttribute(Qt::WA_DeleteOnClose);
  ColorDialog->setOption(QColorDialog::DontUseNativeDialog);
  // i is captured by value so the chosen colour goes to the row that was clicked.
  connect(ColorDialog, &QColorDialog::colorSelected, this, [this, i](const QColor& c) { SetPanelColour(i, RefFromColor(c)); });
  ColorDialog->open();
}

bool TfrmMedieMobili::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease)
    for (int i = 0; i < 3; ++i)
      if (watched == pnlMedia[i]) {
        PanelClick(i);
        // A release on a panel is consumed; every other event goes on to QDialog.
        return true;
      }
  return QDialog::eventFilter(watched, event);
}

}  // namespace qv
