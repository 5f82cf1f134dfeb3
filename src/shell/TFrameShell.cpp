#include "TFrameShell.h"

#include "ProfileLayout.h"
#include "TDAV_BaseForm.h"
#include "TfrmAllarmi.h"
#include "TfrmContainer.h"
#include "TfrmMain.h"

namespace qv {

std::string TFrameShell::MakeWindowKey(std::int32_t Style) { return qv::MakeWindowKey(Style); }

void TFrameShell::EditChartAlarms(const std::string& Key, std::function<void()> Saved) {
  auto* editor = new TfrmAllarmi();
  editor->setWindowModality(Qt::ApplicationModal);
  editor->LoadChartAlarms(Key);
  QObject::connect(editor, &QDialog::accepted, editor, [Saved = std::move(Saved)] {
    if (Saved) Saved();
  });
  editor->show();  // modal without a nested event loop; open() would make it window-modal
}

void TFrameShell::OpenChartWindow(const TSelectedGraph& Request,
                                  const std::function<void(IChartWindow&, TfraGBase*)>& Place) {
  TfrmContainer::Open(Request, TDAV_BaseForm::MainForm(), true, [&Place](TfrmContainer& window) {
    if (Place) Place(window, window.Frames.empty() ? nullptr : window.Frames[0]);
  });
  if (auto* main = qobject_cast<TfrmMain*>(TDAV_BaseForm::MainForm())) main->UpdateMenuWindows();
}

void TFrameShell::ShowAdditionalInfo(const std::string&, const std::vector<std::string>&) {}

void TFrameShell::ShowList(const std::vector<std::string>&, const std::string&, int) {}

}  // namespace qv
