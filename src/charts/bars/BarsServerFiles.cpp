// The bars of styles 36 and 39: a constant-volume bar file of the analysis server,
// fetched 200 ms after the load and then five minutes after the end of each download,
// and on "Refresh". The file is read whole before the chart is touched.

#include <QPushButton>
#include <QTimer>

#include <stdexcept>

#include "ChartWindow.h"
#include "ServerLines.h"
#include "TCalcClass.h"
#include "TFrameStatusBar.h"
#include "TServerDownload.h"
#include "TfraGHLOC.h"
#include "app/Globals.h"
#include "app/ServerLists.h"
#include "util/Text.h"
#include "util/Trace.h"

namespace qv {

namespace {

// One bar of the file, or none for a line that is not one (traced).
std::optional<TBlockRT> BarOfLine(const std::string& line, const std::string& code) {
  const std::vector<std::string> f = SplitServerLine(line);
  if (f.size() < 7) throw std::runtime_error("campi mancanti");
  TBlockRT b;
  b.CodDB = code;
  b.Open = TfraGHLOC::ParseServerFloat(f[1]);
  b.High = TfraGHLOC::ParseServerFloat(f[2]);
  b.Low = TfraGHLOC::ParseServerFloat(f[3]);
  b.Last = TfraGHLOC::ParseServerFloat(f[4]);
  b.Time = TfraGHLOC::ParseServerFloat(f[5]);
  const auto vsi = TextToInt(f[6]);
  if (!vsi) throw std::runtime_error("'" + f[6] + "' non è un intero valido");
  b.VSI = static_cast<double>(*vsi);
  return b;
}

}  // namespace

double TfraGHLOC::ParseServerFloat(const std::string& Text) {
  if (Text.empty()) return 0;
  // The server writes either separator; the user's locale plays no part.
  std::string t = Text;
  for (char& c : t)
    if (c == ',') c = '.';
  const auto v = TextToFloat(t);
  if (!v) throw std::invalid_argument("'" + Text + "' non è un valore numerico valido");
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

void TfraGHLOC::SetupLiteStep(TServerDownload& step) {
  step.TraceTransferFailures = true;  // traced, and the read runs on what is on disk
  step.Files = [this] {
    const std::string folder = GraphRec.Style == BARRE_B_PIU_LIVELLI ? "barreB_lite/" : "barreA_lite/";
    return std::vector<TServerFile>{
        {ServerFileUrl(CurProfile.BaseUrl + AccFolder + folder, ServerBarFile), ServerBarFile}};
  };
  step.Read = [this](const std::vector<TServerFileResult>&) {
    if (!Closed()) ReadBarreLiteFile();
  };
  step.RunningChanged = [this](bool running) {
    LiteDownloadBusy = running;
    if (running || Closed()) return;
    FirstServerLoad = false;
    TmrDownloadHTTP->setInterval(LiteRefreshMs);
    TmrDownloadHTTP->start();
  };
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

void TfraGHLOC::DownloadAndReadFromHTTP() { ServerStep(8)->Refresh(); }

void TfraGHLOC::ReadBarreLiteFile() {
  LoadPhase = 1;
  if (!PlainServerName(ServerBarFile)) {
    WriteTrace("TfraGHLOC.ReadBarreLiteFile : nome file non valido --> " + ServerBarFile);
    return;
  }
  const std::filesystem::path path = DownloadPath(ServerBarFile);
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return;
  std::vector<TBlockRT> bars;
  for (const std::string& line : ReadTextLines(path)) {
    if (Trim(line).empty()) continue;
    try {
      if (auto b = BarOfLine(line, SymbolCode)) bars.push_back(std::move(*b));
    } catch (const std::exception& e) {
      WriteTrace("TfraGHLOC.ReadBarreLiteFile : riga scartata --> " + line + " : " + e.what());
    }
  }
  // A file without a bar leaves the chart as it was.
  if (bars.empty()) return;
  ClearChart();
  Calc->ClearBars();
  for (const TBlockRT& b : bars) SendData(b);
  SB->SetText(1, "");
  DisegnaGraficoDaStorico();
  EnableOfflinePanel(true);
  RestoreTrendLines();
  RestoreAccOverlays();
}

}  // namespace qv
