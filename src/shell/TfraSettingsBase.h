#pragma once
// The base of the settings dialog's pages: a frame that fills its controls from the
// current profile and writes them back. Each page keeps its keys in the profiles file and
// the matching CurProfile fields in step, so that a save takes effect without a restart.

#include <QFrame>
#include <QLabel>
#include <QToolButton>
#include <string>

namespace qv {

class IniFile;

class TfraSettingsBase : public QFrame {
  Q_OBJECT
 public:
  explicit TfraSettingsBase(QWidget* parent = nullptr);

  virtual void LoadSettings() {}
  virtual void SaveSettings() {}

  // The help picture of the pages that have one; null on the others.
  QToolButton* Image11 = nullptr;

  // The save outcomes every page shows.
  static constexpr const char* SavedText = "Salvataggio andato a buon fine";
  static constexpr const char* NotSavedText = "Salvataggio non riuscito";

 protected:
  // The grey title strip across the top.
  QLabel* AddTitleStrip(const char* text);
  // The small help picture at the top left: a click shows help topic tag.
  QToolButton* AddHelpPicture(int tag, const char* hint);
  void Image11Click();

  // The current profile's section of the profiles file, read whole; a file that exists
  // but cannot be read throws, so that a save never replaces it with an empty one.
  static IniFile LoadProfiles();
  static bool SaveProfiles(const IniFile& ini);
  static std::string Section();
  // Runs a save: an exception shows the red "Salvataggio non riuscito :" and its message.
  template <class F>
  static void GuardedSave(F&& save);
  static void ReportSave(bool success);
};

}  // namespace qv

#include "util/Reports.h"

template <class F>
void qv::TfraSettingsBase::GuardedSave(F&& save) {
  try {
    save();
  } catch (const std::exception& e) {
    ShowStatusMessage(0, std::string(NotSavedText) + " :" + e.what());
  }
}
