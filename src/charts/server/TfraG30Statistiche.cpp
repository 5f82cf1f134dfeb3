#include "TfraG30Statistiche.h"

#include <QPlainTextEdit>

#include <filesystem>

#include "ServerLines.h"
#include "ServerListFiles.h"
#include "ServerViewParts.h"
#include "TFrameStatusBar.h"
#include "TServerDownload.h"
#include "app/Globals.h"
#include "util/Trace.h"

namespace qv {

TfraG30Statistiche::TfraG30Statistiche(QWidget* owner, GStyle style, const TFrameContext& context)
    : TfraGServerFileFrame(owner, style, context),
      // Its trace lines carry the prefix it shares with the intraday heat map.
      download_(new TServerDownload(this, "TfraG30Statistiche.DownloadAndReadFromHTTP", Context().DownloadDir)) {
  memoStatistiche = new QPlainTextEdit;
  memoStatistiche->setObjectName("memoStatistiche");
  memoStatistiche->setReadOnly(true);
  memoStatistiche->setLineWrapMode(QPlainTextEdit::NoWrap);
  memoStatistiche->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memoStatistiche->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  PlaceInChartArea(*this, memoStatistiche);

  download_->PeriodMs = PeriodMs;
  download_->Files = [this] {
    return std::vector<TServerFile>{
        {ServerFileUrl(Profile().BaseUrl + AccCumFolder, FileName()), FileName(), TextVerdict}};
  };
  // The head of the text is read off the GUI thread; nothing came (an empty answer or
  // one of blanks is refused): the memo keeps its text, or, in a window that shows none
  // yet, takes the last good copy's.
  download_->ReadCopiesUntilShown = true;
  download_->Parser = [this]() -> TServerParse {
    return [this, prefix = download_->TracePrefix](const std::vector<TServerFileResult>& files,
                                                   const std::atomic<bool>& cancelled) {
      std::error_code ec;
      if (files.empty() || !std::filesystem::is_regular_file(files.front().LocalPath, ec)) return TServerShow();
      auto head = std::make_shared<TTextHead>(
          ReadTextHead(files.front().LocalPath, MaxLines, MaxLineChars, MaxBytes, &cancelled));
      if (head->Cut) WriteTrace(prefix + " : " + files.front().File.LocalName + " : testo troppo lungo, mostrato l'inizio");
      if (head->Empty) return TServerShow();
      return TServerShow([this, head] { memoStatistiche->setPlainText(head->Text); });
    };
  };
  download_->ShowStatus = [this](const std::string& t) {
    SB->SetText(1, t);
    SB->repaint();
  };
  download_->Blocked = [this] { return Closed(); };
  download_->RetryWhenBlocked = false;
}

std::string TfraG30Statistiche::FileName() const { return GraphRec.Symbol.CodDB + FileSuffix; }

void TfraG30Statistiche::LoadHistory(const TRecSymbol& Symbol) {
  TfraGBase::LoadHistory(Symbol);
  download_->Start();
}

void TfraG30Statistiche::SaveSettings() {
  TfraGBase::SaveSettings();
  info_.AccTbTDate.clear();
}

void TfraG30Statistiche::DownloadAndReadFromHTTP() { download_->Refresh(); }

}  // namespace qv
