#include "TBarServerFiles.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "BarFiles.h"
#include "ChartWindow.h"
#include "FileReadJobs.h"
#include "ServerLines.h"
#include "TBarOverlays.h"
#include "TCalcClass.h"
#include "TChart.h"
#include "TFrameStatusBar.h"
#include "TServerDownload.h"
#include "TfraGHLOC.h"
#include "app/Globals.h"
#include "app/ServerLists.h"
#include "util/BadLines.h"
#include "util/Reports.h"
#include "util/SafeNames.h"
#include "util/Trace.h"

namespace qv {

TBarServerFiles::TBarServerFiles(TfraGHLOC& Frame) : QObject(&Frame), frame_(Frame) {
  panel_ = new QWidget(Frame.Chart());
  panel_->setObjectName("pnlRefresh");
  panel_->setVisible(false);
  timer_ = new QTimer(this);
  timer_->setObjectName("TmrDownloadHTTP");
  timer_->setInterval(200);
}

void TBarServerFiles::CreateRefreshButton(int X) {
  auto* refreshRow = new QHBoxLayout(panel_);
  refreshRow->setContentsMargins(0, 0, 0, 0);
  button_ = new QPushButton("Refresh", panel_);
  button_->setObjectName("BitBtn1");
  button_->setToolTip("Refresh");
  refreshRow->addWidget(button_);
  panel_->adjustSize();
  panel_->move(X + 8, TBarOverlays::RowY - 4);
  // The header's lines stay right of the button, whatever their length.
  frame_.Chart()->SetTitleLeftInset(panel_->geometry().right() + 6);
  connect(button_, &QPushButton::clicked, this, [this] {
    if (!frame_.Closed()) guarded("TfraGHLOC.BitBtn1Click", [&] { BitBtn1Click(); });
  });
  connect(timer_, &QTimer::timeout, this, [this] {
    if (!frame_.Closed()) guarded("Errore Timer: TmrDownloadHTTPTimer", [&] { TmrDownloadHTTPTimer(); });
  });
}

void TBarServerFiles::Start(const std::string& Code) {
  code_ = Code;
  ChooseServerBarFile(Code);
  UseServerInstrument(Code);
  firstLoad_ = true;
  timer_->setInterval(TServerDownload::FirstRunDelayMs);
  timer_->start();
  panel_->show();
}

void TBarServerFiles::ChooseServerBarFile(const std::string& Code) {
  // Else it would depend on whether the server's list came before the window's first load.
  if (const TSelectedGraph& graph = frame_.SelectedGraph(); graph.Restored && graph.Info.ServerProduct) {
    if (graph.Info.ServerProduct->empty())
      UseCode(Code);
    else
      UseProduct(*graph.Info.ServerProduct);
    return;
  }
  for (const TNamedId& p : *frame_.Context().ServerLists.AccProducts) {
    if (p.Name.size() < 2 || p.Name.substr(0, p.Name.size() - 2) != Code) continue;
    UseProduct(p.Name);
    return;
  }
  UseCode(Code);
}

void TBarServerFiles::UseProduct(const std::string& Product) {
  const bool a = frame_.SelectedGraph().Style == BARRE_A_PIU_LIVELLI;
  product_ = Product;
  barFile_ = Product + ".txt";
  fromList_ = true;
  frame_.SetSymbolCode(Product);
  // The window's name follows the product from now on (ChartCaption).
  TSelectedGraph graph = frame_.SelectedGraph();
  graph.Info.ServerProduct = Product;
  frame_.SetSelectedGraph(graph);
  if (IChartWindow* window = frame_.ChartWindow())
    window->Window()->setWindowTitle(QString::fromStdString(Product + (a ? " Barre A + Livelli" : " Barre B + Livelli")));
}

void TBarServerFiles::UseCode(const std::string& Code) {
  product_ = std::string();
  barFile_ = Code + "txt";
  fromList_ = false;
  std::string symbol;
  for (char c : Code)
    if (c != '.') symbol += c;
  frame_.SetSymbolCode(symbol);
}

std::string TBarServerFiles::LocalBarFile() const {
  return frame_.SelectedGraph().Style == BARRE_B_PIU_LIVELLI ? "barreB_" + barFile_ : barFile_;
}

void TBarServerFiles::UseServerInstrument(const std::string& Chosen) {
  // A window restored from a profile or opened on one of the master has its settings.
  if (frame_.SelectedGraph().SymbolIndex >= 0) return;
  const std::vector<TRecSymbol>& master = *frame_.Context().Instruments;
  for (const std::string& code : {Chosen, frame_.SymbolCode()}) {
    const auto found = std::find_if(master.begin(), master.end(), [&](const TRecSymbol& r) { return r.CodDB == code; });
    if (found == master.end()) continue;
    TRecSymbol s = *found;
    s.CodDB = Chosen;  // the window keeps the code it was opened with
    TSelectedGraph graph = frame_.SelectedGraph();
    graph.Symbol = s;
    frame_.SetSelectedGraph(graph);
    frame_.Engine()->SetSymbolParameters(s);
    frame_.SetDecimals(s.NumDecimali);
    frame_.ShowInstrumentSettings();
    return;
  }
}

void TBarServerFiles::SetupStep(TServerDownload& Step) {
  Step.TraceTransferFailures = true;  // traced, and the read runs on what is on disk
  Step.Files = [this] {
    NameFromLists();
    const std::string folder = frame_.SelectedGraph().Style == BARRE_B_PIU_LIVELLI ? "barreB_lite/" : "barreA_lite/";
    return std::vector<TServerFile>{
        {ServerFileUrl(frame_.Profile().BaseUrl + TBarOverlays::AccFolder + folder, barFile_), LocalBarFile(),
         ServerBarsVerdict}};
  };
  Step.Read = [this](const std::vector<TServerFileResult>&) {
    if (!frame_.Closed()) ReadBarreLiteFile();
  };
  // The run ends when its file has been read and shown.
  Step.RunningChanged = [this](bool running) {
    if (running)
      busy_ = true;
    else if (!frame_.Reads()->Busy(TfraGHLOC::LiteReadSlot))
      EndRun();
  };
}

void TBarServerFiles::NameFromLists() {
  // The product list names the file: asked again while the server has not given it; a
  // window loaded before it came takes its product's file once it has.
  frame_.Context().ServerLists.AskAgain();
  if (fromList_ || code_.empty()) return;
  for (const TNamedId& p : *frame_.Context().ServerLists.AccProducts)
    if (p.Name.size() >= 2 && p.Name.substr(0, p.Name.size() - 2) == code_) {
      ChooseServerBarFile(code_);
      return;
    }
}

void TBarServerFiles::EndRun() {
  busy_ = false;
  if (frame_.Closed()) return;
  firstLoad_ = false;
  timer_->setInterval(TfraGHLOC::LiteRefreshMs);
  timer_->start();
}

void TBarServerFiles::TmrDownloadHTTPTimer() {
  if (busy_) return;
  timer_->stop();
  if (!firstLoad_) frame_.SaveTrendLines();
  DownloadAndReadFromHTTP();
}

void TBarServerFiles::BitBtn1Click() {
  frame_.Context().ServerLists.Refresh();  // the product list names the file
  timer_->stop();
  if (!firstLoad_) frame_.SaveTrendLines();
  DownloadAndReadFromHTTP();
}

void TBarServerFiles::DownloadAndReadFromHTTP() { frame_.ServerStep(TfraGHLOC::LiteReadSlot)->Refresh(); }

void TBarServerFiles::ReadBarreLiteFile() {
  frame_.SetLoadPhase(1);
  if (!PlainServerName(barFile_)) {
    WriteTrace("TfraGHLOC.ReadBarreLiteFile : nome file non valido --> " + barFile_);
    return;
  }
  const std::filesystem::path path = frame_.DownloadPath(LocalBarFile());
  const std::string name = barFile_;
  frame_.Reads()->Start(
      TfraGHLOC::LiteReadSlot, "TfraGHLOC.ReadBarreLiteFile", [this, path, name](const std::atomic<bool>& cancelled) {
        TBadLines bad("TfraGHLOC.ReadBarreLiteFile", name);
        auto read = std::make_shared<TServerBarsRead>(ReadServerBars(path, bad, cancelled));
        return [this, read, summary = bad.Summary()] {
          frame_.TraceSummary(TfraGHLOC::LiteReadSlot, summary);
          ShowServerBars(*read);
          // The run whose download brought the file ends with its read.
          if (busy_ && !frame_.ServerStep(TfraGHLOC::LiteReadSlot)->Busy()) EndRun();
        };
      });
}

void TBarServerFiles::ShowServerBars(const TServerBarsRead& Read) {
  // A missing file, or one without a bar, leaves the chart as it was.
  if (frame_.Closed() || Read.Bars.empty()) return;
  frame_.ClearChart();
  frame_.Engine()->ClearBars();
  TBlockRT row;
  row.CodDB = frame_.SymbolCode();
  for (const TServerBar& b : Read.Bars) {
    row.Open = b.Open;
    row.High = b.High;
    row.Low = b.Low;
    row.Last = b.Close;
    row.Time = b.Time;
    row.VSI = b.VSI;
    frame_.SendData(row);
  }
  // Bars read from an older copy after a refused download: the status says since when, as
  // it does of the overlays'.
  frame_.ServerNotice().Update();
  frame_.DisegnaGraficoDaStorico();
  frame_.EnableOfflinePanel(true);
  frame_.RestoreTrendLines();
  frame_.Overlays().RestoreAccOverlays();
}

}  // namespace qv
