// The restore of a profile's layout: a window's description read defensively, its
// placement kept inside the area it opens in, the windows reopened one after another
// (TTimerClass), and the box that says a refused layout was not reopened.
#include "ProfileLayout.h"

#include <QApplication>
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
#include <optional>
#include <stdexcept>

#include <sys/stat.h>

#include "ChartStyles.h"
#include "DialogPlacement.h"
#include "LayoutReport.h"
#include "ProfileKeys.h"
#include "ProgramTitle.h"
#include "ProfileLayoutFiles.h"
#include "TfraGBase.h"
#include "TfrmContainer.h"
#include "app/Globals.h"
#include "dispatch/SelectedGraph.h"
#include "dispatch/SymbolMaster.h"
#include "util/DateTimeSerial.h"
#include "util/Ini.h"
#include "util/SafeNames.h"
#include "util/Text.h"
#include "util/Trace.h"

namespace qv {

TTimerClass* ProfileRestoreTimer = nullptr;

namespace {

using layout_files::I;
using layout_files::TrendSection;

// ---- values of WindowsInfo.txt: read defensively ----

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

}  // namespace

// ---- a window's description ----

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

std::shared_ptr<const IniFile> ReadWindowsInfo(const std::string& file) {
  auto ini = std::make_shared<IniFile>();
  LoadWindowsInfo(*ini, file);
  return ini;
}

// ---- placement ----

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

// ---- restore ----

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
  auto* box = new QMessageBox(QMessageBox::Warning, ProgramQuestionTitle(), QString::fromStdString(text),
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

}  // namespace qv
