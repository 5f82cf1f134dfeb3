#include "NoticeList.h"

#include <QMessageBox>

#include "DialogPlacement.h"
#include "ProgramTitle.h"

namespace qv {

TNoticeList::TNoticeList(QString name, QString heading) : name_(std::move(name)), heading_(std::move(heading)) {}

TNoticeList::~TNoticeList() { delete box_.data(); }

void TNoticeList::Add(const QString& line) {
  if (!box_) {
    lines_.clear();
    more_ = 0;
    QWidget* main = DialogMainWindow();
    // Titled as the program's other notes: it names the profile.
    auto* box = new QMessageBox(QMessageBox::Warning, ProgramQuestionTitle(), QString(), QMessageBox::Ok, main);
    box->setObjectName(name_);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setAttribute(Qt::WA_QuitOnClose, false);
    box_ = box;
  }
  if (lines_.size() < MaxLines)
    lines_ << line;
  else
    ++more_;
  box_->setText(Text());
  if (!box_->isVisible()) ShowOverOwnWindows(*box_);
}

QMessageBox* TNoticeList::Box() const { return box_; }

QString TNoticeList::Text() const {
  QString text = heading_ + "\n\n" + lines_.join('\n');
  if (more_ > 0) text += QString("\n... e altri %1").arg(more_);
  return text;
}

}  // namespace qv
