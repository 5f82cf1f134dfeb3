/*
 * Edits and chooses user profiles kept as sections of CliProfilesIni, whose names are listed as
 * keys of ProfilesSection. Choosing a name loads its keys into CurProfile, the connection globals
 * and the edits. "Salva" validates the inputs and writes them, asking first before overwriting.
 * "Seleziona" records the choice and closes with OK, and "Elimina" removes a profile and its
 * folder. The window is application-modal and deletes itself on close; closeEvent emits
 * finished(modalResult_) once. A default profile given in DefaultProfileParam is chosen and
 * confirmed by a timer after construction.
 */
#include "TfrmSelectProfile.h"

#include "DialogPlacement.h"
#include "ProfileLayout.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <filesystem>

#include "LayoutReport.h"
#include "ProfileKeys.h"
#include "ProgramTitle.h"
#include "ServerSettings.h"
#include "TApplication.h"
#include "app/Globals.h"
#include "app/ProgramFolders.h"
#include "sources/TwsStartUp.h"
#include "util/Ini.h"
#include "util/Reports.h"
#include "util/Text.h"
#include "util/Trace.h"

namespace qv {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

// def: the key's default, shown as the edit's hint.
QLineEdit* AddEdit(QFormLayout* form, const char* name, const char* label, const char* labelName,
                   const char* def = nullptr) {
  auto* edit = new QLineEdit;
  edit->setObjectName(name);
  // Only a tooltip; the edit stays empty until a profile is loaded or "Nuovo" fills it.
  if (def) edit->setToolTip(QString("Default value : ") + def);
  auto* caption = new QLabel(QString::fromUtf8(label));
  caption->setObjectName(labelName);
  // MissingInputs finds each input, and the caption it reports, through this buddy link.
  caption->setBuddy(edit);
  form->addRow(caption, edit);
  return edit;
}

QComboBox* AddCombo(QFormLayout* form, const char* name, const char* label, const char* labelName,
                    const QStringList& items) {
  auto* combo = new QComboBox;
  combo->setObjectName(name);
  combo->addItems(items);
  // Starts with no selection, so an unchosen combo counts as missing.
  combo->setCurrentIndex(-1);
  auto* caption = new QLabel(QString::fromUtf8(label));
  caption->setObjectName(labelName);
  caption->setBuddy(combo);
  form->addRow(caption, combo);
  return combo;
}

QPushButton* Button(const char* name, const char* caption) {
  auto* b = new QPushButton(QString::fromUtf8(caption));
  b->setObjectName(name);
  return b;
}

// An edit with its "..." folder button in one row.
QPushButton* AddFolderButton(QFormLayout* form, QLineEdit* edit, const char* name) {
  // Assumes the edit was the last row added. Its field item is taken out, the edit is re-laid out
  // with the button beside it, and the removed layout item is deleted; deleting a QWidgetItem
  // leaves its widget alive.
  const int row = form->rowCount() - 1;
  QLayoutItem* field = form->itemAt(row, QFormLayout::FieldRole);
  form->removeItem(field);
  auto* line = new QHBoxLayout;
  line->addWidget(edit, 1);
  QPushButton* b = Button(name, "...");
  b->setFixedWidth(30);
  line->addWidget(b);
  form->setLayout(row, QFormLayout::FieldRole, line);
  delete field;
  return b;
}

void SelectText(QComboBox* combo, const std::string& text) {
  // Text that is not in the list leaves the current selection unchanged.
  const int i = combo->findText(Q(text), Qt::MatchFixedString);  // ignoring case
  if (i >= 0) combo->setCurrentIndex(i);
}

}  // namespace

TfrmSelectProfile::TfrmSelectProfile(QWidget* owner) : TDAV_BaseForm(owner) {
  setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setWindowModality(Qt::ApplicationModal);
  setAttribute(Qt::WA_DeleteOnClose);
  setObjectName("frmSelectProfile");
  setWindowTitle("Profilo utente");
  BuildComponents();
  // The inherited menu bar is hidden together with its actions.
  for (QAction* a : menuBar()->actions()) a->setVisible(false);
  menuBar()->hide();
  tmrStartProfile_.setObjectName("TmrStartProfile");
  tmrStartProfile_.setInterval(StartProfileDelayMs);
  connect(&tmrStartProfile_, &QTimer::timeout, this, [this] { GlobalGuard(this, [&] { TmrStartProfileTimer(); }); });
  adjustSize();
  PlaceWhenShown(*this, DialogPlace::OwnerCentre, owner);

  // The form number is 2.
  Tag = 2;
  FormNumber = Tag;
  KeepFormStyle = true;
  FormCreate();
  GlobalGuard(this, [&] { FillProfileList(); });
  // The timer picks and confirms the named profile once the event loop runs.
  if (!DefaultProfileParam.empty()) tmrStartProfile_.start();
}

void TfrmSelectProfile::BuildComponents() {
  auto* body = new QWidget(this);
  auto* column = new QVBoxLayout(body);

  auto* general = new QGroupBox("Impostazioni Generali", body);
  auto* g = new QFormLayout(general);
  edtProfilo = AddEdit(g, "edtProfilo", "Nome profilo", "lblProfilo");
  edtProfilo->setMaxLength(static_cast<int>(MaxProfileNameLength));
  cmbLingua = AddCombo(g, "cmbLingua", "Lingua", "lblLingua", {"ITA", "ENG", "FRA", "DEU"});
  cmbStile = AddCombo(g, "cmbStile", "Stile finestra", "lblStile", {"MDI", "SDI"});
  edtDirImages = AddEdit(g, "edtDirImages", "Path Immagini", "lblDirImages");
  cmdSelDir = AddFolderButton(g, edtDirImages, "cmdSelDir");
  edtDBMySQL = AddEdit(g, "edtDBMySQL", "Path DB MySQL", "lblDBMySQL");
  cmdSelDirDB = AddFolderButton(g, edtDBMySQL, "cmdSelDirDB");
  edtBaseHttp = AddEdit(g, "edtBaseHttp", "Base Http", "lblBaseHttp");
  edtBaseHttp->setMaxLength(100);
  edtBaseHttp->setPlaceholderText("/server:porta/");
  column->addWidget(general);

  auto* ib = new QGroupBox("Impostazioni IB", body);
  auto* i = new QFormLayout(ib);
  edtIBIP = AddEdit(i, "edtIBIP", "Indirizzo IP", "lblIBIP", ProfileDefault::IB_Ip);
  edtIBPortaSocket = AddEdit(i, "edtIBPortaSocket", "Porta Socket", "lblIBPortaSocket", ProfileDefault::IB_Port);
  column->addWidget(ib);

  auto* vt = new QGroupBox("Impostazioni Visual Trader", body);
  auto* v = new QFormLayout(vt);
  edtVTIP = AddEdit(v, "edtVTIP", "Indirizzo IP", "lblVTIP", ProfileDefault::VT_Ip);
  column->addWidget(vt);

  auto* t3 = new QGroupBox("Impostazioni WeBank T3 Open", body);
  auto* t = new QFormLayout(t3);
  EdtT3OpenIP = AddEdit(t, "EdtT3OpenIP", "Indirizzo IP", "lblT3OpenIP", ProfileDefault::T3_Ip);
  edtT3OpenTCPPort = AddEdit(t, "edtT3OpenTCPPort", "TCP Port", "lblT3OpenTCPPort", ProfileDefault::T3_TCPPort);
  edtT3OpenHTTPPort = AddEdit(t, "edtT3OpenHTTPPort", "HTTP Port", "lblT3OpenHTTPPort", ProfileDefault::T3_HTTPPort);
  edtT3OpenText = AddEdit(t, "edtT3OpenText", "IW Text", "lblT3OpenText", ProfileDefault::T3_OpenText);
  column->addWidget(t3);

  auto* choose = new QGroupBox("Selezionare il profilo", body);
  auto* c = new QFormLayout(choose);
  cmbProfilo = AddCombo(c, "cmbProfilo", "Profilo", "lblCmbProfilo", {});
  auto* buttons = new QHBoxLayout;
  cmdOk = Button("cmdOk", "Seleziona");
  cmdCancella = Button("cmdCancella", "Elimina");
  btnRepair = Button("btnRepair", "RIPARA");
  // Enabled by cmbProfiloChange once a profile is selected.
  btnRepair->setEnabled(false);
  buttons->addWidget(cmdOk);
  buttons->addWidget(cmdCancella);
  buttons->addWidget(btnRepair);
  c->addRow(buttons);
  column->addWidget(choose);

  auto* commands = new QHBoxLayout;
  cmdNewProfile = Button("cmdNewProfile", "Nuovo");
  cmdSalva = Button("cmdSalva", "Salva");
  memInfo = new QPlainTextEdit(body);
  memInfo->setObjectName("memInfo");
  memInfo->setReadOnly(true);
  memInfo->setMaximumHeight(60);
  commands->addWidget(cmdNewProfile);
  commands->addWidget(cmdSalva);
  commands->addWidget(memInfo, 1);
  column->addLayout(commands);
  setCentralWidget(body);

  // Handlers run on the user's action only, as their names say; code calls them itself.
  auto on = [this](QPushButton* b, void (TfrmSelectProfile::*handler)()) {
    // Every click runs inside GlobalGuard.
    connect(b, &QPushButton::clicked, this, [this, handler] { GlobalGuard(this, [&] { (this->*handler)(); }); });
  };
  on(cmdOk, &TfrmSelectProfile::cmdOkClick);
  on(cmdCancella, &TfrmSelectProfile::cmdCancellaClick);
  on(btnRepair, &TfrmSelectProfile::btnRepairClick);
  on(cmdNewProfile, &TfrmSelectProfile::cmdNewProfileClick);
  on(cmdSalva, &TfrmSelectProfile::cmdSalvaClick);
  // Both folder buttons share one handler, which uses the sender to choose the edit to fill.
  for (QPushButton* b : {cmdSelDir, cmdSelDirDB})
    connect(b, &QPushButton::clicked, this, [this, b] { GlobalGuard(this, [&] { cmdSelDirClick(b); }); });
  // activated fires only on the user's choice, not on setCurrentIndex from code, so code that
  // changes the selection calls cmbProfiloChange itself.
  connect(cmbProfilo, &QComboBox::activated, this, [this] { GlobalGuard(this, [&] { cmbProfiloChange(); }); });
}

std::string TfrmSelectProfile::Text(const QLineEdit* edit) const { return Trim(S(edit->text())); }

void TfrmSelectProfile::FillProfileList() {
  // If the file or the section cannot be read, the list stays empty and the early return skips
  // cmbProfiloChange.
  const auto names = ReadIniSection(CliProfilesIni, ProfilesSection);
  cmbProfilo->clear();
  if (!names) return;
  for (const std::string& name : *names) cmbProfilo->addItem(Q(name));
  std::string selected;
  ReadIniString(CliProfilesIni, SelectedProfileSection, SelectedProfileKey, "", selected);
  // The recorded profile must match exactly, case included; if it is not found, findText gives -1
  // and nothing is selected.
  if (!selected.empty())
    cmbProfilo->setCurrentIndex(cmbProfilo->findText(Q(selected), Qt::MatchExactly | Qt::MatchCaseSensitive));
  else
    cmbProfilo->setCurrentIndex(cmbProfilo->count() > 0 ? 0 : -1);
  cmbProfiloChange();
}

void TfrmSelectProfile::cmbProfiloChange() {
  // With no selection, delete and repair are disabled and the fields keep their last values.
  const bool selected = cmbProfilo->currentIndex() >= 0;
  cmdCancella->setEnabled(selected);
  if (selected) LoadProfileSettings(S(cmbProfilo->currentText()));
  btnRepair->setEnabled(selected);
}

void TfrmSelectProfile::LoadProfileSettings(const std::string& Name) {
  IniFile ini;
  ini.LoadExisting(CliProfilesIni);
  // A missing key yields the given default, and keys are read from the section named Name.
  auto key = [&](const char* k, const std::string& def) { return ini.Get(Name, k, def); };
  // Used for keys whose empty value means "use the program's folder or server".
  auto orDefault = [](std::string v, const std::string& def) { return v.empty() ? def : v; };
  TProfileRec& p = CurProfile;

  p.Nome = key("Nome", "");
  // The folder goes with the name: a key that fails to convert below must not leave the
  // previous profile's folder under this name.
  p.ProfileDir = ProfileFolder(p.Nome).value_or("");
  edtProfilo->setText(Q(p.Nome));
  // Each value goes both to CurProfile and to the global used by its connection.
  p.IB_Ip = IBHost = key("IB_Ip", ProfileDefault::IB_Ip);
  edtIBIP->setText(Q(p.IB_Ip));
  const std::string ibPort = key("IB_Port", ProfileDefault::IB_Port);
  edtIBPortaSocket->setText(Q(ibPort));
  p.IB_Port = IBPort = StrictInt(ibPort);
  p.VT_Ip = VisualTraderHost = key("VT_Ip", ProfileDefault::VT_Ip);
  edtVTIP->setText(Q(p.VT_Ip));
  p.T3_Ip = T3Host = key("T3_Ip", ProfileDefault::T3_Ip);
  EdtT3OpenIP->setText(Q(p.T3_Ip));
  const std::string httpPort = key("T3_HTTPPort", ProfileDefault::T3_HTTPPort);
  edtT3OpenHTTPPort->setText(Q(httpPort));
  p.T3_HTTPPort = T3HttpPort = StrictInt(httpPort);
  const std::string tcpPort = key("T3_TCPPort", ProfileDefault::T3_TCPPort);
  edtT3OpenTCPPort->setText(Q(tcpPort));
  p.T3_TCPPort = T3TcpPort = StrictInt(tcpPort);
  p.T3_OpenText = T3WindowText = key("T3_OpenText", ProfileDefault::T3_OpenText);
  edtT3OpenText->setText(Q(p.T3_OpenText));

  const std::string language = key("Lingua", ProfileDefault::Lingua);
  SelectText(cmbLingua, language);
  SetLanguage(language);
  // SetLanguage sets LanguageCode; a code beyond the four listed languages falls back to
  // DefaultLanguage.
  p.Lingua = LanguageCode < 4 ? LanguageCode : DefaultLanguage;
  p.FormStyle = key("FormStyle", ProfileDefault::FormStyle);
  SelectText(cmbStile, p.FormStyle);
  SetFormStyleText(p.FormStyle);
  // SDIMode is derived by SetFormStyleText.
  p.SingleDocument = SDIMode ? 1 : 0;

  // No folder is the default picture folder: shown as such, the profile saves as it stands.
  p.PathImg = orDefault(key("PathImg", ""), ImgDefDir);
  edtDirImages->setText(Q(p.PathImg));
  // Narrowed to a byte.
  p.AutoConnect = static_cast<std::uint8_t>(StrictInt(key("AutoConnect", "0")));
  p.GLineareIstDivision = key("GLineareIstDivision", "15:30:00");
  // A line chart reserves its arrays for this many points: a hand-edited count beyond any
  // chart's is refused.
  TLayoutReport report(CliProfilesIni);
  // Values from 1 to MaxLinearData pass. Any other value is reported and replaced by the default:
  // GMaxLinearData=0 in section X adds "[X] GMaxLinearData=0" to the report and yields 50000.
  auto points = [&](const char* k, const char* def) {
    const std::string text = key(k, def);
    const int v = StrictInt(text);
    if (v >= 1 && v <= MaxLinearData) return v;
    report.Add(BadValuesText, "[" + Name + "] " + k + "=" + text);
    return StrictInt(def);
  };
  p.GMaxLinearData = points("GMaxLinearData", "50000");
  p.GSwapLinearData = points("GSwapLinearData", "10000");
  p.GColSfondoLin = ColorFromName(key("GColSfondoLin", "clBlack"));
  p.GEnableLinearBlockTrade = ProfileBool(key("GEnableLinearBlockTrade", "False"));
  p.PathDBMySQL = orDefault(key("PathDBMySQL", ""), DefMySQLDataDir);
  edtDBMySQL->setText(Q(p.PathDBMySQL));
  p.BaseHttp = orDefault(key("BaseHttp", ""), WebBasePath);
  edtBaseHttp->setText(Q(p.BaseHttp));
  // With the default WebBasePath or any stored BaseHttp, the URL is "http:/" followed by that
  // text.
  p.BaseUrl = "http:/" + p.BaseHttp;
  p.Acc30PercentiliFolder = orDefault(key("Acc30PercentiliFolder", ""), "tuvpabrim&");

  p.DelayDB = StrictInt(key("DelayDB", "5000"));
  p.MainWindowState = static_cast<std::uint8_t>(StrictInt(key("MainWindowState", "2")));
  p.MainLeft = StrictInt(key("MainLeft", "0"));
  p.MainTop = StrictInt(key("MainTop", "0"));
  p.MainHeight = StrictInt(key("MainHeight", "1024"));
  p.MainWidth = StrictInt(key("MainWidth", "768"));
  p.AL_FiltriVolumi1MinutoEnable = ProfileBool(key("AL_FiltriVolumi1MinutoEnable", "False"));
  // The filter alarm keys are read from the same section into the same profile record.
  ReadFilterAlarmKeys(ini, Name, p);
}

void TfrmSelectProfile::cmdOkClick() {
  // A profile without a folder could neither keep nor restore its windows: the chooser
  // stays open and says why.
  if (cmbProfilo->currentIndex() >= 0 && !HasUsableFolder(S(cmbProfilo->currentText()))) return;
  modalResult_ = ModalResultOk;  // closes with OK whatever follows
  GlobalGuard(this, [&] {
    // With no selection the dialog still closes with OK, but nothing is recorded.
    if (cmbProfilo->currentIndex() < 0) return;
    const std::string name = S(cmbProfilo->currentText());
    // A profile named demo gives the application name "QV[demo]".
    QCoreApplication::setApplicationName(Q("QV[" + name + "]"));
    if (TDAV_BaseForm* main = MainForm()) main->setWindowTitle(Q(ProfileCaption(name)));
    WriteTrace("Selected Profile --> " + name);
    // Recorded so that the next FillProfileList preselects it.
    WriteIniString(CliProfilesIni, SelectedProfileSection, SelectedProfileKey, name);
  });
  // closeEvent emits finished with the result set above.
  close();
}

const char* TfrmSelectProfile::RefusalText(const std::string& name) {
  // A well-formed name with no folder gets FolderOutsideText; any other refused name gets
  // InvalidProfileText.
  return IsProfileNameText(name) && !ProfileFolder(name) ? FolderOutsideText : InvalidProfileText;
}

bool TfrmSelectProfile::HasUsableFolder(const std::string& listed) {
  // When the listed name maps to a folder, the check is made on the Nome key loaded from its
  // section. The profile passes only if CurProfile.ProfileDir is that name's folder; otherwise the
  // reason goes to memInfo, the status bar and the trace.
  const std::string& name = ProfileFolder(listed) ? CurProfile.Nome : listed;
  if (ProfileFolder(name) && CurProfile.ProfileDir == ProfileFolder(name)) return true;
  const std::string text = std::string(RefusalText(name)) + " '" + name + "'";
  memInfo->setPlainText(Q(text + ": scegliere un altro profilo o salvarlo con un nome nuovo."));
  ShowStatusMessage(0, text);
  WriteTrace("TfrmSelectProfile.cmdOkClick : " + text);
  return false;
}

void TfrmSelectProfile::TmrStartProfileTimer() {
  // Stopped at once, so the automatic choice is tried only once; if the name is not listed, the
  // dialog waits for the user.
  tmrStartProfile_.stop();
  const int i = cmbProfilo->findText(Q(DefaultProfileParam), Qt::MatchExactly | Qt::MatchCaseSensitive);
  if (i < 0) return;
  cmbProfilo->setCurrentIndex(i);
  cmbProfiloChange();
  cmdOkClick();
}

void TfrmSelectProfile::cmdSalvaClick() {
  if (ValidateInputs()) {
    // The name is saved trimmed.
    SaveProfileSettings(Text(edtProfilo));
    return;
  }
  // The yellow fields alone do not say why nothing was saved.
  QString text = MissingInputsText + MissingInputs().join(", ") + ".";
  // An empty server gets its own line on top of the generic list.
  if (Text(edtBaseHttp).empty()) text += QString("\n") + BaseHttpMissingText;
  ShowSaveWarning(text);
}

QStringList TfrmSelectProfile::MissingInputs() const {
  QStringList names;
  // Every label with a buddy is checked, and its caption is what gets reported: an unchosen
  // language adds "Lingua".
  for (const QLabel* label : findChildren<QLabel*>()) {
    const QWidget* input = label->buddy();
    if (input == cmbProfilo) continue;  // choosing is not saving
    const auto* edit = qobject_cast<const QLineEdit*>(input);
    const auto* list = qobject_cast<const QComboBox*>(input);
    if ((edit && edit->text().trimmed().isEmpty()) || (list && list->currentIndex() < 0)) names << label->text();
  }
  return names;
}

void TfrmSelectProfile::ShowSaveWarning(const QString& text) {
  // Remembered so that ClearSaveWarning can tell this text apart from other memInfo text.
  saveWarning_ = text;
  memInfo->setPlainText(text);
}

void TfrmSelectProfile::ClearSaveWarning() {
  // Only the warning goes: a repair's messages stay.
  if (!saveWarning_.isEmpty() && memInfo->toPlainText() == saveWarning_) memInfo->clear();
  saveWarning_.clear();
}

bool TfrmSelectProfile::ValidateInputs() {
  // All three checks run even after one fails, so every invalid input is flagged at the same time.
  const bool edits = ValidateEdits();
  const bool language = ValidateList(cmbLingua);
  const bool style = ValidateList(cmbStile);
  return edits && language && style;
}

void TfrmSelectProfile::SaveProfileSettings(const std::string& Name) {
  if (!IsValidProfileName(Name)) {
    QPalette pal = edtProfilo->palette();
    // The name edit turns yellow, and nothing is written.
    pal.setColor(QPalette::Base, QColor(0xFFFF00));
    edtProfilo->setPalette(pal);
    ShowStatusMessage(0, RefusalText(Name));
    return;
  }
  // The values as they are now, whatever the user does while the question is open.
  const std::vector<std::pair<std::string, std::string>> keys = {
      {"Nome", Name},
      {"Lingua", S(cmbLingua->currentText())},
      {"IB_Ip", Text(edtIBIP)},
      {"VT_Ip", Text(edtVTIP)},
      {"IB_Port", Text(edtIBPortaSocket)},
      {"T3_Ip", Text(EdtT3OpenIP)},
      {"T3_HTTPPort", Text(edtT3OpenHTTPPort)},
      {"T3_TCPPort", Text(edtT3OpenTCPPort)},
      {"T3_OpenText", Text(edtT3OpenText)},
      {"FormStyle", S(cmbStile->currentText())},
      {"PathImg", Text(edtDirImages)},
      {"PathDBMySQL", Text(edtDBMySQL)},
      {"BaseHttp", Text(edtBaseHttp)},
  };
  // Sections and keys of the profiles file ignore case, so the list does too.
  if (cmbProfilo->findText(Q(Name), Qt::MatchFixedString) < 0) {
    // A new name is written without asking.
    WriteProfileSettings(Name, keys);
    return;
  }
  auto* box = new QMessageBox(QMessageBox::Information, windowTitle(), "Profilo esistente. Sovrascrivelo?",
                              QMessageBox::Ok | QMessageBox::Cancel, this);
  // The box is non-blocking and deletes itself. The lambda holds copies of the name and the key
  // snapshot, so OK writes the values shown when "Salva" was pressed.
  box->setAttribute(Qt::WA_DeleteOnClose);
  connect(box, &QMessageBox::finished, this, [this, Name, keys](int answer) {
    if (answer == QMessageBox::Ok) GlobalGuard(this, [&] { WriteProfileSettings(Name, keys); });
  });
  OpenOverOwnWindows(*box);
}

void TfrmSelectProfile::WriteProfileSettings(const std::string& Name,
                                             const std::vector<std::pair<std::string, std::string>>& keys) {
  bool written = false;
  try {
    // Filesystem or ini exceptions are caught and treated as a failed write, which is only traced.
    std::filesystem::create_directories(std::filesystem::path(CliProfilesIni).parent_path());
    IniFile ini;
    ini.LoadExisting(CliProfilesIni);
    // Adds the name to the profile list with an empty value, then overwrites only the edited keys
    // of its section. Other keys already in the section are kept because the file is loaded first.
    ini.Set(ProfilesSection, Name, "");
    for (const auto& [key, value] : keys) ini.Set(Name, key, value);
    written = ini.Save(CliProfilesIni);
  } catch (const std::exception&) {
  }
  if (!written) {
    WriteTrace("Errore scrittura file INI: " + CliProfilesIni + " [" + Name + "]");
    return;
  }
  // Only after a successful write: the warning goes and the list is re-read.
  ClearSaveWarning();
  FillProfileList();
  // The saved profile becomes the selected one (the last of the list when it is new).
  cmbProfilo->setCurrentIndex(cmbProfilo->findText(Q(Name), Qt::MatchFixedString));
  cmbProfiloChange();
}

void TfrmSelectProfile::cmdCancellaClick() {
  if (cmbProfilo->currentIndex() < 0) return;
  const std::string name = S(cmbProfilo->currentText());
  if (name.empty()) return;
  auto* box = new QMessageBox(QMessageBox::Question, "Conferma", "Sei sicuro di eliminare il profilo?",
                              QMessageBox::Yes | QMessageBox::No, this);
  // The Yes and No buttons get Italian captions.
  box->button(QMessageBox::Yes)->setText("Sì");
  box->button(QMessageBox::No)->setText("No");
  box->setAttribute(Qt::WA_DeleteOnClose);
  connect(box, &QMessageBox::finished, this, [this, name](int answer) {
    if (answer != QMessageBox::Yes) return;
    GlobalGuard(this, [&] {
      // Removes the name from the profile list.
      DeleteIniKey(CliProfilesIni, ProfilesSection, name);
      // Only the folder of the name deleted, never a folder the current profile names.
      if (const auto folder = ProfileFolder(name); folder && std::filesystem::exists(*folder)) DeleteFolder(*folder);
      // The fields are emptied before the list is re-read and reloaded.
      ClearInputs();
      FillProfileList();
    });
  });
  OpenOverOwnWindows(*box);
}

void TfrmSelectProfile::cmdNewProfileClick() {
  // The program knows no analysis server of its own; a trader's profiles share theirs, so a
  // new one starts from the server of the profile shown (none shown: "Salva" asks for it).
  QString server = edtBaseHttp->text().trimmed();
  // WebBasePath is the server LoadProfileSettings shows for an empty BaseHttp, so it counts as no
  // server, and the new profile must be given one.
  if (server == Q(WebBasePath)) server.clear();
  ClearInputs();
  edtIBIP->setText(ProfileDefault::IB_Ip);
  edtIBPortaSocket->setText(ProfileDefault::IB_Port);
  edtVTIP->setText(ProfileDefault::VT_Ip);
  EdtT3OpenIP->setText(ProfileDefault::T3_Ip);
  edtT3OpenHTTPPort->setText(ProfileDefault::T3_HTTPPort);
  edtT3OpenTCPPort->setText(ProfileDefault::T3_TCPPort);
  edtT3OpenText->setText(ProfileDefault::T3_OpenText);
  edtDirImages->setText(Q(ImgDefDir));
  edtDBMySQL->setText(Q(DefMySQLDataDir));
  edtBaseHttp->setText(server);
  // A new profile starts from the default language and layout, so a name is all it needs.
  SelectText(cmbLingua, ProfileDefault::Lingua);
  SelectText(cmbStile, ProfileDefault::FormStyle);
}

void TfrmSelectProfile::cmdSelDirClick(QPushButton* sender) {
  QLineEdit* target = sender == cmdSelDir ? edtDirImages : edtDBMySQL;
  const QString current = target->text();
  auto* dialog = new QFileDialog(this, "Seleziona cartella",
                                 QDir(current).exists() && !current.isEmpty() ? current : QDir::homePath());
  dialog->setFileMode(QFileDialog::Directory);
  dialog->setOption(QFileDialog::ShowDirsOnly);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // Non-modal, the dialog fills the edit only when a folder is chosen; cancelling changes nothing.
  connect(dialog, &QFileDialog::fileSelected, target, [target](const QString& folder) { target->setText(folder); });
  dialog->open();
}

void TfrmSelectProfile::btnRepairClick() {
  // Cleared first, so memInfo shows only the repair's own report.
  memInfo->clear();
  RepairActiveWindows();
}

// Rebuilds the profile's list of open windows from its window descriptions.
void TfrmSelectProfile::RepairActiveWindows() {
  guarded("TfrmSelectProfile.btnRepairClick", [&] { memInfo->setPlainText(Q(RepairActiveWindowsFile())); });
}

void TfrmSelectProfile::closeEvent(QCloseEvent* event) {
  TDAV_BaseForm::closeEvent(event);
  // Runs only if the base class accepts the close, and only the first time. It stops a pending
  // automatic choice and reports OK only if cmdOkClick set it.
  if (!event->isAccepted() || finished_) return;
  finished_ = true;
  tmrStartProfile_.stop();
  emit finished(modalResult_);
}

void TfrmSelectProfile::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Escape:
      // Escape asks to delete the selected profile, with confirmation, and never reaches the base
      // handler.
      if (cmdCancella->isEnabled()) cmdCancella->click();
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Enter selects even when focus is on an edit.
      cmdOk->click();
      return;
    default:
      TDAV_BaseForm::keyPressEvent(event);
  }
}

}  // namespace qv
