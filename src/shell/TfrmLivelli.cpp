/*
 * A window for level files kept on an FTP server. It reads the administrator list, lists the files
 * in the levels folder, downloads the checked ones into one tab each (a header grid over a level
 * grid), lets rows be sorted, edited and deleted, and saves, reads back or uploads the active
 * tab's file. Every server operation is a callback chain of disconnect, connect, change folder and
 * transfer, built from DisconnectStep, ConnectStep and Ftp; BeginOperation opens it, and one
 * shared end step, called on success and on every failure, closes it through EndOperation. busy_
 * and editing_ together decide whether the upper panel is usable. Files are read in the
 * background, and the grids are filled back on the GUI thread; LevelFiles, LevelGrids and
 * HeadGrids are indexed by tab position.
 */
#include "TfrmLivelli.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "DialogPlacement.h"
#include "ColorRef.h"
#include "FtpSettings.h"
#include "TApplication.h"
#include "app/Globals.h"
#include "util/BackgroundJob.h"
#include "util/DateTimeSerial.h"
#include "util/SafeNames.h"
#include "util/Trace.h"

namespace qv {

namespace fs = std::filesystem;

namespace {

// Prefix of every message ShowFtpError shows, including local file errors thrown inside a step.
constexpr const char* ErrorPrefix = "Errore Connessione server FTP: ";
// Row 0 of a level grid; the first EditColumnCount texts match the edit grid, and the last two
// name the columns a double click turns into edit and delete.
constexpr const char* LevelHeaders[LevelColumnCount] = {"R",   "LIV",  "%",    "DESCRIZIONE", "GRAF.",
                                                        "AUT", "DATA", "MOD.", "DEL."};
constexpr const char* EditHeaders[EditColumnCount] = {"Rank",    "Livello", "% /Tick", "Descrizione",
                                                      "Grafico", "Autore",  "Data"};
// A new grid's starting row count; FillGrids replaces it with the file's line count whenever the
// file has any lines.
constexpr int InitialLevelRows = 5;
// Indices of the MOD. and DEL. header cells; CommonDblClick acts on them only below row 0.
constexpr int ColumnModify = 7;
constexpr int ColumnDelete = 8;
// The LIV column: BuildLines sorts by it and recomputes PercentColumn from it.
constexpr int LevelColumn = 1;
constexpr int PercentColumn = 2;
// The sort direction of the "R" and "LIV" header cells.
constexpr int DescendingRole = Qt::UserRole + 1;
// List items keep the bare file name here, because their text also carries the modification time.
constexpr int FileNameRole = Qt::UserRole;

// One function-local static shared by every window, by SetFtpLimits and by FtpLimits; each window
// copies it into its client in the constructor, so a change applies only to windows built
// afterwards.
net::NetLimits& Limits() {
  static net::NetLimits limits = [] {
    net::NetLimits l;
    l.maxBytes = 256 * 1024;  // a level file is a few kilobytes; the listing too
    return l;
  }();
  return limits;
}

// Row 0 of every grid holds the headers: bold on the grey of grey text.
class HeaderRowDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    if (index.row() != 0) return;
    option->font.setBold(true);
    option->backgroundBrush = ColorFromRef(clGrayText);
  }
};

// A cell that was never set reads as an empty string, so callers need no null checks.
QString Cell(const QTableWidget* grid, int row, int column) {
  const QTableWidgetItem* item = grid->item(row, column);
  return item ? item->text() : QString();
}

// Creates the item on first write, so cells can be filled in any order.
void SetCell(QTableWidget* grid, int row, int column, const QString& text) {
  if (QTableWidgetItem* item = grid->item(row, column))
    item->setText(text);
  else
    grid->setItem(row, column, new QTableWidgetItem(text));
}

// Qt's own headers are hidden, because row 0 holds the headers as ordinary items, drawn bold by
// HeaderRowDelegate.
QTableWidget* NewGrid(QWidget* parent, int rows, int columns) {
  auto* grid = new QTableWidget(rows, columns, parent);
  grid->horizontalHeader()->hide();
  grid->verticalHeader()->hide();
  grid->setItemDelegate(new HeaderRowDelegate(grid));
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->setWordWrap(false);
  return grid;
}

QStringList RowTexts(const QTableWidget* grid, int row) {
  QStringList texts;
  for (int c = 0; c < grid->columnCount(); ++c) texts << Cell(grid, row, c);
  return texts;
}

// Uses the error-code overload: a missing file or a failed delete is ignored rather than thrown.
void RemoveFile(const fs::path& path) {
  std::error_code ec;
  fs::remove(path, ec);
}

// folder + name through the safe-name rule; the folder is made when missing.
fs::path LocalCopy(const std::string& folder, const std::string& name) {
  const std::optional<fs::path> path = SafePathIn(folder, name);
  // The throw reaches the caller; inside an Ftp step it is shown in stErrore and the chain's fail
  // step runs.
  if (!path) throw std::runtime_error("Not a plain file name");
  std::error_code ec;
  // A failure here is ignored; the following write or download then fails and reports it.
  fs::create_directories(folder, ec);
  return *path;
}

void WriteLines(const fs::path& path, const QStringList& lines) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  // A failed atomic write throws with the file name, and Ftp or btnSaveClick shows the message.
  const QByteArray bytes = LevelFileBytes(lines);
  if (!WriteFileAtomic(path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))))
    throw std::runtime_error("Cannot create file \"" + path.filename().string() + "\"");
}

}  // namespace

TfrmLivelli::TfrmLivelli(QWidget* parent) : TDAV_BaseForm(parent) {
  setObjectName("frmLivelli");
  PlaceWhenShown(*this, DialogPlace::Desktop);
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle("LIVELLI");
  resize(737, 522);
  // The client is a child of the window, so it goes with the window, which deletes itself on
  // close.
  FTP = new net::FtpClient(this);
  FTP->SetLimits(Limits());
  BuildForm();
  // Must follow BuildForm: it starts the administrator download, which writes to stErrore and
  // pnlUser and fills GridEdit.
  FormCreate();
}

TfrmLivelli::~TfrmLivelli() = default;

void TfrmLivelli::SetFtpLimits(const net::NetLimits& limits) { Limits() = limits; }

net::NetLimits TfrmLivelli::FtpLimits() { return Limits(); }

// Stacks pnlBack_ (top panel and tabs) over the hidden edit panel, then the progress bar and the
// error label.
void TfrmLivelli::BuildForm() {
  auto* client = new QWidget(this);
  auto* outer = new QVBoxLayout(client);
  outer->setContentsMargins(2, 2, 2, 2);

  pnlBack_ = new QWidget(client);
  pnlBack_->setObjectName("pnlBack");
  auto* back = new QVBoxLayout(pnlBack_);
  back->setContentsMargins(0, 0, 0, 0);
  back->addWidget(BuildTopPanel());
  PGLivelli = new QTabWidget(pnlBack_);
  PGLivelli->setObjectName("PGLivelli");
  back->addWidget(PGLivelli, 1);
  outer->addWidget(pnlBack_, 1);

  pnlModify = new QWidget(client);
  pnlModify->setObjectName("pnlModify");
  pnlModify->setAutoFillBackground(true);
  QPalette white = pnlModify->palette();
  white.setColor(QPalette::Window, Qt::white);
  pnlModify->setPalette(white);
  auto* modify = new QHBoxLayout(pnlModify);
  GridEdit = NewGrid(pnlModify, 2, EditColumnCount);
  GridEdit->setObjectName("GridEdit");
  GridEdit->setFixedHeight(64);
  modify->addWidget(GridEdit, 1);
  auto* editButtons = new QVBoxLayout;
  btnNew = new QPushButton("NEW", pnlModify);
  btnNew->setObjectName("btnNew");
  BtnOK = new QPushButton("MODIFY", pnlModify);
  BtnOK->setObjectName("BtnOK");
  btnCancel = new QPushButton("Annulla", pnlModify);
  btnCancel->setObjectName("btnCancel");
  for (QPushButton* b : {btnNew, BtnOK, btnCancel}) editButtons->addWidget(b);
  modify->addLayout(editButtons);
  // Stays hidden until EditRow shows it; OK, NEW and Annulla hide it again.
  pnlModify->hide();
  outer->addWidget(pnlModify);

  auto* bottom = new QHBoxLayout;
  ProgressBar = new QProgressBar(client);
  ProgressBar->setObjectName("ProgressBar");
  ProgressBar->setStyleSheet("QProgressBar::chunk { background: yellow; }");
  ProgressBar->setValue(0);
  stErrore = new QLabel(client);
  stErrore->setObjectName("stErrore");
  bottom->addWidget(ProgressBar);
  bottom->addWidget(stErrore, 1);
  outer->addLayout(bottom);
  setCentralWidget(client);

  popGrid = new QMenu(this);
  popGrid->setObjectName("popGrid");
  QAction* mnuNew = popGrid->addAction("New/Modify ...");
  mnuNew->setObjectName("mnuNew");
  QAction* mnuDelete = popGrid->addAction("Delete ...");
  mnuDelete->setObjectName("mnuDelete");
  for (QAction* a : {mnuNew, mnuDelete})
    connect(a, &QAction::triggered, this, [this, a] { GlobalGuard(this, [&] { mnuNewClick(a); }); });

  // Each click runs its handler inside GlobalGuard; the member pointer is captured by value.
  auto on = [this](QPushButton* b, void (TfrmLivelli::*handler)()) {
    connect(b, &QPushButton::clicked, this, [this, handler] { GlobalGuard(this, [&] { (this->*handler)(); }); });
  };
  // Must come after BuildTopPanel, which runs above through pnlBack_'s layout and creates these
  // buttons.
  on(cmdDownloadList, &TfrmLivelli::cmdDownloadListClick);
  on(cmdScaricaLivelli, &TfrmLivelli::cmdScaricaLivelliClick);
  on(cmdUploadLivelli, &TfrmLivelli::cmdUploadLivelliClick);
  on(btnSave, &TfrmLivelli::btnSaveClick);
  on(btnLeggi, &TfrmLivelli::btnLeggiClick);
  on(btnNew, &TfrmLivelli::btnNewClick);
  on(BtnOK, &TfrmLivelli::BtnOKClick);
  on(btnCancel, &TfrmLivelli::btnCancelClick);
}

QWidget* TfrmLivelli::BuildTopPanel() {
  pnlTop_ = new QWidget(pnlBack_);
  pnlTop_->setObjectName("pnlTop");
  // Focusable, so DeleteGridRow can move the focus off the grid it changes.
  pnlTop_->setFocusPolicy(Qt::StrongFocus);
  auto* top = new QVBoxLayout(pnlTop_);
  auto* title = new QLabel("LISTA LIVELLI", pnlTop_);
  title->setObjectName("lblTitle");
  top->addWidget(title);
  ListaLivelli = new QListWidget(pnlTop_);
  ListaLivelli->setObjectName("ListaLivelli");
  ListaLivelli->setSortingEnabled(true);
  ListaLivelli->setMaximumHeight(120);
  ListaLivelli->setContextMenuPolicy(Qt::CustomContextMenu);
  top->addWidget(ListaLivelli);
  PopList = new QMenu(this);
  PopList->setObjectName("PopList");
  QAction* all = PopList->addAction("Seleziona Tutti");
  all->setObjectName("mnuListSelectAll");
  QAction* none = PopList->addAction("Deseleziona Tutti");
  none->setObjectName("mnuListDeselectAll");
  for (QAction* a : {all, none})
    connect(a, &QAction::triggered, this, [this, a] { GlobalGuard(this, [&] { mnuListSelectAllClick(a); }); });
  connect(ListaLivelli, &QListWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { PopList->popup(ListaLivelli->viewport()->mapToGlobal(at)); });
  // Any user check toggle recomputes whether Scarica Livelli is enabled; code that fills or checks
  // many items blocks these signals and sets the button itself.
  connect(ListaLivelli, &QListWidget::itemChanged, this, [this] { GlobalGuard(this, [&] { ListaLivelliClick(); }); });

  auto* row = new QHBoxLayout;
  auto button = [&](QPushButton*& b, const char* name, const char* caption) {
    b = new QPushButton(caption, pnlTop_);
    b->setObjectName(name);
    row->addWidget(b);
  };
  button(cmdDownloadList, "cmdDownloadList", "Scarica Lista");
  checkPassivo = new QCheckBox("Pass.", pnlTop_);
  checkPassivo->setObjectName("checkPassivo");
  // Read again at every connect, so changing it affects the next operation.
  checkPassivo->setChecked(true);
  row->addWidget(checkPassivo);
  pnlUser = new QLabel(pnlTop_);
  pnlUser->setObjectName("pnlUser");
  pnlUser->setAutoFillBackground(true);
  QPalette yellow = pnlUser->palette();
  yellow.setColor(QPalette::Window, Qt::yellow);
  pnlUser->setPalette(yellow);
  pnlUser->hide();
  row->addWidget(pnlUser);
  row->addStretch(1);
  button(btnSave, "btnSave", "Salva su File");
  button(btnLeggi, "btnLeggi", "Leggi da File");
  button(cmdScaricaLivelli, "cmdScaricaLivelli", "Scarica Livelli");
  button(cmdUploadLivelli, "cmdUploadLivelli", "Upload Livelli");
  top->addLayout(row);
  // These start disabled: the list download enables the list, a checked item enables Scarica
  // Livelli, a finished download enables save and read, and upload is enabled only for an
  // administrator.
  SetButtons({btnSave, btnLeggi, cmdScaricaLivelli, cmdUploadLivelli, ListaLivelli}, false);
  return pnlTop_;
}

void TfrmLivelli::FormCreate() {
  TDAV_BaseForm::FormCreate();
  // Both folders must be set before LoadAdministrators, whose chain changes into AdminFolder.
  AdminFolder = CurProfile.BaseHttp + "livelli/admin/";
  TxtFolder = CurProfile.BaseHttp + "livelli/txt/";
  HideMainMenuItems();
  ConfigureFtp();
  LoadAdministrators();
  SetupEditGrid();
}

void TfrmLivelli::ConfigureFtp() { account_ = ReadFtpAccount(); }

void TfrmLivelli::SetupEditGrid() {
  for (int c = 0; c < EditColumnCount; ++c) {
    auto* header = new QTableWidgetItem(EditHeaders[c]);
    header->setFlags(Qt::ItemIsEnabled);
    GridEdit->setItem(0, c, header);
    SetCell(GridEdit, 1, c, QString());
  }
}

void TfrmLivelli::SetButtons(std::initializer_list<QWidget*> widgets, bool enabled) {
  for (QWidget* w : widgets) w->setEnabled(enabled);
}

// The upper panel is usable only when no server operation is running and the edit panel is closed.
void TfrmLivelli::SetBackEnabled() { pnlBack_->setEnabled(!busy_ && !editing_); }

// ---- the chain of a server operation ----

void TfrmLivelli::BeginOperation() {
  busy_ = true;
  SetBackEnabled();
}

// busy_ is cleared before finish runs, so a finish step sees the window as idle; the panel is then
// re-enabled and OperationFinished is emitted.
void TfrmLivelli::EndOperation(const Step& finish) {
  busy_ = false;
  GlobalGuard(this, [&] {
    if (finish) finish();
  });
  SetBackEnabled();
  emit OperationFinished();
}

void TfrmLivelli::ShowFtpError(const std::string& message) {
  stErrore->setText(QString::fromStdString(ErrorPrefix + message));
}

// Drops any open connection so each operation starts with a fresh connect. A failed disconnect is
// only shown: next runs in every case.
void TfrmLivelli::DisconnectStep(const Step& next) {
  if (!FTP->Connected()) {
    next();
    return;
  }
  FTP->Disconnect(this, [this, next](const net::FtpReply& r) {
    if (r.error == net::NetError::ClosedByServer)
      stErrore->setText("Intercettato Connection Closed Gracefully");
    else if (!r.Ok())
      stErrore->setText(QString::fromStdString("Errore Disconnessione server FTP: " + r.errorText));
    next();
  });
}

// Account and passive mode are applied at every connect; the reply of a successful connect is
// discarded.
void TfrmLivelli::ConnectStep(const Step& next, const Step& fail) {
  FTP->SetAccount(account_);
  FTP->SetPassive(checkPassivo->isChecked());
  Ftp([this](auto done) { FTP->Connect(this, done); }, [next](const net::FtpReply&) { next(); }, fail);
}

// Wraps one FTP call. A failed reply shows its text and calls fail. Otherwise next runs, and any
// std::exception it throws (from LocalCopy or WriteLines, for instance) is shown the same way and
// followed by fail, so steps may throw instead of checking.
void TfrmLivelli::Ftp(const std::function<void(net::FtpClient::Done)>& start,
                      std::function<void(const net::FtpReply&)> next, Step fail) {
  start([this, next = std::move(next), fail = std::move(fail)](const net::FtpReply& r) {
    if (!r.Ok()) {
      ShowFtpError(r.errorText);
      fail();
      return;
    }
    try {
      next(r);
    } catch (const std::exception& e) {
      ShowFtpError(e.what());
      fail();
    }
  });
}

// ---- administrators ----

void TfrmLivelli::LoadAdministrators() {
  // The state is reset first, so a failed load leaves the user without a name and not an
  // administrator.
  stErrore->clear();
  Admins.clear();
  UserName.clear();
  IsAdmin = false;
  BeginOperation();
  const Step end = [this] { EndOperation({}); };
  DisconnectStep([this, end] {
    ConnectStep(
        [this, end] {
          const fs::path local = LocalCopy(DownloadDir, AdminFileName);
          // An earlier copy is removed before the download.
          RemoveFile(local);
          Ftp([this](auto done) { FTP->ChangeDir(AdminFolder, this, done); },
              [this, end, local](const net::FtpReply&) {
                Ftp([this, local](auto done) { FTP->Download(AdminFileName, local, this, done); },
                    [this, end, local](const net::FtpReply&) {
                      // Read off the GUI thread; the window goes on when it is read.
                      RunInBackground(
                          this,
                          [local](const std::atomic<bool>&) {
                            QStringList lines;
                            // The local copy is removed whether reading succeeds or throws; the
                            // exception is rethrown after the removal.
                            try {
                              lines = ReadLevelLines(local, "TfrmLivelli.LoadAdministrators");
                            } catch (...) {
                              RemoveFile(local);
                              throw;
                            }
                            RemoveFile(local);
                            return lines;
                          },
                          [this, end](QStringList lines, const std::string& error) {
                            // On a read error the user stays a non-administrator.
                            if (!error.empty()) {
                              ShowFtpError(error);
                              end();
                              return;
                            }
                            Admins = ParseAdministrators(lines);
                            // FirstParam is looked up in the list; on a match the name is shown on
                            // the yellow label and later written as the author of every edited
                            // row.
                            if (const auto admin = FindAdministrator(Admins, QString::fromStdString(FirstParam))) {
                              UserName = admin->Name.toStdString();
                              IsAdmin = true;
                              pnlUser->setText(admin->Name);
                              pnlUser->show();
                            }
                            // The disconnect reply is ignored, and end runs without waiting for
                            // it.
                            FTP->Disconnect(this, [](const net::FtpReply&) {});
                            end();
                          });
                    },
                    end);
              },
              end);
        },
        end);
  });
}

// ---- the list ----

void TfrmLivelli::cmdDownloadListClick() {
  // Ignored while another operation runs, as are the other server and file buttons.
  if (busy_) return;
  SetButtons({cmdScaricaLivelli, cmdUploadLivelli, btnSave, btnLeggi}, false);
  ListaLivelli->setEnabled(true);
  stErrore->clear();
  ListaLivelli->clear();
  BeginOperation();
  const Step end = [this] { EndOperation({}); };
  DisconnectStep([this, end] {
    ConnectStep(
        [this, end] {
          Ftp([this](auto done) { FTP->ChangeDir(TxtFolder, this, done); },
              [this, end](const net::FtpReply&) {
                Ftp([this](auto done) { FTP->List(this, done); },
                    [this, end](const net::FtpReply& listing) {
                      // Blocks itemChanged while items are added, so ListaLivelliClick does not
                      // run for each one; every item starts unchecked.
                      const QSignalBlocker quiet(ListaLivelli);
                      for (const net::FtpEntry& e : listing.entries) {
                        // Only plain files are listed; other entries are skipped.
                        if (e.kind != net::FtpEntryKind::File) continue;
                        // The shown text is the name followed by the modification time; the bare
                        // name goes into FileNameRole for the download.
                        const std::string text =
                            e.name + " Ultima modifica: " + FormatDateTime("dd/mm/yyyy hh:nn:ss", e.modified);
                        auto* item = new QListWidgetItem(QString::fromStdString(text));
                        item->setData(FileNameRole, QString::fromStdString(e.name));
                        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                        item->setCheckState(Qt::Unchecked);
                        ListaLivelli->addItem(item);
                      }
                      FTP->Disconnect(this, [](const net::FtpReply&) {});
                      // Upload becomes available only to an administrator, and only after a list
                      // has been read.
                      cmdUploadLivelli->setEnabled(IsAdmin);
                      end();
                    },
                    end);
              },
              end);
        },
        end);
  });
}

// Enables Scarica Livelli when at least one item is checked; the || stops testing after the first
// checked item.
void TfrmLivelli::ListaLivelliClick() {
  bool checked = false;
  for (int i = 0; i < ListaLivelli->count(); ++i)
    checked = checked || ListaLivelli->item(i)->checkState() == Qt::Checked;
  cmdScaricaLivelli->setEnabled(checked);
}

void TfrmLivelli::mnuListSelectAllClick(QAction* item) {
  // The action's object name chooses check-all or uncheck-all.
  const bool all = item->objectName() == "mnuListSelectAll";
  {
    const QSignalBlocker quiet(ListaLivelli);
    for (int i = 0; i < ListaLivelli->count(); ++i)
      ListaLivelli->item(i)->setCheckState(all ? Qt::Checked : Qt::Unchecked);
  }
  // With signals blocked, the button is set here: enabled only when the list has items and they
  // were all checked.
  cmdScaricaLivelli->setEnabled(ListaLivelli->count() > 0 && all);
}

// ---- downloading the levels ----

void TfrmLivelli::BuildLevelTabs() {
  // Cleared first, because it points into grids that are deleted with their tabs.
  CurrentGrid = nullptr;
  while (PGLivelli->count() > 0) {
    QWidget* page = PGLivelli->widget(0);
    PGLivelli->removeTab(0);
    delete page;  // its grids go with it
  }
  LevelFiles.clear();
  // Tabs are added in list order for checked items only, so tab i matches LevelFiles[i].
  for (int i = 0; i < ListaLivelli->count(); ++i) {
    const QListWidgetItem* item = ListaLivelli->item(i);
    if (item->checkState() != Qt::Checked) continue;
    const QString name = item->data(FileNameRole).toString();
    auto* page = new QWidget;
    page->setLayout(new QVBoxLayout);
    page->layout()->setContentsMargins(0, 0, 0, 0);
    PGLivelli->addTab(page, name);
    LevelFiles.push_back(name.toStdString());
  }
  // One slot per tab from the start: a tab whose file never came has none.
  LevelGrids.assign(LevelFiles.size(), nullptr);
  HeadGrids.assign(LevelFiles.size(), nullptr);
}

void TfrmLivelli::cmdScaricaLivelliClick() {
  if (busy_) return;
  SetButtons({cmdDownloadList, cmdScaricaLivelli, ListaLivelli, btnSave, btnLeggi}, false);
  BuildLevelTabs();
  BeginOperation();
  // Shared by every step of the chain; it ends as the widest summed column width across the files
  // read.
  auto widest = std::make_shared<int>(0);
  // One end step for success and failure, so FinishDownload always runs and the buttons always
  // come back.
  const Step end = [this, widest] { EndOperation([this, widest] { FinishDownload(*widest); }); };
  DisconnectStep([this, end, widest] {
    ConnectStep(
        [this, end, widest] {
          Ftp([this](auto done) { FTP->ChangeDir(TxtFolder, this, done); },
              [this, end, widest](const net::FtpReply&) {
                // One step per file: with three checked files the range is 0 to 3, and each filled
                // tab adds 1.
                ProgressBar->setRange(0, static_cast<int>(LevelFiles.size()));
                ProgressBar->setValue(0);
                DownloadLevel(0, widest.get(), end);
              },
              end);
        },
        end);
  });
}

// File index, then the next one; the first failure ends the loop and the later tabs stay empty.
void TfrmLivelli::DownloadLevel(std::size_t index, int* widest, Step end) {
  // Recursion through callbacks: each completion starts the next index, so only one transfer runs
  // at a time; with no files, end runs at once.
  if (index >= LevelFiles.size()) {
    end();
    return;
  }
  const std::string name = LevelFiles[index];
  const fs::path local = LocalCopy(DownloadDir, name);
  RemoveFile(local);
  Ftp([this, name, local](auto done) { FTP->Download(name, local, this, done); },
      [this, index, widest, end, name, local](const net::FtpReply&) {
        // Read off the GUI thread; the grids are filled on it.
        RunInBackground(
            this, [local](const std::atomic<bool>&) { return ReadLevelLines(local, "TfrmLivelli.DownloadLevels"); },
            [this, index, widest, end, name](QStringList lines, const std::string& error) {
              try {
                // A read error is rethrown so it takes the same path as a fill error: shown, and
                // the loop ends.
                if (!error.empty()) throw std::runtime_error(error);
                // The page index equals the file index, since BuildLevelTabs added one tab per
                // LevelFiles entry in the same order.
                QWidget* page = PGLivelli->widget(static_cast<int>(index));
                QTableWidget* head = NewHeadGrid(page);
                QTableWidget* levels = NewLevelGrid(page, name);
                HeadGrids[index] = head;
                LevelGrids[index] = levels;
                FillGrids(levels, head, lines);
                *widest = std::max(*widest, AutoSizeColumns(levels));
                ProgressBar->setValue(ProgressBar->value() + 1);
              } catch (const std::exception& e) {
                ShowFtpError(e.what());
                end();
                return;
              }
              // The next file starts only after this one is fully in its grids.
              DownloadLevel(index + 1, widest, end);
            });
      },
      end);
}

// Runs whether or not every file arrived; the window ends on the first tab and grows to the widest
// level grid.
void TfrmLivelli::FinishDownload(int widest) {
  SetButtons({cmdDownloadList, cmdScaricaLivelli, btnSave, btnLeggi}, true);
  if (PGLivelli->count() > 0) {
    PGLivelli->setCurrentIndex(PGLivelli->count() - 1);
    PGLivelli->setCurrentIndex(0);
  }
  PGLivelli->update();
  WidenTo(widest);
}

QTableWidget* TfrmLivelli::NewHeadGrid(QWidget* tab) {
  // One row of two cells holding the first two fields of the file's first line.
  QTableWidget* head = NewGrid(tab, 1, 2);
  head->setObjectName("HeadGrid");
  head->setFixedHeight(50);
  head->setColumnWidth(0, 100);
  head->setColumnWidth(1, 500);
  // The header-row delegate is replaced, because row 0 here is data; unlike the level grid, this
  // grid can be edited in place.
  head->setItemDelegate(new QStyledItemDelegate(head));  // its row 0 is data
  head->setEditTriggers(QAbstractItemView::AllEditTriggers);
  tab->layout()->addWidget(head);
  return head;
}

QTableWidget* TfrmLivelli::NewLevelGrid(QWidget* tab, const std::string& fileName) {
  QTableWidget* grid = NewGrid(tab, InitialLevelRows, LevelColumnCount);
  grid->setObjectName("LevelGrid");
  // Rows are changed only through GridEdit.
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The tooltip holds the file name; save, read back and upload use it as the file name.
  grid->setToolTip(QString::fromStdString(fileName));
  for (int c = 0; c < LevelColumnCount; ++c) SetCell(grid, 0, c, LevelHeaders[c]);
  // The first double click on R or LIV sorts with descending false, and CommonDblClick then flips
  // the flag.
  for (int c : {0, LevelColumn}) grid->item(0, c)->setData(DescendingRole, false);
  grid->setContextMenuPolicy(Qt::CustomContextMenu);
  // The right-clicked grid becomes CurrentGrid before the menu opens, so the menu acts on it.
  connect(grid, &QTableWidget::customContextMenuRequested, this, [this, grid](const QPoint& at) {
    CommonGridMouseDown(grid);
    popGrid->popup(grid->viewport()->mapToGlobal(at));
  });
  connect(grid, &QTableWidget::cellPressed, this, [this, grid] { CommonGridMouseDown(grid); });
  connect(grid, &QTableWidget::cellDoubleClicked, this,
          [this, grid] { GlobalGuard(this, [&] { CommonDblClick(grid); }); });
  tab->layout()->addWidget(grid);
  return grid;
}

void TfrmLivelli::FillGrids(QTableWidget* levels, QTableWidget* head, const QStringList& lines) {
  // An empty file leaves both grids untouched.
  if (lines.isEmpty()) return;
  levels->setRowCount(static_cast<int>(lines.size()));
  const QStringList header = SplitLevelFields(lines[0]);
  for (int c = 0; c < 2 && c < header.size(); ++c) SetCell(head, 0, c, header[c]);
  for (int r = 1; r < lines.size(); ++r) {
    const QStringList fields = SplitLevelFields(lines[r]);
    // Fields past LevelColumnCount are dropped, and cells beyond a line's fields are not touched.
    for (int c = 0; c < fields.size() && c < LevelColumnCount; ++c) {
      // An empty last field is shown as EmptyLevelDate: for fields "x", "y", "" the third cell
      // shows EmptyLevelDate.
      const bool emptyLast = c == fields.size() - 1 && fields[c].isEmpty();
      SetCell(levels, r, c, emptyLast ? QString(EmptyLevelDate) : fields[c]);
    }
  }
}

// Row 0 is measured in bold, as it is drawn; the cell's own margins come on top of the 10
// pixels so that no text is cut.
int TfrmLivelli::AutoSizeColumns(QTableWidget* grid) {
  const QFontMetrics metrics(grid->font());
  QFont boldFont = grid->font();
  boldFont.setBold(true);
  const QFontMetrics bold(boldFont);
  // With a focus frame margin of 2, the margin is 10 + 2·3 = 16 pixels.
  const int margin = 10 + 2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1);
  int sum = 0;
  for (int c = 0; c < grid->columnCount(); ++c) {
    int widest = 0;
    for (int r = 0; r < grid->rowCount(); ++r)
      widest = std::max(widest, (r == 0 ? bold : metrics).horizontalAdvance(Cell(grid, r, c)));
    grid->setColumnWidth(c, widest + margin);
    // Only the first EditColumnCount columns count toward the returned width, leaving out MOD. and
    // DEL.
    if (c < EditColumnCount) sum += widest + margin;
  }
  // The edit grid is refitted whenever a level grid is measured.
  FitEditGrid(grid);
  return sum;
}

// The edit grid takes the widths of the grid it edits, wide enough for its own headers and
// for what it holds.
void TfrmLivelli::FitEditGrid(const QTableWidget* grid) {
  QFont boldFont = GridEdit->font();
  boldFont.setBold(true);
  const QFontMetrics bold(boldFont);
  const QFontMetrics metrics(GridEdit->font());
  const int margin = 10 + 2 * (GridEdit->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, GridEdit) + 1);
  for (int c = 0; c < EditColumnCount; ++c) {
    const int text =
        std::max(bold.horizontalAdvance(Cell(GridEdit, 0, c)), metrics.horizontalAdvance(Cell(GridEdit, 1, c)));
    // Each column takes the larger of the level grid's width and its own text plus the margin.
    GridEdit->setColumnWidth(c, std::max(grid->columnWidth(c), text + margin));
  }
}

void TfrmLivelli::WidenTo(int width) {
  // A cell of a broken file may be very wide: the window stays on its screen.
  if (const QScreen* s = screen()) width = std::min(width, s->availableGeometry().width());
  // The window only grows, never shrinks.
  if (width > this->width()) resize(width, height());
}

// ---- the grids ----

void TfrmLivelli::CommonGridMouseDown(QTableWidget* grid) { CurrentGrid = grid; }

void TfrmLivelli::CommonDblClick(QTableWidget* grid) {
  CurrentGrid = grid;
  const int c = grid->currentColumn();
  const int r = grid->currentRow();
  // A double click on the R or LIV header sorts by that column and flips its direction; on MOD. or
  // DEL. in a data row it edits or deletes that row; elsewhere it does nothing.
  if (r == 0 && (c == 0 || c == LevelColumn)) {
    QTableWidgetItem* header = grid->item(0, c);
    const bool descending = header->data(DescendingRole).toBool();
    SortGridByColumn(grid, c, descending);
    header->setData(DescendingRole, !descending);
  } else if (c == ColumnModify && r > 0) {
    EditRow(r);
  } else if (c == ColumnDelete && r > 0) {
    DeleteGridRow(r);
  }
}

void TfrmLivelli::SortGridByColumn(QTableWidget* grid, int column, bool descending) {
  std::vector<QStringList> rows;
  // Row 0 is passed along with the data, but only rows from 1 on are written back, so the headers
  // and their sort flags stay in place.
  for (int r = 0; r < grid->rowCount(); ++r) rows.push_back(RowTexts(grid, r));
  SortLevelRows(rows, column, descending);
  for (int r = 1; r < grid->rowCount(); ++r)
    for (int c = 0; c < grid->columnCount(); ++c) SetCell(grid, r, c, rows[static_cast<std::size_t>(r)][c]);
}

// Row 0 holds the headers: editing it starts an empty level, which "NEW" puts below them.
void TfrmLivelli::EditRow(int row) {
  if (!CurrentGrid || row < 0) return;
  // Copies the first EditColumnCount cells; for row 0 they are all empty.
  for (int c = 0; c < EditColumnCount; ++c) SetCell(GridEdit, 1, c, row > 0 ? Cell(CurrentGrid, row, c) : QString());
  // The last edit column, the date, is always replaced with the current time in ddmm hh.nn form.
  SetCell(GridEdit, 1, EditColumnCount - 1, QString::fromStdString(FormatDateTime("ddmm hh.nn", Now())));
  FitEditGrid(CurrentGrid);
  // Disables the upper panel until OK, NEW or Annulla closes the edit panel.
  editing_ = true;
  SetBackEnabled();
  pnlModify->show();
}

void TfrmLivelli::mnuNewClick(QAction* item) {
  if (!CurrentGrid) return;
  const int row = CurrentGrid->currentRow();
  // The action's object name chooses edit or delete; edit also accepts row 0, which opens an empty
  // level.
  if (item->objectName() == "mnuNew")
    EditRow(row);
  else if (row > 0)  // the header row stays
    DeleteGridRow(row);
}

void TfrmLivelli::BtnOKClick() {
  // Without a grid, or on row 0, nothing is written and the panel just closes.
  const int row = CurrentGrid ? CurrentGrid->currentRow() : -1;
  if (row > 0) {
    for (int c = 0; c < EditColumnCount; ++c)
      SetCell(CurrentGrid, row, c, c == AuthorColumn ? QString::fromStdString(UserName) : Cell(GridEdit, 1, c));
  }
  btnCancelClick();
}

void TfrmLivelli::btnNewClick() {
  if (CurrentGrid) {
    // Row 0 becomes 1, so the new row goes below the headers: when editing from the header, the
    // new row is inserted at row 1.
    const int row = std::max(CurrentGrid->currentRow(), 1);
    const int column = std::max(CurrentGrid->currentColumn(), 0);
    CurrentGrid->insertRow(row);
    CurrentGrid->setCurrentCell(row, column);
    // Fills the newly inserted empty row from the edit grid and closes the panel.
    BtnOKClick();
    return;
  }
  btnCancelClick();
}

void TfrmLivelli::btnCancelClick() {
  pnlModify->hide();
  editing_ = false;
  SetBackEnabled();
}

void TfrmLivelli::DeleteGridRow(int row) {
  if (!CurrentGrid) return;
  CurrentGrid->removeRow(row);
  pnlTop_->setFocus();
  // The row above becomes current: deleting row 4 leaves row 3 current, and deleting row 1 moves
  // to the header row.
  CurrentGrid->setCurrentCell(row == 0 || row == 1 ? 0 : row - 1, 0);
}

// ---- save, read back, upload ----

QTableWidget* TfrmLivelli::ActiveLevelGrid() const {
  const int i = PGLivelli->currentIndex();
  // Null when there is no tab, or when the tab's file never arrived and its slot stayed empty.
  return i >= 0 && static_cast<std::size_t>(i) < LevelGrids.size() ? LevelGrids[static_cast<std::size_t>(i)].data()
                                                                   : nullptr;
}

QTableWidget* TfrmLivelli::ActiveHeadGrid() const {
  const int i = PGLivelli->currentIndex();
  return i >= 0 && static_cast<std::size_t>(i) < HeadGrids.size() ? HeadGrids[static_cast<std::size_t>(i)].data()
                                                                  : nullptr;
}

QStringList TfrmLivelli::BuildLines() {
  QTableWidget* grid = ActiveLevelGrid();
  QTableWidget* head = ActiveHeadGrid();
  if (!grid || !head) return {};
  // Changes the grid: it is re-sorted by LIV with descending true, and the flag is reset so the
  // next header double click sorts the other way.
  SortGridByColumn(grid, LevelColumn, true);
  grid->item(0, LevelColumn)->setData(DescendingRole, false);
  QStringList lines;
  // Two head fields plus five bars give seven fields, as many as EditColumnCount.
  lines << CleanLevelCell(Cell(head, 0, 0)) + "|" + CleanLevelCell(Cell(head, 0, 1)) + "|||||";
  const double reference = LevelNumber(Cell(head, 0, 0));
  for (int r = 1; r < grid->rowCount(); ++r) {
    // The % column of every row is recomputed from its level against the number in the head grid's
    // first cell.
    SetCell(grid, r, PercentColumn, LevelPercent(LevelNumber(Cell(grid, r, LevelColumn)), reference));
    QStringList fields;
    // Only the first EditColumnCount cells are written, each passed through CleanLevelCell.
    for (int c = 0; c < EditColumnCount; ++c) fields << CleanLevelCell(Cell(grid, r, c));
    lines << fields.join('|');
  }
  return lines;
}

void TfrmLivelli::btnSaveClick() {
  if (busy_) return;
  SetButtons({cmdDownloadList, cmdScaricaLivelli, ListaLivelli, btnSave, btnLeggi}, false);
  if (QTableWidget* grid = ActiveLevelGrid()) {
    try {
      // Saved in TmpSavedFilesDir under the tab's file name, where Leggi da File looks for it.
      const fs::path path = LocalCopy(TmpSavedFilesDir, grid->toolTip().toStdString());
      RemoveFile(path);
      WriteLines(path, BuildLines());
    } catch (const std::exception& e) {
      // A failure is shown with the FTP error prefix; the buttons come back either way.
      ShowFtpError(e.what());
    }
  }
  SetButtons({cmdDownloadList, cmdScaricaLivelli, btnSave, btnLeggi}, true);
  // Upload is re-enabled only for an administrator.
  cmdUploadLivelli->setEnabled(IsAdmin);
}

void TfrmLivelli::btnLeggiClick() {
  if (busy_) return;
  SetButtons({cmdDownloadList, cmdScaricaLivelli, ListaLivelli, btnSave, btnLeggi}, false);
  QTableWidget* grid = ActiveLevelGrid();
  QTableWidget* head = ActiveHeadGrid();
  const Step done = [this] { SetButtons({cmdDownloadList, cmdScaricaLivelli, btnSave, btnLeggi}, true); };
  if (!grid || !head) {
    done();
    return;
  }
  const std::string name = grid->toolTip().toStdString();
  try {
    const fs::path path = LocalCopy(TmpSavedFilesDir, name);
    // A missing file shows a non-modal message that deletes itself when closed.
    if (!fs::exists(path)) {
      auto* box = new QMessageBox(QMessageBox::Information, windowTitle(),
                                  QString::fromStdString("Attenzione il file " + name + " non esiste!"),
                                  QMessageBox::Ok, this);
      box->setObjectName("msgNonEsiste");
      box->setAttribute(Qt::WA_DeleteOnClose);
      OpenOverOwnWindows(*box);
      done();
      return;
    }
    // The user's file is read off the GUI thread; the grids wait for it.
    BeginOperation();
    // The completion checks these, which become null if the grids are deleted while the read runs.
    QPointer<QTableWidget> g(grid), h(head);
    RunInBackground(
        this, [path](const std::atomic<bool>&) { return ReadLevelLines(path, "TfrmLivelli.btnLeggiClick"); },
        [this, g, h, done](QStringList lines, const std::string& error) {
          // Errors are only traced, not shown; done runs inside the finish step on both paths.
          EndOperation([&] {
            if (!error.empty()) {
              WriteTrace("TfrmLivelli.btnLeggiClick : " + error);
            } else if (g && h) {
              FillGrids(g, h, lines);
              WidenTo(AutoSizeColumns(g));
            }
            done();
          });
        });
  } catch (const std::exception& e) {
    WriteTrace(std::string("TfrmLivelli.btnLeggiClick : ") + e.what());
    done();
  }
}

void TfrmLivelli::cmdUploadLivelliClick() {
  if (busy_) return;
  SetButtons({cmdDownloadList, cmdScaricaLivelli, cmdUploadLivelli, btnSave, btnLeggi}, false);
  QTableWidget* grid = ActiveLevelGrid();
  // Not an administrator, or no downloaded tab: the buttons come back and nothing is sent.
  if (!IsAdmin || !grid) {
    FinishUpload();
    return;
  }
  const std::string name = grid->toolTip().toStdString();
  // The upper panel, tabs included, stays disabled while busy, so BuildLines below still works on
  // the tab whose name was taken here.
  BeginOperation();
  const Step end = [this] { EndOperation([this] { FinishUpload(); }); };
  DisconnectStep([this, end, name] {
    ConnectStep(
        [this, end, name] {
          Ftp([this](auto done) { FTP->ChangeDir(TxtFolder, this, done); },
              [this, end, name](const net::FtpReply&) {
                const fs::path local = LocalCopy(DownloadDir, name);
                RemoveFile(local);
                // The file is built from the active grid into DownloadDir, then uploaded under the
                // same name into TxtFolder.
                WriteLines(local, BuildLines());
                Ftp([this, local, name](auto done) { FTP->Upload(local, name, this, done); },
                    [end](const net::FtpReply&) { end(); }, end);
              },
              end);
        },
        end);
  });
}

// Runs on success and failure alike; upload comes back only for an administrator.
void TfrmLivelli::FinishUpload() {
  SetButtons({cmdDownloadList, cmdScaricaLivelli, btnSave, btnLeggi}, true);
  cmdUploadLivelli->setEnabled(IsAdmin);
}

}  // namespace qv
