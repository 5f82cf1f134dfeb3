#pragma once
// The server-analysis chooser "Selezione Grafico": instruments from the list the analysis
// server publishes and any of the 13 kinds of server analysis. On OK it fills Result; the
// command that showed it opens one chart window per instrument and kind. Modal, but
// without a nested event loop: the result comes with the Finished signal. The instrument
// list is fetched off the GUI thread while the dialog is already up.

#include <string>
#include <vector>

#include "GStyle.h"
#include "TDAV_BaseForm.h"

class QAction;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPushButton;

namespace qv {

class TServerDownload;

// The chooser's result.
struct TRecPassTo {
  std::vector<std::string> Titoli;      // the ticked instrument lines, in list order
  std::vector<std::int32_t> TipiAnalisi;  // the ticked kinds (1 to 13), in list order
};

inline constexpr int AnalysisKindCount = 13;
// The chart style an analysis kind opens; 0 for a number that is no kind.
GStyle AnalysisToGStyle(int number);
// The text of a kind in the chooser's list; empty for a number that is no kind.
const char* AnalysisKindText(int number);
// Kinds 1, 2, 3, 9, 10, 11 and 12 concern one instrument each.
bool AnalysisNeedsInstrument(int number);
// The styles opened at most once per command whatever the number of instruments.
bool OnceOnlyAnalysisStyle(GStyle style);

class TfrmSelectGraphServer : public TDAV_BaseForm {
  Q_OBJECT

 public:
  enum Result { Aborted = 0, Confirmed = 1 };

  explicit TfrmSelectGraphServer(QWidget* parent = nullptr);
  ~TfrmSelectGraphServer() override;

  QListWidget* CheckListTitoli;
  QLabel* stTitoliStale;  // since when the list is old; hidden while it is the server's
  QListWidget* CheckListTipoAnalisi;
  QPushButton* cmdOk;
  QPushButton* BitBtn1;  // "Annulla"
  QMenu* PopItems;
  QAction* mnupop_Selectall;    // tag 0
  QAction* mnupop_DeSelectAll;  // tag 1

  TRecPassTo Result;  // filled on OK only

  void FormCreate() override;
  void UpdateInputState() override;
  void DownloadSymbolList();
  void CheckListTitoliClick();
  void CheckListTipoAnalisiClick();
  // Ticks (tag 0) or unticks (tag 1) every enabled item of the list.
  void mnupop_SelectallClick(QListWidget* list, int tag);
  // The fetch of the instrument list while it lasts.
  TServerDownload* ListDownload() const { return download_; }

 signals:
  // The dialog closed with OK (Confirmed) or "Annulla" (Aborted).
  void Finished(int result);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void BuildForm();
  void FillInstruments(const std::vector<std::string>& lines);
  void Close(int result);
  static std::vector<QListWidgetItem*> Ticked(QListWidget* list);

  TServerDownload* download_ = nullptr;
  bool closedWithResult_ = false;
};

// The chooser while it is up; null otherwise.
extern TfrmSelectGraphServer* frmSelectGraphServer;

}  // namespace qv
