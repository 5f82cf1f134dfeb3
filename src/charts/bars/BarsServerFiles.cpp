// The bars of styles 36 and 39: a constant-volume bar file of the analysis server,
// fetched 200 ms after the load and then five minutes after the end of each read, and on
// "Refresh". The file is read off the GUI thread into at most the bars the chart shows;
// the chart is rebuilt only from a file that holds bars.

#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>

#include <stdexcept>

#include "BarFiles.h"
#include "ChartWindow.h"
#include "FileReadJobs.h"
#include "ServerLines.h"
#include "TCalcClass.h"
#include "TFrameStatusBar.h"
#include "TBarOverlays.h"
#include "TServerDownload.h"
#include "TfraGHLOC.h"
#include "app/Globals.h"
#include "app/ServerLists.h"
#include "dispatch/SymbolMaster.h"
#include "util/BadLines.h"
#include "util/Text.h"
#include "util/Trace.h"

namespace qv {

// Styles 36/39: the refresh button after the overlays' row, and the bar file's timer.
void TfraGHLOC::CreateRefreshControls(int X) {
  auto* refreshRow = new QHBoxLayout(pnlRefresh);
  refreshRow->setContentsMargins(0, 0, 0, 0);
  BitBtn1 = new QPushButton("Refresh", pnlRefresh);
  BitBtn1->setObjectName("BitBtn1");
  BitBtn1->setToolTip("Refresh");
  refreshRow->addWidget(BitBtn1);
  pnlRefresh->adjustSize();
  pnlRefresh->move(X + 8, TBarOverlays::RowY - 4);
  connect(BitBtn1, &QPushButton::clicked, this, [this] {
    if (!Closed()) guarded("TfraGHLOC.BitBtn1Click", [&] { BitBtn1Click(); });
  });
  connect(TmrDownloadHTTP, &QTimer::timeout, this, [this] {
    if (!Closed()) guarded("Errore Timer: TmrDownloadHTTPTimer", [&] { TmrDownloadHTTPTimer(); });
  });
}

TServerDownload* TfraGHLOC::ServerStep(int Kind) {
  TServerDownload*& step = steps_.at(static_cast<std::size_t>(Kind));
  if (!step) {
    // The broken lines trace under the overlays' name.
    const char* prefix = Kind < BarColoursSlot    ? "TfraGHLOC.DownloadAcFromServer"
                         : Kind == BarColoursSlot ? "TfraGHLOC.DownloadBarColorsFromServer"
                                                  : "TfraGHLOC.DownloadAndReadFromHTTP";
    step = new TServerDownload(this, prefix);
    step->ShowStatus = [this](const std::string& t) { SB->SetText(1, t); };
    // A closed window starts no run.
    step->Blocked = [this] { return Closed(); };
    step->RetryWhenBlocked = false;
    SetupServerStep(*step, Kind);
  }
  return step;
}

void TfraGHLOC::SetupServerStep(TServerDownload& step, int kind) {
  if (kind == LiteReadSlot)
    SetupLiteStep(step);
  else
    Overlays().SetupServerStep(step, kind);
}

void TfraGHLOC::StopServerStep(int Kind) {
  if (TServerDownload* step = steps_.at(static_cast<std::size_t>(Kind))) step->Stop();
}

TFileReadJobs* TfraGHLOC::Reads() {
  if (!reads_) reads_ = new TFileReadJobs(this);
  return reads_;
}

bool TfraGHLOC::ReadsBusy() const { return reads_ && reads_->AnyBusy(); }

TBarTimes TfraGHLOC::BarTimesNow() const {
  const TCalcClass& e = *Calc;
  const auto n = static_cast<std::size_t>(std::clamp<std::int64_t>(e.BarCount, 0, std::ssize(e.BarTime)));
  return {std::vector<double>(e.BarTime.begin(), e.BarTime.begin() + static_cast<std::ptrdiff_t>(n)),
          static_cast<double>(GapHours)};
}

bool TfraGHLOC::SameBars(const TBarTimes& Seen) const {
  const TCalcClass& e = *Calc;
  const std::size_t n = Seen.Times.size();
  if (static_cast<std::size_t>(std::max(e.BarCount, 0)) < n || e.BarTime.size() < n) return false;
  return n == 0 || (e.BarTime[0] == Seen.Times.front() && e.BarTime[n - 1] == Seen.Times.back());
}

void TfraGHLOC::TraceSummary(int Slot, const std::string& Summary) {
  // A file read again with the same faults is not traced again.
  std::string& last = lastSummary_[Slot];
  if (Summary != last && !Summary.empty()) WriteTrace(Summary);
  last = Summary;
}

double TfraGHLOC::ParseServerFloat(const std::string& Text) {
  // The server writes either separator; the user's locale plays no part.
  const auto v = ServerNumber(Text);
  if (!v) throw std::invalid_argument("'" + TBadLines::Shown(Text) + "' non è un valore numerico valido");
  return *v;
}

void TfraGHLOC::ChooseServerBarFile(const std::string& Code) {
  const bool a = GraphRec.Style == BARRE_A_PIU_LIVELLI;
  for (const TNamedId& p : AccProductList) {
    if (p.Name.size() < 2 || p.Name.substr(0, p.Name.size() - 2) != Code) continue;
    ServerBarFile = p.Name + ".txt";
    SymbolCode = p.Name;
    if (ChartWindow)
      ChartWindow->Window()->setWindowTitle(
          QString::fromStdString(p.Name + (a ? " Barre A + Livelli" : " Barre B + Livelli")));
    return;
  }
  ServerBarFile = Code + "txt";
  SymbolCode.clear();
  for (char c : Code)
    if (c != '.') SymbolCode += c;
}

void TfraGHLOC::UseServerInstrument(const std::string& Chosen) {
  // A window restored from a profile or opened on one of the master has its settings.
  if (GraphRec.SymbolIndex >= 0) return;
  for (const std::string& code : {Chosen, SymbolCode}) {
    const std::int32_t i = FindSymbolIndex(code);
    if (i < 0) continue;
    TRecSymbol s = SymbolMaster[static_cast<std::size_t>(i)];
    s.CodDB = Chosen;  // the window keeps the code it was opened with
    GraphRec.Symbol = s;
    Calc->SetSymbolParameters(s);
    SetDecimals(s.NumDecimali);
    ShowInstrumentSettings();
    return;
  }
}

void TfraGHLOC::SetupLiteStep(TServerDownload& step) {
  step.TraceTransferFailures = true;  // traced, and the read runs on what is on disk
  step.Files = [this] {
    const std::string folder = GraphRec.Style == BARRE_B_PIU_LIVELLI ? "barreB_lite/" : "barreA_lite/";
    return std::vector<TServerFile>{
        {ServerFileUrl(CurProfile.BaseUrl + TBarOverlays::AccFolder + folder, ServerBarFile), ServerBarFile}};
  };
  step.Read = [this](const std::vector<TServerFileResult>&) {
    if (!Closed()) ReadBarreLiteFile();
  };
  // The run ends when its file has been read and shown.
  step.RunningChanged = [this](bool running) {
    if (running)
      LiteDownloadBusy = true;
    else if (!Reads()->Busy(LiteReadSlot))
      EndLiteRun();
  };
}

void TfraGHLOC::EndLiteRun() {
  LiteDownloadBusy = false;
  if (Closed()) return;
  FirstServerLoad = false;
  TmrDownloadHTTP->setInterval(LiteRefreshMs);
  TmrDownloadHTTP->start();
}

void TfraGHLOC::TmrDownloadHTTPTimer() {
  if (LiteDownloadBusy) return;
  TmrDownloadHTTP->stop();
  if (!FirstServerLoad) SaveTrendLines();
  DownloadAndReadFromHTTP();
}

void TfraGHLOC::BitBtn1Click() {
  TmrDownloadHTTP->stop();
  if (!FirstServerLoad) SaveTrendLines();
  DownloadAndReadFromHTTP();
}

void TfraGHLOC::DownloadAndReadFromHTTP() { ServerStep(LiteReadSlot)->Refresh(); }

void TfraGHLOC::ReadBarreLiteFile() {
  LoadPhase = 1;
  if (!PlainServerName(ServerBarFile)) {
    WriteTrace("TfraGHLOC.ReadBarreLiteFile : nome file non valido --> " + ServerBarFile);
    return;
  }
  const std::filesystem::path path = DownloadPath(ServerBarFile);
  const std::string name = ServerBarFile;
  Reads()->Start(LiteReadSlot, "TfraGHLOC.ReadBarreLiteFile", [this, path, name](const std::atomic<bool>& cancelled) {
    TBadLines bad("TfraGHLOC.ReadBarreLiteFile", name);
    auto read = std::make_shared<TServerBarsRead>(ReadServerBars(path, bad, cancelled));
    return [this, read, summary = bad.Summary()] {
      TraceSummary(LiteReadSlot, summary);
      ShowServerBars(*read);
      // The run whose download brought the file ends with its read.
      if (LiteDownloadBusy && !ServerStep(LiteReadSlot)->Busy()) EndLiteRun();
    };
  });
}

void TfraGHLOC::ShowServerBars(const TServerBarsRead& Read) {
  // A missing file, or one without a bar, leaves the chart as it was.
  if (Closed() || Read.Bars.empty()) return;
  ClearChart();
  Calc->ClearBars();
  TBlockRT row;
  row.CodDB = SymbolCode;
  for (const TServerBar& b : Read.Bars) {
    row.Open = b.Open;
    row.High = b.High;
    row.Low = b.Low;
    row.Last = b.Close;
    row.Time = b.Time;
    row.VSI = b.VSI;
    SendData(row);
  }
  SB->SetText(1, "");
  DisegnaGraficoDaStorico();
  EnableOfflinePanel(true);
  RestoreTrendLines();
  Overlays().RestoreAccOverlays();
}

}  // namespace qv
