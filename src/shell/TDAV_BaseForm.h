#pragma once
// The base of the program's own windows (main window, chart window, choosers, settings
// and the other dialogs): the common main menu, caption translation from the language
// files, the multi- or single-document layout, input validation by colour and the
// profile menus.
//
// A derived window builds its components in its constructor, sets Tag (and FormNumber
// when it has its own language file) and then calls FormCreate() as its last step.

#include <QMainWindow>
#include <memory>
#include <string>

class QAction;
class QMdiArea;
class QMenu;
class QMessageBox;

namespace qv {

class IniFile;

class TDAV_BaseForm : public QMainWindow {
  Q_OBJECT
 public:
  explicit TDAV_BaseForm(QWidget* parent = nullptr);
  ~TDAV_BaseForm() override;

  int Tag = 0;
  bool CanResize = true;
  // Keeps its own style in either layout; set before FormCreate.
  bool KeepFormStyle = false;
  std::string LanguageSection;
  // Number of the language file; 0 unless set (from Tag) before FormCreate.
  int FormNumber = 0;

  // Hooks, in the order the windows know them.
  virtual void FormCreate();
  virtual void UpdateInputState() {}
  virtual bool ValidateInputs();
  virtual void AfterUpdateMenus() {}
  virtual void SourceStateChanged(bool connected) {}
  virtual void CustomNotify(int what, int value) {}
  virtual void AfterResubscribe() {}

  // Loads the language file of this window and sets the captions it names.
  void Translate();
  // "ITA", "ENG", "FRA" or "DEU" choose LanguageCode; any text becomes LanguageSection.
  void SetLanguage(const std::string& text);
  // SDIMode := text is not "MDI".
  static void SetFormStyleText(const std::string& text);
  // Places the window for the profile's layout (multi- or single-document).
  void ApplyFormStyle();
  bool ValidateEdits();
  bool ValidateLists();
  // One combo box or list box: chosen or not, coloured as ValidateLists colours it.
  static bool ValidateList(QWidget* list);
  void ClearInputs();
  // Hides every top-level menu but the first ("Amministrazione").
  void HideMainMenuItems();
  // Writes the current captions into the language file, section "ITA".
  bool GenerateDictionary();
  bool FormCanResize() const { return CanResize; }

  // The profile menus as opening "Amministrazione" builds them.
  void RebuildProfileMenus();
  // A click on a profile menu item: Tag 99 changes profile, any other saves as.
  void ProfileMenuClick(QAction* item);
  // "Save Profile ...": a failure is told in the box below.
  void SaveProfileFromMenu();
  // The two profile steps once the questions are answered.
  void ChangeProfile(const std::string& name, bool saveCurrent);
  void SaveProfileAsNamed(const std::string& name);
  // After a change or a save as: the titles name CurProfile.Nome and the next start offers it.
  void NameProfileInUse();

  // The box that tells a trader that the profile was not saved (why: failure) and what
  // they can do now (next), over every window of the program; deletes itself when closed.
  QMessageBox* OpenSaveFailedBox(const std::string& failure, const QString& next);

  QMenuBar* MainMnu() const { return menuBar(); }
  // The main window (class TfrmMain) among the open windows; nullptr when none.
  static TDAV_BaseForm* MainForm();
  bool IsMainForm() const;
  // The MDI area of this window (the main window's central widget), if any.
  QMdiArea* FormMdiArea() const;
  // The window in front of the others, also of a maximised one, and the active one: the
  // trader sees what a command opened.
  void BringToFront();
  void setVisible(bool visible) override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void FormClose();
  // The text of key in this window's language file and section; def when there is none.
  std::string LanguageText(const std::string& key, const std::string& def) const;
  // A named menu item (Tag in its data) and a named menu, for the windows' own menus.
  static QAction* AddItem(QMenu* menu, const char* name, const char* caption, int tag = 0);
  static QMenu* AddMenu(QWidget* parent, const char* name, const char* caption);

 private:
  void BuildMainMenu();
  void BuildWindowActions(QMenu* menu);
  void LanguageItemClick(QAction* item);
  void AskForNewProfileName();
  void ApplyMultiDocument();
  // The control of this window that takes the keyboard focus; frame when none does.
  QWidget* FocusTarget(QWidget* frame);
  void ApplySingleDocument();
  template <class F>
  void ForEachOwned(F&& f) const;

  std::unique_ptr<IniFile> LanguageFile;
};

}  // namespace qv
