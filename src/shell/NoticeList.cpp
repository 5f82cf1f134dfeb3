#include "NoticeList.h"

#include <QStringList>

#include "DialogPlacement.h"
#include "ProgramTitle.h"

namespace qv {

namespace {

// The box keeps what it was told: it goes with the box when the trader closes it.
class TNoticeBox : public QMessageBox {
 public:
  TNoticeBox(const TNoticeLook& look, QWidget* parent)
      : QMessageBox(look.Icon, ProgramQuestionTitle(), QString(), QMessageBox::Ok, parent), look_(look) {}

  void Add(const QString& line) {
    if (lines_.contains(line)) return;
    if (lines_.size() < MaxNoticeLines)
      lines_ << line;
    else
      ++more_;
    QString text = look_.Heading + lines_.join(look_.Between);
    if (more_ > 0) text += QString("\n... e altri %1").arg(more_);
    if (!look_.Footer.isEmpty()) text += "\n\n" + look_.Footer;
    setText(text);
  }

 private:
  TNoticeLook look_;
  QStringList lines_;
  int more_ = 0;  // lines told beyond MaxNoticeLines
};

}  // namespace

void TellNotice(QPointer<QMessageBox>& slot, const TNoticeLook& look, const QString& line) {
  // A box closed by its OK and not yet gone was read: the line opens a new one.
  auto* box = dynamic_cast<TNoticeBox*>(slot.data());
  if (!box || !box->isVisible()) {
    // Titled as the program's other notes: it names the profile.
    box = new TNoticeBox(look, DialogMainWindow());
    box->setObjectName(look.Name);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setAttribute(Qt::WA_QuitOnClose, false);
    slot = box;
  }
  box->Add(line);
  if (!box->isVisible()) ShowOverOwnWindows(*box);
}

TNoticeList::TNoticeList(TNoticeLook look) : look_(std::move(look)) {}

TNoticeList::~TNoticeList() { delete box_.data(); }

void TNoticeList::Add(const QString& line) { TellNotice(box_, look_, line); }

QMessageBox* TNoticeList::Box() const { return box_; }

}  // namespace qv
