#include "TDAV_BaseForm.h"

#include "TfrmSettings.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QResizeEvent>
#include <QTabWidget>
#include <algorithm>
#include <typeinfo>

#include "DialogPlacement.h"
#include "MdiArrange.h"
#include "ProfileKeys.h"
#include "ProfileOperations.h"
#include "ProgramTitle.h"
#include "TfrmSettings.h"
#include "app/Globals.h"
#include "util/Ini.h"
#include "util/Reports.h"
#include "util/Text.h"
#include "util/Trace.h"

namespace qv {

namespace {

constexpr const char* LanguageNames[] = {"ITA", "ENG", "FRA", "DEU"};
constexpr int SdiHeight = 80;
constexpr int ChangeProfileTag = 99;
constexpr QRgb InputOk = 0xFFFFFF;
constexpr QRgb InputMissing = 0xFFFF00;  // yellow

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

int TagOf(const QAction* a) { return a->data().toInt(); }

// The classes whose captions the language files translate: exactly these, not the
// classes derived from them (with or without a meta-object of their own).
template <class T>
bool IsExactly(const QObject* o) {
  return typeid(*o) == typeid(T);
}

void SetCaption(QObject* o, const QString& text) {
  if (IsExactly<QPushButton>(o))
    static_cast<QPushButton*>(o)->setText(text);
  else if (IsExactly<QLabel>(o))
    static_cast<QLabel*>(o)->setText(text);
  else if (IsExactly<QAction>(o))
    static_cast<QAction*>(o)->setText(text);
  else if (IsExactly<QMenu>(o))
    static_cast<QMenu*>(o)->setTitle(text);
}

QString CaptionOf(const QObject* o) {
  if (IsExactly<QPushButton>(o)) return static_cast<const QPushButton*>(o)->text();
  if (IsExactly<QLabel>(o)) return static_cast<const QLabel*>(o)->text();
  if (IsExactly<QAction>(o)) return static_cast<const QAction*>(o)->text();
  if (IsExactly<QMenu>(o)) return static_cast<const QMenu*>(o)->title();
  return {};
}

bool IsCaptioned(const QObject* o) {
  return IsExactly<QPushButton>(o) || IsExactly<QLabel>(o) || IsExactly<QAction>(o) || IsExactly<QMenu>(o);
}

void SetInputColour(QWidget* w, QRgb colour) {
  QPalette p = w->palette();
  p.setColor(QPalette::Base, QColor(colour));
  w->setPalette(p);
  w->update();
}

bool IsDialogStyle(const QWidget* w) {
  const Qt::WindowType type = w->windowType();
  return type == Qt::Dialog || type == Qt::Tool || type == Qt::Sheet;
}

constexpr const char* ProfileNameProperty = "profileName";

// A title that names a profile: the main window's since the profile was chosen, and that
// of any window a profile menu was used in.
bool NamesAProfile(const QString& title) {
  return title.startsWith(QString(ProgramTitle) + " ") && title.endsWith(']') && title.contains('[');
}

}  // namespace

TDAV_BaseForm::TDAV_BaseForm(QWidget* parent) : QMainWindow(parent) { BuildMainMenu(); }

QAction* TDAV_BaseForm::AddItem(QMenu* menu, const char* name, const char* caption, int tag) {
  QAction* a = menu->addAction(QString::fromUtf8(caption));
  a->setObjectName(name);
  a->setData(tag);
  return a;
}

QMenu* TDAV_BaseForm::AddMenu(QWidget* parent, const char* name, const char* caption) {
  auto* m = new QMenu(QString::fromUtf8(caption), parent);
  m->setObjectName(name);
  return m;
}

TDAV_BaseForm::~TDAV_BaseForm() {
  // A window deleted directly takes its MDI frame along. While the frame itself is being
  // destroyed (and deletes this window) it no longer casts to a frame, so nothing happens.
  if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) sub->deleteLater();
}

// Components owned by this window, in creation order, without those of other windows
// that sit inside it (the chart windows in the main window's MDI area).
template <class F>
void TDAV_BaseForm::ForEachOwned(F&& f) const {
  std::vector<QObject*> stack;
  const QObjectList& top = children();
  for (auto it = top.rbegin(); it != top.rend(); ++it) stack.push_back(*it);
  while (!stack.empty()) {
    QObject* o = stack.back();
    stack.pop_back();
    if (qobject_cast<TDAV_BaseForm*>(o)) continue;
    f(o);
    const QObjectList& kids = o->children();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(*it);
  }
}

void TDAV_BaseForm::BuildMainMenu() {
  QMenuBar* bar = menuBar();
  bar->setObjectName("MainMnu");

  QMenu* admin = AddMenu(bar, "mnuAdmin", "Amministrazione");
  QAction* dict = AddItem(admin, "mnuGeneraDizionario", "Genera dizionario");
  QMenu* lang = AddMenu(admin, "mnuTraduci", "Cambia lingua");
  for (const char* code : LanguageNames) {
    const std::string name = std::string("mnu") + code;
    QAction* a = AddItem(lang, name.c_str(), code);
    connect(a, &QAction::triggered, this, [this, a] { LanguageItemClick(a); });
  }
  admin->addMenu(lang);
  QAction* settings = AddItem(admin, "mnuSettings", "Settings");
  AddItem(admin, "mnuSuoni", "Sounds");
  admin->addSeparator();
  QAction* save = AddItem(admin, "mnuSaveProfile", "Save Profile ...");
  QMenu* saveAs = AddMenu(admin, "mnuSaveProfileAs", "Save Profile As ...");
  saveAs->menuAction()->setData(1);
  admin->addMenu(saveAs);
  admin->addMenu(AddMenu(admin, "mnuChangeProfile", "Change Profile ..."));
  admin->addSeparator();
  QAction* esci = AddItem(admin, "mnuEsci", "C&lose");
  bar->addMenu(admin);

  QMenu* acc = AddMenu(bar, "mnuAccelerazioni", "Accelerazioni");
  AddItem(acc, "mnuVisualizzaLivelli", "Visualizza Livelli");
  AddItem(acc, "mnuVisClimax", "ANALISI CLIMAX");
  bar->addMenu(acc);

  QMenu* rt = AddMenu(bar, "mnuRealtime", "Realtime");
  QMenu* ib = AddMenu(rt, "mnuIB", "IB");
  AddItem(ib, "mnuConnettiIB", "Connetti", 0);
  AddItem(ib, "mnuDisconnettiIB", "Disconnetti", 1)->setEnabled(false);
  rt->addMenu(ib);
  QMenu* vt = AddMenu(rt, "mnuVisualTrader", "VISUAL TRADER");
  AddItem(vt, "mnuConnettiVisualTrader", "Connetti", 0);
  AddItem(vt, "mnuDisconnettiVisualTrader", "Disconnetti", 1)->setEnabled(false);
  rt->addMenu(vt);
  bar->addMenu(rt);

  QMenu* graf = AddMenu(bar, "mnuGrafici", "Grafici");
  AddItem(graf, "mnuNuovoGrafico", "Nuovo Grafico");
  bar->addMenu(graf);

  bar->addMenu(AddMenu(bar, "mnuStudi", "Studi"));

  QMenu* win = AddMenu(bar, "mnuFinestre", "Finestre");
  BuildWindowActions(win);
  bar->addMenu(win);

  QMenu* help = AddMenu(bar, "mnuHelp", "Help");
  AddItem(help, "mnuHelp0", "Help ...")->setShortcut(QKeySequence("Ctrl+H"));
  AddItem(help, "mnuLog", "Logs ...")->setShortcut(QKeySequence("Ctrl+L"));
  AddItem(help, "mnuAbout", "Informazioni ...")->setShortcut(QKeySequence("Ctrl+I"));
  bar->addMenu(help);

  connect(admin, &QMenu::aboutToShow, this, [this] { guarded("TDAV_BaseForm.mnuAdminClick", [&] { RebuildProfileMenus(); }); });
  connect(dict, &QAction::triggered, this, [this] {
    auto* box = new QMessageBox(QMessageBox::Information, windowTitle(), QString::number(Tag), QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::finished, this, [this] { GenerateDictionary(); });
    OpenOverOwnWindows(*box);
  });
  connect(save, &QAction::triggered, this,
          [this] { guarded("TDAV_BaseForm.mnuSaveProfileClick", [&] { SaveProfileFromMenu(); }); });
  connect(esci, &QAction::triggered, this, [this] { close(); });
  connect(settings, &QAction::triggered, this,
          [] { guarded("TDAV_BaseForm.mnuSettingsClick", [] { ShowSettingsDialog(); }); });
}

// The standard window commands, acting on the main window's MDI area.
void TDAV_BaseForm::BuildWindowActions(QMenu* menu) {
  struct Command {
    const char* name;
    const char* caption;
    void (*run)(QMdiArea*);
  };
  static const Command commands[] = {
      {"WindowClose1", "&Chiudi", [](QMdiArea* a) { a->closeActiveSubWindow(); }},
      {"WindowCascade1", "&Sovrapponi", &Cascade},
      {"WindowArrange1", "&Disponi icone", &ArrangeIcons},
      {"WindowMinimizeAll1", "&Riduci tutte a icona", &MinimizeAll},
      {"WindowTileHorizontal1", "Affianca &orizzontalmente", &TileHorizontally},
      {"WindowTileVertical1", "Affianca &verticalmente", &TileVertically},
  };
  for (const Command& c : commands) {
    QAction* a = AddItem(menu, c.name, c.caption);
    a->setProperty("category", "Window");
    auto run = c.run;
    connect(a, &QAction::triggered, this, [run] {
      if (TDAV_BaseForm* main = MainForm())
        if (QMdiArea* area = main->FormMdiArea()) run(area);
    });
  }
}

void TDAV_BaseForm::FormCreate() {
  Translate();
  if (auto* a = findChild<QAction*>("mnuGeneraDizionario")) a->setVisible(false);
  if (auto* m = findChild<QMenu*>("mnuTraduci")) m->menuAction()->setVisible(false);
  CanResize = true;
  ApplyFormStyle();
}

void TDAV_BaseForm::Translate() {
  auto file = std::make_unique<IniFile>();
  const std::string path = LanguageDir + std::to_string(FormNumber) + ".lng";
  try {
    file->LoadExisting(path);  // a missing file reads as an empty one
  } catch (const std::exception& e) {
    WriteTrace("TDAV_BaseForm.Translate : " + std::string(e.what()));
    ShowStatusMessage(0, "Errore lettura file di configurazione");
    return;
  }
  LanguageFile = std::move(file);
  const int code = LanguageCode == 4 ? DefaultLanguage : LanguageCode;
  LanguageSection = LanguageNames[code >= 0 && code < 4 ? code : 0];

  auto lookup = [this](const QString& name) -> QString {
    if (name.isEmpty()) return {};
    return Q(LanguageFile->Get(LanguageSection, S(name), ""));
  };
  if (QString t = lookup(objectName()); !t.isEmpty()) setWindowTitle(t);
  ForEachOwned([&](QObject* o) {
    if (IsCaptioned(o)) {
      if (QString t = lookup(o->objectName()); !t.isEmpty()) SetCaption(o, t);
    } else if (auto* tabs = qobject_cast<QTabWidget*>(o)) {
      for (int i = 0; i < tabs->count(); ++i)
        if (QString t = lookup(tabs->widget(i)->objectName()); !t.isEmpty()) tabs->setTabText(i, t);
    }
  });
}

void TDAV_BaseForm::SetLanguage(const std::string& text) {
  for (std::uint8_t i = 0; i < 4; ++i)
    if (text == LanguageNames[i]) LanguageCode = i;
  LanguageSection = text;
}

void TDAV_BaseForm::SetFormStyleText(const std::string& text) { SDIMode = text != "MDI"; }

void TDAV_BaseForm::LanguageItemClick(QAction* item) {
  guarded("TDAV_BaseForm.mnuITAClick", [&] {
    SetLanguage(S(item->text().remove('&')));
    Translate();
  });
}

bool TDAV_BaseForm::GenerateDictionary() {
  const bool ok = guarded("TDAV_BaseForm.GenerateDictionary", [&] {
    const std::string path = LanguageDir + std::to_string(FormNumber) + ".lng";
    IniFile ini;
    ini.LoadExisting(path);
    if (!objectName().isEmpty()) ini.Set("ITA", S(objectName()), S(windowTitle()));
    ForEachOwned([&](QObject* o) {
      if (IsCaptioned(o) && !o->objectName().isEmpty()) ini.Set("ITA", S(o->objectName()), S(CaptionOf(o)));
    });
    if (!ini.Save(path)) throw std::runtime_error("scrittura di " + path + " fallita");
  });
  if (ok)
    ShowStatusMessage(2, "Scrittura dizionario completata");
  else
    ShowStatusMessage(0, "Errore scrittura dizionario");
  return ok;
}

// --- layout ------------------------------------------------------------------------------

TDAV_BaseForm* TDAV_BaseForm::MainForm() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* f = qobject_cast<TDAV_BaseForm*>(w); f && f->IsMainForm()) return f;
  return nullptr;
}

bool TDAV_BaseForm::IsMainForm() const {
  const QString cls = metaObject()->className();
  return cls == "TfrmMain" || cls.endsWith("::TfrmMain");
}

QMdiArea* TDAV_BaseForm::FormMdiArea() const { return qobject_cast<QMdiArea*>(centralWidget()); }

namespace {

// Activates a sub-window again once the desktop has handed the activation back to its
// main window: closing a modal chooser makes the desktop activate the main window after
// the new chart was shown, and the MDI area then activates the chart it had before.
class TActivateOnReturn : public QObject {
 public:
  TActivateOnReturn(QWidget* top, QMdiSubWindow* sub) : QObject(top), sub_(sub) {
    top->installEventFilter(this);
    // Nothing comes back when no dialog was up: give up after a while.
    QTimer::singleShot(3000, this, [this] { deleteLater(); });
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::WindowActivate) {
      // After the area's own handling of the activation and of the focus it restores.
      QTimer::singleShot(50, this, [this] {
        if (sub_ && sub_->mdiArea() && !QApplication::activeModalWidget()) {
          sub_->mdiArea()->setActiveSubWindow(sub_);
          sub_->raise();
          if (QWidget* w = sub_->focusWidget()) w->setFocus(Qt::ActiveWindowFocusReason);
        }
        deleteLater();
      });
      watched->removeEventFilter(this);
    }
    return false;
  }

 private:
  QPointer<QMdiSubWindow> sub_;
};

}  // namespace

void TDAV_BaseForm::BringToFront() {
  if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
    if (QMdiArea* area = sub->mdiArea()) {
      // The area's placement may have put it partly below or beside the area.
      const QSize room = area->viewport()->size();
      if (!sub->isMaximized() && !sub->isMinimized() && area->isVisible())
        sub->move(std::clamp(sub->x(), 0, std::max(0, room.width() - sub->width())),
                  std::clamp(sub->y(), 0, std::max(0, room.height() - sub->height())));
      area->setActiveSubWindow(sub);
    }
    sub->raise();
    // The keyboard focus goes into this window too: when the desktop gives the main window
    // its activation back (after a dialog closed), the focus it restores makes the MDI
    // area activate the window that holds it, and that must be this one.
    FocusTarget(sub)->setFocus(Qt::OtherFocusReason);
    if (QWidget* top = sub->window(); top != sub) {
      // Qt may still count the main window active while the desktop is about to hand the
      // activation back from a chooser that has just closed.
      // Only the newest chart's: an older one must not take the activation back.
      static QPointer<TActivateOnReturn> pending;
      delete pending.data();
      pending = new TActivateOnReturn(top, sub);
      if (!top->isActiveWindow() && !QApplication::activeModalWidget()) top->activateWindow();
    }
    return;
  }
  raise();
  activateWindow();
}

QWidget* TDAV_BaseForm::FocusTarget(QWidget* frame) {
  if (QWidget* w = focusWidget(); w && w->isVisibleTo(this)) return w;
  for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain())
    if (isAncestorOf(w) && w->isVisibleTo(this) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) return w;
  return frame;
}

void TDAV_BaseForm::ApplyFormStyle() {
  if (CurProfile.SingleDocument)
    ApplySingleDocument();
  else
    ApplyMultiDocument();
}

void TDAV_BaseForm::ApplyMultiDocument() {
  if (IsMainForm()) {
    CanResize = true;
    setMaximumHeight(QWIDGETSIZE_MAX);
    if (!FormMdiArea()) setCentralWidget(new QMdiArea(this));
    FormMdiArea()->show();
    setWindowState(Qt::WindowNoState);
    return;
  }
  if (IsDialogStyle(this) || KeepFormStyle) return;
  TDAV_BaseForm* main = MainForm();
  QMdiArea* area = main ? main->FormMdiArea() : nullptr;
  if (!area || qobject_cast<QMdiSubWindow*>(parentWidget())) return;
  const bool wasVisible = isVisible();
  QMdiSubWindow* sub = area->addSubWindow(this);
  sub->setAttribute(Qt::WA_DeleteOnClose);
  if (wasVisible) sub->show();
}

void TDAV_BaseForm::setVisible(bool visible) {
  QMainWindow::setVisible(visible);
  // Inside the MDI area the frame around the window is what shows or hides it.
  if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()); sub && sub->isVisible() != visible)
    sub->setVisible(visible);
}

void TDAV_BaseForm::ApplySingleDocument() {
  if (IsMainForm()) {
    setWindowState(Qt::WindowNoState);
    if (QMdiArea* area = FormMdiArea()) area->hide();
    setMaximumHeight(SdiHeight);
    move(0, 0);
    resize(350, SdiHeight);
    CanResize = true;
    return;
  }
  if (IsDialogStyle(this) || KeepFormStyle) return;
  auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
  if (!sub) return;
  const bool wasVisible = sub->isVisible();
  if (QMdiArea* area = sub->mdiArea()) area->removeSubWindow(sub);
  sub->setWidget(nullptr);
  setParent(nullptr, Qt::Window);
  sub->deleteLater();
  if (wasVisible) show();
}

void TDAV_BaseForm::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  if (CurProfile.SingleDocument && IsMainForm() && height() > SdiHeight) resize(width(), SdiHeight);
}

void TDAV_BaseForm::closeEvent(QCloseEvent* event) {
  FormClose();
  QMainWindow::closeEvent(event);
}

void TDAV_BaseForm::FormClose() { LanguageFile.reset(); }

std::string TDAV_BaseForm::LanguageText(const std::string& key, const std::string& def) const {
  return LanguageFile ? LanguageFile->Get(LanguageSection, key, def) : def;
}

// --- inputs ------------------------------------------------------------------------------

bool TDAV_BaseForm::ValidateInputs() {
  const bool edits = ValidateEdits();
  const bool lists = ValidateLists();  // both run, so that every control gets its colour
  return edits && lists;
}

bool TDAV_BaseForm::ValidateEdits() {
  bool ok = true;
  ForEachOwned([&](QObject* o) {
    if (!IsExactly<QLineEdit>(o)) return;
    auto* e = static_cast<QLineEdit*>(o);
    const bool filled = !e->text().trimmed().isEmpty();
    SetInputColour(e, filled ? InputOk : InputMissing);
    ok = ok && filled;
  });
  return ok;
}

bool TDAV_BaseForm::ValidateLists() {
  bool ok = true;
  ForEachOwned([&](QObject* o) {
    if (qobject_cast<QComboBox*>(o) || qobject_cast<QListWidget*>(o)) ok = ValidateList(static_cast<QWidget*>(o)) && ok;
  });
  return ok;
}

bool TDAV_BaseForm::ValidateList(QWidget* list) {
  bool chosen = false;
  if (auto* c = qobject_cast<QComboBox*>(list))
    chosen = c->currentIndex() >= 0;
  else if (auto* l = qobject_cast<QListWidget*>(list))
    chosen = !l->selectedItems().isEmpty();
  SetInputColour(list, chosen ? InputOk : InputMissing);
  return chosen;
}

void TDAV_BaseForm::ClearInputs() {
  ForEachOwned([](QObject* o) {
    if (IsExactly<QLineEdit>(o))
      static_cast<QLineEdit*>(o)->clear();
    else if (auto* c = qobject_cast<QComboBox*>(o))
      c->setCurrentIndex(-1);
    else if (auto* l = qobject_cast<QListWidget*>(o)) {
      l->clearSelection();
      l->setCurrentRow(-1);
    }
  });
}

void TDAV_BaseForm::HideMainMenuItems() {
  const QList<QAction*> items = menuBar()->actions();
  for (qsizetype i = 1; i < items.size(); ++i) items[i]->setVisible(false);
}

// --- profile menus -----------------------------------------------------------------------

void TDAV_BaseForm::RebuildProfileMenus() {
  auto* saveAs = findChild<QMenu*>("mnuSaveProfileAs");
  auto* change = findChild<QMenu*>("mnuChangeProfile");
  if (!saveAs || !change) return;
  saveAs->clear();
  change->clear();
  const auto names = ReadIniSection(CliProfilesIni, "Profiles");

  auto add = [this](QMenu* menu, const std::string& caption, int tag) {
    QAction* a = menu->addAction(Q(caption).replace('&', "&&"));  // a name, not a hot key
    a->setData(tag);
    a->setProperty(ProfileNameProperty, Q(caption));
    connect(a, &QAction::triggered, this, [this, a] { ProfileMenuClick(a); });
  };
  add(saveAs, "Nuovo Profilo", 0);
  saveAs->addSeparator();
  add(saveAs, CurProfile.Nome, 1);
  if (!names) return;
  for (const std::string& name : *names) {
    if (name == CurProfile.Nome) continue;
    add(saveAs, name, 1);
    add(change, name, ChangeProfileTag);
  }
}

void TDAV_BaseForm::ProfileMenuClick(QAction* item) {
  const QVariant named = item->property(ProfileNameProperty);
  const std::string caption = S(named.isValid() ? named.toString() : item->text());
  const int tag = TagOf(item);
  if (tag == ChangeProfileTag) {
    auto* box = new QMessageBox(QMessageBox::Question, ProgramQuestionTitle(), "Vuoi salvare il profilo in uso?",
                                QMessageBox::Yes | QMessageBox::No, this);
    box->button(QMessageBox::Yes)->setText("Sì");
    box->button(QMessageBox::No)->setText("No");
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::finished, this, [this, caption](int answer) {
      guarded("TDAV_BaseForm.ProfileMenuClick", [&] { ChangeProfile(caption, answer == QMessageBox::Yes); });
    });
    OpenOverOwnWindows(*box);
  } else if (tag != 0) {
    guarded("TDAV_BaseForm.ProfileMenuClick", [&] { SaveProfileAsNamed(caption); });
  } else {
    AskForNewProfileName();
  }
}

void TDAV_BaseForm::AskForNewProfileName() {
  auto* input = new QInputDialog(this);
  input->setAttribute(Qt::WA_DeleteOnClose);
  input->setWindowTitle("Salva come ...");
  input->setLabelText("Inserire il nome del nuovo profilo");
  input->setTextValue("");
  input->setOkButtonText("OK");
  input->setCancelButtonText("Annulla");
  connect(input, &QInputDialog::textValueSelected, this, [this](const QString& text) {
    guarded("TDAV_BaseForm.ProfileMenuClick", [&] { SaveProfileAsNamed(S(text)); });
  });
  OpenOverOwnWindows(*input);
}

QMessageBox* TDAV_BaseForm::OpenSaveFailedBox(const std::string& failure, const QString& next) {
  const QString text = "Il profilo non è stato salvato.\n" + Q(failure) + "\n\n" + next;
  // Titled as at Close, by the main window, whichever window asked (the replay control's
  // title is a blank).
  auto* box = new QMessageBox(QMessageBox::Warning, ProgramQuestionTitle(), text, QMessageBox::Ok, this);
  box->setObjectName("SaveFailedMessage");
  box->setAttribute(Qt::WA_DeleteOnClose);
  OpenOverOwnWindows(*box);
  return box;
}

void TDAV_BaseForm::SaveProfileFromMenu() {
  // Told as at Close: the status line fades and cuts a long text; the box stays until read.
  const std::string failure = ProfileOperations().SaveProfile();
  if (!failure.empty())
    OpenSaveFailedBox(failure, "Il profilo resta com'era all'ultimo salvataggio: rimediare a quanto indicato sopra e "
                               "salvare di nuovo.");
}

void TDAV_BaseForm::ChangeProfile(const std::string& name, bool saveCurrent) {
  const auto folder = ProfileFolder(name);
  if (!folder) {
    WriteTrace("TDAV_BaseForm.ProfileMenuClick : nome di profilo non valido");
    return;
  }
  if (saveCurrent) {
    // A switch now would close the windows whose layout the save could not keep: the
    // profile in use stays, so that the trader can retry or answer "No" knowingly. Told
    // as at Close: a box that stays until read, beside the status line.
    const std::string failure = ProfileOperations().SaveProfile();
    if (!failure.empty()) {
      OpenSaveFailedBox(failure, "Il profilo in uso resta: cambiare di nuovo profilo per riprovare a salvare, "
                                 "oppure rispondere \"No\" per cambiarlo senza salvare.");
      return;
    }
  }
  CurProfile.Nome = name;
  CurProfile.ProfileDir = *folder;
  NameProfileInUse();
  ProfileOperations().CloseAllGraphs();
  ProfileOperations().LoadProfile();
  ApplyFormStyle();
}

void TDAV_BaseForm::NameProfileInUse() {
  const QString caption = Q(ProfileCaption(CurProfile.Nome));
  setWindowTitle(caption);
  // Whichever window the menu was used in (the replay control too), the main window's
  // title, which the questions carry, and every other title that names a profile name
  // the one a save now goes to.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* form = qobject_cast<TDAV_BaseForm*>(w); form && (form->IsMainForm() || NamesAProfile(form->windowTitle())))
      form->setWindowTitle(caption);
  // The next start offers it.
  if (!WriteIniString(CliProfilesIni, SelectedProfileSection, SelectedProfileKey, CurProfile.Nome))
    WriteTrace("TDAV_BaseForm.ProfileMenuClick : profilo in uso non scritto in " + CliProfilesIni);
}

void TDAV_BaseForm::SaveProfileAsNamed(const std::string& typed) {
  const std::string name = Trim(typed);
  if (name.empty()) {
    ShowStatusMessage(0, "Inserire un nome per il nuovo profilo");
    return;
  }
  const auto folder = ProfileFolder(name);
  if (!IsValidProfileName(name)) {
    ShowStatusMessage(0, "Errore durante il salvataggio del nuovo profilo");
    return;
  }
  // The save tells its one outcome itself, with the cause of a failure.
  if (!ProfileOperations().SaveProfileAs(name)) return;
  CurProfile.Nome = name;
  CurProfile.ProfileDir = *folder;
  NameProfileInUse();
}

}  // namespace qv
