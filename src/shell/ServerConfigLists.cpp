#include "ServerConfigLists.h"

#include <filesystem>
#include <system_error>

#include "ServerLines.h"
#include "ServerListFiles.h"
#include "TServerDownload.h"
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

// Each file's lists are replaced only once the file has come.
void ReadListFile(const TServerFileResult& file) {
  const std::string& name = file.File.LocalName;
  const std::vector<std::string> lines = ReadTextLines(file.LocalPath);
  if (name == ImagesPathFile) {
    if (const auto folder = ReadImagesFolder(lines, TracePrefix)) AccImagesUrl = *folder;
    DeleteFile(file.LocalPath);
  } else if (name == AccumulateListFile) {
    AccumulateList = ReadAccumulateList(lines);
  } else if (name == ProductListFile) {
    ReadProductFile(lines, AccKindList, AccProductList, TracePrefix);
  } else if (name == FutureListFile) {
    TbTFutureList = ReadFutureList(lines, TracePrefix);
  } else if (name == Acc30TrendIntervalsFile) {
    ReadIntervals(lines, Acc30Info, TracePrefix);
  } else if (name == Acc30HistoryIntervalsFile) {
    ReadIntervals(lines, Acc30Info2, TracePrefix);
  }
}

}  // namespace

TServerDownload* FillArrayDynamicAcc(QObject* owner) {
  AccImagesUrl = CurProfile.BaseUrl + AccCumFolder;
  auto* step = new TServerDownload(owner, TracePrefix);
  step->StatusText.clear();
  step->Guard = TServerDownload::ListGuard::WholeList;
  step->Files = [] {
    const std::string folder = CurProfile.BaseUrl + AccCumFolder;
    std::vector<TServerFile> files;
    for (const char* name : {ImagesPathFile, AccumulateListFile, ProductListFile, FutureListFile,
                             Acc30TrendIntervalsFile, Acc30HistoryIntervalsFile})
      files.push_back({ServerFileUrl(folder, name), name});
    return files;
  };
  step->ReadEach = ReadListFile;
  // The one-minute filter chart fetches its own list; a copy of an earlier run is stale.
  step->Read = [](const std::vector<TServerFileResult>&) { DeleteFile(DownloadPath(AnalysisListFile)); };
  // One fetch per run of the program: the step frees itself once it has reported.
  QObject::connect(step, &TServerDownload::RunFinished, step, &QObject::deleteLater);
  step->Refresh();
  return step;
}

}  // namespace qv
