/*
 * Drives the bar chart's overlay row: four acceleration overlays, three broken lines and the bar
 * colours. Overlays 1 to 3, the broken lines and the bar colours arrive through server steps set
 * up in SetupServerStep. Each step's Read reads the local copy through the frame's ReadFile off
 * the GUI thread, and a Show method draws it on the GUI thread; overlay 4 reads its local file
 * only. An overlay's display state lives in its display image's Tag, and its level lines live in
 * TAccLevelTool tools found again by overlay number.
 */
#include "TBarOverlays.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <map>
#include <stdexcept>

#include "BarFileReads.h"
#include "BarPlacement.h"
#include "TArrayLine.h"
#include "ServerLines.h"
#include "TBarSeries.h"
#include "TCalcClass.h"
#include "TChart.h"
#include "TChartTools.h"
#include "TMarkedSeries.h"
#include "TServerDownload.h"
#include "TfraGHLOC.h"
#include "app/Globals.h"
#include "util/DateTimeSerial.h"
#include "util/BadLines.h"
#include "util/Reports.h"
#include "util/Text.h"
#include "util/Trace.h"

namespace qv {

namespace {

// This is the colour for any code AccColorCode does not know; it is the same value as code "6".
constexpr TColor clLightGreyBgr = 0x00D1D1D1;
// Step kinds and read slots share numbers: overlays 1 to 3 are 0 to 2, then come the broken lines
// from FirstSpezzataKind, then the bar colours.
constexpr int FirstSpezzataKind = TfraGHLOC::FirstSpezzataSlot, BarColoursKind = TfraGHLOC::BarColoursSlot;

// Clicks on the overlay images, each to its handler.
class TClicks : public QObject {
 public:
  using QObject::QObject;
  void On(QLabel* label, std::function<void()> handler) {
    label->installEventFilter(this);
    // A second call for the same label replaces its handler.
    handlers_[label] = std::move(handler);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Only a left-button release is handled; anything else passes on.
    if (event->type() != QEvent::MouseButtonRelease || static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
      return false;
    const auto it = handlers_.find(watched);
    if (it == handlers_.end()) return false;
    it->second();
    // A handled click is consumed.
    return true;
  }

 private:
  std::map<QObject*, std::function<void()>> handlers_;
};

// The level lines of one overlay: the overlay's number as tag, each line its own pen.
class TAccLevelTool : public TUserLinesTool {
 public:
  TAccLevelTool(TChart& chart, int tag) : TUserLinesTool(chart), Tag(tag) {}
  void SetPenColor(const QColor&) override {}  // the colour scheme leaves the file's colour
  // The overlay number whose lines this tool holds; tools are found again by it.
  const int Tag;
};

QLabel* Button(QWidget* parent, const char* name, const QString& text, const QColor& back, bool visible = true) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  l->setStyleSheet(QString("QLabel { color: black; background: %1; font: bold 7pt 'Tahoma'; padding: 0 1px; }"
                           "QLabel:disabled { color: #808080; }")
                       .arg(back.name()));
  l->setCursor(Qt::PointingHandCursor);
  // The label is sized to its text, so the row layout can step on by its width.
  l->adjustSize();
  l->setVisible(visible);
  return l;
}

int Tag(const QLabel* l) { return l->property("Tag").toInt(); }
void SetTag(QLabel* l, int tag) { l->setProperty("Tag", tag); }

// The local copy of a server file; none for a name that would leave the download folder.
std::optional<std::filesystem::path> LocalCopy(const std::string& folder, const std::string& name, const char* where) {
  if (PlainServerName(name)) return std::filesystem::path(folder) / name;
  WriteTrace(std::string(where) + " : nome file non valido --> " + name);
  return std::nullopt;
}

}  // namespace

// ---------------------------------------------------------------- parts and controls

TMarkedPoints* TBarOverlays::AccPoints(int N) const {
  return N >= 1 && N <= AccOverlayCount ? frame_.AccPoints(N) : nullptr;
}

TMarkedBars* TBarOverlays::AccBars(int N) const {
  return N >= 1 && N <= AccOverlayCount ? frame_.AccBars(N) : nullptr;
}

QLabel* TBarOverlays::AccLoadImage(int N) const {
  QLabel* const l[] = {ImgAc1, ImgAc2, ImgAc3, ImgAc4};
  return N >= 1 && N <= AccOverlayCount ? l[N - 1] : nullptr;
}

QLabel* TBarOverlays::AccDisplayImage(int N) const {
  // Overlays 1 and 2 use the frame's images passed to the constructor; 3 and 4 are made in
  // CreateControls. Numbers outside 1..AccOverlayCount give nullptr.
  QLabel* const l[] = {rotateAcc1_, rotateAcc2_, ImgRotateAcc3, ImgRotateAcc4};
  return N >= 1 && N <= AccOverlayCount ? l[N - 1] : nullptr;
}

QLabel* TBarOverlays::AccCancelImage(int N) const {
  QLabel* const l[] = {ImgCanAcc1, ImgCanAcc2, ImgCanAcc3, ImgCanAcc4};
  return N >= 1 && N <= AccOverlayCount ? l[N - 1] : nullptr;
}

QTimer* TBarOverlays::AccTimer(int N) const {
  QTimer* const t[] = {TmrAcc1, TmrAcc2, TmrAcc3};
  // Only overlays 1 to 3 reload on a timer; overlay 4 gets nullptr.
  return N >= 1 && N <= 3 ? t[N - 1] : nullptr;
}

// Overlay 1 reloads every two minutes, the others every 18 seconds.
int TBarOverlays::AccReloadMs(int N) { return N == 1 ? 120000 : 18000; }

QLabel* TBarOverlays::BrokenLineImage(const std::string& S, bool On) const {
  if (S.empty()) return On ? SPRedON : SPRedOFF;
  if (S == "2") return On ? SPBlueON : SPBlueOFF;
  // Any key but "", "2" and "3" gives nullptr.
  return S == "3" ? (On ? SPYellowON : SPYellowOFF) : nullptr;
}

// -1 is off; 0 to 2 are the rotate states of ImgRotateAcc1Click.
int TBarOverlays::AccState(int N) const { return Tag(AccDisplayImage(N)); }

TBarOverlays::TBarOverlays(TfraGHLOC& Frame, QLabel* RotateAcc1, QLabel* RotateAcc2, QLabel* BarColours)
    : QObject(&Frame), frame_(Frame), rotateAcc1_(RotateAcc1), rotateAcc2_(RotateAcc2), barColours_(BarColours) {
  // The frame is the Qt parent, so the row's click filter and timers go with it.
  CreateControls();
}

void TBarOverlays::CreateControls() {
  TChart* const G = frame_.Chart();
  auto* clicks = new TClicks(this);
  auto on = [&](QLabel* l, const char* where, std::function<void()> f) {
    // Every handler runs under guarded with its trace name and is skipped once the frame has
    // closed.
    clicks->On(l, [this, where, f = std::move(f)] {
      if (!frame_.Closed()) guarded(where, f);
    });
  };
  // One row under the tool rows: load, display, cancel of each overlay, then the
  // broken-line pairs.
  int x = 2;
  auto place = [&x](QLabel* l) {
    l->move(x, RowY);
    // Images are placed left to right with a 2-pixel gap, and each overlay's group adds 4 more.
    x += l->width() + 2;
  };
  const QColor accColour[] = {QColor(0xFF, 0x80, 0x00), QColor(0xFF, 0xFF, 0x00), QColor(0xFF, 0x60, 0x60),
                              QColor(0xC0, 0xC0, 0xFF)};
  const char* loadNames[] = {"ImgAc1", "ImgAc2", "ImgAc3", "ImgAc4"};
  const char* cancelNames[] = {"ImgCanAcc1", "ImgCanAcc2", "ImgCanAcc3", "ImgCanAcc4"};
  QLabel** load[] = {&ImgAc1, &ImgAc2, &ImgAc3, &ImgAc4};
  QLabel** cancel[] = {&ImgCanAcc1, &ImgCanAcc2, &ImgCanAcc3, &ImgCanAcc4};
  ImgRotateAcc3 = Button(G, "ImgRotateAcc3", "", Qt::white);
  ImgRotateAcc4 = Button(G, "ImgRotateAcc4", "", Qt::white);
  for (int n = 1; n <= AccOverlayCount; ++n) {
    const QColor c = accColour[n - 1];
    *load[n - 1] = Button(G, loadNames[n - 1], "A" + QString::number(n), c);
    QLabel* display = AccDisplayImage(n);
    // The frame's images 1 and 2 are restyled as text buttons and lose the frame's own filter, so
    // their clicks reach only the handler below; Tag -1 marks the overlay off.
    display->setPixmap({});
    display->setText("\u21BB");
    display->setStyleSheet(QString("QLabel { color: black; background: %1; font: bold 7pt 'Tahoma'; }").arg(c.name()));
    display->adjustSize();
    display->setCursor(Qt::PointingHandCursor);
    display->removeEventFilter(&frame_);
    display->show();
    SetTag(display, -1);
    *cancel[n - 1] = Button(G, cancelNames[n - 1], "x", c);
    place(*load[n - 1]);
    place(display);
    place(*cancel[n - 1]);
    x += 4;
    // Overlays 1 to 3 load through their server step; overlay 4 reads its local file only.
    if (n <= 3)
      on(*load[n - 1], "TfraGHLOC.ImgAcClick", [this, n] { ImgAcClick(n); });
    else
      on(ImgAc4, "TfraGHLOC.ImgAc4Click", [this] { ImgAc4Click(); });
    on(display, "TfraGHLOC.ImgRotateAcc1Click", [this, display] { ImgRotateAcc1Click(display); });
    on(*cancel[n - 1], "TfraGHLOC.ImgCanAcc1Click", [this, c = *cancel[n - 1]] { ImgCanAcc1Click(c); });
  }
  QTimer** timers[] = {&TmrAcc1, &TmrAcc2, &TmrAcc3};
  for (int n = 1; n <= 3; ++n) {
    QTimer*& t = *timers[n - 1];
    t = new QTimer(this);
    t->setObjectName(QString("TmrAcc%1").arg(n));
    // Each timer reloads its overlay, and none starts here: ShowAccBarreFile starts it after a
    // good read, and TmrAccTimer stops it at each tick.
    t->setInterval(AccReloadMs(n));
    connect(t, &QTimer::timeout, this, [this, n] {
      if (!frame_.Closed()) guarded("Errore Timer: TmrAccTimer", [&] { TmrAccTimer(n); });
    });
  }

  struct Pair {
    QLabel** off;
    QLabel** onImage;
    const char* offName;
    const char* onName;
    QColor colour;
    void (TBarOverlays::*handler)(QObject*);
  };
  const Pair pairs[] = {
      {&SPRedOFF, &SPRedON, "SPRedOFF", "SPRedON", QColor(0xFF, 0x40, 0x40), &TBarOverlays::SPRedONClick},
      {&SPBlueOFF, &SPBlueON, "SPBlueOFF", "SPBlueON", QColor(0x00, 0xFF, 0xFF), &TBarOverlays::SPBlueONClick},
      {&SPYellowOFF, &SPYellowON, "SPYellowOFF", "SPYellowON", QColor(0xFF, 0xFF, 0x00), &TBarOverlays::SPYellowOFFClick},
  };
  for (const Pair& p : pairs) {
    *p.off = Button(G, p.offName, "S", QColor(0x60, 0x60, 0x60));
    *p.onImage = Button(G, p.onName, "S", p.colour, false);
    (*p.onImage)->move(x, RowY);
    place(*p.off);
    for (QLabel* l : {*p.off, *p.onImage})
      on(l, "TfraGHLOC.SPRedONClick", [this, l, h = p.handler] { (this->*h)(l); });
  }
  // The bar colours: a left click on the trend-line panel's Image6 (its pop-up stays).
  on(barColours_, "TfraGHLOC.Image6Click", [this] { Image6Click(); });

  // The x just past the row's last image.
  rowEnd_ = x;
}

void TBarOverlays::SetupServerStep(TServerDownload& step, int kind) {
  step.ClearStatusAtEnd = false;  // the download text stays
  // Kinds below FirstSpezzataKind are overlays, so kind 0 is overlay 1.
  if (kind < FirstSpezzataKind) {
    const int n = kind + 1;
    step.Files = [this, n] {
      const std::string name = frame_.SymbolCode() + "_AccBarre" + std::to_string(n) + ".txt";
      return std::vector<TServerFile>{{ServerFileUrl(frame_.Profile().BaseUrl + AccFolder, name), name, OverlayVerdict}};
    };
    step.Read = [this, n](const std::vector<TServerFileResult>&) {
      if (frame_.Closed()) return;
      // This is read when the transfer ends, so it sees the refresh flag DownloadAcFromServer
      // stored for this run.
      const bool refresh = accRefresh_[static_cast<std::size_t>(n - 1)];
      ReadAccBarreFile(static_cast<std::uint8_t>(n), refresh, [this, n, refresh] {
        AccLoadImage(n)->setEnabled(true);
        // A timed reload keeps its display state; a fresh load steps it once through AccFinish.
        if (!refresh) AccFinish(n);
      });
    };
    // A failed GET: nothing read, the timer stays off; a timed reload keeps its state.
    // The first one reads the last good copy: an overlay asked while the server fails.
    step.ReadCopiesUntilShown = true;
    step.Fallback = [this, n] {
      if (!frame_.Closed() && !accRefresh_[static_cast<std::size_t>(n - 1)]) AccFinish(n);
    };
    // The load image stays off until the file has been read.
    step.RunningChanged = [this, n](bool running) {
      // A transfer under way disables the load image. When it ends, the image comes back only if
      // no read holds slot n-1; otherwise the read's continuation enables it.
      if (running || !frame_.Reads()->Busy(n - 1)) AccLoadImage(n)->setEnabled(!running);
    };
    return;
  }
  if (kind < BarColoursKind) {
    // Kind FirstSpezzataKind is the red line with no suffix; the next two are "2" (blue) and "3"
    // (yellow).
    const std::string s = kind == FirstSpezzataKind ? "" : std::to_string(kind - FirstSpezzataKind + 1);
    QLabel* onImage = s.empty() ? SPRedON : s == "2" ? SPBlueON : SPYellowON;
    step.Files = [this, s] {
      const std::string name = frame_.SymbolCode() + "_AccBarre1_Spezzata" + s + ".txt";
      return std::vector<TServerFile>{
          {ServerFileUrl(frame_.Profile().BaseUrl + AccFolder, name), name, BrokenLineVerdict}};
    };
    // A line switched on while its file does not come shows its last good copy.
    step.TraceTransferFailures = true;
    step.Read = [this, s](const std::vector<TServerFileResult>&) {
      if (!frame_.Closed()) ReadAccSpezzataFile(s);
    };
    step.ReadCopiesUntilShown = true;
    step.RunningChanged = [this, onImage, kind](bool running) {
      // The on image follows the same rule, with the broken line's kind as its read slot.
      if (running || !frame_.Reads()->Busy(kind)) onImage->setEnabled(!running);
    };
    return;
  }
  // The bar colours: a failed GET is traced by the step, once while its cause lasts; the
  // colours shown stay and the status says since when.
  step.FailureTraceText = " : Errore HTTP --> ";
  step.Files = [this] {
    const std::string name = frame_.SymbolCode() + "_Acc30barrecolorate.txt";
    return std::vector<TServerFile>{
        {ServerFileUrl(frame_.Profile().BaseUrl + AccFolder, name), name, BarColoursVerdict}};
  };
  // A failed GET leaves the colours shown, or, before any, reads the last good copy.
  step.Read = [this, &step](const std::vector<TServerFileResult>& results) {
    // An empty result list also returns. The step is held by reference, so it must outlive this
    // callback.
    if (frame_.Closed() || results.empty() || (!results.front().Ok() && step.ShownOnce())) return;
    ReadBarColorsFile();
  };
}

// ---------------------------------------------------------------- acceleration overlays

TColor TBarOverlays::AccColorCode(const std::string& Code) {
  // Codes "1" to "6" have their own colour; any other code gets the light grey.
  static const std::map<std::string, TColor> colours = {{"1", 0x0000FFFF}, {"2", 0x000000FF}, {"3", 0x00FFFF00},
                                                        {"4", 0x00FF00FF}, {"5", 0x0040FF00}, {"6", 0x00D1D1D1}};
  const auto it = colours.find(Code);
  return it == colours.end() ? clLightGreyBgr : it->second;
}

void TBarOverlays::ImgAcClick(int N) {
  // Tag 0 makes AccFinish's step after the load land on state 1; the timer waits for the next good
  // read.
  AccTimer(N)->stop();
  SetTag(AccDisplayImage(N), 0);
  DownloadAcFromServer(static_cast<std::uint8_t>(N), false);
}

void TBarOverlays::TmrAccTimer(int N) {
  // A refresh keeps the display state and the marks' look.
  AccTimer(N)->stop();
  DownloadAcFromServer(static_cast<std::uint8_t>(N), true);
}

void TBarOverlays::ImgAc4Click() {
  // Overlay 4 has no server step or timer, and its display state is not stepped here.
  frame_.AccBars(4)->setVisible(true);
  ReadAccBarreFile(4, false);
}

void TBarOverlays::DownloadAcFromServer(std::uint8_t N, bool Refresh) {
  // Only overlays 1 to 3 have steps; the flag is read by the step's Read callback.
  if (N < 1 || N > 3) return;
  accRefresh_[static_cast<std::size_t>(N - 1)] = Refresh;
  TServerDownload* step = frame_.ServerStep(N - 1);
  step->StatusText = "Downloading File _AccBarre" + std::to_string(N) + ".txt at: " + FormatDateTime(FmtTime, Now());
  step->Refresh();
}

void TBarOverlays::AccFinish(int N) {
  AccLoadImage(N)->setEnabled(true);
  ImgRotateAcc1Click(AccDisplayImage(N));
}

void TBarOverlays::ReadAccBarreFile(std::uint8_t N, bool Refresh) { ReadAccBarreFile(N, Refresh, {}); }

void TBarOverlays::ReadAccBarreFile(std::uint8_t N, bool Refresh, std::function<void()> Then, int Again) {
  const std::string name = frame_.SymbolCode() + "_AccBarre" + std::to_string(N) + ".txt";
  const auto path = LocalCopy(frame_.Context().DownloadDir, name, "TfraGHLOC.ReadAccBarreFile");
  // A name that would leave the folder still runs the continuation, so the load image comes back.
  if (!path) {
    if (Then) Then();
    return;
  }
  // Read slot N-1 is the step's own index, which RunningChanged checks with Busy.
  frame_.ReadFile(
      N - 1, "TfraGHLOC.ReadAccBarreFile", name, Again,
      [path = *path](const TBarTimes& bars, TBadLines& bad, const std::atomic<bool>& cancelled) {
        return ReadOverlay(path, bars, AccColorCode, bad, cancelled);
      },
      [=, this](const TOverlayRead& read) {
        ShowAccBarreFile(N, Refresh, name, read);
        if (Then) Then();
      },
      [=, this](int again) { ReadAccBarreFile(N, Refresh, Then, again); });
}

void TBarOverlays::ShowAccBarreFile(std::uint8_t N, bool Refresh, const std::string& Name, const TOverlayRead& Read) {
  TMarkedPoints* points = AccPoints(N);
  TMarkedBars* bars = AccBars(N);
  points->ClearMarks();
  // A fresh load resets the points to several lines with marks hidden; a refresh keeps how they
  // look.
  if (!Refresh) {
    points->SetMultiLine(true);
    points->SetMarksVisible(false);
  }
  bars->ClearMarks();
  DeleteAccLevelLines(N);
  // An empty file still re-arms the timer.
  if (!HasLinesToShow("File : " + Name, Read.Found, Read.Empty) && !Read.Found) return;
  // A found file always gets past the check above, even one HasLinesToShow turns down. Level lines
  // run from their bar to the last bar, which is -1 with no bars.
  const int last = std::max(frame_.Engine()->BarCount, 0) - 1;
  for (const TOverlayMark& m : Read.Marks) {
    points->AddMark(m.Bar, m.Price, m.Colour, QString::fromStdString(m.Label));
    bars->AddMark(m.Bar, m.Number, m.Colour, QString::number(m.Number));
  }
  // DrawAccLevelLine picks its tool by this number.
  accTag_ = N;
  for (const TOverlayMark& m : Read.Levels) DrawAccLevelLine(m.Colour, m.LineType, m.Width, m.Price, m.Bar, last);
  frame_.Chart()->replot(QCustomPlot::rpQueuedReplot);
  // A read error returns before the view and the timer, so a timed overlay stops reloading.
  if (!Read.Error.empty()) {
    ShowStatusMessage(0, "Errore lettura file " + Name + " : " + Read.Error);
    return;
  }
  frame_.SetViewWindow(frame_.Engine()->BarCount, true);
  if (QTimer* t = AccTimer(N)) t->start();
}

void TBarOverlays::DrawAccLevelLine(TColor Colour, std::int32_t LineType, std::int32_t Width, double Price,
                                 std::int32_t FromBar, std::int32_t ToBar) {
  // Line type 0 draws nothing, 2 is dashed, 3 dotted and any other solid; the width is held to
  // 0..MaxPenWidth.
  if (LineType == 0) return;
  // One tool holds every line of the overlay.
  TAccLevelTool* tool = nullptr;
  for (int i = 0; i < frame_.Chart()->ToolCount() && !tool; ++i)
    if (auto* t = dynamic_cast<TAccLevelTool*>(frame_.Chart()->Tool(i)); t && t->Tag == accTag_) tool = t;
  if (!tool) {
    // The overlay's first line makes its tool, active from the start.
    tool = new TAccLevelTool(*frame_.Chart(), accTag_);
    tool->SetActive(true);
    frame_.Chart()->AddTool(tool);
  }
  QCPItemLine* line = tool->AddLine(frame_.BarAxis(), frame_.PriceAxis(), {static_cast<double>(FromBar), Price},
                                    {static_cast<double>(ToBar), Price});
  QPen pen(BgrColour(Colour), std::clamp(Width, 0, MaxPenWidth));
  if (LineType == 2) pen.setStyle(Qt::DashLine);
  if (LineType == 3) pen.setStyle(Qt::DotLine);
  line->setPen(pen);
}

void TBarOverlays::DeleteAccLevelLines(std::uint8_t N) {
  for (int i = 0; i < frame_.Chart()->ToolCount();) {
    const auto* tool = dynamic_cast<const TAccLevelTool*>(frame_.Chart()->Tool(i));
    // The index moves on only when nothing was removed, since removing shifts the later tools
    // down.
    if (tool && tool->Tag == N)
      frame_.Chart()->RemoveTool(i);
    else
      ++i;
  }
}

void TBarOverlays::ShowAccLevelLines(std::uint8_t N, bool Active) {
  for (int i = 0; i < frame_.Chart()->ToolCount(); ++i)
    if (auto* tool = dynamic_cast<TAccLevelTool*>(frame_.Chart()->Tool(i)); tool && tool->Tag == N)
      tool->SetActive(Active);
}

std::vector<QCPItemLine*> TBarOverlays::AccLevelLines(std::uint8_t N) const {
  std::vector<QCPItemLine*> lines;
  for (int i = 0; i < frame_.Chart()->ToolCount(); ++i)
    if (const auto* tool = dynamic_cast<const TAccLevelTool*>(frame_.Chart()->Tool(i)); tool && tool->Tag == N)
      for (int k = 0; k < tool->Count(); ++k) lines.push_back(tool->Line(k));
  return lines;
}

void TBarOverlays::ExtendAccLevelLines() {
  // Every overlay's lines keep their start and value and end at the last bar, so 500 bars end them
  // at x 499.
  const double last = frame_.Engine()->BarCount - 1;
  for (int i = 0; i < frame_.Chart()->ToolCount(); ++i)
    if (const auto* tool = dynamic_cast<const TAccLevelTool*>(frame_.Chart()->Tool(i)))
      for (int k = 0; k < tool->Count(); ++k) {
        QCPItemLine* line = tool->Line(k);
        line->end->setCoords(last, line->end->coords().y());
      }
}

void TBarOverlays::ImgRotateAcc1Click(QObject* Sender) {
  int n = 1;
  while (n <= AccOverlayCount && AccDisplayImage(n) != Sender) ++n;
  // An image that is no display image is ignored.
  if (n > AccOverlayCount) return;
  TMarkedPoints* points = AccPoints(n);
  TMarkedBars* bars = AccBars(n);
  // The off state -1 starts like 0. The states run 0 → 1 (bars and marks with values), 1 → 2
  // (marks with labels), 2 → 0 (marks and bars hidden).
  int state = std::max(AccState(n), 0);
  switch (state) {
    case 0:
      bars->setVisible(true);
      points->SetMarksVisible(true);
      points->SetMarkText(TMarkText::Value);
      state = 1;
      break;
    case 1:
      points->SetMarksVisible(true);
      points->SetMarkText(TMarkText::Label);
      state = 2;
      break;
    default:
      points->SetMarksVisible(false);
      bars->setVisible(false);
      state = 0;
      break;
  }
  points->setVisible(true);
  SetTag(AccDisplayImage(n), state);
  ShowAccLevelLines(static_cast<std::uint8_t>(n), points->visible());
  frame_.FitPricePane();
  frame_.Chart()->replot(QCustomPlot::rpQueuedReplot);
}

void TBarOverlays::ImgCanAcc1Click(QObject* Sender) {
  int n = 1;
  while (n <= AccOverlayCount && AccCancelImage(n) != Sender) ++n;
  if (n > AccOverlayCount) return;
  // Only overlays 1 to 3 have a timer and a server step; read slot n-1 is cancelled for all four.
  if (QTimer* t = AccTimer(n)) t->stop();
  // A transfer or a read under way would draw the overlay again.
  if (n <= 3) frame_.StopServerStep(n - 1);
  frame_.Reads()->Cancel(n - 1);
  AccLoadImage(n)->setEnabled(true);
  AccPoints(n)->ClearMarks();
  AccBars(n)->ClearMarks();
  AccBars(n)->setVisible(false);
  // Tag -1 means off, so the next display click starts again at state 1.
  SetTag(AccDisplayImage(n), -1);
  DeleteAccLevelLines(static_cast<std::uint8_t>(n));
  frame_.FitPricePane();
  frame_.Chart()->replot(QCustomPlot::rpQueuedReplot);
  frame_.ServerNotice().Update();  // an overlay taken off is stale no more
}

void TBarOverlays::RestoreAccOverlays() {
  // Only overlays 1 and 2 are saved. A saved -1 stays off, and a saved s sets Tag s-1 so the step
  // after the load lands on s: a saved 2 sets Tag 1 and ends on state 2 with labels.
  const std::int32_t saved[] = {frame_.SelectedGraph().Info.Acc1, frame_.SelectedGraph().Info.Acc2};
  for (int n = 1; n <= 2; ++n) {
    const std::int32_t s = saved[n - 1];
    if (s == -1) {
      SetTag(AccDisplayImage(n), -1);
      continue;
    }
    AccTimer(n)->stop();
    SetTag(AccDisplayImage(n), s - 1);
    DownloadAcFromServer(static_cast<std::uint8_t>(n), false);
  }
}

// ---------------------------------------------------------------- broken lines

QCPGraph* TBarOverlays::SpezzataSeries(const std::string& S) const {
  // Empty is red, "2" blue and any other yellow.
  return S.empty() ? frame_.RedBrokenLine() : S == "2" ? frame_.BlueBrokenLine() : frame_.YellowBrokenLine();
}

namespace {

// One broken-line pair: the images swap; switching on downloads and draws the line,
// switching off hides it.
struct TSpezzata {
  QLabel* off;
  QLabel* on;
  const char* s;
  std::int64_t colour;  // -1: the series keeps its own
};

}  // namespace

void TBarOverlays::SPRedONClick(QObject* Sender) {
  const TSpezzata pairs[] = {{SPRedOFF, SPRedON, "", -1},
                             {SPBlueOFF, SPBlueON, "2", clAqua},
                             {SPYellowOFF, SPYellowON, "3", clYellow}};
  for (const TSpezzata& p : pairs) {
    if (Sender != p.off && Sender != p.on) continue;
    // A click on the off image switches the line on; a click on the on image switches it off.
    const bool switchOn = Sender == p.off;
    p.off->setVisible(!switchOn);
    p.on->setVisible(switchOn);
    QCPGraph* series = SpezzataSeries(p.s);
    if (!switchOn) {
      // Switching off hides the line but keeps its points, with no download.
      series->setVisible(false);
      frame_.Chart()->replot(QCustomPlot::rpQueuedReplot);
      frame_.ServerNotice().Update();
      return;
    }
    // The image stays disabled until the read's continuation, or a bad file name, enables it
    // again.
    p.on->setEnabled(false);
    // Blue and yellow get a 1-pixel solid pen; red keeps the series' own.
    if (p.colour >= 0) series->setPen(QPen(BgrColour(static_cast<TColor>(p.colour)), 1, Qt::SolidLine));
    DownloadSpezzataFromServer(p.s);
    return;
  }
}

void TBarOverlays::SPBlueONClick(QObject* Sender) { SPRedONClick(Sender); }

void TBarOverlays::SPYellowOFFClick(QObject* Sender) { SPRedONClick(Sender); }

void TBarOverlays::DownloadSpezzataFromServer(const std::string& S) {
  // Empty maps to the first broken-line kind, "2" to the next and anything else to the third.
  const int kind = FirstSpezzataKind + (S.empty() ? 0 : S == "2" ? 1 : 2);
  TServerDownload* step = frame_.ServerStep(kind);
  step->StatusText = "Downloading File _AccBarre1_Spezzata" + S + ".txt at: " + FormatDateTime(FmtTime, Now());
  step->Refresh();
}

void TBarOverlays::ReadAccSpezzataFile(const std::string& S) { ReadAccSpezzataFile(S, 0); }

void TBarOverlays::ReadAccSpezzataFile(const std::string& S, int Again) {
  // The copy saved by the download, whose name the server gives ("_Spezzata").
  const std::string name = frame_.SymbolCode() + "_AccBarre1_Spezzata" + S + ".txt";
  QLabel* onImage = S.empty() ? SPRedON : S == "2" ? SPBlueON : SPYellowON;
  const auto path = LocalCopy(frame_.Context().DownloadDir, name, "TfraGHLOC.ReadAccSpezzataFile");
  if (!path) {
    // A bad name empties the line and gives the image back.
    SpezzataSeries(S)->data()->clear();
    onImage->setEnabled(true);
    return;
  }
  frame_.ReadFile(
      FirstSpezzataKind + (S.empty() ? 0 : S == "2" ? 1 : 2), "TfraGHLOC.ReadAccSpezzataFile", name, Again,
      [path = *path](const TBarTimes& bars, TBadLines& bad, const std::atomic<bool>& cancelled) {
        return ReadBrokenLine(path, bars, bad, cancelled);
      },
      [=, this](const TBrokenLineRead& read) {
        onImage->setEnabled(true);
        ShowBrokenLine(S, name, read);
      },
      [=, this](int again) { ReadAccSpezzataFile(S, again); });
}

void TBarOverlays::ShowBrokenLine(const std::string& S, const std::string& Name, const TBrokenLineRead& Read) {
  QCPGraph* series = SpezzataSeries(S);
  series->data()->clear();
  if (!HasLinesToShow("File : " + Name, Read.Found, Read.Empty)) return;
  QVector<double> keys, values;
  keys.reserve(static_cast<qsizetype>(Read.Points.size()));
  values.reserve(static_cast<qsizetype>(Read.Points.size()));
  for (const TLinePoint& p : Read.Points) {
    keys.push_back(p.Bar);
    values.push_back(p.Price);
  }
  // The true flag tells QCustomPlot the keys are already sorted, so the points must come in rising
  // bar order.
  series->addData(keys, values, true);
  if (Read.Error.empty()) {
    series->setVisible(true);
  } else {
    ShowStatusMessage(0, "Errore lettura file " + Name + " : " + Read.Error);
  }
  frame_.Chart()->replot(QCustomPlot::rpQueuedReplot);
}

// ---------------------------------------------------------------- bar colours

void TBarOverlays::Image6Click() { DownloadBarColorsFromServer(); }

void TBarOverlays::DownloadBarColorsFromServer() {
  TServerDownload* step = frame_.ServerStep(BarColoursKind);
  step->StatusText = "Downloading File _Acc30barrecolorate.txt at: " + FormatDateTime(FmtTime, Now());
  step->Refresh();
}

void TBarOverlays::ReadBarColorsFile() { ReadBarColorsFile(0); }

void TBarOverlays::ReadBarColorsFile(int Again) {
  const std::string name = frame_.SymbolCode() + "_Acc30barrecolorate.txt";
  const auto path = LocalCopy(frame_.Context().DownloadDir, name, "TfraGHLOC.ReadBarColorsFile");
  // A bad name reads nothing and leaves the colours as they are.
  if (!path) return;
  frame_.ReadFile(
      BarColoursKind, "TfraGHLOC.ReadBarColorsFile", name, Again,
      [path = *path](const TBarTimes& bars, TBadLines& bad, const std::atomic<bool>& cancelled) {
        return ReadBarColours(path, bars, bad, cancelled);
      },
      [=, this](const TBarColoursRead& read) { ShowBarColours(name, read); },
      [this](int again) { ReadBarColorsFile(again); });
}

void TBarOverlays::ShowBarColours(const std::string& Name, const TBarColoursRead& Read) {
  // The ranges are cleared first, so a missing or empty file leaves ApplyBarFileColours nothing to
  // apply.
  barColourRanges_.clear();
  if (!HasLinesToShow("File : " + Name, Read.Found, Read.Empty)) return;
  barColourRanges_ = Read.Ranges;
  const int n = std::max(frame_.Engine()->BarCount, 0);
  for (std::int32_t i : Read.Candles)
    if (i < n) frame_.Candles()->SetCandleColour(i, clAqua);
  if (!Read.Error.empty()) ShowStatusMessage(0, "Errore lettura file " + Name + " : " + Read.Error);
  frame_.Chart()->replot(QCustomPlot::rpQueuedReplot);
}

void TBarOverlays::ApplyBarFileColours(int From) {
  const TCalcClass& e = *frame_.Engine();
  const int n = std::min(e.BarCount, static_cast<int>(e.BarTime.size()));
  // From lets a caller recolour only the bars from there on; with fewer than two bars or no
  // ranges, nothing is done.
  if (barColourRanges_.empty() || n < 2) return;
  const double last = e.BarTime[static_cast<std::size_t>(n - 1)];
  // As the file's reading: candle i takes the colour when the bar before it lies in a
  // range that ends by the last bar.
  for (int i = std::max(From, 1); i < n; ++i) {
    const double t = e.BarTime[static_cast<std::size_t>(i - 1)];
    // The search finds the first range ending at or after t, so the ranges must be sorted by end.
    // With (10,20), (30,40) and last 50, t 35 finds (30,40), which starts by 35 and ends by 50, so
    // the candle is coloured; t 25 finds (30,40) too, but 30 > 25, so it is not.
    const auto range = std::lower_bound(barColourRanges_.begin(), barColourRanges_.end(), t,
                                        [](const std::pair<double, double>& r, double v) { return r.second < v; });
    if (range != barColourRanges_.end() && range->first <= t && range->second <= last)
      frame_.Candles()->SetCandleColour(i, clAqua);
  }
}

}  // namespace qv
