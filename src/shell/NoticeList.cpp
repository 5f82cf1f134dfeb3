#include "NoticeList.h"

#include <QMessageBox>

#include "DialogPlacement.h"

namespace qv {

TNoticeList::TNoticeList(QString name, QString heading) : name_(std::move(name)), heading_(std::move(heading)) {}

TNoticeList::~TNoticeList() { delete box_.data(); }

void TNoticeList::Add(const QString& line) {
  if (!box_) {
    lines_.clear();
    more_ = 0;
    QWidget* main = DialogMainWindow();
    // Titled by the main window, as the program's other notes: it names the profile.
    auto* box = new QMessageBox(QMessageBox::Warning, main ? main->windowTitle() : QString("Qorv Client"), QString(),
                                QMessageBox::Ok, main);
    box->setObjectName(name_);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setAttribute(Qt::WA_QuitOnClose, false);
    box->setModal(false);
    box_ = box;
  }
  if (lines_.size() < MaxLines)
    lines_ << line;
  else
    ++more_;
  box_->setText(Text());
  if (!box_->isVisible()) {
    PlaceWhenShown(*box_, DialogPlace::Desktop);
    box_->show();
  }
}

QString TNoticeList::Text() const {
  QString text = heading_ + "\n\n" + lines_.join('\n');
  if (more_ > 0) text += QString("\n... e altri %1").arg(more_);
  return text;
}

}  // namespace qv
