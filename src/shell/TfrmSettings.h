#pragma once
// The settings dialog: a tree of pages on the left, the page on display on the right and
// "Salva" below, which asks that page to save itself. Application-modal without a nested
// event loop: whoever opens it learns of its close through Closed.

#include <functional>

#include "TDAV_BaseForm.h"

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace qv {

class TfraSettingsBase;

class TfrmSettings : public TDAV_BaseForm {
  Q_OBJECT
 public:
  enum Page { ProfiloPage = 0, AllarmiPage, ListaSinotticoPage, GraficiLineariPage, GraficiBarrePage, RolloverPage };
  static constexpr int PageCount = 6;

  explicit TfrmSettings(QWidget* parent = nullptr);
  ~TfrmSettings() override;

  void TreeView1Change(QTreeWidgetItem* Node);
  void ShowPage(int PageNumber);
  void btnSaveClick();
  TfraSettingsBase* HostedPage() const { return page_; }

  QTreeWidget* TreeView1;
  QWidget* pnlFrames;
  QPushButton* btnSave;

 signals:
  void Closed();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  TfraSettingsBase* page_ = nullptr;
  bool closed_ = false;
};

// "Settings" of the main window and of every chart window: opens a new dialog; once it is
// closed the main window's profile logout timer follows LogoutEnable. Returns the dialog.
TfrmSettings* ShowSettingsDialog();

}  // namespace qv
