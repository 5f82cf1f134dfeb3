#pragma once
// The shared price levels ("LIVELLI"): the level files of the FTP folder
// BaseHttp + "livelli/txt", downloaded into one tab each (a header grid with the
// reference price and title, a level grid), edited, sorted, saved to and read back from
// TmpSavedFilesDir, and uploaded by an administrator. Administrators are the identifiers
// of BaseHttp + "livelli/admin/amministratorilivelli.txt", matched against the first
// command-line argument; the server's write rights are what really guards the folder.
//
// Every server operation runs off the GUI thread as a chain of FTP steps: the disconnect
// step, connect, then its own steps; the first failure shows
// "Errore Connessione server FTP: ..." in stErrore and ends the chain. While a chain runs
// the list, the buttons and the tabs are disabled. Closing the window cancels the
// transfer under way; nothing reaches the window afterwards.

#include <QPointer>

#include <functional>
#include <string>
#include <vector>

#include "LevelFile.h"
#include "TDAV_BaseForm.h"
#include "net/FtpClient.h"

class QAction;
class QCheckBox;
class QLabel;
class QListWidget;
class QMenu;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QWidget;

namespace qv {

class TfrmLivelli : public TDAV_BaseForm {
  Q_OBJECT
 public:
  static constexpr const char* AdminFileName = "amministratorilivelli.txt";

  explicit TfrmLivelli(QWidget* parent = nullptr);
  ~TfrmLivelli() override;

  // The limits of the FTP clients of windows created afterwards (tests shorten them).
  static void SetFtpLimits(const net::NetLimits& limits);
  static net::NetLimits FtpLimits();

  void FormCreate() override;

  void cmdDownloadListClick();
  void ListaLivelliClick();
  // "Seleziona Tutti" or "Deseleziona Tutti".
  void mnuListSelectAllClick(QAction* item);
  void cmdScaricaLivelliClick();
  void cmdUploadLivelliClick();
  void btnSaveClick();
  void btnLeggiClick();
  // The grid's current cell: sort by "R" or "LIV", edit ("MOD.") or delete ("DEL.").
  void CommonDblClick(QTableWidget* grid);
  void CommonGridMouseDown(QTableWidget* grid);
  // "New/Modify ..." or "Delete ..." on CurrentGrid's current row.
  void mnuNewClick(QAction* item);
  void BtnOKClick();
  void btnNewClick();
  void btnCancelClick();

  // A server operation is under way.
  bool Busy() const { return busy_; }
  // The list and its buttons.
  QWidget* pnlTop() const { return pnlTop_; }

  std::string AdminFolder;
  std::string TxtFolder;
  std::vector<std::string> LevelFiles;
  std::vector<QPointer<QTableWidget>> LevelGrids;
  std::vector<QPointer<QTableWidget>> HeadGrids;
  QPointer<QTableWidget> CurrentGrid;
  std::vector<TAdminInfo> Admins;
  std::string UserName;
  bool IsAdmin = false;

  QListWidget* ListaLivelli = nullptr;
  QMenu* PopList = nullptr;
  QPushButton* cmdDownloadList = nullptr;
  QCheckBox* checkPassivo = nullptr;
  QLabel* pnlUser = nullptr;
  QPushButton* btnSave = nullptr;
  QPushButton* btnLeggi = nullptr;
  QPushButton* cmdScaricaLivelli = nullptr;
  QPushButton* cmdUploadLivelli = nullptr;
  QTabWidget* PGLivelli = nullptr;
  QWidget* pnlModify = nullptr;
  QTableWidget* GridEdit = nullptr;
  QPushButton* btnNew = nullptr;
  QPushButton* BtnOK = nullptr;
  QPushButton* btnCancel = nullptr;
  QProgressBar* ProgressBar = nullptr;
  QLabel* stErrore = nullptr;
  QMenu* popGrid = nullptr;
  net::FtpClient* FTP = nullptr;

 signals:
  // A server operation ended, whatever its outcome.
  void OperationFinished();

 private:
  using Step = std::function<void()>;
  void BuildForm();
  QWidget* BuildTopPanel();
  void SetupEditGrid();
  void ConfigureFtp();

  // The chain of one server operation.
  void BeginOperation();
  void EndOperation(const Step& finish);
  void DisconnectStep(const Step& next);
  void ConnectStep(const Step& next, const Step& fail);
  // Runs one FTP operation: next with its reply on success, else the error and fail.
  void Ftp(const std::function<void(net::FtpClient::Done)>& start, std::function<void(const net::FtpReply&)> next,
           Step fail);
  void ShowFtpError(const std::string& message);

  void LoadAdministrators();
  void BuildLevelTabs();
  void DownloadLevel(std::size_t index, int* widest, Step fail);
  void FinishDownload(int widest);
  void FinishUpload();

  QTableWidget* NewHeadGrid(QWidget* tab);
  QTableWidget* NewLevelGrid(QWidget* tab, const std::string& fileName);
  void FillGrids(QTableWidget* levels, QTableWidget* head, const QStringList& lines);
  // The sum of the widths of columns 0..6.
  int AutoSizeColumns(QTableWidget* grid);
  void FitEditGrid(const QTableWidget* grid);
  void WidenTo(int width);
  void EditRow(int row);
  void DeleteGridRow(int row);
  void SortGridByColumn(QTableWidget* grid, int column, bool descending);
  // The lines of the active tab; empty when it has no grids. Sorts the grid by "LIV"
  // descending and writes the "%" cells. Throws for a text that is no number or a
  // reference of 0.
  QStringList BuildLines();
  // The active tab's level grid, or null for a tab without grids.
  QTableWidget* ActiveLevelGrid() const;
  QTableWidget* ActiveHeadGrid() const;
  void SetBackEnabled();
  void SetButtons(std::initializer_list<QWidget*> widgets, bool enabled);

  QWidget* pnlBack_ = nullptr;
  QWidget* pnlTop_ = nullptr;
  net::FtpAccount account_;
  bool busy_ = false;
  bool editing_ = false;
};

}  // namespace qv
