#pragma once
// What the two daily-comparison symbol pickers share: the instruments frame on the left,
// the benchmark frame on the right, the category lists above them, the dates, the window
// title, OK and cancel. Application-modal without a nested event loop: Execute hands the
// result to a completion call.

#include <QPointer>
#include <functional>

#include "ChartRecords.h"
#include "TDAV_BaseForm.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGridLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace qv {

class TfraListaQorv;

class TfrmListDailyBase : public TDAV_BaseForm {
  Q_OBJECT
 public:
  // The time of day every picked date carries: the date controls change only the day.
  static constexpr DateTime PickedTimeOfDay = (21 * 3600 + 27 * 60 + 49.5) / 86400.0;
  static constexpr int AllCategories = 13;

  ~TfrmListDailyBase() override;

  TfraListaQorv* fraListaTitoli;
  TfraListaQorv* fraBenchMark;
  QComboBox* cmbTitDisp;
  QComboBox* cmbTitDispBench;
  QLabel* lblDtFrom;
  QDateEdit* dtFrom;
  QDateEdit* dtTo;
  QCheckBox* chkDtToday;
  QLineEdit* edtTitoloFinestra;
  QPushButton* btnOk;
  QPushButton* btnSave;  // the cancel button

  // The record OK builds; empty until then.
  const TDailyPercInfo& Info() const { return info_; }
  bool Confirmed() const { return confirmed_; }

  void cmbTitDispChange();
  void cmbTitDispBenchChange();
  void fraBenchMarkbtnAddClick(QPushButton* Sender);
  void fraBenchMarklstTitDispDblClick();
  void fraBenchMarklstTitSelDblClick();
  void btnOkClick();

  virtual bool ValidateSelection() const = 0;
  // OK follows the selection after every move in the lists.
  void UpdateOkButton();

 signals:
  // The picker closed: with OK (true) or otherwise.
  void Finished(bool ok);

 protected:
  explicit TfrmListDailyBase(const char* name, const char* caption, const char* titlePrefix, QWidget* parent);

  // The list text of one master entry.
  static QString EntryText(const TRecSymbol& s);
  // Fills a side's available list with the entries of the chosen category; skipSelected
  // leaves out those that side's selected list already holds.
  static void FillSide(QListWidget* available, const QListWidget* selected, int category, bool skipSelected);
  void FillCategoryCombos();
  void FillSymbolLists();
  virtual bool SkipSelectedOnCategoryChange() const = 0;
  virtual void StoreSelection() = 0;
  virtual void PresetFromInfo(const TDailyPercInfo& Info) = 0;
  // The end of Create, after the lists are filled.
  void CreateSteps();
  // The window title in its field, from its start.
  void ShowTitle(const QString& title);

  // Picked dates: the day of the control and the controls' time of day.
  static DateTime PickedDate(const QDateEdit* edit);
  static void SetDay(QDateEdit* edit, DateTime day);
  // The entries of a list without the suffix, and as they are, into the record.
  static std::string WithoutSuffix(const std::string& text);
  // A preset entry moved or copied from a side's available list when it holds exactly it.
  static bool PresetEntry(QListWidget* available, QListWidget* target, const QString& text, bool copy);
  void StoreCommon(std::uint8_t op);

  // Where the subclasses put their own controls between the frames and the bottom panel.
  QGridLayout* body_;
  TDailyPercInfo info_;

  void closeEvent(QCloseEvent* event) override;
  // Execute for both pickers, with the picker just created: presets it from Info when Info
  // has an Analyses list and shows it where every dialog of the main window opens (the
  // caller's ALeft, ATop are not used). On OK, Info is replaced by
  // the new record (two new lists) and Done(true) runs; otherwise Info stays as it was and
  // Done(false) runs. Nothing reaches a Caller that has gone away.
  static void Run(TfrmListDailyBase* picker, TDailyPercInfo& Info, int ALeft, int ATop, QObject* Caller,
                  std::function<void(bool)> Done);

 private:
  bool confirmed_ = false;
  bool finished_ = false;
};

}  // namespace qv
