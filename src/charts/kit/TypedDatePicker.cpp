#include "TypedDatePicker.h"

#include <QDateTimeEdit>
#include <QEvent>
#include <QLineEdit>
#include <QMouseEvent>

namespace qv {

namespace {

class TSectionOnClick : public QObject {
 public:
  TSectionOnClick(QDateTimeEdit* Picker, QLineEdit* Text) : QObject(Picker), picker_(Picker), text_(Text) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // On release the press has placed the cursor; a drag that selected text keeps it.
    if (watched == text_ && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && !text_->hasSelectedText())
      picker_->setSelectedSection(picker_->currentSection());
    return false;
  }

 private:
  QDateTimeEdit* picker_;
  QLineEdit* text_;
};

}  // namespace

void TakeTypedDigits(QDateTimeEdit* Picker) {
  auto* text = Picker->findChild<QLineEdit*>();
  if (!text) return;
  text->installEventFilter(new TSectionOnClick(Picker, text));
}

}  // namespace qv
