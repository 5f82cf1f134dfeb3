/*
 * Builds and shows the gap-list window. Execute creates a new TfrmListToShow, records it in the
 * global frmListToShow, fills its read-only text pane one line at a time and shows it without
 * blocking. The constructor builds the pane through MakeReportWindow, which also makes the window
 * delete itself when closed, and clears the global pointer when that same window is destroyed.
 */
#include "TfrmListToShow.h"

#include <QMenuBar>
#include <QTextEdit>

#include "DialogPlacement.h"
#include "RichLog.h"

namespace qv {

TfrmListToShow* frmListToShow = nullptr;

namespace {


}  // namespace

QTextEdit* MakeReportWindow(TDAV_BaseForm& form) {
  form.setAttribute(Qt::WA_DeleteOnClose);
  auto* rich = new QTextEdit(&form);
  rich->setObjectName("Rich");
  rich->setReadOnly(true);
  rich->setLineWrapMode(QTextEdit::NoWrap);
  rich->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  rich->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  rich->setFont(QFont("Tahoma"));
  QPalette p = rich->palette();
  p.setColor(QPalette::Base, Qt::black);
  p.setColor(QPalette::Text, Qt::white);
  rich->setPalette(p);
  form.setCentralWidget(rich);
  return rich;
}

TfrmListToShow::TfrmListToShow(QWidget* parent) : TDAV_BaseForm(parent) {
  setObjectName("frmListToShow");
  PlaceWhenShown(*this, DialogPlace::Desktop);
  Rich = MakeReportWindow(*this);
  FormCreate();
  for (QAction* a : menuBar()->actions()) a->setVisible(false);
  // Compares against the captured pointer, so closing an older window leaves the pointer to a
  // newer one in place.
  connect(this, &QObject::destroyed, [self = this] {
    if (frmListToShow == self) frmListToShow = nullptr;
  });
}

TfrmListToShow* TfrmListToShow::Execute(const std::vector<std::string>* List, const std::string& Caption,
                                        int Width) {
  auto* w = new TfrmListToShow();
  frmListToShow = w;
  w->setWindowTitle(QString::fromStdString(Caption));
  if (!List || List->empty())
    AddRichPlain(RichWhite, w->Rich, EmptyText, false);
  else
    for (const std::string& line : *List) AddRichPlain(RichWhite, w->Rich, line, false);
  // Only the width comes from the caller; the height always starts at 200.
  w->resize(Width, 200);
  w->show();
  return w;
}

}  // namespace qv
