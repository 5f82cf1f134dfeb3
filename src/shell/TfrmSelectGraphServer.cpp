/*
 * Builds the server-analysis chooser: instruments fetched from the server in one check list, and
 * the fixed table of analysis kinds in another. Every tick or select-all calls UpdateInputState,
 * which enables OK only for a complete choice. The instrument list is fetched by a
 * TServerDownload: the file is parsed off the GUI thread and the list is filled back on it. Close
 * and closeEvent share closedWithResult_, so Finished is emitted exactly once, whichever way the
 * dialog ends.
 */
#include "TfrmSelectGraphServer.h"

#include <QAction>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <filesystem>

#include "ChartStyles.h"
#include "ChooserParts.h"
#include "ServerLines.h"
#include "ServerListFiles.h"
#include "TServerDownload.h"
#include "app/Globals.h"
#include "util/Reports.h"
#include "util/Trace.h"

namespace qv {

// Set by the constructor and cleared on close. The destructor clears it only while it still points
// at this form, so it never wipes a newer chooser.
TfrmSelectGraphServer* frmSelectGraphServer = nullptr;

namespace {

// Server folder, under the profile's BaseUrl, that holds the published instrument list.
constexpr const char* ListFolder = "Analisi1minuto/settings/";
// Item data role that holds the kind number (1 to 13) on each analysis-kind item.
constexpr int KindRole = Qt::UserRole;

struct Kind {
  const char* text;
  GStyle style;
  bool needsInstrument;
};
// Indexed by kind number minus one: row order gives both the list order and the numbers stored in
// TRecPassTo::TipiAnalisi.
constexpr std::array<Kind, AnalysisKindCount> Kinds = {{
    {"VOLUMI 1 MINUTO", PERCENTILI, true},
    {"SUPPORTI/RESISTENZE", ACCCUM_1PR, true},
    {"5 DIMENSIONI RADAR", CINQUE_DIM_RADAR, true},
    {"Heat Map 5D 1 mese", HEATMAP, false},
    {"Heat Map 5D 7 sessioni", HEATMAP_W, false},
    {"Heat Map Volumi 1 minuto", HEATMAP_1M, false},
    {"Heat Map 5D Intraday", HEATMAP_INTRADAY, false},
    {"Grafico a Bolle 5D", HEATMAP_5D_CLASSIC, false},
    {"Statistiche Acc30", STATISTICHE_ACC30, true},
    {"Barre A + Livelli", BARRE_A_PIU_LIVELLI, true},
    {"Volume Profile 10 sessioni", VOLUME_PROFILE_10_SESSIONS, true},
    {"Barre B + Livelli", BARRE_B_PIU_LIVELLI, true},
    {"Filtri volumi 1 minuto", FILTRI_VOL_1_MINUTO, false},
}};

// Kind numbers are 1-based: 4 gives Kinds[3], "Heat Map 5D 1 mese". 0 or 14 give null, which the
// three public lookups turn into 0, "" or false.
const Kind* FindKind(int number) {
  if (number < 1 || number > AnalysisKindCount) return nullptr;
  return &Kinds[static_cast<std::size_t>(number - 1)];
}

// Headings and greyed kinds carry no flags, so Ticked and select-all skip them even if a check
// state was ever set.
bool Checkable(const QListWidgetItem* item) {
  return (item->flags() & Qt::ItemIsEnabled) && (item->flags() & Qt::ItemIsUserCheckable);
}

}  // namespace

GStyle AnalysisToGStyle(int number) {
  const Kind* k = FindKind(number);
  return k ? k->style : static_cast<GStyle>(0);
}

const char* AnalysisKindText(int number) {
  const Kind* k = FindKind(number);
  return k ? k->text : "";
}

bool AnalysisNeedsInstrument(int number) {
  const Kind* k = FindKind(number);
  return k && k->needsInstrument;
}

bool OnceOnlyAnalysisStyle(GStyle style) {
  const TStyleRow* row = FindStyleRow(style);
  // A style missing from the style table counts as not once-only.
  return row && row->OpensOnce;
}

TfrmSelectGraphServer::TfrmSelectGraphServer(QWidget* parent) : TDAV_BaseForm(parent) {
  SetUpChooserWindow(this, "frmSelectGraphServer");
  // The global is published before the widgets exist; BuildForm must run before FormCreate, which
  // fills the widgets and starts the download.
  frmSelectGraphServer = this;
  BuildForm();
  FormCreate();
}

TfrmSelectGraphServer::~TfrmSelectGraphServer() {
  if (frmSelectGraphServer == this) frmSelectGraphServer = nullptr;
}

void TfrmSelectGraphServer::BuildForm() {
  resize(420, 550);
  setMinimumSize(400, 550);
  QWidget* client = NewChooserClient(this);
  auto* columns = new QHBoxLayout(client);

  auto [left, leftLayout] = NewChooserLeftColumn(client, "lblTitolo", "Titolo");
  CheckListTitoli = new QListWidget(left);
  CheckListTitoli->setObjectName("CheckListTitoli");
  leftLayout->addWidget(CheckListTitoli);
  // Under the list: since when it is old, when the server did not give it.
  stTitoliStale = new QLabel(left);
  stTitoliStale->setObjectName("stTitoliStale");
  stTitoliStale->setWordWrap(true);
  QPalette red = stTitoliStale->palette();
  red.setColor(QPalette::WindowText, QColor(0xC0, 0, 0));
  stTitoliStale->setPalette(red);
  stTitoliStale->hide();
  leftLayout->addWidget(stTitoliStale);
  columns->addWidget(left);

  auto [right, rightLayout] = NewChooserColumn(client, "lblTipoAnalisi", "Tipo analisi");
  CheckListTipoAnalisi = new QListWidget(right);
  CheckListTipoAnalisi->setObjectName("CheckListTipoAnalisi");
  rightLayout->addWidget(CheckListTipoAnalisi, 1);
  auto* buttons = new QHBoxLayout;
  cmdOk = new QPushButton("OK", right);
  cmdOk->setObjectName("cmdOk");
  // Stays disabled until UpdateInputState sees a valid choice.
  cmdOk->setEnabled(false);
  cmdOk->setDefault(true);
  BitBtn1 = new QPushButton("Annulla", right);
  BitBtn1->setObjectName("BitBtn1");
  buttons->addWidget(cmdOk);
  buttons->addWidget(BitBtn1);
  rightLayout->addLayout(buttons);
  columns->addWidget(right, 1);
  setCentralWidget(client);

  PopItems = new QMenu(this);
  PopItems->setObjectName("PopItems");
  mnupop_Selectall = PopItems->addAction("Seleziona tutti");
  mnupop_Selectall->setObjectName("mnupop_Selectall");
  // The action's data is the tag passed to mnupop_SelectallClick: 0 ticks, 1 unticks.
  mnupop_Selectall->setData(0);
  mnupop_DeSelectAll = PopItems->addAction("Deseleziona tutti");
  mnupop_DeSelectAll->setObjectName("mnupop_DeSelectAll");
  mnupop_DeSelectAll->setData(1);

  // One menu serves both lists; the lambda captures the list that was right-clicked. exec blocks
  // until the menu closes and returns null when it is dismissed, so nothing is done then.
  for (QListWidget* list : {CheckListTitoli, CheckListTipoAnalisi}) {
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list, &QWidget::customContextMenuRequested, this, [this, list](const QPoint& at) {
      QAction* chosen = PopItems->exec(list->mapToGlobal(at));
      if (chosen)
        guarded("TfrmSelectGraphServer.mnupop_SelectallClick",
                [&] { mnupop_SelectallClick(list, chosen->data().toInt()); });
    });
  }
  // itemChanged also fires on check-state toggles, so every tick re-evaluates the OK button.
  connect(CheckListTitoli, &QListWidget::itemChanged, this,
          [this] { guarded("TfrmSelectGraphServer.CheckListTitoliClick", [&] { CheckListTitoliClick(); }); });
  connect(CheckListTipoAnalisi, &QListWidget::itemChanged, this, [this] {
    guarded("TfrmSelectGraphServer.CheckListTipoAnalisiClick", [&] { CheckListTipoAnalisiClick(); });
  });
  // A Confirmed close is ignored by Close while OK is disabled.
  connect(cmdOk, &QPushButton::clicked, this, [this] { Close(Confirmed); });
  connect(BitBtn1, &QPushButton::clicked, this, [this] { Close(Aborted); });
}

void TfrmSelectGraphServer::FormCreate() {
  TDAV_BaseForm::FormCreate();
  for (int n = 1; n <= AnalysisKindCount; ++n) {
    auto* item = new QListWidgetItem(QString::fromUtf8(AnalysisKindText(n)));
    // The kind number is stored on the item, so the result does not depend on the visible text.
    item->setData(KindRole, n);
    item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    item->setCheckState(Qt::Unchecked);
    // A kind whose chart is not built yet is shown greyed and cannot be ticked.
    const TChartStyleRow* row = FindChartStyle(AnalysisToGStyle(n));
    // With no flags, Checkable rejects the item.
    if (!row || !row->Enabled()) item->setFlags(Qt::NoItemFlags);
    CheckListTipoAnalisi->addItem(item);
  }
  // Started last, so the kinds are usable while the instrument list is still arriving.
  DownloadSymbolList();
}

void TfrmSelectGraphServer::DownloadSymbolList() {
  download_ = new TServerDownload(this, "TfrmSelectGraphServer.DownloadSymbolList", DownloadDir);
  download_->StatusText.clear();
  download_->TraceTransferFailures = true;
  // CurProfile.BaseUrl is read each time the download asks for its files, so the URL follows the
  // current profile.
  download_->Files = [] {
    return std::vector<TServerFile>{
        {ServerFileUrl(CurProfile.BaseUrl + ListFolder, AnalysisListFile), AnalysisListFile, ListFileVerdict(AnalysisListFile)}};
  };
  // Read off the GUI thread (bounded: a list of a few hundred names); filled on it. A
  // list the server does not give is read from its last good copy.
  download_->Parser = [this]() -> TServerParse {
    // The outer call yields the parse step, which runs on the worker thread and returns a
    // TServerShow closure that runs on the GUI thread. The lines are held in a shared_ptr so the
    // closure copies only a pointer; the trace prefix is captured by value.
    return [this, prefix = download_->TracePrefix](const std::vector<TServerFileResult>& files,
                                                   const std::atomic<bool>& cancelled) {
      std::error_code ec;
      // With no local copy at all, only a status message is shown and the instrument list stays as
      // it was.
      if (files.empty() || !std::filesystem::is_regular_file(files.front().LocalPath, ec))
        return TServerShow([] { ShowStatusMessage(0, "Elenco titoli non disponibile"); });
      auto lines = std::make_shared<std::vector<std::string>>(ReadListLines(files.front().LocalPath, prefix, &cancelled, false));
      return TServerShow([this, lines] { FillInstruments(*lines); });
    };
  };
  // After every run the red note shows StaleText, but only when the list came from the last good
  // copy rather than from the server.
  connect(download_, &TServerDownload::RunFinished, this, [this] {
    stTitoliStale->setText(QString::fromStdString(download_->StaleText()));
    stTitoliStale->setVisible(download_->Stale());
  });
  download_->Refresh();
}

void TfrmSelectGraphServer::FillInstruments(const std::vector<std::string>& lines) {
  // Signals are blocked so that clearing and adding hundreds of items does not run
  // UpdateInputState once per item; one call follows at the end. Earlier ticks are lost on a
  // refill.
  CheckListTitoli->blockSignals(true);
  CheckListTitoli->clear();
  for (const std::string& line : lines) {
    auto* item = new QListWidgetItem(QString::fromStdString(line));
    // A line starting with "==" is a heading.
    if (line.rfind("==", 0) == 0) {
      // A heading: bold red, cannot be ticked.
      item->setFlags(Qt::NoItemFlags);
      QFont bold = item->font();
      bold.setBold(true);
      item->setFont(bold);
      item->setForeground(QColor(0xFF, 0, 0));
    } else {
      item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
      item->setCheckState(Qt::Unchecked);
    }
    CheckListTitoli->addItem(item);
  }
  CheckListTitoli->blockSignals(false);
  UpdateInputState();
}

std::vector<QListWidgetItem*> TfrmSelectGraphServer::Ticked(QListWidget* list) {
  std::vector<QListWidgetItem*> out;
  for (int i = 0; i < list->count(); ++i)
    if (QListWidgetItem* item = list->item(i); Checkable(item) && item->checkState() == Qt::Checked)
      out.push_back(item);
  return out;
}

// If any ticked kind needs an instrument, OK also needs a ticked instrument; otherwise any ticked
// kind is enough. For example, "Heat Map 5D 1 mese" (kind 4) alone enables OK, but adding "VOLUMI
// 1 MINUTO" (kind 1) disables it until an instrument is ticked.
void TfrmSelectGraphServer::UpdateInputState() {
  TDAV_BaseForm::UpdateInputState();
  bool needsInstrument = false;
  bool anyKind = false;
  for (QListWidgetItem* item : Ticked(CheckListTipoAnalisi)) {
    anyKind = true;
    needsInstrument = needsInstrument || AnalysisNeedsInstrument(item->data(KindRole).toInt());
  }
  cmdOk->setEnabled(needsInstrument ? !Ticked(CheckListTitoli).empty() : anyKind);
}

void TfrmSelectGraphServer::CheckListTitoliClick() {
  UpdateInputState();
  CheckListTitoli->viewport()->update();
}

void TfrmSelectGraphServer::CheckListTipoAnalisiClick() { UpdateInputState(); }

void TfrmSelectGraphServer::mnupop_SelectallClick(QListWidget* list, int tag) {
  // Signals are blocked so that toggling every item ends in a single UpdateInputState call.
  list->blockSignals(true);
  for (int i = 0; i < list->count(); ++i)
    if (QListWidgetItem* item = list->item(i); Checkable(item))
      item->setCheckState(tag == 0 ? Qt::Checked : Qt::Unchecked);
  list->blockSignals(false);
  UpdateInputState();
}

void TfrmSelectGraphServer::Close(int result) {
  if (closedWithResult_) return;
  // A second call, or OK while disabled, returns without effect.
  if (result == Confirmed && !cmdOk->isEnabled()) return;
  closedWithResult_ = true;
  // Reset first, so an Aborted close leaves Result empty.
  Result = {};
  if (result == Confirmed) {
    for (QListWidgetItem* item : Ticked(CheckListTitoli)) Result.Titoli.push_back(item->text().toStdString());
    for (QListWidgetItem* item : Ticked(CheckListTipoAnalisi)) Result.TipiAnalisi.push_back(item->data(KindRole).toInt());
  }
  // Stopping the download keeps a late result from filling a closing form.
  if (download_) download_->Stop();
  frmSelectGraphServer = nullptr;
  // close() triggers closeEvent, which sees closedWithResult_ already set and emits nothing more.
  close();
  emit Finished(result);
}

void TfrmSelectGraphServer::closeEvent(QCloseEvent* event) {
  TDAV_BaseForm::closeEvent(event);
  // Emits Aborted with an empty Result.
  if (!closedWithResult_) {  // closed from the title bar: as "Annulla"
    closedWithResult_ = true;
    if (download_) download_->Stop();
    frmSelectGraphServer = nullptr;
    emit Finished(Aborted);
  }
}

void TfrmSelectGraphServer::resizeEvent(QResizeEvent* event) {
  TDAV_BaseForm::resizeEvent(event);
  // Reapplied on every resize.
  HoldChooserLeftColumn(this);
}

}  // namespace qv
