#include "TfrmCliMax.h"

#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStringDecoder>
#include <QStyle>
#include <QTimer>
#include <algorithm>
#include <climits>
#include <filesystem>

#include "DialogPlacement.h"
#include "ServerListsFetch.h"
#include "TServerDownload.h"
#include "app/Globals.h"
#include "app/ServerLists.h"
#include "util/CheckedFile.h"
#include "util/DateTimeSerial.h"
#include "util/Trace.h"

namespace qv {

TfrmCliMax* frmCliMax = nullptr;

namespace {

std::function<DateTime()>& Clock() {
  static std::function<DateTime()> clock = [] { return Now(); };
  return clock;
}

// A report is a page of text; anything far larger is no report.
constexpr std::uintmax_t MaxReportBytes = 4u << 20;

// The server writes its reports in UTF-8 or in a Windows code page.
QString ReportText(const QByteArray& bytes) {
  QStringDecoder utf8(QStringDecoder::Utf8);
  QString text = utf8(bytes);
  return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

}  // namespace

TfrmCliMax::TfrmCliMax(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint),
      memo_(new QPlainTextEdit(this)),
      refresh_(new QPushButton(this)),
      scBox_(new QScrollArea(this)),
      status_(new QLabel(this)),
      picture_(new QLabel),
      tmrUpdate_(new QTimer(this)),
      tmrCheckTime_(new QTimer(this)),
      download_(new TServerDownload(this, "TfrmCliMax.DownloadAndUpdateImage", DownloadDir)) {
  setObjectName("frmCliMax");
  setAttribute(Qt::WA_DeleteOnClose);  // caFree
  resize(800, 600);
  memo_->setObjectName("memoCliMax");
  memo_->setReadOnly(true);
  memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
  memo_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  refresh_->setObjectName("BitBtn1");
  refresh_->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
  refresh_->setFixedSize(25, 25);
  picture_->setObjectName("ImgCliMax");
  scBox_->setObjectName("scBox");
  scBox_->setWidget(picture_);
  scBox_->hide();
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->addWidget(memo_, 0, 0, 1, 2);
  grid->addWidget(scBox_, 0, 0, 1, 2);
  grid->addWidget(refresh_, 1, 0);
  // Since when the report shown is old, when a download did not bring a new one.
  status_->setObjectName("lblStato");
  status_->setStyleSheet("QLabel { color: #a00000; }");
  grid->addWidget(status_, 1, 1);
  grid->setColumnStretch(1, 1);
  PlaceWhenShown(*this, DialogPlace::OwnerCentre, parent);  // the main window

  tmrUpdate_->setObjectName("TmrUpdate");
  tmrCheckTime_->setObjectName("TmrCheckTime");
  tmrCheckTime_->setInterval(CheckTimeMs);
  connect(refresh_, &QPushButton::clicked, this,
          [this] { guarded("TfrmCliMax.BitBtn1Click", [&] { BitBtn1Click(); }); });
  connect(tmrUpdate_, &QTimer::timeout, this,
          [this] { guarded("TfrmCliMax.TmrUpdateTimer", [&] { TmrUpdateTimer(); }); });
  connect(tmrCheckTime_, &QTimer::timeout, this,
          [this] { guarded("TfrmCliMax.TmrCheckTimeTimer", [&] { TmrCheckTimeTimer(); }); });

  // The step without its status text; the timers here decide when it runs.
  download_->StatusText.clear();
  download_->PeriodMs = 0;
  // A report that does not come shows its last good copy; the title says since when.
  download_->TraceTransferFailures = true;
  download_->ShowStatus = [this](const std::string& t) { status_->setText(QString::fromStdString(t)); };
  download_->Read = [this](const std::vector<TServerFileResult>& results) {
    if (results.size() == 1) ReadReport(results.front().LocalPath.string());
    status_->clear();
  };
  download_->Fallback = [this] { picture_->clear(); };
  connect(download_, &TServerDownload::RunFinished, this, [this] {
    if (download_->Stale()) setWindowTitle(windowTitle() + " - " + QString::fromStdString(download_->StaleText()));
  });
  connect(download_, &TServerDownload::RunFinished, this, &TfrmCliMax::ReportLoaded);
}

TfrmCliMax::~TfrmCliMax() {
  if (frmCliMax == this) frmCliMax = nullptr;
}

void TfrmCliMax::SetClock(std::function<DateTime()> clock) {
  Clock() = clock ? std::move(clock) : [] { return Now(); };
}

std::function<DateTime()> TfrmCliMax::InstalledClock() { return Clock(); }

TAcc30UpdateInfo& TfrmCliMax::Schedule() const { return InfoSet == 0 ? Acc30Info : Acc30Info2; }

void TfrmCliMax::DownloadAndUpdateImage(const std::string& fileName, const std::string& title, std::uint8_t infoSet,
                                        bool scheduleOn) {
  // The report shown stays until a new copy of it reads; another report starts blank.
  if (fileName != FileName) {
    memo_->clear();
    status_->clear();
  }
  FileName = fileName;
  Title = title;
  InfoSet = infoSet;
  setWindowTitle(QString::fromStdString(Title + " [" + FormatDateTime("hh:nn:ss", Clock()()) + "]"));
  SetPeriod();

  std::error_code ec;
  std::filesystem::create_directories(DownloadDir, ec);
  const std::string url = ServerFileUrl(CurProfile.BaseUrl + "ita/images/", FileName);
  download_->Files = [url, name = FileName] { return std::vector<TServerFile>{{url, name, ReportVerdict}}; };
  download_->Refresh();  // a download under way is dropped

  if (scheduleOn) {
    CheckTimeWindows();
    tmrCheckTime_->start();
  }
}

void TfrmCliMax::SetPeriod() {
  // A period of 0 would download without pause: such a schedule never refreshes.
  const std::int64_t periodMs = std::clamp<std::int64_t>(std::int64_t{Schedule().Period} * 1000, 0, INT_MAX);
  if (periodMs != tmrUpdate_->interval()) tmrUpdate_->setInterval(static_cast<int>(periodMs));
}

std::string TfrmCliMax::ReportVerdict(const std::filesystem::path& copy, const std::atomic<bool>& cancelled) {
  return TextVerdictUpTo(MaxReportBytes)(copy, cancelled);
}

void TfrmCliMax::ReadReport(const std::string& path) {
  const TCheckedText text = ReadCheckedFile(path, MaxReportBytes);
  if (!text) {
    TraceFileOnce("TfrmCliMax.ReadReport", path, text.Check == TFileCheck::Missing ? "file mancante" : text.Problem);
    throw std::runtime_error("cannot read " + path);
  }
  memo_->setPlainText(ReportText(QByteArray::fromStdString(text.Text)));
}

void TfrmCliMax::Redownload() { DownloadAndUpdateImage(FileName, Title, InfoSet, false); }

void TfrmCliMax::BitBtn1Click() {
  RefreshServerLists();  // the schedules come with the server's lists
  Redownload();
}

void TfrmCliMax::TmrUpdateTimer() {
  CheckTimeWindows();
  if (tmrUpdate_->isActive()) Redownload();
}

void TfrmCliMax::TmrCheckTimeTimer() { CheckTimeWindows(); }

void TfrmCliMax::CheckTimeWindows() {
  TAcc30UpdateInfo& info = Schedule();
  const auto count = static_cast<std::int32_t>(info.Intervals.size());
  if (count == 0 && !UnreadServerLists().empty()) {
    // No schedule because the server has not given it: asked again at each check, and
    // the timers follow it once it comes.
    AskServerListsAgain();
    return;
  }
  SetPeriod();
  if (info.NextInterval >= count) {
    tmrUpdate_->stop();
    tmrCheckTime_->stop();
    return;
  }
  const std::int32_t from = std::max<std::int32_t>(info.NextInterval, 0);
  std::int32_t next = info.NextInterval;
  const DateTime now = TimeOf(Clock()());
  for (std::int32_t i = from; i < count; ++i) {
    const TAcc30Interval& window = info.Intervals[static_cast<std::size_t>(i)];
    const DateTime start = TimeOf(window.StartTime);
    const DateTime end = TimeOf(window.EndTime);
    if (start <= now && now <= end) {
      if (!tmrUpdate_->isActive() && tmrUpdate_->interval() > 0) {
        Redownload();
        tmrUpdate_->start();
      }
      break;
    }
    if (end < now) {
      tmrUpdate_->stop();
      next = info.NextInterval + 1;  // at most one window per check
    }
  }
  info.NextInterval = next;
}

}  // namespace qv
