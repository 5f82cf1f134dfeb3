#pragma once
// The server file download step: what every user of an analysis-server file runs on its
// own timer and on the user's refresh. One run: status text, each file fetched into the
// download folder (replacing the local copy only when it came whole), then read back from
// disk and shown by the user's reader; after a failure the user's fallback; in every case
// the status cleared and the timer re-armed with the period, so the next run comes one
// period after the end of this one and runs never overlap.
//
//   download_ = new TServerDownload(this, "TfraGHeatMapGIF.DownloadAndReadFromHTTP", Context().DownloadDir);
//   download_->PeriodMs = 600000;
//   download_->Files = [this] { return std::vector{TServerFile{url, "heatmap.gif"}}; };
//   download_->Read = [this](const auto& results) { ... load DownloadDir + name ... };
//   download_->Fallback = [this] { ... clear the picture ... };
//   download_->ShowStatus = [this](const std::string& t) { SB->SetText(1, t); };
//   download_->Start();        // LoadHistory: the first run FirstRunDelayMs later
//   download_->Refresh();      // the refresh button
//
// The transfers run off the GUI thread (HttpClient: connect and low-speed time-outs, a
// size cap, only http and https); the window keeps answering while the server is slow.
// A file is saved under a temporary name beside its local copy and renamed over it only
// when it came whole and its reader takes it (the file's verdict, on the transfer's
// worker), so neither a failed transfer nor an answer that does not read (empty, an
// error page sent with 200, a file cut on the server) takes away the last good copy; the
// latter fails as "file non leggibile". A failure is traced once while its cause lasts
// (the client's text, "<prefix> : Errore Download File --> ..."), and once more when that
// file comes again. The step and its transfers die with their owner: nothing reaches a
// freed frame.
//
// A reader of files that can be large reads them off the GUI thread too (Parser): it is
// made on the GUI thread when the files are in, with what it needs of the frame copied
// into it, reads the local copies on a worker into a finished, bounded result and
// returns what the GUI thread then does: swap the result in and draw.

#include <QObject>

#include <atomic>
#include <filesystem>
#include <memory>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "MarketRecords.h"
#include "ServerFileVerdicts.h"
#include "net/NetTypes.h"

class QTimer;

namespace qv {

namespace net {
class HttpClient;
struct HttpReply;
}  // namespace net

// One file of a run: its address, the name of its local copy in DownloadDir and its
// reader's verdict on a new copy (made on the GUI thread, run on a worker: it holds
// copies, nothing of its frame). An HTML page and the beginning of the last good copy
// (JudgeServerCopy) are refused whatever the verdict; without one, any other answer but
// an empty one is taken.
struct TServerFile {
  std::string Url;
  std::string LocalName;
  TServerVerdict Accept{};
  // Its content can be empty or shorter (a list, the signals): such an answer
  // (ShorterAnswer) is refused, and taken when the server repeats it over askings the
  // step's ShorterApartMs apart (see there).
  TShrink MayShrink = TShrink::Never;
};

struct TServerFileResult {
  TServerFile File;
  std::filesystem::path LocalPath;  // the folder + LocalName; empty for a refused name
  net::NetError Error = net::NetError::None;
  std::string ErrorText;  // the client's own text: for the trace
  std::string Reason{};   // a failed transfer in the program's words: for the status texts
  bool Unchanged = false;  // Last-Modified check: the server's copy is the one shown
  bool TakenShorter = false;  // an empty or shorter answer the server repeated: taken
  bool Ok() const { return Error == net::NetError::None; }
};

// What the GUI thread does with a finished reading: swap it in and draw.
using TServerShow = std::function<void()>;
// Reads a run's local copies off the GUI thread. It touches nothing of its frame (all it
// needs was copied into it when it was made) and stops early once cancelled turns true
// (the run was replaced or its owner went: its result is never shown). Throwing counts
// as a failed reading.
using TServerParse =
    std::function<TServerShow(const std::vector<TServerFileResult>& files, const std::atomic<bool>& cancelled)>;

// folderUrl (ending with "/") and the name as one percent-encoded path segment.
std::string ServerFileUrl(const std::string& folderUrl, std::string_view name);
// A name the download folder takes as it is: letters, digits, ".", "_", "-", no leading
// ".". Names from server lists that are not are refused, never rewritten into another.
bool PlainServerName(std::string_view name);
// A failed transfer as the program says it ("server non raggiungibile", "file non
// leggibile", ...).
std::string TransferReason(net::NetError error, const std::string& errorText);

// The limits of every download step created from now on (tests shorten them).
void SetServerDownloadLimits(const net::NetLimits& limits);
const net::NetLimits& ServerDownloadLimits();

class TServerDownload;

// A file (or the files of one step) that a window draws, as its stale notice names it.
struct TNoticeFile {
  std::string Name;  // the trader's word for it: "barre", "A1", "ultimi prezzi"
  const TServerDownload* Step = nullptr;
};
// What a window that draws several files says while any of them is stale: each stale one
// with its own time and cause, "Dati non aggiornati dalle 10:15:00 (barre: file non
// leggibile), dalle 10:20:03 (A1: server non raggiungibile)", and "nessun dato dal server
// (<name>: <why>)" for one that shows nothing yet. Empty while none is stale.
std::string StaleNotice(const std::vector<TNoticeFile>& files);

// The status text of such a window: what its runs write, but the stale notice instead for
// as long as there is one. Its steps show their texts through Show (ShowStaleStatus off)
// and call Update at the end of each run.
class TStaleNotice {
 public:
  TStaleNotice(std::function<std::vector<TNoticeFile>()> files, std::function<void(const std::string&)> show)
      : files_(std::move(files)), show_(std::move(show)) {}
  void Show(const std::string& text);
  // The notice, or, when there is none, the text written last.
  void Update() { Show(text_); }
  std::string Notice() const { return StaleNotice(files_()); }

 private:
  std::function<std::vector<TNoticeFile>()> files_;
  std::function<void(const std::string&)> show_;
  std::string text_;
};

class TServerDownload : public QObject {
  Q_OBJECT

 public:
  static constexpr int FirstRunDelayMs = 200;
  static constexpr const char* UpdatingText = "Updating from Server ....";

  // How a failed file ends its run.
  enum class ListGuard {
    WholeList,  // the first failure ends the run: nothing is read, the fallback runs
    EachFile,   // a failed file is skipped, the others are fetched; the reader gets all
    // The first failure ends the list (later files keep their older copies) and the
    // reader still runs over the local copies.
    EndListThenRead,
  };

  // The local copies go to folder (a frame's or the program's download folder).
  TServerDownload(QObject* owner, std::string tracePrefix, std::string folder);
  ~TServerDownload() override;

  // ---- set by the user before Start ----
  std::string TracePrefix;               // "<class>.<operation>" of the user's trace lines
  std::string StatusText = UpdatingText; // shown while a run lasts; empty: none
  bool ClearStatusAtEnd = true;          // false: the reader writes its own text
  int PeriodMs = 0;                      // the wait after a run; 0: no automatic run
  ListGuard Guard = ListGuard::WholeList;
  // Under WholeList too, a failed transfer (traced as every failure is) does not end the
  // run: the reader still runs over whatever local copies exist.
  bool TraceTransferFailures = false;
  // Under WholeList, until a run has been read and shown, a failed file ends the run as
  // under EndListThenRead: the reader runs over the last good copies on disk, so a window
  // opened while the server fails shows them. Later failures keep what it shows.
  bool ReadCopiesUntilShown = false;
  // An empty or shorter answer of a file that may shrink proves itself only over askings
  // at least ShorterApartMs apart (the user's period: a failing server repeats itself
  // within a second, a window restored at start asks again that soon): taken when the
  // server gives the same bytes again that long after, or, when each such answer is
  // shorter by other bytes, at the asking that changed which makes ShorterTakenAfterMs of
  // them at that pace. An asking sooner proves nothing and counts nothing.
  int ShorterApartMs = 60000;
  int ShorterTakenAfterMs = 180000;
  // What follows the prefix in the trace line of a failed transfer.
  std::string FailureTraceText = " : Errore Download File --> ";
  // HEAD first; the GET only when the server's Last-Modified differs from the one of the
  // copy last read (or the server sends none).
  bool CheckLastModified = false;
  // While this holds, a timer tick starts no run: with RetryWhenBlocked the timer asks
  // again one interval later, else it stops until someone starts it.
  std::function<bool()> Blocked;
  bool RetryWhenBlocked = true;

  // The files of a run, asked at its start.
  std::function<std::vector<TServerFile>()> Files;
  // Reads the local copy of each file as soon as it came, before the next one is asked
  // for. Throwing counts as a failed file: traced, and under WholeList the run ends.
  std::function<void(const TServerFileResult&)> ReadEach;
  // Reads the local copies at the end of the run and shows them. Throwing counts as a
  // failure: traced, and the fallback runs.
  std::function<void(const std::vector<TServerFileResult>&)> Read;
  // Made on the GUI thread once the files of a run are in (after ReadEach, instead of
  // Read; also for a run that asked for no file); its reading runs on a worker and what
  // it returns runs on the GUI thread. A run is busy until then.
  std::function<TServerParse()> Parser;
  // What a failed run leaves on screen (clear the picture, keep the drawing ...);
  // LastError() says why.
  std::function<void()> Fallback;
  std::function<void(const std::string&)> ShowStatus;
  // A run that brought nothing new ends by showing StaleText() through ShowStatus.
  bool ShowStaleStatus = true;
  // True when a run starts, false when it ends (buttons disabled meanwhile).
  std::function<void(bool running)> RunningChanged;

  // ---- control ----
  // Enables the timer with the interval it has now: FirstRunDelayMs before the first
  // run, PeriodMs after it.
  void Start();
  // Runs now; a run under way is cancelled first. The next automatic run comes one
  // period after this one ends.
  void Refresh();
  // Runs now and leaves the schedule as it is: the timer keeps counting down and this
  // run re-arms nothing (unless it replaced a timed run under way, whose re-arming it
  // takes over).
  void RunNow();
  // No more runs; a transfer under way is cancelled, nothing of it is read.
  void Stop();
  bool Busy() const { return running_; }
  // A run has been read and shown (ReadCopiesUntilShown): a reader that is handed every
  // result reads a failed file's last good copy only before.
  bool ShownOnce() const { return shown_; }
  QTimer* Timer() const { return timer_; }
  // The Last-Modified of the copy last read (Last-Modified check).
  const std::optional<DateTime>& LastModifiedSeen() const { return lastModifiedSeen_; }
  // When the last run whose files were read ended; none before the first.
  const std::optional<DateTime>& LastSuccess() const { return lastSuccess_; }
  // What went wrong in the last run (a file that did not come, a reading that failed);
  // empty when nothing did.
  const std::string& LastError() const { return lastError_; }
  // Every file of the last run came: a failure was the reading's.
  bool LastFetchOk() const { return lastFetchOk_; }
  // The last run read nothing, or a file of it did not come and its older copy was read
  // (EndListThenRead, TraceTransferFailures): what the frame shows is older than the run.
  bool Stale() const { return stale_; }
  // "Dati non aggiornati dalle <time> (<why>)" while Stale(): the time of the last run
  // that brought every file or, before one, of the oldest local copy the reader showed;
  // "Nessun dato dal server (<why>)" when it showed none. Empty otherwise.
  std::string StaleText() const;
  // When what the reader shows dates from (see StaleText); none when it shows nothing.
  std::optional<DateTime> ShownSince() const;
  // An empty or shorter answer of a file that may shrink was refused and waits for the
  // server to repeat it.
  bool ShorterRefused(const std::string& localName) const { return shorter_.count(localName) > 0; }

 signals:
  // A run ended; ok: every file came and the reader did not fail.
  void RunFinished(bool ok);

 private:
  void TimerTick();
  void Run();
  void NextFile();
  void Fetch(const TServerFile& file, const std::filesystem::path& local);
  void FileDone(TServerFileResult result);
  TServerFileResult TransferFailed(const TServerFile& file, const std::filesystem::path& local,
                                   const net::HttpReply& reply);
  void Complete(bool failed);
  void StartParse();
  void ParseDone(TServerShow show, const std::string& error);
  void Finish(bool failed, bool ok);
  void CancelRun();
  // Traces a failed file when no other file fails for that cause already; the line when
  // the file comes again and its cause is gone.
  void TraceFailure(const std::string& name, const std::string& cause, const std::string& line);
  void TraceRecovery(const std::string& name);
  // The time the oldest local copy of the run's files was written; none without a copy.
  std::optional<DateTime> OldestCopy() const;
  // What a file that may shrink was answered: its empty or shorter answer remembered to be
  // taken when repeated, or forgotten once an answer was taken or was otherwise refused.
  struct TShorterSeen;
  void NoteShorter(const std::string& name, const net::HttpReply& reply, const TShorterSeen& seen, DateTime asked);
  // The askings that changed which take an answer the server keeps changing.
  int ChangedAskingsNeeded() const;

  std::string folder_;
  QTimer* timer_;
  net::HttpClient* http_;
  bool running_ = false;
  std::map<std::string, std::string> failing_;  // local name -> the cause of its last failure
  // Local name -> the empty or shorter answer last counted (its digest, when it was asked
  // for) and how many askings since the first such answer changed it.
  struct TShorter {
    std::uint64_t Digest = 0;
    DateTime Asked = 0;
    int Changed = 0;
  };
  std::map<std::string, TShorter> shorter_;
  bool rearmAtEnd_ = true;  // the run ends by arming the timer with PeriodMs
  // The reading under way on a worker; set when it is to be dropped.
  std::shared_ptr<std::atomic<bool>> parseCancel_;
  std::vector<TServerFile> files_;
  std::vector<TServerFileResult> results_;
  std::size_t next_ = 0;
  std::optional<DateTime> lastModifiedSeen_;
  std::optional<DateTime> lastModifiedNew_;
  std::optional<DateTime> lastSuccess_;
  std::optional<DateTime> copiesTime_;  // the oldest copy read before a run brought every file
  bool shown_ = false;                  // a run was read and shown
  bool copiesRead_ = false;             // this run ended early to read the copies
  std::string lastError_;
  bool lastFetchOk_ = true;
  bool stale_ = false;
};

}  // namespace qv
