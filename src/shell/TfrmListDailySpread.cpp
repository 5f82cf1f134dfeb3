/*
 * Extends the shared picker for the spread chart with four one-entry boxes, forming two instrument
 * pairs, and a choice of operator. The instruments frame's own selected list becomes the first box
 * of pair 1. Its add and remove buttons, and those of the three new boxes, all go through
 * fraListaTitolibtnAddClick, which finds the box with BoxOf. Adding copies the highlighted
 * available entry, so one instrument can fill several boxes. After every change UpdateOkButton
 * asks ValidateSelection. StoreSelection and PresetFromInfo map the boxes, in Boxes order, to and
 * from the record's Analyses list.
 */
#include "TfrmListDailySpread.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "FrameServices.h"
#include "TApplication.h"
#include "TfraListaQorv.h"
#include "util/DateTimeSerial.h"

namespace qv {

TfrmListDailySpread* frmListDailySpread = nullptr;

namespace {

// A sorted list with a fixed size, used for the boxes that hold one entry each.
QListWidget* Box(QWidget* parent, const char* name) {
  auto* l = new QListWidget(parent);
  l->setObjectName(name);
  l->setSortingEnabled(true);
  l->setFixedSize(160, 40);
  return l;
}

QPushButton* Button(QWidget* parent, const char* name, const char* text) {
  auto* b = new QPushButton(QString::fromUtf8(text), parent);
  b->setObjectName(name);
  b->setFixedSize(32, 22);
  return b;
}

// The caption of a pair, in bold and in the given colour.
QLabel* Header(QWidget* parent, const char* text, const QColor& colour) {
  auto* l = new QLabel(QString::fromUtf8(text), parent);
  QFont f = l->font();
  f.setBold(true);
  l->setFont(f);
  QPalette pal = l->palette();
  pal.setColor(QPalette::WindowText, colour);
  l->setPalette(pal);
  return l;
}

// One box with its ">" and "<" and its caption.
void AddBoxRow(QVBoxLayout* column, QWidget* parent, const char* caption, QPushButton* add, QPushButton* remove,
               QListWidget* box) {
  column->addWidget(new QLabel(QString::fromUtf8(caption), parent));
  auto* row = new QHBoxLayout;
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(add);
  buttons->addWidget(remove);
  row->addLayout(buttons);
  row->addWidget(box, 1);
  column->addLayout(row);
}

}  // namespace

TfrmListDailySpread::TfrmListDailySpread(QWidget* parent)
    : TfrmListDailyBase("frmListDailySpread", "Selezione Titoli per grafico Daily Spread...", "Daily Spread ", parent) {
  // The frame's selected list shrinks to one entry's box, and it serves as pair 1's first product.
  TfraListaQorv* left = fraListaTitoli;
  left->btnAddAll->hide();
  left->btnRemoveAll->hide();
  left->Label1->setText("Primo prodotto selezionato");
  left->lstTitSel->setFixedSize(160, 40);
  QWidget* client = centralWidget();

  // This column goes into body_ at row 1, column 1: the slot the base leaves between the two
  // frames.
  auto* pairs = new QVBoxLayout;
  pairs->addWidget(Header(client, "Spread 01", Qt::blue));
  lstTitSel1 = Box(client, "lstTitSel1");
  btnAdd1 = Button(client, "btnAdd1", ">");
  btnRemove1 = Button(client, "btnRemove1", "<");
  AddBoxRow(pairs, client, "Secondo prodotto selezionato", btnAdd1, btnRemove1, lstTitSel1);
  pairs->addWidget(Header(client, "Spread 02", Qt::red));
  ListSel21 = Box(client, "ListSel21");
  btnAdd21 = Button(client, "btnAdd21", ">");
  btnRemove21 = Button(client, "btnRemove21", "<");
  AddBoxRow(pairs, client, "Primo prodotto selezionato", btnAdd21, btnRemove21, ListSel21);
  ListSel22 = Box(client, "ListSel22");
  BtnAdd22 = Button(client, "BtnAdd22", ">");
  BtnRemove22 = Button(client, "BtnRemove22", "<");
  AddBoxRow(pairs, client, "Secondo prodotto selezionato", BtnAdd22, BtnRemove22, ListSel22);

  auto* group = new QGroupBox("Selez. l'operatore matematico", client);
  auto* gl = new QHBoxLayout(group);
  const char* names[] = {"RbDiv", "RbPer", "RbPiu", "RbMeno"};
  const char* texts[] = {"/", "*", "+", "-"};
  for (int i = 0; i < 4; ++i) {
    // Each button's Tag holds its index: 0 "/", 1 "*", 2 "+", 3 "-". RbDivClick copies it into
    // Operator.
    QRadioButton* rb = Operators[i] = new QRadioButton(texts[i], group);
    rb->setObjectName(names[i]);
    rb->setProperty("Tag", i);
    gl->addWidget(rb);
    connect(rb, &QRadioButton::clicked, this, [this, rb] { RbDivClick(rb); });
  }
  // "/" is the operator until another is chosen, matching Operator = 0.
  Operators[0]->setChecked(true);
  pairs->addWidget(group);
  pairs->addStretch(1);
  body_->addLayout(pairs, 1, 1);

  // Each of the eight buttons loses its earlier handlers and goes to one handler, which tells add
  // from remove and finds its box.
  for (QPushButton* b : {left->btnAdd, left->btnRemove, btnAdd1, btnRemove1, btnAdd21, btnRemove21, BtnAdd22, BtnRemove22}) {
    QObject::disconnect(b, &QPushButton::clicked, nullptr, nullptr);
    connect(b, &QPushButton::clicked, this, [this, b] { GlobalGuard(this, [&] { fraListaTitolibtnAddClick(b); }); });
  }
  // A double click in any box empties it.
  for (QListWidget* box : Boxes())
    connect(box, &QListWidget::itemDoubleClicked, this, [this, box] { lstTitSel1DblClick(box); });

  // Only the end date is offered in this picker.
  lblDtFrom->hide();
  dtFrom->hide();
  // Disabled until a valid pair and a title are present.
  btnOk->setEnabled(false);
  Operator = 0;
  CreateSteps();
  SetDay(dtTo, DateOf(FrameNow()));
}

TfrmListDailySpread* TfrmListDailySpread::Execute(TDailyPercInfo& Info, int ALeft, int ATop, QObject* Caller,
                                                  std::function<void(bool)> Done) {
  // A new picker on each call. It returns at once, and the result reaches Info and Done only when
  // the picker closes.
  auto* picker = new TfrmListDailySpread();
  Run(picker, Info, ALeft, ATop, Caller, std::move(Done));
  return picker;
}

// The order is fixed: pair 1 first and second, then pair 2 first and second. StoreSelection,
// PresetFromInfo and ValidateSelection all depend on it.
std::array<QListWidget*, 4> TfrmListDailySpread::Boxes() const {
  return {fraListaTitoli->lstTitSel, lstTitSel1, ListSel21, ListSel22};
}

QListWidget* TfrmListDailySpread::BoxOf(const QPushButton* b) const {
  if (b == fraListaTitoli->btnAdd || b == fraListaTitoli->btnRemove) return fraListaTitoli->lstTitSel;
  if (b == btnAdd1 || b == btnRemove1) return lstTitSel1;
  if (b == btnAdd21 || b == btnRemove21) return ListSel21;
  if (b == BtnAdd22 || b == BtnRemove22) return ListSel22;
  // Null for any button that belongs to no box, and the caller then does nothing.
  return nullptr;
}

void TfrmListDailySpread::RemoveHighlighted(QListWidget* box) {
  if (!box->currentItem()) return;
  // Nothing goes back to the available list, because adding left a copy there.
  delete box->takeItem(box->currentRow());
  box->setCurrentRow(box->count() > 0 ? 0 : -1);
}

void TfrmListDailySpread::fraListaTitolibtnAddClick(QPushButton* Sender) {
  QListWidget* box = BoxOf(Sender);
  if (!box) return;
  const bool add = Sender == fraListaTitoli->btnAdd || Sender == btnAdd1 || Sender == btnAdd21 || Sender == BtnAdd22;
  if (add) {
    // A copy: the instrument stays available for the other boxes.
    QListWidgetItem* current = fraListaTitoli->lstTitDisp->currentItem();
    // Only an empty box takes an entry, so each box holds one instrument at most.
    if (current && box->count() == 0) box->addItem(current->text());
  } else {
    RemoveHighlighted(box);
  }
  UpdateOkButton();
}

void TfrmListDailySpread::lstTitSel1DblClick(QListWidget* Sender) {
  RemoveHighlighted(Sender);
  UpdateOkButton();
}

void TfrmListDailySpread::RbDivClick(QRadioButton* Sender) {
  Operator = static_cast<std::uint8_t>(Sender->property("Tag").toInt());
}

bool TfrmListDailySpread::ValidateSelection() const {
  // An empty box reads as an empty string.
  auto text = [](const QListWidget* box) { return box->count() > 0 ? box->item(0)->text() : QString(); };
  const auto boxes = Boxes();
  const QString a1 = text(boxes[0]), b1 = text(boxes[1]), a2 = text(boxes[2]), b2 = text(boxes[3]);
  // Pair 1 is required. Pair 2 is either fully empty or fully set. For example, a1 "X" and b1 "Y"
  // with pair 2 empty is valid; a2 "X" with b2 empty is not; a1 equal to b1 is never valid. The
  // title must also have text besides spaces.
  const bool pair1 = !a1.isEmpty() && !b1.isEmpty() && a1 != b1;
  const bool pair2 = (a2.isEmpty() && b2.isEmpty()) || (!a2.isEmpty() && !b2.isEmpty() && a2 != b2);
  return !edtTitoloFinestra->text().trimmed().isEmpty() && pair1 && pair2;
}

void TfrmListDailySpread::StoreSelection() {
  info_ = TDailyPercInfo{};
  info_.Titles = std::make_shared<std::vector<std::string>>();
  info_.Analyses = std::make_shared<std::vector<std::string>>();
  // Empty boxes are skipped, so a valid selection yields two entries (pair 1) or four (both
  // pairs). The suffixed text goes to Analyses and the bare code to Titles.
  for (QListWidget* box : Boxes()) {
    if (box->count() == 0) continue;
    const std::string entry = box->item(0)->text().toStdString();
    info_.Analyses->push_back(entry);
    info_.Titles->push_back(WithoutSuffix(entry));
  }
  StoreCommon(Operator);
}

void TfrmListDailySpread::PresetFromInfo(const TDailyPercInfo& Info) {
  const auto boxes = Boxes();
  // Entries are copied into the boxes by position, so each stays available. An entry missing from
  // the available list leaves its box empty.
  if (Info.Analyses)
    for (std::size_t i = 0; i < boxes.size() && i < Info.Analyses->size(); ++i)
      PresetEntry(fraListaTitoli->lstTitDisp, boxes[i], QString::fromStdString((*Info.Analyses)[i]), true);
  if (!Info.DP_BenA.empty())
    PresetEntry(fraBenchMark->lstTitDisp, fraBenchMark->lstTitSel, QString::fromStdString(Info.DP_BenA), true);
  SetDay(dtFrom, Info.DP_DTFrom);
  SetDay(dtTo, Info.DP_DateTo);
  // An operator index of 4 or more leaves the default "/".
  if (Info.DP_Operator < Operators.size()) {
    Operators[Info.DP_Operator]->setChecked(true);
    RbDivClick(Operators[Info.DP_Operator]);
  }
}

}  // namespace qv
