/*
 * Builds the shared layout of the two daily pickers: category combos over an instruments frame and
 * a benchmark frame, a free middle column in body_, and a bottom row with dates, title, OK and
 * cancel. A subclass constructor adds its own controls into body_, rewires its buttons and then
 * calls CreateSteps, which fills the combos and lists. Run presets a new picker from a record and
 * shows it without blocking. OK validates through the subclass, stores the selection into info_
 * and closes. closeEvent then emits Finished once, and Run's handler copies info_ back to the
 * caller.
 */
#include "TfrmListDailyBase.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QSpinBox>
#include <QVBoxLayout>

#include "DialogPlacement.h"
#include "FrameServices.h"
#include "QtDates.h"
#include "TApplication.h"
#include "TfraListaQorv.h"
#include "dispatch/SymbolMaster.h"
#include "util/DateTimeSerial.h"
#include "util/Reports.h"
#include "TypedDatePicker.h"

namespace qv {

namespace {

// Listed in combo order, so a combo index is compared directly with a symbol's SecIB. "All" is at
// index 13, the same as AllCategories, and filters nothing.
const char* const CategoryNames[] = {
    "Stocks",          "Options",   "Futures",   "EOD_Commodities",  "EOD_Forex",
    "EOD_AzionariEU",  "EOD_Azionari_Asia", "EOD_Azionari_Nord_Sud_America", "EOD_Azionari_USA",
    "EOD_Indici_MSCI", "EOD_Bonds", "EOD_future", "EOD_azionari_ITA", "All"};

// Added to the list text of entries whose ReqToIB is 1, so "ABC" shows as "ABC-Historical";
// WithoutSuffix takes it off again.
constexpr const char* Suffix = "-Historical";
constexpr int ListWidth = 160;
constexpr int ListHeight = 292;
// The room a line edit keeps on each side of its text, inside its frame.
constexpr int LineEditTextMargin = 2;

QDateEdit* DateControl(QWidget* parent, const char* name) {
  auto* d = new QDateEdit(parent);
  d->setObjectName(name);
  d->setCalendarPopup(true);
  d->setDisplayFormat("dd/MM/yyyy");  // as every date of the program, whatever the system's language
  d->setDate(QDate(2007, 10, 9));
  SetUpPicker(d);
  return d;
}

QLabel* Label(QWidget* parent, const char* text) { return new QLabel(QString::fromUtf8(text), parent); }

}  // namespace

// The frames sit in grid columns 0 and 2 of body_, leaving column 1 to the subclass. The subclass
// must call CreateSteps itself once its controls are added.
TfrmListDailyBase::TfrmListDailyBase(const char* name, const char* caption, const char* titlePrefix, QWidget* parent)
    : TDAV_BaseForm(parent) {
  setObjectName(name);
  setWindowTitle(QString::fromUtf8(caption));
  setWindowModality(Qt::ApplicationModal);
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
  menuBar()->hide();

  auto* client = new QWidget(this);
  auto* main = new QVBoxLayout(client);
  body_ = new QGridLayout;
  cmbTitDisp = new QComboBox(client);
  cmbTitDisp->setObjectName("cmbTitDisp");
  cmbTitDispBench = new QComboBox(client);
  cmbTitDispBench->setObjectName("cmbTitDispBench");
  fraListaTitoli = new TfraListaQorv(client);
  fraListaTitoli->setObjectName("fraListaTitoli");
  fraListaTitoli->StaticText1->setText("Scegli i prodotti da confrontare");
  fraBenchMark = new TfraListaQorv(client);
  fraBenchMark->setObjectName("fraBenchMark");
  fraBenchMark->StaticText1->setText("Scegli il prodotto Benchmark");
  fraBenchMark->Label1->setText("Titolo selezionato");
  // The period and save-info controls of the shared frame are not used by either picker.
  for (TfraListaQorv* f : {fraListaTitoli, fraBenchMark}) {
    for (QWidget* w : {static_cast<QWidget*>(f->lblPeriodi), static_cast<QWidget*>(f->UpDPeriodi),
                       static_cast<QWidget*>(f->lblSaveInfo)})
      w->hide();
    f->Image11->hide();
  }
  // Lists as narrow as the codes they show, so that the picker stays a compact dialog.
  for (TfraListaQorv* f : {fraListaTitoli, fraBenchMark})
    for (QListWidget* l : {f->lstTitDisp, f->lstTitSel}) l->setFixedSize(ListWidth, ListHeight);
  // The benchmark holds at most one entry, so the frame's add-all and remove-all buttons have no
  // use here.
  fraBenchMark->btnAddAll->hide();
  fraBenchMark->btnRemoveAll->hide();
  body_->addWidget(cmbTitDisp, 0, 0);
  body_->addWidget(fraListaTitoli, 1, 0);
  body_->addWidget(cmbTitDispBench, 0, 2);
  body_->addWidget(fraBenchMark, 1, 2);
  main->addLayout(body_, 1);

  auto* bottom = new QGridLayout;
  lblDtFrom = Label(client, "Selezionare la data iniziale");
  dtFrom = DateControl(client, "dtFrom");
  dtTo = DateControl(client, "dtTo");
  chkDtToday = new QCheckBox("Data finale oggi", client);
  chkDtToday->setObjectName("chkDtToday");
  chkDtToday->setChecked(true);
  edtTitoloFinestra = new QLineEdit(client);
  edtTitoloFinestra->setObjectName("edtTitoloFinestra");
  btnOk = new QPushButton("OK", client);
  btnOk->setObjectName("btnOk");
  btnOk->setDefault(true);
  btnSave = new QPushButton("Annulla", client);
  btnSave->setObjectName("btnSave");
  bottom->addWidget(lblDtFrom, 0, 0);
  bottom->addWidget(dtFrom, 1, 0);
  // Over the end date and its "today" box: the end date's column keeps the room the title needs.
  bottom->addWidget(Label(client, "Selezionare la data finale"), 0, 1, 1, 2);
  bottom->addWidget(dtTo, 1, 1);
  bottom->addWidget(chkDtToday, 1, 2);
  bottom->addWidget(Label(client, "Titolo Finestra"), 0, 3);
  bottom->addWidget(edtTitoloFinestra, 1, 3);
  bottom->addWidget(btnOk, 1, 4);
  bottom->addWidget(btnSave, 1, 5);
  main->addLayout(bottom);
  setCentralWidget(client);

  // The benchmark side, the same in both pickers.
  for (QPushButton* b : {fraBenchMark->btnAdd, fraBenchMark->btnRemove}) {
    // Removing every handler already on the button leaves only the one below. Without this, a
    // click would also run the frame's own move.
    QObject::disconnect(b, &QPushButton::clicked, nullptr, nullptr);
    connect(b, &QPushButton::clicked, this, [this, b] { GlobalGuard(this, [&] { fraBenchMarkbtnAddClick(b); }); });
  }
  connect(fraBenchMark->lstTitDisp, &QListWidget::itemDoubleClicked, this, [this] { fraBenchMarklstTitDispDblClick(); });
  connect(fraBenchMark->lstTitSel, &QListWidget::itemDoubleClicked, this, [this] { fraBenchMarklstTitSelDblClick(); });
  // Changing a category refills that side's available list. FillCategoryCombos blocks these
  // signals while it fills the combos.
  connect(cmbTitDisp, &QComboBox::currentIndexChanged, this, [this] { GlobalGuard(this, [&] { cmbTitDispChange(); }); });
  connect(cmbTitDispBench, &QComboBox::currentIndexChanged, this,
          [this] { GlobalGuard(this, [&] { cmbTitDispBenchChange(); }); });
  connect(btnOk, &QPushButton::clicked, this, [this] { GlobalGuard(this, [&] { btnOkClick(); }); });
  connect(btnSave, &QPushButton::clicked, this, [this] { close(); });
  // OK is the default button and btnSave the cancel button, as in a dialog.
  for (int key : {Qt::Key_Return, Qt::Key_Enter})
    connect(new QShortcut(QKeySequence(key), this), &QShortcut::activated, this, [this] {
      // Return and Enter only submit while OK is enabled, so the keyboard cannot bypass the
      // validation that enables it.
      if (btnOk->isEnabled()) btnOk->click();
    });
  connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, [this] { close(); });

  // The proposed title is the prefix followed by today's date as dd/mm/yyyy, for example "Daily
  // Spread " and the date.
  const QString title =
      QString::fromUtf8(titlePrefix) + QString::fromStdString(FormatDateTime("dd/mm/yyyy", DateOf(FrameNow())));
  // As wide as the title it proposes: the whole of it reads.
  QStyleOptionFrame frame;
  frame.initFrom(edtTitoloFinestra);
  const QMargins margins = edtTitoloFinestra->textMargins() + edtTitoloFinestra->contentsMargins();
  // The pixel advance of the title, plus two text margins and one pixel, plus the field's own
  // margins. An advance of 150 with margins of 2 and 2 gives 150 + 5 + 4 = 159. The style then
  // adds its frame to this width.
  const int text = edtTitoloFinestra->fontMetrics().horizontalAdvance(title) + 2 * LineEditTextMargin + 1 +
                   margins.left() + margins.right();
  edtTitoloFinestra->setMinimumWidth(
      edtTitoloFinestra->style()
          ->sizeFromContents(QStyle::CT_LineEdit, &frame, QSize(text, edtTitoloFinestra->height()), edtTitoloFinestra)
          .width());
  ShowTitle(title);
  KeepFormStyle = true;  // always a dialog, whatever the profile's layout
}

TfrmListDailyBase::~TfrmListDailyBase() = default;

void TfrmListDailyBase::ShowTitle(const QString& title) {
  edtTitoloFinestra->setText(title);
  edtTitoloFinestra->setCursorPosition(0);  // a title longer than the field shows its start
}

// The order matters. The combos are filled first, with signals blocked, and then their change
// handlers fill the lists for "All". FillSymbolLists refills both available lists from the whole
// master. FormCreate runs after the lists exist. The fixed size comes last, so that it covers
// every control the subclass added.
void TfrmListDailyBase::CreateSteps() {
  FillCategoryCombos();
  FillSymbolLists();
  FormCreate();
  setFixedSize(sizeHint());
}

QString TfrmListDailyBase::EntryText(const TRecSymbol& s) {
  return QString::fromStdString(s.ReqToIB == 1 ? s.CodDB + Suffix : s.CodDB);
}

// Entries keep the master's order. An entry already in the selected list is left out only when
// skipSelected is set, so it is not offered twice.
void TfrmListDailyBase::FillSide(QListWidget* available, const QListWidget* selected, int category, bool skipSelected) {
  available->clear();
  for (const TRecSymbol& s : SymbolMaster) {
    if (category != AllCategories && s.SecIB != category) continue;
    const QString text = EntryText(s);
    if (skipSelected && TfraListaQorv::Holds(selected, text)) continue;
    available->addItem(text);
  }
}

void TfrmListDailyBase::FillCategoryCombos() {
  for (QComboBox* c : {cmbTitDisp, cmbTitDispBench}) {
    // Blocking signals keeps addItem and setCurrentIndex from refilling the lists once per item.
    // Both handlers run once, explicitly, afterwards.
    const QSignalBlocker quiet(c);
    for (const char* name : CategoryNames) c->addItem(name);
    c->setCurrentIndex(AllCategories);
  }
  cmbTitDispChange();
  cmbTitDispBenchChange();
}

void TfrmListDailyBase::FillSymbolLists() {
  // Each available list gets every master entry, whatever category its combo shows.
  for (QListWidget* l : {fraListaTitoli->lstTitDisp, fraBenchMark->lstTitDisp}) {
    l->clear();
    for (const TRecSymbol& s : SymbolMaster) l->addItem(EntryText(s));
  }
}

void TfrmListDailyBase::cmbTitDispChange() {
  FillSide(fraListaTitoli->lstTitDisp, fraListaTitoli->lstTitSel, cmbTitDisp->currentIndex(),
           SkipSelectedOnCategoryChange());
}

void TfrmListDailyBase::cmbTitDispBenchChange() {
  FillSide(fraBenchMark->lstTitDisp, fraBenchMark->lstTitSel, cmbTitDispBench->currentIndex(),
           SkipSelectedOnCategoryChange());
}

void TfrmListDailyBase::fraBenchMarkbtnAddClick(QPushButton* Sender) {
  if (Sender == fraBenchMark->btnAdd)
    fraBenchMarklstTitDispDblClick();
  else if (Sender == fraBenchMark->btnRemove)
    fraBenchMarklstTitSelDblClick();
}

void TfrmListDailyBase::fraBenchMarklstTitDispDblClick() {
  // A benchmark is taken only while the selected list is empty, so it never holds more than one.
  if (fraBenchMark->lstTitSel->count() == 0) TfraListaQorv::MoveCurrent(fraBenchMark->lstTitDisp, fraBenchMark->lstTitSel);
}

void TfrmListDailyBase::fraBenchMarklstTitSelDblClick() {
  QListWidget* box = fraBenchMark->lstTitSel;
  if (!box->currentItem()) return;
  // The benchmark goes back to the end of the available list. The first remaining entry, if any,
  // is highlighted afterwards.
  fraBenchMark->lstTitDisp->addItem(box->currentItem()->text());
  delete box->takeItem(box->currentRow());
  box->setCurrentRow(box->count() > 0 ? 0 : -1);
}

void TfrmListDailyBase::UpdateOkButton() { btnOk->setEnabled(ValidateSelection()); }

void TfrmListDailyBase::btnOkClick() {
  // An invalid selection leaves the picker open with a status message. It only happens when OK is
  // clicked while it should be disabled.
  if (!ValidateSelection()) {
    ShowStatusMessage(0, "Verificare selezione titoli");
    return;
  }
  StoreSelection();
  // Set before close, so that closeEvent reports Finished(true).
  confirmed_ = true;
  close();
}

// The date control gives only the day; every picked date gets the same time of day on top.
DateTime TfrmListDailyBase::PickedDate(const QDateEdit* edit) { return FromQDate(edit->date()) + PickedTimeOfDay; }

// Only the day of the value reaches the control, and its time of day is dropped.
void TfrmListDailyBase::SetDay(QDateEdit* edit, DateTime day) { edit->setDate(ToQDate(DateOf(day))); }

std::string TfrmListDailyBase::WithoutSuffix(const std::string& text) {
  std::string out = text;
  // The search resumes at the same position after each erase, because the rest of the text has
  // shifted left. Every occurrence goes: "ABC-Historical" becomes "ABC".
  for (std::size_t at = out.find(Suffix); at != std::string::npos; at = out.find(Suffix, at))
    out.erase(at, std::char_traits<char>::length(Suffix));
  return out;
}

// Only the first exact match is used. With copy set, it also stays available. Returns false and
// changes nothing when no entry matches.
bool TfrmListDailyBase::PresetEntry(QListWidget* available, QListWidget* target, const QString& text, bool copy) {
  for (int i = 0; i < available->count(); ++i) {
    if (available->item(i)->text() != text) continue;
    target->addItem(text);
    if (!copy) delete available->takeItem(i);
    return true;
  }
  return false;
}

void TfrmListDailyBase::StoreCommon(std::uint8_t op) {
  const QStringList bench = TfraListaQorv::Texts(fraBenchMark->lstTitSel);
  // With no benchmark, or more than one, DP_BenA and DP_Ben keep the values info_ already has.
  // Both subclasses reset info_ before calling this.
  if (bench.size() == 1) {
    info_.DP_BenA = bench.first().toStdString();
    info_.DP_Ben = WithoutSuffix(info_.DP_BenA);
  }
  info_.DP_DTFrom = PickedDate(dtFrom);
  info_.DP_DateTo = PickedDate(dtTo);
  info_.DB_LastToday = chkDtToday->isChecked();
  info_.DP_Caption = edtTitoloFinestra->text().toStdString();
  info_.DP_Operator = op;
}

void TfrmListDailyBase::Run(TfrmListDailyBase* picker, TDailyPercInfo& Info, int ALeft, int ATop, QObject* Caller,
                            std::function<void(bool)> Done) {
  // Presets only a record with an Analyses list, and fills the lists only when Titles is
  // non-empty. The title and OK state still follow the record. show() returns at once; the result
  // arrives through Finished.
  if (Info.Analyses) {
    picker->ShowTitle(QString::fromStdString(Info.DP_Caption));
    if (Info.Titles && !Info.Titles->empty()) picker->PresetFromInfo(Info);
    picker->UpdateOkButton();
  }
  // Where every dialog of the main window opens: the caller's corner would put it over the
  // new chart's tool bar.
  PlaceWhenShown(*picker, DialogPlace::Desktop);
  // The QPointer turns null once Caller is destroyed, so the handler then writes nothing and calls
  // nothing. Info must stay alive as long as the Caller does, because only its address is kept.
  QPointer<QObject> caller = Caller;
  TDailyPercInfo* target = &Info;
  connect(picker, &TfrmListDailyBase::Finished, picker, [picker, caller, target, Done](bool ok) {
    if (!caller) return;
    // The picker still exists while it emits Finished from closeEvent, so its record can be read
    // here.
    if (ok) *target = picker->Info();
    if (Done) Done(ok);
  });
  picker->show();
}

void TfrmListDailyBase::closeEvent(QCloseEvent* event) {
  TDAV_BaseForm::closeEvent(event);
  // finished_ makes Finished fire only once, even if close is reached again, for example Escape
  // after OK. Cancel, Escape and the window's close box all report false.
  if (!finished_) {
    finished_ = true;
    emit Finished(confirmed_);
  }
}

}  // namespace qv
