/*
 * Builds the orange, always-on-top tool window holding one bold, centred, word-wrapping label. The
 * static Execute makes a new window on each call. That window is owned by the main form, centred
 * on it and shown without blocking.
 */
#include "TfrmAlerts.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

#include "DialogPlacement.h"
#include "ColorRef.h"
#include "TDAV_BaseForm.h"

namespace qv {

TfrmAlerts::TfrmAlerts(QWidget* owner) : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint) {
  setObjectName("frmAlerts");
  resize(212, 121);
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, ColorFromRef(0x0080FF));  // orange
  setPalette(p);
  stScandenza = new QLabel(this);
  stScandenza->setObjectName("stScandenza");
  stScandenza->setAlignment(Qt::AlignCenter);
  stScandenza->setWordWrap(true);
  QFont f("Tahoma");
  f.setPixelSize(16);
  f.setBold(true);
  stScandenza->setFont(f);
  stScandenza->setAutoFillBackground(true);
  // The label gets the same orange palette and paints its own background, so no other colour shows
  // around the text.
  stScandenza->setPalette(p);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(stScandenza);
}

TfrmAlerts* TfrmAlerts::Execute(const std::string& Text, const std::string& Caption) {
  QWidget* owner = TDAV_BaseForm::MainForm();
  auto* popup = new TfrmAlerts(owner);
  popup->setWindowTitle(QString::fromStdString(Caption));
  popup->stScandenza->setText(QString::fromStdString(Text));
  // Placed before show, so the popup first appears already centred on the main form.
  PlaceDialog(*popup, DialogPlace::OwnerCentre, owner);
  popup->show();
  // The pointer lets a caller keep or close the popup; nothing here frees it.
  return popup;
}

}  // namespace qv
