/*
 * A chooser for a new chart. The user picks a style from a tree, a contract type and an instrument
 * from two lists, realtime or offline replay, a date range and an accumulation kind. OK writes the
 * choice into the global SelectedGraph and emits Finished(Confirmed), while Annulla or closing the
 * window emits Finished(Aborted). The style table, read through InputsOf, decides which panels are
 * enabled, whether an instrument is needed and how dates are bounded. Every input change ends in
 * UpdateInputState, which enables OK only for a complete choice with valid dates. BuildForm must
 * run before FormCreate, which fills the lists and sets the defaults.
 */
#include "TfrmSelectGraph.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <initializer_list>

#include "ChartStyles.h"
#include "ChooserParts.h"
#include "FrameServices.h"
#include "QtDates.h"
#include "ServerListsFetch.h"
#include "app/Globals.h"
#include "app/ServerLists.h"
#include "dispatch/ChartDefaults.h"
#include "dispatch/SelectedGraph.h"
#include "dispatch/SymbolMaster.h"
#include "util/DateTimeSerial.h"
#include "util/Ini.h"
#include "util/Reports.h"
#include "util/Trace.h"
#include "TypedDatePicker.h"

namespace qv {

namespace {

// The style node selected automatically when an end-of-day contract type is picked.
constexpr int BarreDailyNode = CVBARS_DAILY;
// A row's position is its contract type number: row i lists the symbols whose SecIB equals i, so 0
// is Stocks and 2 is Futures.
const char* const ContractTypeNames[] = {
    "Stocks",     "Options",     "Futures",  "EOD_Commodities",   "EOD_Forex",
    "EOD_AzionariEU", "EOD_Azionari_Asia", "EOD_Azionari_Nord_Sud_America", "EOD_Azionari_USA",
    "EOD_Indici_MSCI", "EOD_Bonds", "EOD_future", "EOD_azionari_ITA", "All"};
// The position of "All", which lists every symbol without filtering on SecIB.
constexpr int AllContracts = 13;

// What the chooser asks for a style value; nothing for a value that is no style.
TChooserInputs InputsOf(int style) {
  const TStyleRow* row = FindStyleRow(style);
  return row ? row->Chooser : TChooserInputs{};
}

QLabel* Label(QWidget* parent, const char* name, const char* text) {
  auto* l = new QLabel(QString::fromUtf8(text), parent);
  l->setObjectName(name);
  return l;
}

// Only the date part of the frame's current time.
DateTime Today() { return DateOf(FrameNow()); }

}  // namespace

// For such styles, OK needs no selection in lstTitolo and cmdOkClick leaves SymbolIndex untouched.
bool TfrmSelectGraph::NeedsNoInstrument(int style) {
  return InputsOf(style).NoInstrument;
}

// The widgets are built first because FormCreate fills and reads them.
TfrmSelectGraph::TfrmSelectGraph(QWidget* parent) : TDAV_BaseForm(parent) {
  SetUpChooserWindow(this, "frmSelectGraph");
  BuildForm();
  FormCreate();
}

TfrmSelectGraph::~TfrmSelectGraph() = default;

void TfrmSelectGraph::BuildForm() {
  resize(540, 607);  // wider than the original form: our fonts are wider than its Tahoma 8
  setMinimumSize(388, 490);
  QWidget* client = NewChooserClient(this);
  auto* main = new QVBoxLayout(client);
  auto* columns = new QHBoxLayout;
  main->addLayout(columns, 1);

  auto [left, leftLayout] = NewChooserLeftColumn(client, "lblTipoGrafico", "Tipo grafico");
  TreeViewGStyle = new QTreeWidget(left);
  TreeViewGStyle->setObjectName("TreeViewGStyle");
  TreeViewGStyle->setHeaderHidden(true);
  TreeViewGStyle->setRootIsDecorated(false);
  TreeViewGStyle->setEditTriggers(QAbstractItemView::NoEditTriggers);
  TreeViewGStyle->setMouseTracking(true);  // hot tracking
  for (const TChartStyleRow* row : ChooserStyles()) {
    auto* node = new QTreeWidgetItem(TreeViewGStyle, {QString::fromUtf8(row->ChooserText)});
    // NodeOf, FormCreate and TreeViewGStyleChange all read the style back from this stored value.
    node->setData(0, Qt::UserRole, static_cast<int>(row->Style));  // the node's StateIndex
    // A style whose chart is not built yet is shown greyed and cannot be chosen.
    if (!row->Enabled()) node->setFlags(node->flags() & ~Qt::ItemIsEnabled);
  }
  leftLayout->addWidget(TreeViewGStyle);
  columns->addWidget(left);

  auto [right, rightLayout] = NewChooserColumn(client, "lblTipoAnalisi", "Tipo analisi");
  pnlTipoAnalisi = new QWidget(right);
  pnlTipoAnalisi->setObjectName("pnlTipoAnalisi");
  auto* analysis = new QGridLayout(pnlTipoAnalisi);
  optRealtime = new QRadioButton("Realtime", pnlTipoAnalisi);
  optRealtime->setObjectName("optRealtime");
  // optRealtimeClick reads this Tag: 0 means realtime and 1 means offline.
  optRealtime->setProperty("Tag", 0);
  optRealtime->setChecked(true);
  OptOffline = new QRadioButton("Offline", pnlTipoAnalisi);
  OptOffline->setObjectName("OptOffline");
  OptOffline->setProperty("Tag", 1);
  DtHistD = new QDateEdit(pnlTipoAnalisi);
  DtHistD->setObjectName("DtHistD");
  DtHistD->setCalendarPopup(true);
  DtHistD->setDisplayFormat("dd/MM/yyyy");
  // The replay date and time stay disabled until Offline is chosen.
  DtHistD->setEnabled(false);
  dtHistT = new QTimeEdit(pnlTipoAnalisi);
  dtHistT->setObjectName("dtHistT");
  dtHistT->setDisplayFormat("HH:mm:ss");
  dtHistT->setEnabled(false);
  SetUpPicker(DtHistD);
  SetUpPicker(dtHistT);
  UpDown1 = new QSpinBox(pnlTipoAnalisi);
  UpDown1->setObjectName("UpDown1");
  UpDown1->setRange(0, 10);
  edtAddDays = UpDown1->findChild<QLineEdit*>();
  edtAddDays->setObjectName("edtAddDays");
  // Typing is blocked, so the value changes only through the spin arrows, within 0..10.
  edtAddDays->setReadOnly(true);
  analysis->addWidget(optRealtime, 0, 0);
  analysis->addWidget(OptOffline, 0, 1);
  analysis->addWidget(Label(pnlTipoAnalisi, "lblData", "Data"), 1, 0);
  analysis->addWidget(DtHistD, 1, 1);
  analysis->addWidget(Label(pnlTipoAnalisi, "lblOrario", "Orario"), 2, 0);
  analysis->addWidget(dtHistT, 2, 1);
  analysis->addWidget(Label(pnlTipoAnalisi, "lblAddDays", "Add Days"), 3, 0);
  analysis->addWidget(UpDown1, 3, 1);
  rightLayout->addWidget(pnlTipoAnalisi);

  rightLayout->addWidget(ChooserHeading(right, "lblIstogrammi", " Istogrammi"));
  PanelIsto = new QWidget(right);
  PanelIsto->setObjectName("PanelIsto");
  auto* isto = new QGridLayout(PanelIsto);
  lblDataInizio = Label(PanelIsto, "lblDataInizio", "Data inizio");
  lblDataInizio->setEnabled(false);
  DtmStart = new QDateEdit(PanelIsto);
  DtmStart->setObjectName("DtmStart");
  DtmStart->setEnabled(false);
  DtmEnd = new QDateEdit(PanelIsto);
  DtmEnd->setObjectName("DtmEnd");
  for (QDateEdit* d : {DtmStart, DtmEnd}) {
    d->setCalendarPopup(true);
    d->setDisplayFormat("dd/MM/yyyy");
    SetUpPicker(d);
  }
  cmbAccType = new QComboBox(PanelIsto);
  cmbAccType->setObjectName("cmbAccType");
  stWarning = Label(PanelIsto, "stWarning",
                    "Il range di date selezionato, comporterà una lunga elaborazione che potrebbe rallentare il PC. "
                    "Si consiglia di farlo a mercati non attivi.");
  stWarning->setWordWrap(true);
  stWarning->setStyleSheet("color: red");
  // UpdateInputState shows this warning when a date range spans more than 10 days.
  stWarning->hide();
  isto->addWidget(lblDataInizio, 0, 0);
  isto->addWidget(DtmStart, 0, 1);
  isto->addWidget(Label(PanelIsto, "lblDataFine", "Data fine"), 1, 0);
  isto->addWidget(DtmEnd, 1, 1);
  isto->addWidget(Label(PanelIsto, "lblAccType", "Acc. Type"), 2, 0);
  isto->addWidget(cmbAccType, 2, 1);
  isto->addWidget(stWarning, 3, 0, 1, 2);
  rightLayout->addWidget(PanelIsto);

  auto* lists = new QGridLayout;
  lists->addWidget(ChooserHeading(right, "lblTipoContratto", "Tipo contratto"), 0, 0);
  lists->addWidget(ChooserHeading(right, "lblTitolo", "Titolo"), 0, 1);
  lstTipoTit = new QListWidget(right);
  lstTipoTit->setObjectName("lstTipoTit");
  lstTitolo = new QListWidget(right);
  lstTitolo->setObjectName("lstTitolo");
  // Because this list is sorted, row order differs from SymbolMaster, and the index stored at
  // UserRole maps each item back.
  lstTitolo->setSortingEnabled(true);
  lists->addWidget(lstTipoTit, 1, 0);
  lists->addWidget(lstTitolo, 1, 1);
  rightLayout->addLayout(lists, 1);
  columns->addWidget(right, 1);

  auto* buttons = new QHBoxLayout;
  BitBtn1 = new QPushButton("Annulla", client);
  BitBtn1->setObjectName("BitBtn1");
  cmdOk = new QPushButton("OK", client);
  cmdOk->setObjectName("cmdOk");
  // OK stays disabled until UpdateInputState finds a complete choice.
  cmdOk->setEnabled(false);
  cmdOk->setDefault(true);
  buttons->addWidget(BitBtn1);
  buttons->addStretch(1);
  buttons->addWidget(cmdOk);
  main->addLayout(buttons);
  setCentralWidget(client);

  // Connects a signal to a handler that runs under guarded with the given trace name. Signal
  // arguments are dropped, and where and handler are captured by value.
  auto on = [this](auto* sender, auto signal, const char* where, auto handler) {
    connect(sender, signal, this, [where, handler] { guarded(where, [&] { handler(); }); });
  };
  // Connected directly because the handler needs the new node, which may be null.
  connect(TreeViewGStyle, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* node) {
    guarded("TfrmSelectGraph.TreeViewGStyleChange", [&] { TreeViewGStyleChange(node); });
  });
  on(lstTipoTit, &QListWidget::itemSelectionChanged, "TfrmSelectGraph.lstTipoTitClick", [this] { lstTipoTitClick(); });
  on(lstTitolo, &QListWidget::itemSelectionChanged, "TfrmSelectGraph.lstTitoloClick", [this] { lstTitoloClick(); });
  on(optRealtime, &QRadioButton::clicked, "TfrmSelectGraph.optRealtimeClick", [this] { optRealtimeClick(optRealtime); });
  on(OptOffline, &QRadioButton::clicked, "TfrmSelectGraph.optRealtimeClick", [this] { optRealtimeClick(OptOffline); });
  on(DtmStart, &QDateEdit::dateChanged, "TfrmSelectGraph.DtmStartChange", [this] { DtmStartChange(); });
  on(DtmEnd, &QDateEdit::dateChanged, "TfrmSelectGraph.DtmStartChange", [this] { DtmStartChange(); });
  on(DtHistD, &QDateEdit::dateChanged, "TfrmSelectGraph.DtHistDChange", [this] { DtHistDChange(); });
  on(dtHistT, &QTimeEdit::timeChanged, "TfrmSelectGraph.dtHistTChange", [this] { dtHistTChange(); });
  // Both buttons call cmdOkClick, which tells them apart by the sender.
  on(BitBtn1, &QPushButton::clicked, "TfrmSelectGraph.cmdOkClick", [this] { cmdOkClick(BitBtn1); });
  on(cmdOk, &QPushButton::clicked, "TfrmSelectGraph.cmdOkClick", [this] { cmdOkClick(cmdOk); });
}

void TfrmSelectGraph::FormCreate() {
  TDAV_BaseForm::FormCreate();
  // The entries' texts in the program's language, where its file names them.
  IniFile language;
  // The file name is LanguageDir plus FormNumber plus ".lng". An empty or missing entry keeps the
  // built-in text.
  language.Load(LanguageDir + std::to_string(FormNumber) + ".lng");
  for (int i = 0; i < TreeViewGStyle->topLevelItemCount(); ++i) {
    QTreeWidgetItem* node = TreeViewGStyle->topLevelItem(i);
    const TChartStyleRow* row = FindChartStyle(node->data(0, Qt::UserRole).toInt());
    if (const std::string t = language.Get(LanguageSection, row->LanguageKey, ""); !t.empty())
      node->setText(0, QString::fromStdString(t));
  }
  ExpandAllNodes();
  TreeViewGStyle->setCurrentItem(TreeViewGStyle->topLevelItem(4));  // "Barre B"
  FillContractTypes();
  TreeViewGStyle->setAutoExpandDelay(0);
  ChosenStyle = 2;
  // -1 is no style: DtmEnd becomes today, and today becomes MaxEndDate.
  SetDefaultEndDate(-1);
  FillAccTypes();
  // The cumulative kinds come with the server's lists: the box follows them, and those
  // the server has not given are asked again.
  WatchServerLists(this, [this] {
    // The chosen kind is kept across a refill if its index still exists; otherwise the first kind
    // stays selected.
    const int chosen = cmbAccType->currentIndex();
    FillAccTypes();
    if (chosen >= 0 && chosen < cmbAccType->count()) cmbAccType->setCurrentIndex(chosen);
  });
  AskServerListsAgain();
  // FillContractTypes blocks signals, so the instrument list for the default type is filled by
  // this explicit call.
  lstTipoTitClick();
  DtmStart->setDate(ToQDate(Today()));
  DtmEnd->setDate(ToQDate(Today()));
  OfflineChoice = 0;
  // The replay date and time start from LastDate and EndOfDay, which their change handlers write
  // back, so the next chooser opens with the last values used.
  DtHistD->setDate(ToQDate(LastDate));
  dtHistT->setTime(ToQTime(EndOfDay));
}

void TfrmSelectGraph::resizeEvent(QResizeEvent* event) {
  TDAV_BaseForm::resizeEvent(event);
  HoldChooserLeftColumn(this);
}

void TfrmSelectGraph::closeEvent(QCloseEvent* event) {
  TDAV_BaseForm::closeEvent(event);
  // cmdOkClick sets closedWithResult_ before close(), so Finished is emitted once per window.
  if (!closedWithResult_) {  // closed from the title bar: as "Annulla"
    closedWithResult_ = true;
    SelectedGraph.Confirmed = false;
    emit Finished(Aborted);
  }
}

void TfrmSelectGraph::ExpandAllNodes() { TreeViewGStyle->expandAll(); }

// Searches the top-level nodes linearly by stored style and returns null when none matches.
QTreeWidgetItem* TfrmSelectGraph::NodeOf(int style) const {
  for (int i = 0; i < TreeViewGStyle->topLevelItemCount(); ++i)
    if (TreeViewGStyle->topLevelItem(i)->data(0, Qt::UserRole).toInt() == style) return TreeViewGStyle->topLevelItem(i);
  return nullptr;
}

void TfrmSelectGraph::FillContractTypes() {
  // Signals are blocked so setCurrentRow does not run lstTipoTitClick on a half-filled list, and
  // ContractType is then set by hand.
  lstTipoTit->blockSignals(true);
  lstTipoTit->clear();
  for (const char* name : ContractTypeNames) lstTipoTit->addItem(name);
  lstTipoTit->setCurrentRow(2);  // Futures
  lstTipoTit->blockSignals(false);
  ContractType = 2;
}

// Appends without clearing; lstTipoTitClick clears first. A historical symbol (ReqToIB 1) with
// CodDB "ABC" is shown as "_ABC   Historical".
void TfrmSelectGraph::FillSymbolList() {
  lstTitolo->blockSignals(true);
  for (std::size_t i = 0; i < SymbolMaster.size(); ++i) {
    const TRecSymbol& s = SymbolMaster[i];
    if (ContractType != AllContracts && s.SecIB != ContractType) continue;
    const std::string text = s.ReqToIB == 1 ? "_" + s.CodDB + "   Historical" : s.CodDB;
    auto* item = new QListWidgetItem(QString::fromStdString(text));
    item->setData(Qt::UserRole, static_cast<int>(i));
    lstTitolo->addItem(item);
  }
  lstTitolo->blockSignals(false);
}

void TfrmSelectGraph::FillAccTypes() {
  cmbAccType->clear();
  for (const TAccumulateDynamic& a : AccumulateList)
    cmbAccType->addItem(QString::fromStdString(a.FileStem + " " + a.Title));
  // The index is -1 when the server has given no kinds.
  cmbAccType->setCurrentIndex(cmbAccType->count() > 0 ? 0 : -1);
}

// For a style with DefaultEndDate, the end date is today moved back to Friday on weekends:
// Saturday minus 1, Sunday minus 2. Any other style keeps DtmEnd unchanged unless Style is -1. In
// every case MaxEndDate becomes the shown end date, which UpdateInputState uses as the upper
// bound.
void TfrmSelectGraph::SetDefaultEndDate(int Style) {
  if (InputsOf(Style).DefaultEndDate) {
    DateTime end = Today();
    const std::chrono::weekday weekday = Weekday(SerialDay(end));
    if (weekday == std::chrono::Saturday) end -= 1;
    if (weekday == std::chrono::Sunday) end -= 2;
    DtmEnd->setDate(ToQDate(end));
  } else if (Style == -1) {
    DtmEnd->setDate(ToQDate(Today()));
  }
  MaxEndDate = FromQDate(DtmEnd->date());
}

void TfrmSelectGraph::TreeViewGStyleChange(QTreeWidgetItem* Node) {
  // A null node, as when the tree loses its current item, changes nothing.
  if (!Node) return;
  ChosenStyle = Node->data(0, Qt::UserRole).toInt();
  const TChooserInputs inputs = InputsOf(ChosenStyle);
  pnlTipoAnalisi->setEnabled(inputs.Replay);
  PanelIsto->setEnabled(inputs.Dates);
  // A realtime-only style forces Realtime, which also disables the replay fields, and resets the
  // default end date.
  if (inputs.RealtimeOnly) {
    optRealtime->setChecked(true);
    optRealtimeClick(optRealtime);
    SetDefaultEndDate(ChosenStyle);
  }
  lblDataInizio->setEnabled(inputs.DateRange);
  DtmStart->setEnabled(inputs.DateRange);
  UpdateInputState();
}

void TfrmSelectGraph::lstTipoTitClick() {
  lstTitolo->clear();
  // -1 when no row is current, which matches no contract type and so lists no symbols.
  ContractType = lstTipoTit->currentRow();
  // The end-of-day lists: the daily bars.
  // (A greyed node does not become current: the chosen style then stays as it was.)
  if (ContractType >= 3 && ContractType <= 12)
    if (QTreeWidgetItem* daily = NodeOf(BarreDailyNode)) TreeViewGStyle->setCurrentItem(daily);
  FillSymbolList();
  UpdateInputState();
}

void TfrmSelectGraph::lstTitoloClick() { UpdateInputState(); }

void TfrmSelectGraph::DtmStartChange() { UpdateInputState(); }

void TfrmSelectGraph::optRealtimeClick(QRadioButton* Sender) {
  // The sender's Tag gives realtime (0) or offline (1).
  OfflineChoice = Sender->property("Tag").toInt();
  DtHistD->setEnabled(OfflineChoice == 1);
  dtHistT->setEnabled(OfflineChoice == 1);
}

void TfrmSelectGraph::DtHistDChange() { LastDate = FromQDate(DtHistD->date()); }

void TfrmSelectGraph::dtHistTChange() { EndOfDay = FromQTime(dtHistT->time()); }

// OK needs an enabled style plus a selected instrument, unless the style needs none. An
// EndDateBound style also needs end not after MaxEndDate. A DateRange style further needs end not
// before start, and shows the warning when the gap exceeds 10: start on the 1st and end on the
// 15th gives 14, so the warning appears.
void TfrmSelectGraph::UpdateInputState() {
  TDAV_BaseForm::UpdateInputState();
  const TChartStyleRow* row = FindChartStyle(ChosenStyle);
  const bool available = row && row->Enabled();
  bool ok = available && ((!lstTitolo->selectedItems().isEmpty() && ChosenStyle != -1) || NeedsNoInstrument(ChosenStyle));
  bool datesWrong = false;
  const DateTime end = FromQDate(DtmEnd->date());
  const DateTime start = FromQDate(DtmStart->date());
  const TChooserInputs inputs = InputsOf(ChosenStyle);
  if (ok && inputs.EndDateBound && end > MaxEndDate) datesWrong = true;
  if (inputs.DateRange) {
    if (ok && (end < start || end > MaxEndDate)) datesWrong = true;
    if (ok) stWarning->setVisible(end - start > 10);
  }
  if (datesWrong) {
    ok = false;
    ShowStatusMessage(0, "Controllare le date inserite ");
  }
  cmdOk->setEnabled(ok);
}

void TfrmSelectGraph::cmdOkClick(QPushButton* Sender) {
  // Any other sender is Annulla.
  if (Sender != cmdOk) {
    SelectedGraph.Confirmed = false;
    closedWithResult_ = true;
    close();
    emit Finished(Aborted);
    return;
  }
  TSelectedGraph& g = SelectedGraph;
  std::int32_t index = -1;
  g.Confirmed = true;
  g.Style = static_cast<GStyle>(ChosenStyle);
  if (!NeedsNoInstrument(ChosenStyle)) {
    const QList<QListWidgetItem*> chosen = lstTitolo->selectedItems();
    if (!chosen.isEmpty()) index = chosen.front()->data(Qt::UserRole).toInt();
    g.SymbolIndex = index;
  }
  // DateFrom is set only for range styles, while DateTo is always set.
  if (InputsOf(ChosenStyle).DateRange) g.DateFrom = FromQDate(DtmStart->date());
  g.DateTo = FromQDate(DtmEnd->date());
  if (OfflineChoice == 1) {
    g.Offline = true;
    g.OfflineStart = FromQDate(DtHistD->date()) + FromQTime(dtHistT->time());
    // OfflineSymbolIndex and LastChosenSymbolIndex keep the chosen index in globals outside
    // SelectedGraph.
    OfflineSymbolIndex = index;
  } else {
    g.Offline = false;
  }
  // Symbol is copied only for an index inside SymbolMaster; otherwise it keeps its earlier value.
  if (index >= 0 && static_cast<std::size_t>(index) < SymbolMaster.size())
    g.Symbol = SymbolMaster[static_cast<std::size_t>(index)];
  LastChosenSymbolIndex = index;
  g.AddDays = UpDown1->value();
  g.Info.ToolBarVisible = true;
  // The combo's index, which is -1 when it is empty.
  g.Info.AccCumulatID = cmbAccType->currentIndex();
  // Defaults are applied after every chosen field has been set.
  SetDefaultChartSettings(g);
  // Set before close() so closeEvent does not emit Aborted; Confirmed is emitted once the window
  // is closed.
  closedWithResult_ = true;
  close();
  emit Finished(Confirmed);
}

}  // namespace qv
