/*
 * Builds the shared parts of the two chart choosers: SetUpChooserWindow sets up the form itself,
 * NewChooserClient makes the cream area its layout sits on, and NewChooserColumn puts a green
 * ChooserHeading on top of a margin-free vertical layout. NewChooserLeftColumn names that panel
 * "pnlLeft" at ChooserLeftWidth, so HoldChooserLeftColumn can find it by that name after each
 * resize.
 */
#include "ChooserParts.h"

#include <QLabel>
#include <QMenuBar>
#include <QVBoxLayout>

#include <algorithm>

#include "DialogPlacement.h"
#include "TDAV_BaseForm.h"

namespace qv {

void SetUpChooserWindow(TDAV_BaseForm* form, const char* objectName) {
  form->setObjectName(objectName);
  form->setWindowTitle("Selezione Grafico");
  form->setWindowModality(Qt::ApplicationModal);
  // With WA_DeleteOnClose Qt deletes the form once it closes, so no caller may keep the pointer
  // past the close.
  form->setAttribute(Qt::WA_DeleteOnClose);
  form->KeepFormStyle = true;  // never an MDI child
  form->menuBar()->hide();
  PlaceWhenShown(*form, DialogPlace::Desktop);
}

QWidget* NewChooserClient(QWidget* parent) {
  auto* client = new QWidget(parent);
  client->setAutoFillBackground(true);
  QPalette cream = client->palette();
  cream.setColor(QPalette::Window, QColor(0xFF, 0xFB, 0xF0));
  client->setPalette(cream);
  return client;
}

QLabel* ChooserHeading(QWidget* parent, const char* name, const char* text) {
  auto* l = new QLabel(QString::fromUtf8(text), parent);
  l->setObjectName(name);
  l->setAutoFillBackground(true);
  QPalette p = l->palette();
  p.setColor(QPalette::Window, QColor(0xC0, 0xDC, 0xC0));  // money green
  l->setPalette(p);
  return l;
}

TChooserColumn NewChooserColumn(QWidget* parent, const char* headingName, const char* headingText) {
  auto* panel = new QWidget(parent);
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(ChooserHeading(panel, headingName, headingText));
  return {panel, layout};
}

TChooserColumn NewChooserLeftColumn(QWidget* parent, const char* headingName, const char* headingText) {
  TChooserColumn c = NewChooserColumn(parent, headingName, headingText);
  c.Panel->setObjectName("pnlLeft");
  c.Panel->setFixedWidth(ChooserLeftWidth);
  return c;
}

void HoldChooserLeftColumn(QMainWindow* form) {
  // A form without a "pnlLeft" child is left as it is.
  if (QWidget* left = form->findChild<QWidget*>("pnlLeft"))
    left->setFixedWidth(std::clamp(form->width() / 2, ChooserLeftWidth, ChooserLeftWidth));
}

}  // namespace qv
