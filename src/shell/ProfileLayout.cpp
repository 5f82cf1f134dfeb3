#include "ProfileLayout.h"

#include <QLayout>
#include <QMdiArea>
#include <QMessageBox>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>

#include <sys/stat.h>

#include "ChartStyles.h"
#include "DialogPlacement.h"
#include "Forms.h"
#include "IProfileCommands.h"
#include "LayoutReport.h"
#include "ProfileKeys.h"
#include "TChart.h"
#include "TfraGBase.h"
#include "TfrmContainer.h"
#include "app/Globals.h"
#include "app/ProfileSections.h"
#include "dispatch/SelectedGraph.h"
#include "dispatch/SymbolMaster.h"
#include "util/CheckedFile.h"
#include "util/DateTimeSerial.h"
#include "util/Ini.h"
#include "util/Reports.h"
#include "util/SafeNames.h"
#include "util/Text.h"
#include "util/Trace.h"

namespace qv {

TTimerClass* ProfileRestoreTimer = nullptr;

namespace {

// ---- values of WindowsInfo.txt: written in one form, read defensively ----

std::string B(bool v) { return v ? "1" : "0"; }
std::string I(long long v) { return std::to_string(v); }
std::string F(double v) { return FloatToText(v); }
std::string D(DateTime v) { return FormatDateTime("dd/mm/yyyy", DateOf(v)); }

// The longest server product name a window description keeps (a list's names are short).
constexpr std::size_t MaxServerProductLength = 64;

// Reads the keys of one section; a value that does not convert, or lies outside what its
// field can hold or the program can show, takes the key's default and is counted.
class Section {
 public:
  Section(const IniFile& ini, std::string name, TLayoutReport* report = nullptr)
      : ini_(ini), name_(std::move(name)), report_(report) {}
  std::optional<std::string> Raw(const std::string& key) const { return ini_.Get(name_, key); }
  long long Int(const std::string& key, long long def, long long lo = INT32_MIN, long long hi = INT32_MAX) const {
    const auto t = Raw(key);
    if (!t) return def;
    const auto v = TextToInt(Trim(*t));
    if (v && *v >= lo && *v <= hi) return *v;
    return Bad(key, *t, def);
  }
  std::int32_t Int32(const std::string& key, std::int32_t def, std::int32_t lo = INT32_MIN,
                     std::int32_t hi = INT32_MAX) const {
    return static_cast<std::int32_t>(Int(key, def, lo, hi));
  }
  std::uint8_t Byte(const std::string& key, std::uint8_t def) const {
    return static_cast<std::uint8_t>(Int(key, def, 0, 255));
  }
  double Float(const std::string& key, double def, double lo, double hi) const {
    const auto t = Raw(key);
    if (!t) return def;
    const auto v = TextToFloat(Trim(*t));
    if (v && *v >= lo && *v <= hi) return *v;
    return Bad(key, *t, def);
  }
  bool Bool(const std::string& key, bool def) const {
    const auto t = Raw(key);
    if (!t) return def;
    try {
      return ProfileBool(*t);
    } catch (const std::exception&) {
      return Bad(key, *t, def);
    }
  }
  TColor Color(const std::string& key, TColor def) const {
    const auto t = Raw(key);
    if (!t) return def;
    try {
      return ColorFromName(*t);
    } catch (const std::exception&) {
      return Bad(key, *t, def);
    }
  }
  // A date without time: "dd/mm/yyyy" (or "-" and "." separators), or a serial number.
  DateTime Date(const std::string& key, DateTime def) const {
    const auto t = Raw(key);
    if (!t) return def;
    auto d = ParseDateTime(Trim(*t));
    if (!d) d = TextToFloat(Trim(*t));
    if (d && *d >= FirstLayoutDate && *d <= LastLayoutDate) return DateOf(*d);
    return Bad(key, *t, def);
  }
  std::string Text(const std::string& key, const std::string& def) const { return Raw(key).value_or(def); }
  // A key whose value the reader refuses for a reason of its own.
  void Refused(const std::string& key) const { Bad(key, Raw(key).value_or(""), 0); }
  // The values refused so far.
  std::size_t Refusals() const { return refusals_; }

 private:
  template <class T>
  T Bad(const std::string& key, const std::string& text, T def) const {
    ++refusals_;
    if (report_) report_->Add(BadValuesText, "[" + name_ + "] " + key + "=" + text);
    return def;
  }

  const IniFile& ini_;
  std::string name_;
  TLayoutReport* report_;
  mutable std::size_t refusals_ = 0;
};

std::string TrendSection(const std::string& key) { return key + "_T"; }
// A trend lines' section at the most lines a restore takes is read whole.
static_assert(3 * MaxTrendLines + 1 <= MaxLayoutSectionLines);

// ---- the window key ----

std::function<DateTime()>& KeyClock() {
  static std::function<DateTime()> clock;
  return clock;
}

std::function<int()>& KeyRandom() {
  static std::function<int()> random;
  return random;
}

int ProgramRandom() {
  static std::mt19937 generator{std::random_device{}()};
  return static_cast<int>(generator() % 1000);
}

std::string KeyText(std::int32_t code, DateTime t, int random) {
  const DateTimeParts p = DecodeDateTime(t);
  std::string key = I(code);
  for (int v : {p.year, p.month, p.day, p.hour, p.minute, p.second, p.msec}) key += I(v);
  return key + I(static_cast<long long>(random) * p.msec);
}

// ---- files ----

// A window key read from a file: something that can name a section of WindowsInfo.txt.
bool IsWindowKey(const std::string& key) {
  if (key.empty() || key.size() > MaxWindowKeyChars || key.front() == ';') return false;
  for (unsigned char c : key)
    if (c < 0x20 || c == 0x7F || c == '[' || c == ']' || c == '=') return false;
  return true;
}

// The longest line of WindowsInfo.txt looked into: a section line is far shorter.
constexpr std::size_t MaxLayoutLine = 64 * 1024;

std::string KeyListText(const std::vector<std::string>& keys) {
  std::string text;
  for (const std::string& k : keys) text += k + "\r\n";
  return text;
}

void WriteKeyList(const std::string& file, const std::vector<std::string>& keys) {
  if (!WriteFileAtomic(file, KeyListText(keys))) throw std::runtime_error("scrittura di " + file + " non riuscita");
}

void CreateFolder(const std::string& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) throw std::runtime_error("cartella " + folder + " non creata: " + ec.message());
}

void RemoveFile(const std::string& file) {
  std::error_code ec;
  std::filesystem::remove(file, ec);
  if (ec) throw std::runtime_error(file + " non cancellato: " + ec.message());
}

std::string InFolder(const std::string& folder, const char* name) {
  return (std::filesystem::path(folder) / name).string();
}

// A chart window as a message names it: its caption in quotes, or its key without one.
std::string WindowName(const TfrmContainer& window) {
  const std::string caption = window.windowTitle().trimmed().toStdString();
  return "\"" + (caption.empty() ? window.WindowKey : caption) + "\"";
}

// The chart windows in the program's form order.
std::vector<TfrmContainer*> ChartWindowsInOrder() {
  std::vector<TfrmContainer*> out;
  for (QWidget* w : ApplicationForms())
    if (auto* c = qobject_cast<TfrmContainer*>(w); c && !c->ClosedWindow()) out.push_back(c);
  return out;
}

}  // namespace

// ---- the window key ----

void SetWindowKeySources(std::function<DateTime()> clock, std::function<int()> random) {
  KeyClock() = std::move(clock);
  KeyRandom() = std::move(random);
}

std::pair<std::function<DateTime()>, std::function<int()>> InstalledWindowKeySources() {
  return {KeyClock(), KeyRandom()};
}

std::string MakeWindowKey(std::int32_t Code) {
  IniFile ini;
  // A file that cannot be read (traced by its reader) leaves only the open windows' keys to avoid.
  if (HasCurrentProfile()) quietly([&] { LoadWindowsInfo(ini, ProfileWindowsInfoFile()); });
  return MakeWindowKey(Code, ini);
}

std::string MakeWindowKey(std::int32_t Code, const IniFile& Info) {
  std::set<std::string> taken;
  for (TfrmContainer* w : TfrmContainer::OpenChartWindows())
    if (!w->WindowKey.empty()) taken.insert(ToUpper(w->WindowKey));
  for (const std::string& s : Info.Sections()) taken.insert(ToUpper(s));
  // The millisecond moves on between tries, so even a fixed random number ends the loop.
  for (int attempt = 0; attempt < 100000; ++attempt) {
    const DateTime t = KeyClock() ? KeyClock()() : qv::Now();
    const int random = KeyRandom() ? KeyRandom()() : ProgramRandom();
    const std::string key = KeyText(Code, t + attempt / MSecsPerDay, random);
    if (!taken.count(ToUpper(key))) return key;
  }
  throw std::runtime_error("nessuna chiave di finestra libera");
}

// ---- files of the current profile ----

std::string ProfileWindowsInfoFile() { return InFolder(CurProfile.ProfileDir, WindowsInfoName); }
std::string ProfileActiveWindowsFile() { return InFolder(CurProfile.ProfileDir, ActiveWindowsName); }

// ---- save ----

void SaveMainWindowPlacement() {
  TDAV_BaseForm* main = TDAV_BaseForm::MainForm();
  if (!main || CurProfile.Nome.empty()) return;
  const Qt::WindowStates s = main->windowState();
  const int state = s & Qt::WindowMinimized ? 1 : s & Qt::WindowMaximized ? 2 : 0;
  // The place and size the window has now, maximised too: restored at that size, its MDI
  // area is as large as when the charts were saved, and each chart comes back where it was.
  const QRect r(main->pos(), main->size());
  IniFile ini;
  ini.LoadExisting(CliProfilesIni);
  const std::string& section = CurProfile.Nome;
  ini.Set(section, "MainWindowState", I(state));
  ini.Set(section, "MainLeft", I(r.left()));
  ini.Set(section, "MainTop", I(r.top()));
  ini.Set(section, "MainHeight", I(r.height()));
  ini.Set(section, "MainWidth", I(r.width()));
  if (!ini.Save(CliProfilesIni)) throw std::runtime_error("scrittura di " + CliProfilesIni + " non riuscita");
}

void WriteWindowInfo(IniFile& ini, const TInfoForm& Info, bool Full) {
  const std::string& s = Info.WindowKey;
  if (s.empty()) throw std::invalid_argument("finestra senza chiave");
  auto set = [&](const std::string& key, const std::string& value) { ini.Set(s, key, value); };
  set("Type", I(Info.Type));
  set("DBCode", Info.DBCode);
  set("Top", I(Info.Top));
  set("Left", I(Info.Left));
  set("Width", I(Info.Width));
  set("Height", I(Info.Height));

  ini.RemoveSection(TrendSection(s));
  guarded("SaveWindowInfo.TrendLines", [&] {
    const std::string t = TrendSection(s);
    for (std::size_t i = 0; i < Info.TrendLines.size(); ++i) {
      const std::string n = "Trend" + I(static_cast<long long>(i));
      ini.Set(t, n + "_y0", F(Info.TrendLines[i].y0));
      ini.Set(t, n + "_incli", F(Info.TrendLines[i].incli));
      ini.Set(t, n + "_date", F(Info.TrendLines[i].date));
    }
    if (!Info.TrendLines.empty()) ini.Set(t, "NTrendLines", I(static_cast<long long>(Info.TrendLines.size())));
  });

  set("NIrregularDate", I(Info.NIrregularDate));
  for (std::int32_t i = 0; i < Info.NIrregularDate; ++i) {
    const auto at = static_cast<std::size_t>(i);
    const std::string n = I(i);
    auto flag = [&](const std::vector<bool>& v) { return at < v.size() && v[at]; };
    auto date = [&](const std::vector<DateTime>& v) { return at < v.size() ? v[at] : 0.0; };
    set("IrregDateEnable" + n, B(flag(Info.IrregDateEnable)));
    set("IrregDateLastDT" + n, B(flag(Info.IrregDateLastDT)));
    set("IrregDateFrom" + n, D(date(Info.IrregDateFrom)));
    set("IrregDateTo" + n, D(date(Info.IrregDateTo)));
  }

  if (Full) {
    set("ColoreSfondo", ColorToName(Info.ColoreSfondo));
    set("UsaCursore", B(Info.UsaCursore));
    set("NBTicks", I(Info.NBTicks));
    set("BarStyle", I(Info.BarStyle));
    set("VSIState", I(Info.VSIState));
    set("BollState", I(Info.BollState));
    set("ResSupState", I(Info.ResSupState));
    set("IstState", I(Info.IstState));
    set("HLOCOS", I(Info.HLOCOS));
    set("HLOCRS", I(Info.HLOCRS));
    set("HLOCBB", I(Info.HLOCBB));
    set("HLOCVSI", I(Info.HLOCVSI));
    set("HLOCACC", I(Info.HLOCACC));
  }

  set("Acc1", I(Info.Acc1));
  set("Acc2", I(Info.Acc2));
  set("AccCumulatID", I(Info.AccCumulatID));
  set("AccTbTDate", Info.AccTbTDate);
  for (int n = 0; n < 3; ++n) {
    const std::string k = I(n + 1);
    set("MMVisible" + k, B(Info.MedieMobili.Visible[n]));
    set("MMPeriodi" + k, I(Info.MedieMobili.Periodi[n]));
    set("MMColori" + k, ColorToName(Info.MedieMobili.Colore[n]));
  }
  set("Acc120Stile", I(Info.Acc120Stile));
  set("Acc10Stile", I(Info.Acc10Stile));
  set("BVPVisible", B(Info.BVPVisible));
  set("Acc10Visible", B(Info.Acc10Visible));
  set("DailySpreadShowLine", B(Info.DailySpreadShowLine));
  set("DailyWap", B(Info.DailyWap));
  set("DailyClose", B(Info.DailyClose));
  set("DailyT1", B(Info.DailyT1));
  set("ToolBarVisible", B(Info.ToolBarVisible));

  if (IsComparisonStyle(Info.Type)) {
    const TDailyPercInfo& dp = Info.DailyPerc;
    const std::size_t count = dp.Titles ? dp.Titles->size() : 0;
    set("DP_NumTit", I(static_cast<long long>(count)));
    for (std::size_t i = 0; i < count; ++i) {
      const std::string n = I(static_cast<long long>(i));
      set("DP_Tit" + n, (*dp.Titles)[i]);
      set("DP_Ana" + n, dp.Analyses && i < dp.Analyses->size() ? (*dp.Analyses)[i] : std::string());
    }
    set("DP_Ben", dp.DP_Ben);
    set("DP_BenA", dp.DP_BenA);
    set("DP_Caption", dp.DP_Caption);
    set("DP_DTFrom", D(dp.DP_DTFrom));
    set("DP_DateTo", D(dp.DP_DateTo));
    set("DB_LastToday", B(dp.DB_LastToday));
    set("DP_Operator", I(dp.DP_Operator));
  }
  if (Info.ServerProduct && IsServerBarsStyle(Info.Type)) set("ServerProduct", *Info.ServerProduct);
  if (IsLineStyle(Info.Type)) {
    set("PeakAcc120", F(Info.PeakMonitor.Acc120));
    set("PeakAcc10", F(Info.PeakMonitor.Acc10));
    set("PeakDeleaySec120", I(Info.PeakMonitor.Secondi120));
    set("PeakDeleaySec10", I(Info.PeakMonitor.Secondi10));
  }
  set("IstCandleTag", I(Info.IstCandleTag));
}

void SaveWindowInfo(const TInfoForm& Info, bool Full, const std::string& FileName) {
  const std::string file = FileName.empty() ? ProfileWindowsInfoFile() : FileName;
  IniFile ini;
  LoadWindowsInfo(ini, file);
  WriteWindowInfo(ini, Info, Full);
  // A profile never saved has no folder yet: a chart's own save makes it, as the
  // profile's save does.
  if (const auto folder = std::filesystem::path(file).parent_path(); !folder.empty()) CreateFolder(folder.string());
  SaveWindowsInfo(ini, file);
}

TWindowPlacement WindowPlacement(const TfrmContainer& window) {
  const QWidget* w = window.parentWidget() && qobject_cast<QMdiSubWindow*>(window.parentWidget())
                         ? window.parentWidget()
                         : static_cast<const QWidget*>(&window);
  return {w->x(), w->y(), w->width(), w->height()};
}

void SetWindowPlacement(TfrmContainer& window, const TWindowPlacement& p) {
  QWidget* w = qobject_cast<QMdiSubWindow*>(window.parentWidget()) ? window.parentWidget() : &window;
  w->move(p.Left, p.Top);
  w->resize(p.Width, p.Height);
}

TInfoForm DescribeWindow(TfrmContainer& window) {
  if (window.Frames.empty()) throw std::runtime_error("finestra senza grafico");
  TfraGBase& frame = *window.Frames[0];
  frame.SaveSettings();
  TInfoForm info = frame.Info();
  frame.SaveTrendLines();
  info.TrendLines = frame.TrendLines();
  // More would be saved and then left out, all of them, by the restore.
  if (const auto n = static_cast<long long>(info.TrendLines.size()); n > MaxTrendLines)
    throw std::runtime_error("la finestra " + WindowName(window) + " ha " + I(n) + " linee di tendenza, al massimo " +
                             I(MaxTrendLines) + ": eliminarne almeno " + I(n - MaxTrendLines));
  const GStyle style = window.SelGraph.Style;
  if (window.WindowKey.empty()) window.WindowKey = MakeWindowKey(style);
  info.WindowKey = window.WindowKey;
  info.Type = style;
  info.DBCode = window.SelGraph.Symbol.CodDB;
  const TWindowPlacement p = WindowPlacement(window);
  info.Left = p.Left;
  info.Top = p.Top;
  info.Width = p.Width;
  info.Height = p.Height;
  info.ToolBarVisible = window.ToolBarVisible();

  if (style == IST_5IRREGULAR) {
    if (IProfileCommands* profile = ProfileCommandsOf(&frame)) profile->SaveRanges(info);
  } else {
    info.NIrregularDate = 0;
  }

  TChart& g = *frame.Chart();
  auto seriesActive = [&](int i) { return i < g.plottableCount() && g.plottable(i)->visible(); };
  if (IsLineStyle(style)) {
    // The first visible of each group of style pictures, where the frame has them. Shown
    // within the frame: a minimised or hidden window still has its style.
    auto firstVisible = [&](std::initializer_list<const char*> names, std::int32_t& out) {
      std::int32_t i = 0;
      for (const char* n : names) {
        if (auto* w = frame.findChild<QWidget*>(n); w && w->isVisibleTo(&frame)) {
          out = i;
          return;
        }
        ++i;
      }
    };
    firstVisible({"ImgAccNormal", "ImgAccBold", "ImgAccSingleColorBold", "ImgAccSingleColor"}, info.Acc120Stile);
    firstVisible({"ImgAccNormal_Giu", "ImgAccBold_Giu", "ImgAccSingleColorBold_Giu", "ImgAccSingleColor_Giu"},
                 info.Acc10Stile);
    if (g.plottableCount() > 14) {
      info.BVPVisible = seriesActive(13);
      info.Acc10Visible = seriesActive(14);
    }
  }
  if (style == DAILY_SPREAD && g.plottableCount() > 26) info.DailySpreadShowLine = seriesActive(26);
  if (const TStyleRow* row = FindStyleRow(style); !row || !row->KeepsMovingAverages) info.MedieMobili = TMedieMobiliRec{};
  return info;
}

// ---- the profile's save ----

namespace {

std::function<bool(std::string_view)>& SaveFaults() {
  static std::function<bool(std::string_view)> allow;
  return allow;
}

bool Allowed(const std::string& step) { return !SaveFaults() || SaveFaults()(step); }

// A folder's two layout files replaced together: both new texts are written beside them
// first, and the old files are replaced only once both are. A step that fails leaves the
// old two; the old description is put back when the list cannot follow it.
void ReplaceLayoutFiles(const std::string& infoFile, const std::string& infoText,
                        const std::optional<std::string>& oldInfo, const std::string& activeFile,
                        const std::string& activeText) {
  std::optional<std::filesystem::path> info, active;
  auto dropAside = [&] {
    std::error_code ec;
    if (info) std::filesystem::remove(*info, ec);
    if (active) std::filesystem::remove(*active, ec);
  };
  auto failed = [&](const std::string& file) {
    dropAside();
    return std::runtime_error("scrittura di " + file + " non riuscita");
  };
  auto replace = [](const std::filesystem::path& from, const std::string& to) {
    std::error_code ec;
    std::filesystem::rename(from, to, ec);
    return !ec;
  };
  if (Allowed(std::string(WindowsInfoName) + " scritto a parte")) info = WriteFileAside(infoFile, infoText);
  if (!info) throw failed(infoFile);
  if (Allowed(std::string(ActiveWindowsName) + " scritto a parte")) active = WriteFileAside(activeFile, activeText);
  if (!active) throw failed(activeFile);
  if (!Allowed(std::string(WindowsInfoName) + " sostituito") || !replace(*info, infoFile)) throw failed(infoFile);
  info.reset();
  if (!Allowed(std::string(ActiveWindowsName) + " sostituito") || !replace(*active, activeFile)) {
    std::error_code ec;
    const bool back = oldInfo ? WriteFileAtomic(infoFile, *oldInfo) : std::filesystem::remove(infoFile, ec);
    if (!back) WriteTrace("SaveProfile : " + infoFile + " non riportato com'era");
    throw failed(activeFile);
  }
}

// Closed windows leave with their trend lines; the alarm keys of the open ones stay. One
// pass, whatever the number of sections.
void DropClosedWindows(IniFile& ini, const std::vector<std::string>& keys) {
  std::set<std::string> listed, dropped;
  for (const std::string& k : keys) listed.insert(ToUpper(k));
  for (const std::string& section : ini.Sections()) {
    if (!section.empty() && (section.back() == 'T' || section.back() == 't')) continue;
    const std::string name = ToUpper(section);
    if (listed.count(name)) continue;
    dropped.insert(name);
    dropped.insert(ToUpper(TrendSection(section)));
  }
  if (!dropped.empty()) ini.RemoveSectionsIf([&](const std::string& s) { return dropped.count(ToUpper(s)) > 0; });
}

}  // namespace

void SetLayoutSaveFaults(std::function<bool(std::string_view step)> allow) { SaveFaults() = std::move(allow); }

const std::function<bool(std::string_view step)>& InstalledLayoutSaveFaults() { return SaveFaults(); }

namespace {

// A failed save is told on the status line and kept in the trace, which outlives the line.
std::string ReportFailedSave(const char* where, const std::string& cause) {
  const std::string text = std::string(SaveFailedText) + cause;
  ShowStatusMessage(0, text);
  WriteTrace(std::string(where) + " : " + text);
  return text;
}

}  // namespace

namespace {

// The description file a profile's save starts from, its text returned. Only the open
// windows' sections are kept: of a file too full to restore, those read whole before its
// bounds; of one refused whole, none. A refused file is kept aside first; when it cannot
// be, this throws and the save leaves it as it is.
std::optional<std::string> ReadLayoutForSave(IniFile& ini, const std::string& file) {
  std::optional<std::string> text;
  std::string cut;
  const bool read = quietly([&] { text = LoadWindowsInfoUpTo(ini, file, &cut); });  // traced by its reader
  if (read && cut.empty()) return text;
  KeepRefusedWindowsInfo(file, true);
  if (read) return text;
  ini = IniFile();
  TCheckedText whole = ReadCheckedFile(file, MaxKeptLayoutBytes);
  if (!whole) throw std::runtime_error(file + ": " + whole.Problem);
  return std::move(whole.Text);
}

// Why ini cannot be written as the layout, with the window to trim first: the one of the
// most lines. windows: each saved window's key and name.
std::string TooFullText(const IniFile& ini, const std::vector<std::pair<std::string, std::string>>& windows,
                        const std::string& beyond) {
  const auto lines = [&](const std::string& section) { return ini.SectionValues(section).size(); };
  const std::pair<std::string, std::string>* most = nullptr;
  std::size_t mostLines = 0;
  for (const auto& w : windows)
    if (const std::size_t n = lines(w.first) + lines(TrendSection(w.first)); !most || n > mostLines) {
      most = &w;
      mostLines = n;
    }
  std::string text = std::string(WindowsInfoName) + " non scritto: " + beyond;
  if (!most) return text;
  const auto count = [&](const std::string& section, const char* key) {
    return TextToInt(Trim(ini.Get(section, key, "0"))).value_or(0);
  };
  return text + ". Togliere linee di tendenza o allarmi, prima di tutto dalla finestra " + most->second + " (" +
         I(count(TrendSection(most->first), "NTrendLines")) + " linee di tendenza, " +
         I(count(most->first, "AlarmsCount")) + " allarmi)";
}

}  // namespace

std::string SaveProfileLayout() {
  try {
    SaveMainWindowPlacement();
    CreateFolder(CurProfile.ProfileDir);
    const std::string active = ProfileActiveWindowsFile();
    const std::string infoFile = ProfileWindowsInfoFile();
    IniFile ini;
    const std::optional<std::string> before = ReadLayoutForSave(ini, infoFile);
    std::vector<std::string> keys;
    std::vector<std::pair<std::string, std::string>> names;
    std::size_t unsaved = 0;
    for (TfrmContainer* w : ChartWindowsInOrder()) {
      if (w->SelGraph.Style == IST_OVERSHOOTING) continue;
      if (w->Frames.empty()) {  // a style whose chart is not built: nothing to reopen
        WriteTrace("SaveProfile : finestra senza grafico non salvata (stile " + I(w->SelGraph.Style) + ")");
        continue;
      }
      if (keys.size() >= MaxRestoredWindows) {  // beyond what a restore reopens
        ++unsaved;
        continue;
      }
      if (w->WindowKey.empty()) w->WindowKey = MakeWindowKey(w->SelGraph.Style, ini);
      const TInfoForm info = DescribeWindow(*w);
      WriteWindowInfo(ini, info, true);
      keys.push_back(info.WindowKey);
      names.emplace_back(info.WindowKey, WindowName(*w));
    }
    if (unsaved > 0)
      WriteTrace("SaveProfile : " + I(static_cast<long long>(unsaved)) + " finestre oltre le " +
                 I(static_cast<long long>(MaxRestoredWindows)) + " non salvate");
    if (keys.empty()) {
      RemoveFile(active);
    } else {
      DropClosedWindows(ini, keys);
      if (const auto beyond = ini.Beyond(WindowsInfoBounds)) throw std::runtime_error(TooFullText(ini, names, *beyond));
      ReplaceLayoutFiles(infoFile, WindowsInfoText(ini, infoFile), before, active, KeyListText(keys));
    }
    ShowStatusMessage(2, SaveDoneText);
    return {};
  } catch (const std::exception& e) {
    return ReportFailedSave("SaveProfile", e.what());
  }
}

bool SaveProfileLayoutAs(const std::string& Name) {
  std::optional<std::string> profiles;  // the profiles file before the copy
  bool copied = false;
  std::optional<std::filesystem::path> madeFolder;
  try {
    const auto folder = ProfileFolder(Name);
    if (!folder) throw std::invalid_argument("nome di profilo non valido");
    profiles = ProfilesFileText();
    if (!CopySectionToProfile(CliProfilesIni, CurProfile.Nome, Name))
      throw std::runtime_error("profilo non copiato in " + CliProfilesIni);
    copied = true;
    if (std::error_code ec; !std::filesystem::exists(*folder, ec)) madeFolder = *folder;
    CreateFolder(*folder);
    const std::string active = InFolder(*folder, ActiveWindowsName);
    const std::string infoFile = InFolder(*folder, WindowsInfoName);
    IniFile ini;
    const std::optional<std::string> before = LoadWindowsInfoText(ini, infoFile);
    std::vector<std::string> keys;
    for (TfrmContainer* w : ChartWindowsInOrder()) {
      TInfoForm info;
      info.Type = w->SelGraph.Style;
      info.DBCode = w->SelGraph.Symbol.CodDB;
      const TWindowPlacement p = WindowPlacement(*w);
      info.Left = p.Left;
      info.Top = p.Top;
      info.Width = p.Width;
      info.Height = p.Height;
      // A copied window keeps its tool bar: a zero here would reopen it without one.
      info.ToolBarVisible = w->ToolBarVisible();
      if (w->WindowKey.empty()) w->WindowKey = MakeWindowKey(w->SelGraph.Style);
      info.WindowKey = w->WindowKey;
      WriteWindowInfo(ini, info, false);
      keys.push_back(info.WindowKey);
    }
    if (keys.empty())
      RemoveFile(active);
    else
      ReplaceLayoutFiles(infoFile, WindowsInfoText(ini, infoFile), before, active, KeyListText(keys));
    ShowStatusMessage(2, SaveDoneText);
    return true;
  } catch (const std::exception& e) {
    // No half-made profile stays: the profiles file as it was, no folder made for it.
    if (copied && !PutBackProfilesFile(profiles)) WriteTrace("SaveProfileAs : " + CliProfilesIni + " non riportato com'era");
    if (madeFolder) {
      std::error_code ec;
      std::filesystem::remove_all(*madeFolder, ec);
    }
    ReportFailedSave("SaveProfileAs", e.what());
    return false;
  }
}

void CloseChartWindows() {
  // No waiting for the closed windows to go: each frees itself later, and a closed one no
  // longer counts as open.
  for (TfrmContainer* w : TfrmContainer::OpenChartWindows()) {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget()))
      sub->close();
    else
      w->close();
  }
}

// ---- restore ----

TSelectedGraph ReadWindowInfo(const IniFile& ini, const std::string& Key, DateTime Today, TLayoutReport* report) {
  const Section s(ini, Key, report);
  TSelectedGraph g;
  const long long type = s.Int("Type", 0);
  if (!FindChartStyle(static_cast<int>(type))) {
    s.Refused("Type");
    throw std::runtime_error("stile " + I(type) + " non valido");
  }
  g.Style = static_cast<GStyle>(type);
  g.Restored = true;
  if (g.Style != SIN_QORVEND) {
    const std::string code = s.Text("DBCode", "");
    g.SymbolIndex = FindSymbolIndex(code);
    if (g.SymbolIndex >= 0)
      g.Symbol = SymbolMaster[static_cast<std::size_t>(g.SymbolIndex)];
    else
      g.Symbol.CodDB = code;
  }
  g.DateTo = DateOf(Today);
  if (StyleRow(g.Style).FridayWhenRestored) {
    const std::chrono::weekday weekday = Weekday(SerialDay(g.DateTo));
    if (weekday == std::chrono::Saturday) g.DateTo -= 1;
    if (weekday == std::chrono::Sunday) g.DateTo -= 2;
  }

  TInfoForm& f = g.Info;
  f.WindowKey = Key;
  f.Type = g.Style;
  f.DBCode = g.Symbol.CodDB;
  const bool line = g.Style == LINEARE;
  f.ColoreSfondo = s.Color("ColoreSfondo", 0);
  f.UsaCursore = s.Bool("UsaCursore", line);
  f.NBTicks = s.Int32("NBTicks", line ? 1000 : 200, 1, MaxVisibleTicks);
  f.BarStyle = s.Int32("BarStyle", 1, 0, 3);
  f.VSIState = s.Int32("VSIState", 6);
  f.BollState = s.Int32("BollState", 9);
  f.ResSupState = s.Int32("ResSupState", 1);
  f.IstState = s.Int32("IstState", -1);
  f.HLOCOS = s.Byte("HLOCOS", 29);
  f.HLOCBB = s.Byte("HLOCBB", 3);
  f.HLOCVSI = s.Byte("HLOCVSI", 1);
  f.HLOCRS = s.Byte("HLOCRS", 1);
  f.HLOCACC = s.Byte("HLOCACC", 1);
  f.Acc1 = s.Int32("Acc1", -1);
  f.Acc2 = s.Int32("Acc2", -1);
  f.AccCumulatID = s.Int32("AccCumulatID", 0);
  f.AccTbTDate = s.Text("AccTbTDate", FormatDateTime("yyyymmdd", Today));

  // A count beyond what any chooser offers is a damaged file, not a reason to allocate.
  f.NIrregularDate = s.Int32("NIrregularDate", 0, 0, MaxIrregularRanges);
  for (std::int32_t i = 0; i < f.NIrregularDate; ++i) {
    const std::string n = I(i);
    f.IrregDateFrom.push_back(s.Date("IrregDateFrom" + n, DateOf(Today)));
    f.IrregDateTo.push_back(s.Date("IrregDateTo" + n, DateOf(Today)));
    f.IrregDateEnable.push_back(s.Bool("IrregDateEnable" + n, false));
    f.IrregDateLastDT.push_back(s.Bool("IrregDateLastDT" + n, false));
  }

  f.Acc120Stile = s.Int32("Acc120Stile", 0, 0, 3);
  f.Acc10Stile = s.Int32("Acc10Stile", 0, 0, 3);
  f.BVPVisible = s.Bool("BVPVisible", false);
  f.Acc10Visible = s.Bool("Acc10Visible", false);
  f.DailySpreadShowLine = s.Bool("DailySpreadShowLine", false);
  for (int n = 0; n < 3; ++n) {
    const std::string k = I(n + 1);
    f.MedieMobili.Visible[n] = s.Bool("MMVisible" + k, false);
    f.MedieMobili.Periodi[n] = s.Int32("MMPeriodi" + k, 20, MinAveragePeriod, MaxAveragePeriod);
    f.MedieMobili.Colore[n] = s.Color("MMColori" + k, clYellow);
  }
  f.DailyWap = s.Bool("DailyWap", false);
  f.DailyClose = s.Bool("DailyClose", false);
  f.DailyT1 = s.Bool("DailyT1", true);
  f.ToolBarVisible = s.Bool("ToolBarVisible", true);

  if (IsComparisonStyle(g.Style)) {
    const std::int32_t titles = s.Int32("DP_NumTit", 0, 0, MaxComparisonTitles);
    if (titles > 0) {
      TDailyPercInfo& dp = f.DailyPerc;
      dp.Titles = std::make_shared<std::vector<std::string>>();
      dp.Analyses = std::make_shared<std::vector<std::string>>();
      for (std::int32_t i = 0; i < titles; ++i) {
        dp.Titles->push_back(s.Text("DP_Tit" + I(i), ""));
        dp.Analyses->push_back(s.Text("DP_Ana" + I(i), ""));
      }
      dp.DP_Ben = s.Text("DP_Ben", "");
      dp.DP_BenA = s.Text("DP_BenA", "");
      dp.DP_Caption = s.Text("DP_Caption", "");
      dp.DP_DTFrom = s.Date("DP_DTFrom", DateOf(Today));
      dp.DP_DateTo = s.Date("DP_DateTo", DateOf(Today));
      dp.DB_LastToday = s.Bool("DB_LastToday", true);
      dp.DP_Operator = s.Byte("DP_Operator", 0);
      if (dp.DB_LastToday) dp.DP_DateTo = DateOf(Today);
    }
  }
  f.IstCandleTag = s.Int32("IstCandleTag", 0);
  // The product names the file the window downloads: a plain file name or nothing.
  if (const auto product = s.Raw("ServerProduct"); product && IsServerBarsStyle(g.Style)) {
    if (product->size() <= MaxServerProductLength && (product->empty() || SafeFileName(*product) == *product))
      f.ServerProduct = *product;
    else
      s.Refused("ServerProduct");
  }
  if (IsLineStyle(g.Style)) {
    f.PeakMonitor.Acc120 = s.Float("PeakAcc120", 0, -MaxLayoutValue, MaxLayoutValue);
    f.PeakMonitor.Acc10 = s.Float("PeakAcc10", 0, -MaxLayoutValue, MaxLayoutValue);
    f.PeakMonitor.Secondi120 = s.Int32("PeakDeleaySec120", 0);
    f.PeakMonitor.Secondi10 = s.Int32("PeakDeleaySec10", 0);
  }
  f.PeakMonitor.Confirmed = 1;  // a restored window's settings count as confirmed
  return g;
}

std::vector<TTrendLineItem> ReadTrendLines(const IniFile& ini, const std::string& Key, TLayoutReport* report) {
  std::vector<TTrendLineItem> lines;
  const std::string t = TrendSection(Key);
  if (!ini.HasSection(t)) return lines;
  const Section s(ini, t, report);
  const std::int32_t count = s.Int32("NTrendLines", 0, 0, MaxTrendLines);
  for (std::int32_t i = 0; i < count; ++i) {
    const std::string n = "Trend" + I(i);
    // A line with a refused value is left out: at a default it would be drawn elsewhere.
    const std::size_t refused = s.Refusals();
    const TTrendLineItem item{s.Float(n + "_date", 0, FirstLayoutDate, LastLayoutDate),
                              s.Float(n + "_y0", 0, -MaxLayoutValue, MaxLayoutValue),
                              s.Float(n + "_incli", 0, -MaxLayoutValue, MaxLayoutValue)};
    if (s.Refusals() == refused) lines.push_back(item);
  }
  return lines;
}

std::vector<std::string> ReadActiveWindows(const std::string& file, TLayoutReport& report) {
  std::vector<std::string> keys;
  std::set<std::string> seen;
  const TCheckedText text = ReadCheckedFile(file, MaxLayoutFileBytes);
  if (text.Check != TFileCheck::Ok) {
    if (text.Check != TFileCheck::Missing) report.NotRead(text.Problem);
    return keys;
  }
  std::istringstream in(text.Text);
  for (std::string line; std::getline(in, line);) {
    const std::string key = Trim(line);
    if (key.empty()) continue;
    if (!IsWindowKey(key)) {
      report.Add(BadLinesText, key);
    } else if (!seen.insert(ToUpper(key)).second) {
      report.Add(BadLinesText, key + " (ripetuta)");
    } else if (keys.size() >= MaxRestoredWindows) {
      report.Add(BadLinesText, key + " (oltre " + I(static_cast<long long>(MaxRestoredWindows)) + " finestre)");
    } else {
      keys.push_back(key);
    }
  }
  return keys;
}

std::shared_ptr<const IniFile> ReadWindowsInfo(const std::string& file) {
  auto ini = std::make_shared<IniFile>();
  LoadWindowsInfo(*ini, file);
  return ini;
}

TWindowPlacement PlacementInside(const TWindowPlacement& p, const QRect& area, QSize Least) {
  const int maxWidth = std::max(area.width(), 1);
  const int maxHeight = std::max(area.height(), 1);
  TWindowPlacement q;
  q.Width = std::clamp(p.Width, std::clamp(Least.width(), 1, maxWidth), maxWidth);
  q.Height = std::clamp(p.Height, std::clamp(Least.height(), 1, maxHeight), maxHeight);
  q.Left = std::clamp(p.Left, area.left(), area.left() + maxWidth - q.Width);
  q.Top = std::clamp(p.Top, area.top(), area.top() + maxHeight - q.Height);
  return q;
}

QRect PlacementArea(const TfrmContainer& window) {
  // An area not laid out yet (or squeezed to nothing) is no measure: the screen is.
  if (auto* sub = qobject_cast<QMdiSubWindow*>(window.parentWidget()))
    if (QMdiArea* area = sub->mdiArea()) {
      // The area as the main window's size now lays it out: a resize just asked for (the
      // profile's placement) reaches it only with the next layout pass.
      if (QLayout* layout = area->window()->layout()) layout->activate();
      QRect r = area->viewport()->rect();
      // A main window that the desktop is still maximising: its area grows to the screen
      // less the main window's own bars and the desktop's title bar over it (a maximised
      // window keeps no other border), and a chart is not squeezed into it meanwhile.
      if (const QWidget* main = area->window(); main->isWindow() && (main->windowState() & Qt::WindowMaximized))
        if (const QScreen* screen = main->screen(); screen && r.width() >= MinRestoredWidth &&
                                                   r.height() >= MinRestoredHeight) {
          const int title = main->windowHandle() ? main->windowHandle()->frameMargins().top() : 0;
          r.setSize(r.size().expandedTo(screen->availableGeometry().size() - QSize(0, title) -
                                        (main->size() - r.size())));
        }
      if (r.width() >= MinRestoredWidth && r.height() >= MinRestoredHeight) return r;
      if (const QScreen* screen = area->screen()) return QRect(QPoint(0, 0), screen->availableGeometry().size());
    }
  if (const QScreen* screen = window.screen()) return screen->availableGeometry();
  return QRect(0, 0, 1024, 768);
}

namespace {

std::string PlacementText(const TWindowPlacement& p) {
  return I(p.Left) + "," + I(p.Top) + " " + I(p.Width) + "x" + I(p.Height);
}

// The placement of Key's section, each key defaulting to the window's own; kept inside
// the window's area, no smaller than the style opens (a low strip like the trend chart's
// comes back as low as it was saved).
void RestorePlacement(TfrmContainer& window, const Section& s, const TChartStyleRow& row, TLayoutReport& report) {
  const TWindowPlacement now = WindowPlacement(window);
  const TWindowPlacement read{s.Int32("Left", now.Left), s.Int32("Top", now.Top), s.Int32("Width", now.Width),
                              s.Int32("Height", now.Height)};
  QSize least(MinRestoredWidth, MinRestoredHeight);
  if (row.OpenWidth > 0 && row.OpenHeight > 0) least = least.boundedTo(QSize(row.OpenWidth, row.OpenHeight));
  const TWindowPlacement placed = PlacementInside(read, PlacementArea(window), least);
  if (placed.Left != read.Left || placed.Top != read.Top || placed.Width != read.Width || placed.Height != read.Height)
    report.Add(MovedWindowsText, window.WindowKey + ": " + PlacementText(read) + " -> " + PlacementText(placed));
  SetWindowPlacement(window, placed);
}

}  // namespace

TfrmContainer* RestoreWindow(const std::string& Key, const IniFile* info, TLayoutReport* report) {
  std::shared_ptr<const IniFile> own;
  if (!info) {
    own = ReadWindowsInfo(ProfileWindowsInfoFile());
    info = own.get();
  }
  std::optional<TLayoutReport> ownReport;
  if (!report) report = &ownReport.emplace(WindowsInfoName);
  const IniFile& ini = *info;
  SelectedGraph = ReadWindowInfo(ini, Key, qv::Now(), report);
  // Reopened, it would ask for its instruments before anything else at every start.
  if (IsComparisonStyle(SelectedGraph.Style) && !SelectedGraph.Info.DailyPerc.Analyses) {
    report->Add(EmptyWindowsText, Key);
    return nullptr;
  }
  const TChartStyleRow* row = FindChartStyle(SelectedGraph.Style);
  if (!row || !row->Enabled()) throw std::runtime_error("nessun grafico per lo stile " + I(SelectedGraph.Style));
  auto* window = new TfrmContainer(TDAV_BaseForm::MainForm());
  try {
    window->WindowKey = Key;
    RestorePlacement(*window, Section(ini, Key, report), *row, *report);
    window->CreateGraph(SelectedGraph, false);
    if (window->Frames.empty()) throw std::runtime_error("finestra senza grafico");
    window->Frames[0]->SetTrendLines(ReadTrendLines(ini, Key, report));
  } catch (...) {
    delete window;  // no half-built window stays behind
    throw;
  }
  window->show();
  window->StartGraph();
  return window;
}

// ---- the staggered restore ----

TTimerClass::TTimerClass(int intervalMs, QObject* parent) : QObject(parent), RestoreTimer(new QTimer(this)) {
  RestoreTimer->setObjectName("RestoreTimer");
  RestoreTimer->setInterval(intervalMs);
  connect(RestoreTimer, &QTimer::timeout, this, [this] { OnRestoreTimer(); });
}

TTimerClass::~TTimerClass() {
  // The application owns the timer and deletes it when it ends: no dangling global.
  if (ProfileRestoreTimer == this) ProfileRestoreTimer = nullptr;
}

void TTimerClass::Start(std::vector<std::string> keys, std::shared_ptr<const IniFile> info) {
  RestoreTimer->stop();
  EndRun();
  Keys = std::move(keys);
  NextIndex = 0;
  info_ = std::move(info);
  if (Keys.empty()) return;
  report_ = std::make_unique<TLayoutReport>(WindowsInfoName);
  OpenNext("TTimerClass.Start");
  RestoreTimer->start();
}

void TTimerClass::OpenNext(const char* where) {
  while (NextIndex < Keys.size()) {
    const std::string key = Keys[NextIndex++];
    bool skipped = false;  // nothing to reopen: the next one comes at once
    const bool opened = guarded(std::string(where) + " " + key, [&] {
      if (Restore)
        Restore(key);
      else
        skipped = !RestoreWindow(key, info_.get(), report_.get());
    });
    if (opened && !skipped) break;
  }
  if (NextIndex >= Keys.size()) EndRun();
}

void TTimerClass::EndRun() {
  report_.reset();  // its one trace line
  info_.reset();
}

void TTimerClass::OnRestoreTimer() {
  if (NextIndex >= Keys.size()) {
    RestoreTimer->stop();
    return;
  }
  OpenNext("TTimerClass.OnRestoreTimer");
}

void TTimerClass::RestoreNext(TTimerClass* Timer) {
  if (!Timer) return;
  Timer->RestoreTimer->stop();
  if (Timer->NextIndex >= Timer->Keys.size()) return;
  Timer->OpenNext("TTimerClass.RestoreNext");
  Timer->RestoreTimer->start();  // the DelayDB countdown starts again
}

void CreateTimerClass() {
  delete ProfileRestoreTimer;
  ProfileRestoreTimer = new TTimerClass(CurProfile.DelayDB > 0 ? CurProfile.DelayDB : 5000, qApp);
}

namespace {

// The object a restore's telling of a refused layout runs with.
constexpr const char* LayoutTellName = "LayoutRefusedTell";

QPointer<QMessageBox>& RefusedBox() {
  static QPointer<QMessageBox> box;
  return box;
}

// What identifies a file as it is now: a copy made later is of the file that was refused.
std::optional<std::pair<std::int64_t, std::int64_t>> FileStamp(const std::string& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return std::nullopt;
  return std::pair<std::int64_t, std::int64_t>(st.st_size,
                                               static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec);
}

void ShowLayoutRefused(const std::string& text) {
  if (RefusedBox()) RefusedBox()->close();  // an earlier restore's
  QWidget* main = DialogMainWindow();
  auto* box = new QMessageBox(QMessageBox::Warning, main ? main->windowTitle() : QString(), QString::fromStdString(text),
                              QMessageBox::Ok, main);
  box->setObjectName("LayoutRefusedMessage");
  box->setAttribute(Qt::WA_DeleteOnClose);
  RefusedBox() = box;
  OpenOverOwnWindows(*box);
}

// A layout not reopened is said over the main window, with where its file is kept. The
// copy and the box come after the restore, each at a turn of the event loop of its own, so
// that the windows are painted between them. A file changed meanwhile is not copied (a
// save keeps whatever refused file it replaces).
void TellLayoutRefused(const std::string& cause) {
  constexpr int TurnMs = 1;  // a timer's turn, after the events already posted
  const std::string file = ProfileWindowsInfoFile();
  const std::string said = std::string(LayoutNotRestoredText) + " (profilo \"" + CurProfile.Nome + "\").\n" + cause;
  // With this restore's own object under the restore's timer: a restore made anew drops it,
  // and with it what this one had still to tell.
  if (!ProfileRestoreTimer) return;
  QObject* context = new QObject(ProfileRestoreTimer);
  context->setObjectName(LayoutTellName);
  QTimer::singleShot(TurnMs, context, [context, file, said, stamp = FileStamp(file)] {
    std::string kept;
    try {
      if (FileStamp(file) != stamp) throw std::runtime_error(file + " cambiato dopo la lettura");
      kept = "Il file è conservato com'è in " + KeepRefusedWindowsInfo(file, false) + ".";
    } catch (const std::exception& e) {
      WriteTrace(std::string("RestoreProfileWindows : ") + e.what());
      kept = std::string("Il file non è stato conservato: ") + e.what() + ".";
    }
    const std::string text =
        said + "\n\n" + kept + "\nSalvando il profilo, " + WindowsInfoName + " conterrà solo le finestre aperte.";
    QTimer::singleShot(TurnMs, context, [context, text] {
      ShowLayoutRefused(text);
      context->deleteLater();
    });
  });
}

}  // namespace

QMessageBox* LayoutRefusedBox() { return RefusedBox(); }

void RestoreProfileWindows() {
  if (!ProfileRestoreTimer) CreateTimerClass();
  // What an earlier restore had still to tell is of a layout no longer restored.
  for (QObject* earlier : ProfileRestoreTimer->findChildren<QObject*>(LayoutTellName, Qt::FindDirectChildrenOnly))
    delete earlier;
  std::vector<std::string> keys;
  std::shared_ptr<const IniFile> info;
  if (HasCurrentProfile()) {
    TLayoutReport report(ActiveWindowsName);
    keys = ReadActiveWindows(ProfileActiveWindowsFile(), report);
    if (!keys.empty()) {
      // A description file that cannot be read (traced by its reader) reopens nothing: every
      // window would come back as a line chart without a symbol.
      try {
        info = ReadWindowsInfo(ProfileWindowsInfoFile());
      } catch (const std::exception& e) {
        keys.clear();
        TellLayoutRefused(e.what());
      }
    }
  }
  ProfileRestoreTimer->Start(std::move(keys), std::move(info));
}

// ---- repair ----

std::string RepairActiveWindowsFile() {
  const std::string info = ProfileWindowsInfoFile();
  if (!HasCurrentProfile()) return "File WindowsInfo.txt non presente per il profilo selezionato!";
  std::vector<std::string> keys;
  std::string problem;
  bool cut = false;
  // Read no further than a read of the file for a restore would, nor past the last key taken.
  const TFileCheck check = ForEachCheckedLine(info, MaxLayoutFileBytes, MaxLayoutLine, nullptr,
                                              [&](std::size_t lineNo, std::string_view line, bool) {
    if (lineNo >= MaxLayoutLines) {
      cut = true;
      return false;
    }
    if (line.find(']') == std::string::npos || line.find("_T]") != std::string_view::npos) return true;
    std::string key;
    for (char c : line)
      if (c != '[' && c != ']') key += c;
    key = Trim(key);
    if (IsWindowKey(key)) keys.push_back(key);
    return keys.size() < MaxRestoredWindows;
  }, &problem);
  if (check == TFileCheck::Missing) return "File WindowsInfo.txt non presente per il profilo selezionato!";
  if (check != TFileCheck::Ok) {
    TraceFileOnce("RepairActiveWindows", info, problem);
    return "File WindowsInfo.txt non leggibile per il profilo selezionato!";
  }
  if (cut) TraceFileOnce("RepairActiveWindows", info, "più di " + I(static_cast<long long>(MaxLayoutLines)) + " righe, lette le prime");
  if (keys.empty()) return "Nessun grafico trovato per il profilo selezionato!";
  WriteKeyList(ProfileActiveWindowsFile(), keys);
  return "Profilo Riparato!!";
}

// ---- help panels ----

void ShowHelpPanels(bool show) {
  constexpr int HelpPanelTag = 1500;
  for (TfrmContainer* w : TfrmContainer::OpenChartWindows()) {
    for (QWidget* c : w->findChildren<QWidget*>()) {
      if (c->property("Tag").toInt() != HelpPanelTag) continue;
      c->setVisible(show);
      for (TfraGBase* f : w->Frames)
        if (f->isAncestorOf(c)) c->raise();
    }
  }
}

}  // namespace qv
