#include "TfraG30Statistiche.h"

#include <QFile>
#include <QPlainTextEdit>

#include <stdexcept>

#include "ServerListFiles.h"
#include "ServerViewParts.h"
#include "TFrameStatusBar.h"
#include "TServerDownload.h"
#include "app/Globals.h"

namespace qv {

TfraG30Statistiche::TfraG30Statistiche(QWidget* owner)
    : TfraGServerFileFrame(owner),
      // Its trace lines carry the prefix it shares with the intraday heat map.
      download_(new TServerDownload(this, "TfraGHeatMapGIF_Intraday.DownloadAndReadFromHTTP")) {
  memoStatistiche = new QPlainTextEdit;
  memoStatistiche->setObjectName("memoStatistiche");
  memoStatistiche->setReadOnly(true);
  memoStatistiche->setLineWrapMode(QPlainTextEdit::NoWrap);
  memoStatistiche->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memoStatistiche->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  PlaceInChartArea(*this, memoStatistiche);

  download_->PeriodMs = PeriodMs;
  download_->Files = [this] {
    return std::vector<TServerFile>{{ServerFileUrl(CurProfile.BaseUrl + AccCumFolder, FileName()), FileName()}};
  };
  // Nothing came: the memo keeps its text.
  download_->Read = [this](const std::vector<TServerFileResult>& files) {
    if (!files.empty() && files.front().Ok()) ShowText(files.front().File);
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
  Info.AccTbTDate.clear();
}

void TfraG30Statistiche::DownloadAndReadFromHTTP() { download_->Refresh(); }

void TfraG30Statistiche::ShowText(const TServerFile& file) {
  QFile in(QString::fromStdString(DownloadPath(file.LocalName).string()));
  if (!in.open(QIODevice::ReadOnly)) throw std::runtime_error("file non leggibile: " + file.LocalName);
  const QByteArray bytes = in.readAll();
  if (bytes.isEmpty()) return;  // an empty copy is no new text
  // The server writes Windows text; anything that is not UTF-8 is read as Latin-1.
  QString text = QString::fromUtf8(bytes);
  if (text.contains(QChar::ReplacementCharacter)) text = QString::fromLatin1(bytes);
  memoStatistiche->setPlainText(text);
}

}  // namespace qv
