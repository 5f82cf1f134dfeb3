#include "TServerDownload.h"

#include <QTimer>

#include <algorithm>
#include <chrono>
#include <system_error>

#include "net/HttpClient.h"
#include "util/BadLines.h"
#include "util/DateTimeSerial.h"
#include "util/BackgroundJob.h"
#include "util/SafeNames.h"
#include "util/Trace.h"

namespace qv {

namespace {

net::NetLimits& Limits() {
  static net::NetLimits limits;
  return limits;
}

}  // namespace

std::string ServerFileUrl(const std::string& folderUrl, std::string_view name) {
  return folderUrl + net::PercentEncodeSegment(name);
}

std::string TransferReason(net::NetError error, const std::string& errorText) {
  using net::NetError;
  switch (error) {
    case NetError::None: return {};
    case NetError::Cancelled: return "trasferimento annullato";
    case NetError::Refused: return "indirizzo non valido";
    case NetError::Connect: return "server non raggiungibile";
    case NetError::Timeout: return "il server non risponde";
    case NetError::TooLarge: return "file troppo grande";
    case NetError::HttpStatus:
      // "HTTP 404": a number the user can quote; no words of the client's.
      return errorText.rfind("HTTP ", 0) == 0 ? "file non disponibile sul server, " + errorText
                                              : "file non disponibile sul server";
    case NetError::Cut:
    case NetError::ClosedByServer: return "trasferimento interrotto";
    case NetError::Remote: return "richiesta rifiutata dal server";
    case NetError::LocalFile: return "file non scrivibile nella cartella dei download";
    case NetError::Unreadable: return "file non leggibile";
    case NetError::Other: break;
  }
  return "errore di rete";
}

bool PlainServerName(std::string_view name) { return !name.empty() && SafeFileName(name) == name; }

void SetServerDownloadLimits(const net::NetLimits& limits) { Limits() = limits; }

const net::NetLimits& ServerDownloadLimits() { return Limits(); }

TServerDownload::TServerDownload(QObject* owner, std::string tracePrefix, std::string folder)
    : QObject(owner),
      TracePrefix(std::move(tracePrefix)),
      folder_(std::move(folder)),
      timer_(new QTimer(this)),
      http_(new net::HttpClient(this)) {
  timer_->setObjectName("TmrDownloadHTTP");
  timer_->setInterval(FirstRunDelayMs);
  http_->SetLimits(ServerDownloadLimits());
  connect(timer_, &QTimer::timeout, this, [this] { guarded("Errore Timer: TmrDownloadHTTPTimer", [&] { TimerTick(); }); });
}

TServerDownload::~TServerDownload() {
  if (parseCancel_) parseCancel_->store(true);
}

void TServerDownload::Start() { timer_->start(); }

void TServerDownload::CancelRun() {
  if (!running_) return;
  http_->Cancel();  // its reply is never delivered
  if (parseCancel_) parseCancel_->store(true);  // nor its reading
  parseCancel_.reset();
  running_ = false;
}

void TServerDownload::Refresh() {
  timer_->stop();
  CancelRun();
  rearmAtEnd_ = true;
  Run();
}

void TServerDownload::RunNow() {
  const bool rearm = running_ && rearmAtEnd_;
  CancelRun();
  rearmAtEnd_ = rearm;
  Run();
}

void TServerDownload::Stop() {
  timer_->stop();
  CancelRun();
  http_->Cancel();
}

void TServerDownload::TimerTick() {
  if (running_) return;
  if (Blocked && Blocked()) {
    if (!RetryWhenBlocked) timer_->stop();
    return;
  }
  timer_->stop();
  rearmAtEnd_ = true;
  Run();
}

void TServerDownload::Run() {
  running_ = true;
  lastError_.clear();
  if (!StatusText.empty() && ShowStatus) ShowStatus(StatusText);
  if (RunningChanged) RunningChanged(true);
  files_ = Files ? Files() : std::vector<TServerFile>{};
  results_.clear();
  copiesRead_ = false;
  next_ = 0;
  lastModifiedNew_.reset();
  NextFile();
}

void TServerDownload::NextFile() {
  if (next_ >= files_.size()) {
    Complete(false);
    return;
  }
  const TServerFile& file = files_[next_];
  if (!PlainServerName(file.LocalName)) {
    TraceFailure(file.LocalName, "nome file non valido", TracePrefix + " : nome file non valido --> " + file.LocalName);
    FileDone({file, {}, net::NetError::Refused, "nome file non valido: " + file.LocalName});
    return;
  }
  // The last good copy stays until a whole new one replaces it (the client saves under a
  // temporary name and renames): a failed transfer leaves the frame something to show.
  const std::filesystem::path local = std::filesystem::path(folder_) / file.LocalName;
  std::error_code ec;
  std::filesystem::create_directories(local.parent_path(), ec);  // a fresh program folder has none yet
  if (!CheckLastModified) {
    Fetch(file, local);
    return;
  }
  http_->Head(file.Url, this, [this, file, local](const net::HttpReply& head) {
    guarded(TracePrefix, [&] {
      if (!head.Ok()) {
        FileDone(TransferFailed(file, local, head));
        return;
      }
      if (head.lastModified && lastModifiedSeen_ && *head.lastModified == *lastModifiedSeen_) {
        TServerFileResult same;
        same.File = file;
        same.LocalPath = local;
        same.Unchanged = true;
        TraceRecovery(file.LocalName);
        FileDone(same);
        return;
      }
      lastModifiedNew_ = head.lastModified;
      Fetch(file, local);
    });
  });
}

namespace {

// The file's verdict with the checks every answer gets, against its last good copy.
net::HttpClient::Verdict Judged(TServerVerdict accept, std::filesystem::path lastGood) {
  return [accept = std::move(accept), lastGood = std::move(lastGood)](const std::filesystem::path& copy,
                                                                       const std::atomic<bool>& cancelled) {
    return JudgeServerCopy(accept, copy, lastGood, cancelled);
  };
}

}  // namespace

// Filled on the transfer's worker, read on the GUI thread once its reply is delivered.
struct TServerDownload::TShorterSeen {
  bool Shorter = false;  // refused only as empty or shorter
  bool Taken = false;    // ... and taken: the server repeated it
  std::uint64_t Digest = 0;
};

int TServerDownload::ChangedAskingsNeeded() const {
  const int apart = std::max(ShorterApartMs, 1);
  return std::max(1, (ShorterTakenAfterMs + apart / 2) / apart);
}

void TServerDownload::Fetch(const TServerFile& file, const std::filesystem::path& local) {
  auto seen = std::make_shared<TShorterSeen>();
  const DateTime asked = Now();
  net::HttpClient::Verdict verdict = Judged(file.Accept, local);
  if (file.MayShrink != TShrink::Never) {
    // An empty or shorter answer is the server's file once it repeats it a period later.
    const auto it = shorter_.find(file.LocalName);
    std::optional<TShorter> before;
    if (it != shorter_.end()) before = it->second;
    const bool apart = before && (asked - before->Asked) * MSecsPerDay >= ShorterApartMs;
    const bool changedEnough = apart && before->Changed + 1 >= ChangedAskingsNeeded();
    verdict = [accept = file.Accept, shrink = file.MayShrink, lastGood = local, before, apart, changedEnough, seen](
                  const std::filesystem::path& copy, const std::atomic<bool>& cancelled) {
      std::string refused = JudgeServerCopy(accept, copy, lastGood, cancelled);
      if (refused.empty() || !ShorterAnswer(shrink, refused, copy, lastGood, cancelled)) return refused;
      const std::optional<std::uint64_t> digest = CopyDigest(copy, cancelled);
      if (!digest) return refused;
      seen->Shorter = true;
      seen->Digest = *digest;
      seen->Taken = apart && (before->Digest == *digest || changedEnough);
      if (seen->Taken) return std::string();
      // Ended at a line end: only shorter, not cut inside a line.
      return refused == CutFile ? std::string(ShorterFile) : refused;
    };
  }
  http_->Get(
      file.Url, this,
      [this, file, local, seen, asked](const net::HttpReply& reply) {
        guarded(TracePrefix, [&] {
          if (file.MayShrink != TShrink::Never) NoteShorter(file.LocalName, reply, *seen, asked);
          if (reply.Ok()) {
            TraceRecovery(file.LocalName);
            TServerFileResult result{file, local, reply.error, reply.errorText};
            result.TakenShorter = seen->Taken;
            FileDone(std::move(result));
          } else {
            FileDone(TransferFailed(file, local, reply));
          }
        });
      },
      local, std::move(verdict));
}

void TServerDownload::NoteShorter(const std::string& name, const net::HttpReply& reply, const TShorterSeen& seen,
                                  DateTime asked) {
  if (reply.Ok()) {
    if (seen.Taken) WriteTrace(TracePrefix + " : " + name + " vuoto o più corto, ripetuto dal server: preso");
    shorter_.erase(name);
  } else if (seen.Shorter) {
    // The first such refusal is counted; later ones only a period after the last counted.
    const auto [it, first] = shorter_.try_emplace(name, TShorter{seen.Digest, asked, 0});
    TShorter& last = it->second;
    if (!first && (asked - last.Asked) * MSecsPerDay >= ShorterApartMs)
      last = {seen.Digest, asked, last.Changed + (seen.Digest != last.Digest ? 1 : 0)};
  } else if (reply.error == net::NetError::Unreadable) {
    shorter_.erase(name);  // an answer refused for what it holds: no longer shorter only
  }
}

TServerFileResult TServerDownload::TransferFailed(const TServerFile& file, const std::filesystem::path& local,
                                                 const net::HttpReply& reply) {
  TServerFileResult r{file, local, reply.error, reply.errorText};
  r.Reason = TransferReason(reply.error, reply.errorText);
  // The client's words go to the trace; its text changes from try to try ("after 3 ms"),
  // so the program's own words decide whether this failure was said already. A reader's
  // refusal is said in fixed words: each of its causes is one.
  if (reply.error == net::NetError::Unreadable) {
    const std::string cause = r.Reason + ": " + reply.errorText;
    TraceFailure(file.LocalName, cause, TracePrefix + FailureTraceText + cause);
  } else {
    TraceFailure(file.LocalName, r.Reason, TracePrefix + FailureTraceText + reply.errorText);
  }
  return r;
}

void TServerDownload::TraceFailure(const std::string& name, const std::string& cause, const std::string& line) {
  const bool said = std::any_of(failing_.begin(), failing_.end(), [&](const auto& f) { return f.second == cause; });
  failing_[name] = cause;
  if (!said) WriteTrace(line);
}

void TServerDownload::TraceRecovery(const std::string& name) {
  const auto it = failing_.find(name);
  if (it == failing_.end()) return;
  const std::string cause = it->second;
  failing_.erase(it);
  if (std::none_of(failing_.begin(), failing_.end(), [&](const auto& f) { return f.second == cause; }))
    WriteTrace(TracePrefix + " : Download di nuovo riuscito (era: " + cause + ")");
}

void TServerDownload::FileDone(TServerFileResult result) {
  if (result.Ok() && !result.Unchanged && ReadEach && !guarded(TracePrefix, [&] { ReadEach(result); })) {
    result.Error = net::NetError::Other;
    result.ErrorText = "file non leggibile";
  }
  const bool ok = result.Ok();
  results_.push_back(std::move(result));
  if (!ok && Guard == ListGuard::WholeList && !TraceTransferFailures) {
    copiesRead_ = ReadCopiesUntilShown && !shown_;
    Complete(!copiesRead_);
    return;
  }
  if (!ok && Guard == ListGuard::EndListThenRead) {
    Complete(false);
    return;
  }
  ++next_;
  NextFile();
}

void TServerDownload::Complete(bool failed) {
  bool unchanged = !results_.empty();
  for (const TServerFileResult& r : results_) unchanged = unchanged && r.Unchanged;
  bool transfersOk = true;
  for (const TServerFileResult& r : results_) transfersOk = transfersOk && r.Ok();
  if (!failed && !unchanged && Parser) {
    StartParse();
    return;
  }
  bool ok = !failed && transfersOk;
  if (!failed && !unchanged) {
    // The reader works from the local copies on disk, never from the bytes received.
    const bool read = !Read || guarded(TracePrefix, [&] { Read(results_); });
    if (!read) failed = true;
    if (read && transfersOk && lastModifiedNew_) lastModifiedSeen_ = lastModifiedNew_;
    ok = ok && read;
  }
  Finish(failed, ok);
}

void TServerDownload::StartParse() {
  TServerParse parse;
  if (!guarded(TracePrefix, [&] { parse = Parser(); }) || !parse) {
    lastError_ = "lettura non avviata";
    Finish(true, false);
    return;
  }
  // The worker takes the run's results and the reader; nothing of the frame.
  parseCancel_ = RunInBackground(
      this, [parse = std::move(parse), files = results_](const std::atomic<bool>& cancelled) { return parse(files, cancelled); },
      [this](TServerShow show, const std::string& error) { ParseDone(std::move(show), error); });
}

void TServerDownload::ParseDone(TServerShow show, const std::string& error) {
  parseCancel_.reset();
  bool failed = !error.empty();
  if (failed) {
    lastError_ = TBadLines::Shown(error);
    WriteTrace(TracePrefix + " : " + lastError_);
  } else if (show && !guarded(TracePrefix, [&] { show(); })) {
    failed = true;
    lastError_ = "file non mostrato";
  }
  bool transfersOk = true;
  for (const TServerFileResult& r : results_) transfersOk = transfersOk && r.Ok();
  if (!failed && transfersOk && lastModifiedNew_) lastModifiedSeen_ = lastModifiedNew_;
  Finish(failed, !failed && transfersOk);
}

void TServerDownload::Finish(bool failed, bool ok) {
  lastFetchOk_ = true;
  for (const TServerFileResult& r : results_) {
    if (r.Ok()) continue;
    lastFetchOk_ = false;
    if (lastError_.empty())
      lastError_ = !r.Reason.empty() ? r.Reason : r.ErrorText.empty() ? TransferReason(r.Error, {}) : r.ErrorText;
  }
  if (failed && lastError_.empty()) lastError_ = "file non leggibile";
  // Where the reader goes on over the local copies after a file that did not come, that
  // file's older copy is what the frame shows (EachFile hands each reader its failure).
  const bool readsOlderCopies = Guard == ListGuard::EndListThenRead || TraceTransferFailures || copiesRead_;
  stale_ = failed || (!lastFetchOk_ && readsOlderCopies);
  // A run that asked for no file (nothing names one yet) brought no data either.
  if (!stale_ && !results_.empty()) lastSuccess_ = Now();
  if (!failed) shown_ = true;
  // Before a run brought every file, what is shown is as old as the copies it came from.
  if (stale_ && !failed && !lastSuccess_) copiesTime_ = OldestCopy();
  if (failed && Fallback) guarded(TracePrefix, [&] { Fallback(); });
  running_ = false;
  if (!StatusText.empty() && ClearStatusAtEnd && ShowStatus) ShowStatus("");
  if (stale_ && ShowStaleStatus && ShowStatus) ShowStatus(StaleText());
  if (RunningChanged) RunningChanged(false);
  if (PeriodMs > 0 && rearmAtEnd_) {
    timer_->setInterval(PeriodMs);
    timer_->start();
  }
  emit RunFinished(ok);
}

std::optional<DateTime> TServerDownload::OldestCopy() const {
  std::optional<DateTime> oldest;
  for (const TServerFile& file : files_) {
    if (!PlainServerName(file.LocalName)) continue;
    std::error_code ec;
    const auto written = std::filesystem::last_write_time(std::filesystem::path(folder_) / file.LocalName, ec);
    if (ec) continue;  // no copy: nothing of it is shown
    const DateTime t = FromTimePoint(std::chrono::time_point_cast<std::chrono::system_clock::duration>(
        std::chrono::file_clock::to_sys(written)));
    if (!oldest || t < *oldest) oldest = t;
  }
  return oldest;
}

std::optional<DateTime> TServerDownload::ShownSince() const { return lastSuccess_ ? lastSuccess_ : copiesTime_; }

namespace {

// A notice's time: of day, with the date when not today's.
std::string SinceText(DateTime since) {
  return FormatDateTime(DateOf(since) == DateOf(Now()) ? "hh:nn:ss" : "dd/mm hh:nn:ss", since);
}

}  // namespace

std::string TServerDownload::StaleText() const {
  if (!stale_) return {};
  const std::string why = " (" + lastError_ + ")";
  const std::optional<DateTime> since = ShownSince();
  if (!since) return "Nessun dato dal server" + why;
  return "Dati non aggiornati dalle " + SinceText(*since) + why;
}

std::string StaleNotice(const std::vector<TNoticeFile>& files) {
  std::string old, none;
  for (const TNoticeFile& f : files) {
    if (!f.Step || !f.Step->Stale()) continue;
    const std::string why = " (" + f.Name + ": " + f.Step->LastError() + ")";
    if (const std::optional<DateTime> since = f.Step->ShownSince())
      old += (old.empty() ? "Dati non aggiornati dalle " : ", dalle ") + SinceText(*since) + why;
    else
      none += (none.empty() ? "nessun dato dal server" : ",") + why;
  }
  if (old.empty() && !none.empty()) none[0] = 'N';
  return old.empty() || none.empty() ? old + none : old + "; " + none;
}

void TStaleNotice::Show(const std::string& text) {
  text_ = text;
  const std::string notice = Notice();
  show_(notice.empty() ? text : notice);
}

}  // namespace qv
