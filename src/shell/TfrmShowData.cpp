#include "TfrmShowData.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>

#include "DialogPlacement.h"
#include "ColorRef.h"
#include "TDAV_BaseForm.h"

namespace qv {

QPointer<TfrmShowData> frmShowData;

TfrmShowData* DataWindow() {
  if (!frmShowData) frmShowData = new TfrmShowData(TDAV_BaseForm::MainForm());
  return frmShowData;
}

void CloseDataWindow() {
  if (frmShowData) frmShowData->close();
}

TfrmShowData::TfrmShowData(QWidget* owner) : QWidget(owner, Qt::Window | Qt::WindowStaysOnTopHint) {
  setObjectName("frmShowData");
  PlaceWhenShown(*this, DialogPlace::Desktop);
  setWindowTitle("Data ...");
  setMinimumWidth(150);
  setMaximumWidth(500);
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, Qt::black);
  setPalette(p);
  Splitter1 = new QSplitter(Qt::Horizontal, this);
  Splitter1->setObjectName("Splitter1");
  Splitter1->setHandleWidth(5);
  Splitter1->setStyleSheet("QSplitter::handle { background: teal; }");
  auto memo = [this](const char* name) {
    auto* m = new QPlainTextEdit(Splitter1);
    m->setObjectName(name);
    m->setReadOnly(true);
    m->setLineWrapMode(QPlainTextEdit::NoWrap);  // line k of the names beside line k of the values
    m->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);  // FitColumns makes room for every line
    QPalette mp = m->palette();
    mp.setColor(QPalette::Base, ColorFromRef(0x7AF0F3));  // pale yellow
    mp.setColor(QPalette::Text, Qt::black);
    m->setPalette(mp);
    return m;
  };
  memFields = memo("memFields");
  memValues = memo("memValues");
  memFields->setMinimumWidth(MinFieldsWidth);  // the splitter refuses a narrower memo
  Splitter1->addWidget(memFields);
  Splitter1->addWidget(memValues);
  Splitter1->setCollapsible(0, false);
  Splitter1->setSizes({64, 186});
  Splitter1->setStretchFactor(1, 1);
  // Scrolled together by the values' bar, so that a name stays beside its value.
  memFields->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  QScrollBar* names = memFields->verticalScrollBar();
  QScrollBar* values = memValues->verticalScrollBar();
  connect(names, &QScrollBar::valueChanged, values, &QScrollBar::setValue);
  connect(values, &QScrollBar::valueChanged, names, &QScrollBar::setValue);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Splitter1);
}

void TfrmShowData::ShowValues(const std::string& Caption, const std::string& Fields, const std::string& Values) {
  setWindowTitle(QString::fromStdString(Caption));
  memFields->clear();
  memValues->clear();
  memFields->setPlainText(QString::fromStdString(Fields));
  memValues->setPlainText(QString::fromStdString(Values));
  FitColumns();
}

// Neither column is narrower than its longest line: a cut name or value, or a line that
// wraps, would stand beside a line it does not belong to. A wider width the user gave
// a column stays.
void TfrmShowData::FitColumns() {
  auto needed = [](QPlainTextEdit* m, int floor) {
    const QFontMetrics metrics(m->font());
    int longest = 0;
    for (const QString& line : m->toPlainText().split('\n')) longest = std::max(longest, metrics.horizontalAdvance(line));
    return std::max(floor, longest + 2 * static_cast<int>(m->document()->documentMargin()) + 2 * m->frameWidth() + 4);
  };
  const int names = needed(memFields, MinFieldsWidth);
  // The values' scroll bar shows when the lines outgrow the height: room for it too.
  const int bar = memValues->verticalScrollBar()->sizeHint().width();
  const int values = std::min(needed(memValues, 0) + bar, maximumWidth() - names - Splitter1->handleWidth());
  memFields->setMinimumWidth(names);
  memValues->setMinimumWidth(std::max(values, 0));
  QList<int> sizes = Splitter1->sizes();
  if (sizes.size() != 2 || sizes[0] >= names) return;
  const int total = sizes[0] + sizes[1];
  sizes[0] = names;
  sizes[1] = std::max(total - names, 0);
  Splitter1->setSizes(sizes);
}

void TfrmShowData::FitToLines(int Lines, bool SetWidth) {
  if (SetWidth) resize(250, height());
  resize(width(), Lines * 35 + 35);
}

int TfrmShowData::Splitter1CanResize(int NewSize, int OldSize) const {
  return NewSize < MinFieldsWidth ? OldSize : NewSize;
}

}  // namespace qv
