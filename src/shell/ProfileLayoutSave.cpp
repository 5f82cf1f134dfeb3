// The save of a profile's layout: each chart window's description into WindowsInfo.txt
// and the list of open windows into ActiveWindows.txt, replaced together; "Salva come"'s
// copy of the layout into another profile; the close of every chart window.
#include "ProfileLayout.h"

#include <QMdiSubWindow>

#include <filesystem>
#include <optional>
#include <set>
#include <stdexcept>

#include "ChartStyles.h"
#include "Forms.h"
#include "IProfileCommands.h"
#include "ProfileKeys.h"
#include "ProfileLayoutFiles.h"
#include "TChart.h"
#include "TextCat.h"
#include "TfraGBase.h"
#include "TWindowList.h"
#include "TfrmContainer.h"
#include "app/Globals.h"
#include "app/ProfileSections.h"
#include "util/CheckedFile.h"
#include "util/DateTimeSerial.h"
#include "util/Ini.h"
#include "util/Reports.h"
#include "util/SafeNames.h"
#include "util/Text.h"
#include "util/Trace.h"

namespace qv {

namespace {

using layout_files::I;
using layout_files::InFolder;
using layout_files::KeyListText;
using layout_files::TrendSection;

// ---- values of WindowsInfo.txt: written in one form ----

std::string B(bool v) { return v ? "1" : "0"; }
std::string F(double v) { return FloatToText(v); }
std::string D(DateTime v) { return FormatDateTime("dd/mm/yyyy", DateOf(v)); }

// ---- files ----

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

// A chart window as a message names it: its caption in quotes, or its key without one,
// and its number in "Finestre", where it can be found among windows of the same caption.
std::string WindowName(const TfrmContainer& window) {
  const std::string caption = window.windowTitle().trimmed().toStdString();
  const std::string name = "\"" + (caption.empty() ? window.WindowKey : caption) + "\"";
  const int number = TWindowList::ListNumber(&window);
  return number > 0 ? name + " (n. " + I(number) + " in \"Finestre\")" : name;
}

// The chart windows in the program's form order.
std::vector<TfrmContainer*> ChartWindowsInOrder() {
  std::vector<TfrmContainer*> out;
  for (QWidget* w : ApplicationForms())
    if (auto* c = qobject_cast<TfrmContainer*>(w); c && !c->ClosedWindow()) out.push_back(c);
  return out;
}

}  // namespace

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
    return std::runtime_error(Cat("scrittura di ", file, " non riuscita"));
  };
  auto replace = [](const std::filesystem::path& from, const std::string& to) {
    std::error_code ec;
    std::filesystem::rename(from, to, ec);
    return !ec;
  };
  if (Allowed(Cat(WindowsInfoName, " scritto a parte"))) info = WriteFileAside(infoFile, infoText);
  if (!info) throw failed(infoFile);
  if (Allowed(Cat(ActiveWindowsName, " scritto a parte"))) active = WriteFileAside(activeFile, activeText);
  if (!active) throw failed(activeFile);
  if (!Allowed(Cat(WindowsInfoName, " sostituito")) || !replace(*info, infoFile)) throw failed(infoFile);
  info.reset();
  if (!Allowed(Cat(ActiveWindowsName, " sostituito")) || !replace(*active, activeFile)) {
    std::error_code ec;
    const bool back = oldInfo ? WriteFileAtomic(infoFile, *oldInfo) : std::filesystem::remove(infoFile, ec);
    if (!back) WriteTrace(Cat("SaveProfile : ", infoFile, " non riportato com'era"));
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
  return text + ". Togliere linee di tendenza o allarmi, prima di tutto dalla finestra " + most->second + ": " +
         I(count(TrendSection(most->first), "NTrendLines")) + " linee di tendenza, " +
         I(count(most->first, "AlarmsCount")) + " allarmi";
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


}  // namespace qv
