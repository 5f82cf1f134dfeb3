#pragma once
// The profile operations that the windows' profile menus call. TProfileOperations is
// the program's own; tests and the start-up may put another behind ProfileOperations().

#include <string>

namespace qv {

class IProfileOperations {
 public:
  virtual ~IProfileOperations() = default;
  // Saves the current profile: main-window placement, the open chart windows and their
  // list; reports its outcome by status message, a failure in the trace too. Returns the
  // failure as reported, empty when saved (or when there is no profile to save).
  virtual std::string SaveProfile() = 0;
  // Copies the current profile under Name, with its folder and window geometry, whole or
  // not at all; tells its one outcome by status message, a failure in the trace too.
  virtual bool SaveProfileAs(const std::string& Name) = 0;
  // Closes every chart window.
  virtual void CloseAllGraphs() = 0;
  // Reads the keys of section CurProfile.Nome of the profiles file, then reopens the
  // profile's chart windows. Throws on a key value that does not convert.
  virtual void LoadProfile() = 0;
};

class TProfileOperations : public IProfileOperations {
 public:
  std::string SaveProfile() override;
  bool SaveProfileAs(const std::string& Name) override;
  void CloseAllGraphs() override;
  void LoadProfile() override;
};

// The operations in use (the program's own unless replaced).
IProfileOperations& ProfileOperations();
// nullptr restores the program's own.
void SetProfileOperations(IProfileOperations* ops);
// The replacement in use; nullptr while the program's own are.
IProfileOperations* InstalledProfileOperations();

// The restorer of the profile's chart windows with its restore timer.
void CreateTimerClass();
// Shows or hides the help panels of every chart window.
void ShowHelpPanels(bool show);

}  // namespace qv
