/*
 * Fetches one server picture through a TServerDownload and shows it in a zoomable label inside a
 * scroll area, plus a second plain view toggled by "Switch". The constructor wires the download's
 * callbacks: the file list comes from PictureFolder and the file name, and the parser turns the
 * local copy into a closure that shows the picture or clears the view. LoadHistory arms FirstLoad
 * and starts the download. The first picture shown after that records its natural size, sizes the
 * window once and sets the zoom to 100 %. The zoom buttons, refresh and switch all act on the
 * strip of widgets built in BuildComponents.
 */
#include "TfraGServerPicture.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <filesystem>
#include <system_error>

#include "ChartWindow.h"
#include "ServerViewParts.h"
#include "TChart.h"
#include "TFrameStatusBar.h"
#include "TServerDownload.h"
#include "util/Trace.h"

namespace qv {

namespace {

// Makes a named push button under parent; bold is used only for the "+" and "-" zoom buttons.
QPushButton* Button(QWidget* parent, const char* name, const char* text, bool bold = false) {
  auto* b = new QPushButton(QString::fromUtf8(text), parent);
  b->setObjectName(name);
  if (bold) {
    QFont f = b->font();
    f.setBold(true);
    b->setFont(f);
  }
  return b;
}

}  // namespace

// file_ is declared before download_, so it is already set when the download is built; the trace
// class gets ".DownloadAndReadFromHTTP" appended.
TfraGServerPicture::TfraGServerPicture(QWidget* owner, GStyle style, const TFrameContext& context,
                                       std::string file, std::string traceClass)
    : TfraGServerFileFrame(owner, style, context),
      file_(std::move(file)),
      download_(new TServerDownload(this, traceClass + ".DownloadAndReadFromHTTP", Context().DownloadDir)) {
  BuildComponents();
  download_->PeriodMs = PeriodMs;
  // Called at each run, so PictureUrl re-reads the folder every time rather than once at
  // construction.
  download_->Files = [this] {
    // The pictures' folder comes with the server's lists: asked again while it has not.
    Context().ServerLists.AskAgain();
    return std::vector<TServerFile>{{PictureUrl(), file_, ServerPictureVerdict}};
  };
  // Decoded off the GUI thread; the GUI thread only shows it. A picture that did not come
  // or did not read left the last good copy, which is shown again (the status says since
  // when it is old); with none, the view is cleared.
  download_->TraceTransferFailures = true;
  download_->Parser = [this]() -> TServerParse {
    return [this](const std::vector<TServerFileResult>& files, const std::atomic<bool>&) {
      std::error_code ec;
      // An empty result or a local copy that is not there clears the image; the error_code keeps
      // exists from throwing.
      if (files.empty() || !std::filesystem::exists(files.front().LocalPath, ec))
        return TServerShow([this] { ImgHeatMap->clear(); });
      // The decoded image is held by a shared pointer, which the show closure captures.
      auto picture = std::make_shared<QImage>(ReadServerPicture(files.front().LocalPath));
      return TServerShow([this, picture] { ShowPicture(*picture); });
    };
  };
  // The plain view keeps what it showed.
  download_->Fallback = [this] { ImgHeatMap->clear(); };
  download_->ShowStatus = [this](const std::string& t) { SB->SetText(1, t); };
  // During a run the whole button strip (refresh, zoom, switch) is disabled; when it ends the
  // picture label is repainted.
  download_->RunningChanged = [this](bool running) {
    pnlChangeDate->setEnabled(!running);
    if (!running) ImgHeatMap->update();
  };
  // A closed window starts no run.
  download_->Blocked = [this] { return Closed(); };
  // A run refused because the window is closed is dropped, not retried.
  download_->RetryWhenBlocked = false;
}

void TfraGServerPicture::BuildComponents() {
  // The line chart G is hidden; the strip and the scroll area take its place in G's parent layout
  // further down.
  G->hide();
  pnlChangeDate = new QWidget(this);
  pnlChangeDate->setObjectName("pnlChangeDate");
  pnlChangeDate->setAutoFillBackground(true);
  pnlChangeDate->setPalette(SystemPalette());  // the zoom text is dark: not on the frame's black
  auto* buttons = new QHBoxLayout(pnlChangeDate);
  buttons->setContentsMargins(2, 2, 2, 2);
  BitBtn1 = Button(pnlChangeDate, "BitBtn1", "Refresh");
  btnPiu = Button(pnlChangeDate, "btnPiu", "+", true);
  btnMeno = Button(pnlChangeDate, "btnMeno", "-", true);
  btnBrowser = Button(pnlChangeDate, "btnBrowser", "Switch");
  stPerc = new QLabel(pnlChangeDate);
  stPerc->setObjectName("stPerc");
  stPerc->setFixedWidth(48);
  stPerc->setFrameShape(QFrame::Panel);
  stPerc->setFrameShadow(QFrame::Sunken);
  for (QWidget* w : {static_cast<QWidget*>(BitBtn1), static_cast<QWidget*>(btnPiu), static_cast<QWidget*>(btnMeno),
                     static_cast<QWidget*>(btnBrowser)})
    buttons->addWidget(w);
  buttons->addStretch(1);
  buttons->addWidget(stPerc);

  // Mouse tracking lets eventFilter see moves with no button held; the label gets its parent from
  // the scroll area.
  ImgHeatMap = new QLabel;
  ImgHeatMap->setObjectName("ImgHeatMap");
  ImgHeatMap->setScaledContents(true);  // stretched into the zoomed size
  ImgHeatMap->setMouseTracking(true);
  ImgHeatMap->installEventFilter(this);
  ImgArea = new QScrollArea(this);
  ImgArea->setObjectName("ImgArea");
  ImgArea->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  ImgArea->setWidget(ImgHeatMap);
  ImgArea->setStyleSheet("QScrollArea { background: black; border: none; }");

  // In the chart's place, above the second view.
  auto* area = qobject_cast<QVBoxLayout*>(G->parentWidget()->layout());
  pnlChangeDate->setParent(G->parentWidget());
  ImgArea->setParent(G->parentWidget());
  area->insertWidget(0, pnlChangeDate);
  area->insertWidget(1, ImgArea, 1);
  pnlWeb = new QWidget(G->parentWidget());
  pnlWeb->setObjectName("pnlWeb");
  pnlWeb->hide();
  WebBrowser = new QLabel(pnlWeb);
  WebBrowser->setObjectName("WebBrowser");
  WebBrowser->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  (new QVBoxLayout(pnlWeb))->addWidget(WebBrowser);
  area->addWidget(pnlWeb, 1);

  // Every handler runs inside guarded under a trace name built from ClassName().
  connect(BitBtn1, &QPushButton::clicked, this, [this] { guarded(ClassName() + ".BitBtn1Click", [&] { BitBtn1Click(); }); });
  for (QPushButton* b : {btnPiu, btnMeno})
    connect(b, &QPushButton::clicked, this, [this, b] { guarded(ClassName() + ".btnPiuClick", [&] { btnPiuClick(b); }); });
  connect(btnBrowser, &QPushButton::clicked, this,
          [this] { guarded(ClassName() + ".btnBrowserClick", [&] { btnBrowserClick(); }); });
}

// The base reads the images folder URL from the server lists; subclasses may name another folder.
std::string TfraGServerPicture::PictureFolder() const { return *Context().ServerLists.ImagesUrl; }

std::string TfraGServerPicture::PictureUrl() const { return ServerFileUrl(PictureFolder(), file_); }

void TfraGServerPicture::LoadHistory(const TRecSymbol& Symbol) {
  TfraGBase::LoadHistory(Symbol);
  // Set before Start so that the first picture shown after this load resizes the window and resets
  // the zoom.
  FirstLoad = true;
  download_->Start();
}

void TfraGServerPicture::SaveSettings() {
  TfraGBase::SaveSettings();
  info_.AccTbTDate.clear();
}

void TfraGServerPicture::WindowActivated() {
  TfraGBase::WindowActivated();
  ImgHeatMap->repaint();
}

void TfraGServerPicture::DownloadAndReadFromHTTP() { download_->Refresh(); }

void TfraGServerPicture::BitBtn1Click() {
  Context().ServerLists.Refresh();  // the pictures' folder comes with the lists
  DownloadAndReadFromHTTP();
}

void TfraGServerPicture::btnPiuClick(QObject* Sender) {
  // From 100 %, "+" gives 105 and "-" gives 95; no bound is kept on ZoomPercent itself.
  SetZoom(Sender == btnPiu ? ZoomPercent + ZoomStep : ZoomPercent - ZoomStep);
}

void TfraGServerPicture::SetZoom(int Percent) {
  ZoomPercent = Percent;
  // No picture at zero or below: the image keeps no negative size.
  ImgHeatMap->resize(std::max(0, NaturalWidth * Percent / 100), std::max(0, NaturalHeight * Percent / 100));
  stPerc->setText(QString::number(Percent) + "%");
  ImgHeatMap->update();
}

void TfraGServerPicture::btnBrowserClick() {
  // Whichever view is showing is hidden and the other shown; raise keeps the button strip above
  // them.
  const bool toBrowser = pnlWeb->isHidden();
  ImgArea->setVisible(!toBrowser);
  pnlWeb->setVisible(toBrowser);
  pnlChangeDate->raise();
}

void TfraGServerPicture::ShowPicture(const QImage& picture) {
  // A show closure arriving after the window closed does nothing.
  if (Closed()) return;
  const QPixmap pixmap = QPixmap::fromImage(picture);
  ImgHeatMap->setPixmap(pixmap);
  WebBrowser->setPixmap(pixmap);
  // Only the first picture after LoadHistory sets the natural size; later pictures are stretched
  // into the current zoomed size.
  if (FirstLoad) {
    FirstLoad = false;
    NaturalWidth = picture.width();
    NaturalHeight = picture.height();
    SizeWindowOnce();
    SetZoom(100);
  }
}

void TfraGServerPicture::SizeWindowOnce() {
  // Windows restored from settings, and frames with no chart window, keep their size.
  if (GraphRec.Restored || !chartWindow_) return;
  QWidget* window = chartWindow_->Window();
  // Inside an MDI area the sub-window, not the inner widget, is what gets resized.
  if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget())) window = sub;
  // A maximised window keeps its whole area: resized, it would paint only part of it.
  if (window->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)) return;
  window->resize(window->width(), FirstHeight);
  window->resize(FirstWidth, FirstHeight);
}

bool TfraGServerPicture::eventFilter(QObject* watched, QEvent* event) {
  // Moving the mouse over the picture activates the frame; the event then still goes on to the
  // base filter.
  if (watched == ImgHeatMap && event->type() == QEvent::MouseMove)
    guarded(ClassName() + ".ImgHeatMapMouseMove", [&] { WindowActivated(); });
  return TfraGBase::eventFilter(watched, event);
}

void TfraGServerPicture::resizeEvent(QResizeEvent* event) {
  TfraGBase::resizeEvent(event);
  ImgHeatMap->update();
}

}  // namespace qv
