/*
 * Shows one server picture per future, each in its own scrolling tab, for a chosen day. The tabs
 * are built once from the server's futures list. Each run of download_ asks for one file per tab,
 * named from the tab's text and DayText, in tab order. The parser turns the files into images in
 * that same order, and ShowPictures puts the image at index k into tab k's label. LoadHistory and
 * BitBtn1Click set DayText before they start or refresh a run, because the file names are built
 * from it.
 */
#include "TfraGAccTbT.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

#include <filesystem>
#include <set>

#include "ChartWindow.h"
#include "FrameServices.h"
#include "FrameShell.h"
#include "ServerViewParts.h"
#include "TFrameStatusBar.h"
#include "TServerDownload.h"
#include "TextCat.h"
#include "util/DateTimeSerial.h"
#include "util/Trace.h"
#include "TypedDatePicker.h"

namespace qv {

namespace {

constexpr const char* AccTbTTrace = "TfraGAccTbT.DownloadAndReadFromHTTP";

// The entries the tabs can show: tab numbers 1 .. N, each once, names each once. Others
// are traced and left out.
std::map<int, std::string> TabsOfList(const std::vector<TNamedId>& list) {
  // Keyed by tab number, so the tabs are added in ascending number order, not list order. For
  // example, {A,1}, {B,1}, {C,5} keeps only A: B repeats number 1, and 5 is above the list size of
  // 3.
  std::map<int, std::string> tabs;
  std::set<std::string> names;
  const auto n = static_cast<std::int32_t>(list.size());
  for (const TNamedId& e : list) {
    // The upper bound is the size of the whole list, including entries that are dropped here.
    if (e.Id < 1 || e.Id > n || tabs.count(e.Id) || names.count(e.Name)) {
      WriteTrace("TfraGAccTbT.BuildFutureTabs : voce scartata --> " + e.Name + " " + std::to_string(e.Id));
      continue;
    }
    tabs[e.Id] = e.Name;
    names.insert(e.Name);
  }
  return tabs;
}

}  // namespace

TfraGAccTbT::TfraGAccTbT(QWidget* owner, GStyle style, const TFrameContext& context)
    : TfraGServerFileFrame(owner, style, context),
      download_(new TServerDownload(this, AccTbTTrace, Context().DownloadDir)) {
  PnlTop = new QWidget;
  PnlTop->setObjectName("PnlTop");
  PnlTop->setStyleSheet("#PnlTop { background: black; }");
  PnlTop->setAttribute(Qt::WA_StyledBackground);
  auto* top = new QVBoxLayout(PnlTop);
  top->setContentsMargins(0, 0, 0, 0);
  PageControl = new QTabWidget(PnlTop);
  PageControl->setObjectName("PageControl");
  top->addWidget(PageControl, 1);

  pnlChangeDate = new QWidget(PnlTop);
  pnlChangeDate->setObjectName("pnlChangeDate");
  auto* row = new QHBoxLayout(pnlChangeDate);
  row->setContentsMargins(2, 2, 2, 2);
  dtDate = new QDateEdit(pnlChangeDate);
  dtDate->setObjectName("dtDate");
  dtDate->setCalendarPopup(true);
  dtDate->setDisplayFormat("dd/MM/yyyy");
  SetUpPicker(dtDate);
  BitBtn1 = new QPushButton("Mostra", pnlChangeDate);
  BitBtn1->setObjectName("BitBtn1");
  row->addWidget(dtDate);
  row->addWidget(BitBtn1);
  row->addStretch(1);
  top->addWidget(pnlChangeDate, 0, Qt::AlignLeft);
  PlaceInChartArea(*this, PnlTop);

  // The help button's panel is sized to the button and placed at (4, 24), but it stays hidden.
  Panel2 = new QWidget(PnlTop);
  Panel2->setObjectName("Panel2");
  Panel2->setProperty("Tag", 1500);
  Image1 = new QPushButton("?", Panel2);
  Image1->setObjectName("Image1");
  Image1->setProperty("Tag", HelpTag);
  Image1->setFlat(true);
  Image1->adjustSize();
  Panel2->resize(Image1->size());
  Panel2->move(4, 24);
  Panel2->hide();

  connect(BitBtn1, &QPushButton::clicked, this, [this] { guarded("TfraGAccTbT.BitBtn1Click", [&] { BitBtn1Click(); }); });
  connect(Image1, &QPushButton::clicked, this, [this] { guarded("TfraGAccTbT.Image1Click", [&] { Image1Click(); }); });

  download_->PeriodMs = PeriodMs;
  download_->Guard = TServerDownload::ListGuard::EachFile;
  // A picture that did not come shows its last good copy; the status says since when.
  download_->TraceTransferFailures = true;
  // Called for every run. Because the file list follows the tab order, file k belongs to tab k,
  // and ShowPictures relies on that.
  download_->Files = [this] {
    // The tabs come from the futures' list: asked again while the server has not given it.
    Context().ServerLists.AskAgain();
    BuildFutureTabs();
    std::vector<TServerFile> files;
    for (int k = 0; k < PageControl->count(); ++k) {
      // A tab named X, with DayText in yyyymmdd form, asks for the file "X" followed by that day
      // text and ".gif".
      const std::string name = PageControl->tabText(k).toStdString() + DayText + ".gif";
      files.push_back({ServerFileUrl(*Context().ServerLists.ImagesUrl, name), name, ServerPictureVerdict});
    }
    return files;
  };
  // The pictures are decoded off the GUI thread; one that did not come shows its last
  // good copy, without one (or with no GIF) it shows empty in its tab.
  download_->Parser = [this]() -> TServerParse {
    return [this](const std::vector<TServerFileResult>& files, const std::atomic<bool>& cancelled) {
      // Exactly one image is pushed per file, null when missing, so each index still matches its
      // tab. A cancelled run stops early with a shorter vector, and only the first tabs are
      // updated.
      auto pictures = std::make_shared<std::vector<QImage>>();
      for (const TServerFileResult& f : files) {
        if (cancelled) break;
        QImage picture;
        std::error_code ec;
        // When the file is missing or not a regular file, the picture stays null and its tab is
        // cleared.
        if (std::filesystem::is_regular_file(f.LocalPath, ec))
          guarded(AccTbTTrace, [&] { picture = ReadServerPicture(f.LocalPath); });
        pictures->push_back(std::move(picture));
      }
      return TServerShow([this, pictures] { ShowPictures(*pictures); });
    };
  };
  download_->ShowStatus = [this](const std::string& t) {
    SB->SetText(1, t);
    SB->repaint();
  };
  // The date row is disabled while a run is under way, so the day cannot change in the middle of a
  // run.
  download_->RunningChanged = [this](bool running) { pnlChangeDate->setEnabled(!running); };
  download_->Blocked = [this] { return Closed(); };
  download_->RetryWhenBlocked = false;
  // A window opened before the futures' list came gets its tabs when it comes.
  Context().ServerLists.Watch(this, [this] {
    // Only a window that has no tabs yet, and only once the list is non-empty, builds them here.
    if (Closed() || PageControl->count() > 0 || Context().ServerLists.TbTFutures->empty()) return;
    BuildFutureTabs();
    // DayText stays empty until LoadHistory sets it, so a window that is not yet loaded does not
    // start a run here.
    if (!DayText.empty() && !download_->Busy()) download_->Refresh();  // loaded: its day is set
  });
}

void TfraGAccTbT::ApplyViewSettings() {
  TfraGBase::ApplyViewSettings();
  if (chartWindow_) chartWindow_->SetToolBarVisible(false);
  BuildFutureTabs();
}

void TfraGAccTbT::BuildFutureTabs() {
  // The tabs never change after they are built, even if the futures list is read again with other
  // entries.
  if (PageControl->count() > 0) return;  // the tabs stay as built while the window lives
  for (const auto& [tab, name] : TabsOfList(*Context().ServerLists.TbTFutures)) {
    auto* box = new QScrollArea;
    box->setObjectName(QString("scBox%1").arg(tab));
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    box->setStyleSheet("QScrollArea { background: black; }");
    box->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* image = new QLabel;
    image->setObjectName(QString::fromStdString("Img" + name));
    box->setWidget(image);
    const int k = PageControl->addTab(box, QString::fromStdString(name));
    // Keyed by the index addTab returns, which is the same index used by the file and picture
    // order.
    images_[k] = image;
  }
}

DateTime TfraGAccTbT::DefaultDay(DateTime now) {
  // The weekday is taken from the date part of now only.
  const std::chrono::weekday weekday = Weekday(SerialDay(DateOf(now)));
  // Sunday and Monday step back two days, other days one. So Tuesday gives Monday, Monday gives
  // Saturday, and Sunday gives Friday.
  return now - (weekday == std::chrono::Sunday || weekday == std::chrono::Monday ? 2 : 1);
}

// The base load runs first. DayText is set before Start, because the first run's file names and
// the list watcher both depend on it.
void TfraGAccTbT::LoadHistory(const TRecSymbol& Symbol) {
  TfraGBase::LoadHistory(Symbol);
  const DateTime day = DefaultDay(FrameNow());
  DayText = FormatDateTime("yyyymmdd", day);
  const DateTimeParts d = DecodeDateTime(day);
  // The picker is set from the decoded parts, so it shows the same day as DayText.
  dtDate->setDate(QDate(d.year, d.month, d.day));
  ShowDayCaption();
  download_->Start();
}

void TfraGAccTbT::ShowDayCaption() { SetWindowCaption(*this, Cat(CaptionText, " [", DayText, "]")); }

void TfraGAccTbT::SaveSettings() {
  TfraGBase::SaveSettings();
  info_.AccTbTDate = DayText;
}

void TfraGAccTbT::DownloadAndReadFromHTTP() { download_->Refresh(); }

void TfraGAccTbT::BitBtn1Click() {
  Context().ServerLists.Refresh();  // the futures' list names the tabs
  // The Qt format "yyyyMMdd" produces the same eight digits as the "yyyymmdd" format used in
  // LoadHistory.
  DayText = dtDate->date().toString("yyyyMMdd").toStdString();
  // The lists refresh is only requested here, so this run may still use the tabs built earlier.
  DownloadAndReadFromHTTP();
  ShowDayCaption();
}

void TfraGAccTbT::Image1Click() {
  if (IFrameShell* shell = Context().Shell()) shell->ShowHelp(HelpTag, Image1->toolTip().toStdString());
}

QLabel* TfraGAccTbT::TabImage(int k) const {
  const auto it = images_.find(k);
  // Returns null for an index with no tab, for example when there are more pictures than tabs.
  return it == images_.end() ? nullptr : it->second;
}

void TfraGAccTbT::ShowPictures(const std::vector<QImage>& pictures) {
  if (Closed()) return;
  for (std::size_t k = 0; k < pictures.size(); ++k) {
    QLabel* image = TabImage(static_cast<int>(k));
    if (!image) continue;
    if (pictures[k].isNull()) {
      image->clear();
      // Shrinking the label to 0×0 leaves nothing to scroll in that tab.
      image->resize(0, 0);
      continue;
    }
    image->setPixmap(QPixmap::fromImage(pictures[k]));
    // The label takes the picture's own size, so the scroll area scrolls over a picture larger
    // than the tab.
    image->resize(pictures[k].size());
  }
}

}  // namespace qv
