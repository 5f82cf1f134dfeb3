/*
 * Forwards chart frames' requests: alarm editors and information windows are created per call, and
 * chart windows open through TfrmContainer under the main window. Data, lists, help and the market
 * navigator go through DataWindow(), frmHelp and the windows' Execute functions.
 */
#include "TFrameShell.h"

#include "ProfileLayout.h"
#include "TDAV_BaseForm.h"
#include "TfrmAdditonalInfo.h"
#include "TfrmAllarmi.h"
#include "TfrmListToShow.h"
#include "TfrmMarketNavigator.h"
#include "TfrmShowData.h"
#include "TfrmContainer.h"
#include "TfrmHelp.h"
#include "TfrmMain.h"

namespace qv {

// Qualified with qv:: so the call reaches the free function rather than this member.
std::string TFrameShell::MakeWindowKey(std::int32_t Style) { return qv::MakeWindowKey(Style); }

void TFrameShell::EditChartAlarms(const std::string& Key, std::function<void()> Saved) {
  auto* editor = new TfrmAllarmi();
  editor->setWindowModality(Qt::ApplicationModal);
  editor->LoadChartAlarms(Key);
  // Saved is moved into the handler and runs only on acceptance, and only when it is set; a
  // rejected editor calls nothing.
  QObject::connect(editor, &QDialog::accepted, editor, [Saved = std::move(Saved)] {
    if (Saved) Saved();
  });
  editor->show();  // modal without a nested event loop; open() would make it window-modal
}

void TFrameShell::OpenChartWindow(const TSelectedGraph& Request,
                                  const std::function<void(IChartWindow&, TfraGBase*)>& Place) {
  TfrmContainer::Open(Request, TDAV_BaseForm::MainForm(), true, [&Place](TfrmContainer& window) {
    // Place receives the new window and its first frame, or nullptr when the window holds no
    // frames.
    if (Place) Place(window, window.Frames.empty() ? nullptr : window.Frames[0]);
  });
  // UpdateMenuWindows runs only when the main form is a TfrmMain.
  if (auto* main = qobject_cast<TfrmMain*>(TDAV_BaseForm::MainForm())) main->UpdateMenuWindows();
}

void TFrameShell::ShowAdditionalInfo(const std::string& Caption, const std::vector<std::string>& Lines) {
  std::string text;
  // Every line ends with a newline, e.g. {"a","b"} becomes "a\nb\n".
  for (const std::string& line : Lines) text += line + "\n";
  auto* info = new TfrmAdditonalInfo(TDAV_BaseForm::MainForm());
  info->ShowInfo(Caption, text);
  info->show();
}

void TFrameShell::ShowList(const std::vector<std::string>& Lines, const std::string& Caption, int Width) {
  TfrmListToShow::Execute(&Lines, Caption, Width);
}

void TFrameShell::ShowHelp(std::int32_t Id, const std::string& Document) {
  // Without a help window the request is dropped.
  if (!frmHelp) return;
  frmHelp->ShowHelp(Id, Document);
  frmHelp->show();
  frmHelp->raise();
}

}  // namespace qv

namespace qv {

void TFrameShell::ShowMarketNavigator(const std::string& Caption, const std::vector<std::string>& Lines) {
  RecValues none;
  // An empty format and a default RecValues are passed, whereas ShowMarketNavigatorRows passes the
  // caller's.
  TfrmMarketNavigator::Execute(Caption, Lines, "", none);
}

void TFrameShell::ShowMarketNavigatorRows(const std::string& Caption, const std::vector<std::string>& Lines,
                                          const std::string& Format, RecValues& Values) {
  TfrmMarketNavigator::Execute(Caption, Lines, Format, Values);
}

void TFrameShell::ShowData(const std::string& Caption, const std::string& Names, const std::string& Values) {
  TfrmShowData* window = DataWindow();
  window->ShowValues(Caption, Names, Values);
  window->show();
}

}  // namespace qv
