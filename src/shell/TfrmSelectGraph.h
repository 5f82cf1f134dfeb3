#pragma once
// The chart chooser "Selezione Grafico": a chart style, an instrument of the master, the
// dates of the dated styles and live or offline replay. On OK it fills the global chart
// request SelectedGraph; the command that showed it opens the window. Modal, but without
// a nested event loop: the result comes with the Finished signal.

#include <QDateEdit>
#include <QTimeEdit>

#include "MarketRecords.h"
#include "TDAV_BaseForm.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTreeWidget;
class QTreeWidgetItem;

namespace qv {

class TfrmSelectGraph : public TDAV_BaseForm {
  Q_OBJECT

 public:
  enum Result { Aborted = 0, Confirmed = 1 };
  // The styles that need no instrument.
  static bool NeedsNoInstrument(int style);

  explicit TfrmSelectGraph(QWidget* parent = nullptr);
  ~TfrmSelectGraph() override;

  int ChosenStyle = 2;
  int ContractType = 2;
  int OfflineChoice = 0;
  DateTime MaxEndDate = 0;

  QTreeWidget* TreeViewGStyle;
  QWidget* pnlTipoAnalisi;
  QRadioButton* optRealtime;
  QRadioButton* OptOffline;
  QDateEdit* DtHistD;
  QTimeEdit* dtHistT;
  QLineEdit* edtAddDays;  // the text part of UpDown1
  QSpinBox* UpDown1;
  QWidget* PanelIsto;
  QLabel* lblDataInizio;
  QDateEdit* DtmStart;
  QDateEdit* DtmEnd;
  QComboBox* cmbAccType;
  QLabel* stWarning;
  QListWidget* lstTipoTit;
  QListWidget* lstTitolo;
  QPushButton* BitBtn1;
  QPushButton* cmdOk;

  void FormCreate() override;
  void UpdateInputState() override;
  void TreeViewGStyleChange(QTreeWidgetItem* Node);
  void lstTipoTitClick();
  void lstTitoloClick();
  void optRealtimeClick(QRadioButton* Sender);
  void DtmStartChange();
  void DtHistDChange();
  void dtHistTChange();
  void cmdOkClick(QPushButton* Sender);
  void FillSymbolList();
  void FillContractTypes();
  void ExpandAllNodes();
  void SetDefaultEndDate(int Style);
  void FillAccTypes();
  // The tree's node of a style; null when the chooser does not offer it.
  QTreeWidgetItem* NodeOf(int style) const;

 signals:
  // The dialog closed with OK (Confirmed) or "Annulla" (Aborted).
  void Finished(int result);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildForm();
  bool closedWithResult_ = false;
};

}  // namespace qv
