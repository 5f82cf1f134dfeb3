#include "TypedDatePicker.h"

#include <QChildEvent>
#include <QDateTimeEdit>
#include <QEvent>
#include <QLineEdit>
#include <QLocale>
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

// The calendar pops up in a window of its own, made when first needed, which takes the
// default locale rather than its picker's: it gets the picker's before it first shows.
class TCalendarLocale : public QObject {
 public:
  explicit TCalendarLocale(QDateTimeEdit* Picker) : QObject(Picker), picker_(Picker) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == picker_ && event->type() == QEvent::ChildPolished)
      if (auto* popup = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child());
          popup && popup->isWindow() && popup->locale() != picker_->locale())
        popup->setLocale(picker_->locale());
    return false;
  }

 private:
  QDateTimeEdit* picker_;
};

}  // namespace

void TakeTypedDigits(QDateTimeEdit* Picker) {
  auto* text = Picker->findChild<QLineEdit*>();
  if (!text) return;
  text->installEventFilter(new TSectionOnClick(Picker, text));
}

void SetUpPicker(QDateTimeEdit* Picker) {
  Picker->setLocale(QLocale(QLocale::Italian, QLocale::Italy));
  Picker->installEventFilter(new TCalendarLocale(Picker));
  TakeTypedDigits(Picker);
}

}  // namespace qv
