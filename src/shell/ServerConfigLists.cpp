#include "ServerConfigLists.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

#include "ServerLines.h"
#include "ServerListFiles.h"
#include "TServerDownload.h"
#include "TfrmContainer.h"
#include "app/Globals.h"
#include "app/ServerLists.h"
#include "util/Trace.h"

namespace qv {

namespace {

constexpr const char* TracePrefix = "TfrmMain.FillArrayDynamicAcc";

void DeleteFile(const std::filesystem::path& file) {
  std::error_code ec;
  if (std::filesystem::exists(file, ec) && !std::filesystem::remove(file, ec) && ec)
    WriteTrace(std::string(TracePrefix) + " : Errore Cancellazione File --> " + ec.message());
}

// The lists of the files that came, read off the GUI thread; swapped in on it.
struct TLists {
  std::optional<std::string> ImagesUrl;
  bool ImagesRead = false;
  std::optional<std::vector<TAccumulateDynamic>> Accumulate;
  bool Products = false;
  std::vector<std::string> Kinds;
  std::vector<TNamedId> ProductList;
  std::optional<std::vector<TNamedId>> Futures;
  std::optional<TAcc30UpdateInfo> Trend, History;
  bool AllCame = true;
};

TLists ReadLists(const std::vector<TServerFileResult>& files, const TAcc30UpdateInfo& trend,
                 const TAcc30UpdateInfo& history, const std::atomic<bool>& cancelled) {
  TLists l;
  for (const TServerFileResult& file : files) {
    if (!file.Ok()) {
      l.AllCame = false;
      break;  // the later lists stay as they were
    }
    const std::string& name = file.File.LocalName;
    const std::vector<std::string> lines = ReadListLines(file.LocalPath, TracePrefix, &cancelled);
    if (name == ImagesPathFile) {
      l.ImagesUrl = ReadImagesFolder(lines, TracePrefix);
      l.ImagesRead = true;
    } else if (name == AccumulateListFile) {
      l.Accumulate = ReadAccumulateList(lines);
    } else if (name == ProductListFile) {
      ReadProductFile(lines, l.Kinds, l.ProductList, TracePrefix);
      l.Products = true;
    } else if (name == FutureListFile) {
      l.Futures = ReadFutureList(lines, TracePrefix);
    } else if (name == Acc30TrendIntervalsFile) {
      l.Trend = trend;
      ReadIntervals(lines, *l.Trend, TracePrefix);
    } else if (name == Acc30HistoryIntervalsFile) {
      l.History = history;
      ReadIntervals(lines, *l.History, TracePrefix);
    }
  }
  return l;
}

void SwapIn(TLists& l) {
  if (l.ImagesRead) {
    if (l.ImagesUrl) AccImagesUrl = *l.ImagesUrl;
    DeleteFile(std::filesystem::path(DownloadDir) / ImagesPathFile);
  }
  if (l.Accumulate) {
    AccumulateList = std::move(*l.Accumulate);
    TfrmContainer::RefreshCaptions();
  }
  if (l.Products) {
    AccKindList = std::move(l.Kinds);
    AccProductList = std::move(l.ProductList);
  }
  if (l.Futures) TbTFutureList = std::move(*l.Futures);
  if (l.Trend) Acc30Info = std::move(*l.Trend);
  if (l.History) Acc30Info2 = std::move(*l.History);
  // The one-minute filter chart fetches its own list; a copy of an earlier run is stale.
  if (l.AllCame) DeleteFile(std::filesystem::path(DownloadDir) / AnalysisListFile);
}

}  // namespace

TServerDownload* FillArrayDynamicAcc(QObject* owner) {
  AccImagesUrl = CurProfile.BaseUrl + AccCumFolder;
  auto* step = new TServerDownload(owner, TracePrefix, DownloadDir);
  step->StatusText.clear();
  // The first failure ends the list; the files that came before it are read.
  step->Guard = TServerDownload::ListGuard::EndListThenRead;
  step->Files = [] {
    const std::string folder = CurProfile.BaseUrl + AccCumFolder;
    std::vector<TServerFile> files;
    for (const char* name : {ImagesPathFile, AccumulateListFile, ProductListFile, FutureListFile,
                             Acc30TrendIntervalsFile, Acc30HistoryIntervalsFile})
      files.push_back({ServerFileUrl(folder, name), name, ListFileVerdict(name)});
    return files;
  };
  step->Parser = [] {
    return [trend = Acc30Info, history = Acc30Info2](const std::vector<TServerFileResult>& files,
                                                     const std::atomic<bool>& cancelled) {
      auto lists = std::make_shared<TLists>(ReadLists(files, trend, history, cancelled));
      return TServerShow([lists] { SwapIn(*lists); });
    };
  };
  // One fetch per run of the program: the step frees itself once it has reported.
  QObject::connect(step, &TServerDownload::RunFinished, step, &QObject::deleteLater);
  step->Refresh();
  return step;
}

}  // namespace qv
