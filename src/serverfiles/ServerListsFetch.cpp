#include "ServerListsFetch.h"

#include <QObject>
#include <QPointer>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <utility>

#include "ServerListFiles.h"
#include "TServerDownload.h"
#include "app/Globals.h"
#include "app/ServerLists.h"
#include "util/BackgroundJob.h"
#include "util/Trace.h"

namespace qv {

namespace {

// The lists read from some of the files, off the GUI thread; swapped in on it.
struct TLists {
  bool ImagesRead = false;
  std::optional<std::string> ImagesUrl;
  std::optional<std::vector<TAccumulateDynamic>> Accumulate;
  bool Products = false;
  std::vector<std::string> Kinds;
  std::vector<TNamedId> ProductList;
  std::optional<std::vector<TNamedId>> Futures;
  std::optional<TAcc30UpdateInfo> Trend, History;
  bool Any() const { return ImagesRead || Accumulate || Products || Futures || Trend || History; }
};

void ReadList(TLists& l, const std::string& name, const std::filesystem::path& file, const TAcc30UpdateInfo& trend,
              const TAcc30UpdateInfo& history, const std::atomic<bool>& cancelled) {
  const std::vector<std::string> lines = ReadListLines(file, ServerListsTrace, &cancelled);
  if (name == ImagesPathFile) {
    l.ImagesUrl = ReadImagesFolder(lines, ServerListsTrace);
    l.ImagesRead = true;
  } else if (name == AccumulateListFile) {
    l.Accumulate = ReadAccumulateList(lines);
  } else if (name == ProductListFile) {
    ReadProductFile(lines, l.Kinds, l.ProductList, ServerListsTrace);
    l.Products = true;
  } else if (name == FutureListFile) {
    l.Futures = ReadFutureList(lines, ServerListsTrace);
  } else if (name == Acc30TrendIntervalsFile) {
    l.Trend = trend;
    ReadIntervals(lines, *l.Trend, ServerListsTrace);
  } else if (name == Acc30HistoryIntervalsFile) {
    l.History = history;
    ReadIntervals(lines, *l.History, ServerListsTrace);
  }
}

void SwapIn(TLists& l) {
  // An empty or refused folder line leaves the pictures in the lists' own folder.
  if (l.ImagesRead) AccImagesUrl = l.ImagesUrl.value_or(CurProfile.BaseUrl + AccCumFolder);
  if (l.Accumulate) AccumulateList = std::move(*l.Accumulate);
  if (l.Products) {
    AccKindList = std::move(l.Kinds);
    AccProductList = std::move(l.ProductList);
  }
  if (l.Futures) TbTFutureList = std::move(*l.Futures);
  if (l.Trend) Acc30Info = std::move(*l.Trend);
  if (l.History) Acc30Info2 = std::move(*l.History);
}

using TWatchers = std::vector<std::pair<QPointer<QObject>, std::function<void()>>>;

TWatchers& Watchers() {
  static TWatchers watchers;
  return watchers;
}

void TellWatchers() {
  TWatchers& all = Watchers();
  all.erase(std::remove_if(all.begin(), all.end(), [](const auto& w) { return w.first.isNull(); }), all.end());
  // A watcher may watch more while it is told: it is told from the next change on.
  const TWatchers told = all;
  for (const auto& [receiver, changed] : told)
    if (receiver) guarded(ServerListsTrace, [&] { changed(); });
}

// The lists' fetch and what it knows of the files: owned by the program's services.
class TListsState : public QObject {
 public:
  explicit TListsState(QObject* owner)
      : QObject(owner), step_(new TServerDownload(this, ServerListsTrace, DownloadDir)) {
    step_->StatusText.clear();
    // Each file on its own: one that fails keeps its list's copy, the others still come.
    step_->Guard = TServerDownload::ListGuard::EachFile;
    // The lists' own period: a list not read, or taken shorter, is asked again then, and
    // a shorter answer proves itself only over askings that far apart.
    step_->PeriodMs = ServerListsPeriodMs;
    step_->ShorterApartMs = ServerListsPeriodMs;
    step_->Blocked = [this] { return unread_.empty(); };
    step_->Files = [this] {
      // A timed run asks what is left to ask; the others chose their files.
      if (!chosen_) asked_ = Unread();
      chosen_ = false;
      const std::string folder = CurProfile.BaseUrl + AccCumFolder;
      std::vector<TServerFile> files;
      for (const std::string& name : asked_)
        files.push_back({ServerFileUrl(folder, name), name, ListFileVerdict(name), ListMayShrink(name)});
      return files;
    };
    step_->Parser = [this] {
      return [this, trend = Acc30Info, history = Acc30Info2](const std::vector<TServerFileResult>& files,
                                                             const std::atomic<bool>& cancelled) {
        auto lists = std::make_shared<TLists>();
        std::set<std::string> read;
        for (const TServerFileResult& file : files) {
          if (!file.Ok()) continue;  // its list keeps what its copy gave
          ReadList(*lists, file.File.LocalName, file.LocalPath, trend, history, cancelled);
          // A list taken shorter is asked again at the next period.
          if (!file.TakenShorter) read.insert(file.File.LocalName);
        }
        return TServerShow([this, lists, read] { Fetched(*lists, read); });
      };
    };
    for (const char* name : StartupListFiles) unread_.insert(name);
  }

  TServerDownload* Step() const { return step_; }

  // The copies first, off the GUI thread; then the server.
  void Start() {
    starting_ = true;
    const std::filesystem::path folder(DownloadDir);
    RunInBackground(
        this,
        [folder, trend = Acc30Info, history = Acc30Info2](const std::atomic<bool>& cancelled) {
          TLists lists;
          for (const char* name : StartupListFiles) {
            std::error_code ec;
            if (std::filesystem::is_regular_file(folder / name, ec))
              ReadList(lists, name, folder / name, trend, history, cancelled);
          }
          return lists;
        },
        [this](TLists lists, const std::string&) {
          starting_ = false;
          if (lists.Any()) SwapIn(lists);
          // The fetch first: the windows told of the copies then find it under way.
          Ask(StartupListFiles);
          if (lists.Any()) TellWatchers();
        });
  }

  void AskAgain() {
    if (starting_ || step_->Busy() || unread_.empty()) return;
    Ask(Unread());
  }

  void AskAll() {
    // The start asks for every list next; a fetch of every list under way is one.
    if (starting_ || (step_->Busy() && asked_.size() == StartupListFiles.size())) return;
    Ask(StartupListFiles);
  }

  std::vector<std::string> Unread() const {
    std::vector<std::string> out;
    for (const char* name : StartupListFiles)
      if (unread_.count(name)) out.emplace_back(name);
    return out;
  }

 private:
  template <class Names>
  void Ask(const Names& names) {
    asked_.assign(names.begin(), names.end());
    chosen_ = true;
    step_->Refresh();
  }

  void Fetched(TLists& lists, const std::set<std::string>& read) {
    for (const std::string& name : asked_)
      if (read.count(name))
        unread_.erase(name);
      else
        unread_.insert(name);
    if (!lists.Any()) return;
    SwapIn(lists);
    TellWatchers();
  }

  TServerDownload* step_;
  std::vector<std::string> asked_;  // the files of the fetch under way or last made
  // Not read from the server since the start, or taken shorter at the last asking.
  std::set<std::string> unread_;
  bool chosen_ = false;    // the next run asks for asked_, not for what is left to ask
  bool starting_ = false;  // the copies are being read; the server comes next
};

QPointer<TListsState>& Current() {
  static QPointer<TListsState> current;
  return current;
}

}  // namespace

TServerDownload* StartServerLists(QObject* owner) {
  AccImagesUrl = CurProfile.BaseUrl + AccCumFolder;
  if (Current()) {
    Current()->Step()->Stop();
    Current()->deleteLater();
  }
  auto* state = new TListsState(owner);
  Current() = state;
  state->Start();
  return state->Step();
}

void AskServerListsAgain() {
  if (Current()) Current()->AskAgain();
}

void RefreshServerLists() {
  if (Current()) Current()->AskAll();
}

std::vector<std::string> UnreadServerLists() { return Current() ? Current()->Unread() : std::vector<std::string>{}; }

void WatchServerLists(QObject* receiver, std::function<void()> changed) {
  if (receiver) Watchers().emplace_back(receiver, std::move(changed));
}

}  // namespace qv
