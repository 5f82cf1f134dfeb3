/*
 * Appends one coloured line to a QTextEdit, either prefixed with the current time or as given.
 * Both public functions go through AppendLine, which picks the character format from the kind and
 * moves the view to the end when asked.
 */
#include "RichLog.h"

#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <exception>
#include <string>

#include "ColorRef.h"
#include "util/DateTimeSerial.h"
#include "util/Reports.h"
#include "util/Trace.h"

namespace qv {

namespace {

// Unknown kinds return a default-constructed format, so the text keeps the control's default look.
QTextCharFormat FormatOfKind(int kind) {
  QTextCharFormat fmt;
  switch (kind) {
    case 0:
      fmt.setForeground(ColorFromRef(clRed));
      fmt.setFontWeight(QFont::Bold);
      break;
    case 1:
      fmt.setForeground(ColorFromRef(clLime));
      break;
    case 2:
      fmt.setForeground(ColorFromRef(clWhite));
      break;
    case 3:
      fmt.setForeground(ColorFromRef(clYellow));
      break;
    default:
      break;
  }
  return fmt;
}

void AppendLine(int kind, QTextEdit* control, std::string_view line, bool scroll) {
  try {
    if (!control) return;
    QTextCursor cursor(control->document());
    cursor.movePosition(QTextCursor::End);
    // A new block is opened only after existing content, so the first line does not sit below an
    // empty paragraph.
    if (!control->document()->isEmpty()) cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    cursor.insertText(QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())), FormatOfKind(kind));
    if (scroll) {
      // Moving the control's cursor to the end and pushing the scroll bar to its maximum keeps the
      // newest line in view.
      control->setTextCursor(cursor);
      control->ensureCursorVisible();
      if (QScrollBar* bar = control->verticalScrollBar()) bar->setValue(bar->maximum());
    }
  } catch (const std::exception& e) {
    // A std::exception is traced here rather than passed on to the caller.
    WriteTrace(std::string("Procedure [frmTradingAutomatico.AddRich] : ") + e.what());
  }
}

}  // namespace

void AddRich(int kind, QTextEdit* control, std::string_view text) {
  std::string line = FormatDateTime("hh.nn.ss.zzz", Now());
  line += '|';
  line.append(text);
  AppendLine(kind, control, line, true);
}

void AddRichPlain(int kind, QTextEdit* control, std::string_view text, bool scroll) {
  AppendLine(kind, control, text, scroll);
}

}  // namespace qv
