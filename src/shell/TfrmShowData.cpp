#include "TfrmShowData.h"

#include <QPlainTextEdit>
#include <QSplitter>
#include <QVBoxLayout>

#include "ColorRef.h"

namespace qv {

TfrmShowData* frmShowData = nullptr;

TfrmShowData::TfrmShowData(QWidget* owner) : QWidget(owner, Qt::Window | Qt::WindowStaysOnTopHint) {
  setObjectName("frmShowData");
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
}

void TfrmShowData::FitToLines(int Lines, bool SetWidth) {
  if (SetWidth) resize(250, height());
  resize(width(), Lines * 35 + 35);
}

int TfrmShowData::Splitter1CanResize(int NewSize, int OldSize) const {
  return NewSize < MinFieldsWidth ? OldSize : NewSize;
}

}  // namespace qv
