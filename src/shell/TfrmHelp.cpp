/*
 * Shows a short help text in a read-only, unwrapped text view that stays on top, and opens a
 * longer document on a double click. ShowHelp loads the text and remembers the document name. The
 * viewport's event filter turns a double click into memoHelpDblClick, which opens that remembered
 * name.
 */
#include "TfrmHelp.h"

#include <QEvent>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "DialogPlacement.h"
#include "OpenDocument.h"
#include "app/Globals.h"
#include "util/CheckedFile.h"

namespace qv {

TfrmHelp* frmHelp = nullptr;

TfrmHelp::TfrmHelp(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), memoHelp_(new QPlainTextEdit(this)) {
  setObjectName("frmHelp");
  PlaceWhenShown(*this, DialogPlace::Desktop);
  setWindowTitle("Help");
  setAttribute(Qt::WA_QuitOnClose, false);  // closing hides it; only the main window ends the program
  memoHelp_->setObjectName("memoHelp");
  memoHelp_->setReadOnly(true);
  memoHelp_->setLineWrapMode(QPlainTextEdit::NoWrap);
  memoHelp_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memoHelp_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // The text view takes its mouse events through its viewport, so the double click is caught there
  // and not on the editor itself.
  memoHelp_->viewport()->installEventFilter(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(memoHelp_);
  resize(549, 164);
}

void TfrmHelp::ShowHelp(int Id, const std::string& DocName) {
  // Cleared first, so any read that fails leaves the window empty rather than showing the previous
  // help.
  memoHelp_->clear();
  docName_ = DocName;
  // A help text is a page or two; a file that is not one is left out, said once.
  constexpr std::uintmax_t MaxHelpBytes = 1u << 20;
  // Id 7 reads HelpDir + "7.txt"; MaxHelpBytes is 1048576.
  const std::string path = HelpDir + std::to_string(Id) + ".txt";
  const TCheckedText text = ReadCheckedFile(path, MaxHelpBytes);
  // A missing file stays silent. Any other failure is traced with its problem.
  if (text)
    memoHelp_->setPlainText(QString::fromUtf8(text.Text.data(), static_cast<qsizetype>(text.Text.size())));
  else if (text.Check != TFileCheck::Missing)
    TraceFileOnce("TfrmHelp.ShowHelp", path, text.Problem);
}

void TfrmHelp::memoHelpDblClick() {
  if (!docName_.empty()) OpenDocument(docName_);
}

bool TfrmHelp::eventFilter(QObject* watched, QEvent* event) {
  if (watched == memoHelp_->viewport() && event->type() == QEvent::MouseButtonDblClick) memoHelpDblClick();
  // The event is always passed on to the base filter, so the editor still gets its own double
  // click.
  return QWidget::eventFilter(watched, event);
}

}  // namespace qv
