// The line chart's debug log of live trades.

#include "TLineDebugLog.h"

#include <QMenu>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QVBoxLayout>

#include "EngineFormat.h"
#include "MarketRecords.h"
#include "TFrameStatusBar.h"
#include "util/DateTimeSerial.h"
#include "util/Trace.h"

namespace qv {

TLineDebugLog::TLineDebugLog(QWidget& Frame, TFrameStatusBar& StatusBar, const std::string& PriceFormat)
    : priceFormat_(PriceFormat) {
  panel_ = new QWidget(&Frame);
  panel_->setObjectName("pnlDebug");
  panel_->setGeometry(0, 0, 200, 300);
  text_ = new QPlainTextEdit(panel_);
  text_->setObjectName("memDebug");
  text_->setReadOnly(true);
  (new QVBoxLayout(panel_))->addWidget(text_);
  panel_->hide();
  // A right click on the status bar opens the Debug menu at the cursor position, mapped to screen
  // coordinates.
  StatusBar.setContextMenuPolicy(Qt::CustomContextMenu);
  menu_ = new QMenu(&Frame);
  menu_->setObjectName("PopupDebug");
  QObject::connect(menu_->addAction("Debug"), &QAction::triggered, menu_,
                   [this] { guarded("TfraGLineare.Debug1Click", [&] { Toggle(); }); });
  QObject::connect(&StatusBar, &QWidget::customContextMenuRequested, menu_,
                   [this, bar = &StatusBar](const QPoint& p) { menu_->popup(bar->mapToGlobal(p)); });
}

// The panel and its menu go with the log (the slim chart has none).
TLineDebugLog::~TLineDebugLog() {
  delete menu_;
  delete panel_;
}

// Shows a hidden panel and hides a shown one.
void TLineDebugLog::Toggle() { panel_->setVisible(panel_->isHidden()); }

void TLineDebugLog::Add(const TBlockRT& Block) {
  // While the panel is hidden, nothing is logged.
  if (panel_->isHidden()) return;
  // Past MaxLines the text is cleared, and the trade that crossed the limit is not written.
  if (text_->document()->blockCount() > MaxLines) {
    text_->clear();
    return;
  }
  const QString line = QString::fromStdString(FormatDateTime("hh:nn.ss.zzz", Block.Time) + "  " +
                                              calcfmt::FormatFloat(priceFormat_, Block.Last));
  // Each line is inserted at the start of the document, so the newest trade is on top. The newline
  // is added only when text already exists, which keeps it apart from the previous top line.
  QTextCursor c(text_->document());
  c.movePosition(QTextCursor::Start);
  c.insertText(text_->document()->isEmpty() ? line : line + "\n");
}

}  // namespace qv
