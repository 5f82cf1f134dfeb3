#include "TypedDatePicker.h"

#include <QChildEvent>
#include <QDateTimeEdit>
#include <QEvent>
#include <QKeyEvent>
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

// Qt's picker moves on to the next section by itself once one is full, and then takes the
// separator typed next as a move to the one after it: "09:00:00" left the minutes as they
// were; typed over the whole text, the digits reached no section at all. Here a separator
// that closes a section the picker has already left is taken as said, the whole text
// typed over starts at the first section, and a section left with fewer digits than it
// holds ("3" of "9:5:3") counts as typed when the picker is left.
class TTypedWhole : public QObject {
 public:
  TTypedWhole(QDateTimeEdit* Picker, QLineEdit* Text) : QObject(Picker), picker_(Picker), text_(Text) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Its own destructor takes the focus away, when it is no picker any more.
    if (watched != picker_ || !qobject_cast<QDateTimeEdit*>(watched)) return false;
    if (event->type() == QEvent::FocusOut) {
      PadShortSections();
      return false;
    }
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Tab) {
      PadShortSections();
      return false;
    }
    const QString typed = key->text();
    if (typed.size() != 1 || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
      return false;
    const QChar c = typed.front();
    if (c.isDigit()) {
      if (text_->hasSelectedText() && text_->selectedText() == text_->text()) {
        picker_->setCurrentSectionIndex(0);
        picker_->setSelectedSection(picker_->sectionAt(0));
      }
      return false;
    }
    if (c.isLetterOrNumber() || !c.isPrint()) return false;
    // A separator right after a separator: the section it closes was left already.
    const int at = text_->hasSelectedText() ? text_->selectionStart() : text_->cursorPosition();
    return at == 0 || !text_->text().at(at - 1).isDigit();
  }

 private:
  static int Digits(QDateTimeEdit::Section s) {
    switch (s) {
      case QDateTimeEdit::HourSection:
      case QDateTimeEdit::MinuteSection:
      case QDateTimeEdit::SecondSection:
      case QDateTimeEdit::DaySection:
      case QDateTimeEdit::MonthSection:
        return 2;
      case QDateTimeEdit::MSecSection:
        return 3;
      default:
        return 0;  // a year or a name: nothing to pad
    }
  }
  // "09:05:3" becomes "09:05:03" when that is a value the picker takes.
  void PadShortSections() {
    QString text = text_->text();
    int pos = text_->cursorPosition();
    const QAbstractSpinBox& box = *picker_;
    if (box.validate(text, pos) == QValidator::Acceptable) return;
    QString padded;
    int section = 0;
    for (qsizetype i = 0; i < text.size();) {
      if (!text.at(i).isDigit()) {
        padded += text.at(i++);
        continue;
      }
      qsizetype end = i;
      while (end < text.size() && text.at(end).isDigit()) ++end;
      QString run = text.mid(i, end - i);
      const int digits = section < picker_->sectionCount() ? Digits(picker_->sectionAt(section)) : 0;
      if (digits > 0 && run.size() < digits) run = run.rightJustified(digits, '0');
      padded += run;
      ++section;
      i = end;
    }
    pos = static_cast<int>(padded.size());
    if (padded != text && box.validate(padded, pos) == QValidator::Acceptable) text_->setText(padded);
  }

  QDateTimeEdit* picker_;
  QLineEdit* text_;
};

}  // namespace

void TakeTypedWhole(QDateTimeEdit* Picker) {
  auto* text = Picker->findChild<QLineEdit*>();
  if (!text) return;
  Picker->installEventFilter(new TTypedWhole(Picker, text));
}

void TakeTypedDigits(QDateTimeEdit* Picker) {
  auto* text = Picker->findChild<QLineEdit*>();
  if (!text) return;
  text->installEventFilter(new TSectionOnClick(Picker, text));
}

void SetUpPicker(QDateTimeEdit* Picker) {
  Picker->setLocale(QLocale(QLocale::Italian, QLocale::Italy));
  Picker->installEventFilter(new TCalendarLocale(Picker));
  TakeTypedDigits(Picker);
  TakeTypedWhole(Picker);
}

}  // namespace qv
