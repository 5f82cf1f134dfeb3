#include "ServerViewParts.h"

#include <QBoxLayout>
#include <QEvent>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QString>
#include <QTimer>
#include <QStyle>

#include <algorithm>
#include <stdexcept>

#include "ChartWindow.h"
#include "FrameShell.h"
#include "ServerFileVerdicts.h"
#include "TChart.h"
#include "TFrameStatusBar.h"
#include "TServerDownload.h"
#include "TfraGBase.h"
#include "util/Trace.h"

namespace qv {

void PlaceInChartArea(TfraGBase& frame, QWidget* view) {
  frame.Chart()->hide();
  QWidget* area = frame.Chart()->parentWidget();
  view->setParent(area);
  if (auto* layout = qobject_cast<QBoxLayout*>(area->layout())) layout->insertWidget(0, view, 1);
}

void SetWindowCaption(TfraGBase& frame, const std::string& caption) {
  if (frame.ChartWindow()) frame.ChartWindow()->Window()->setWindowTitle(QString::fromStdString(caption));
}

void ResizeChartWindow(TfraGBase& frame, int width, int height) {
  if (!frame.ChartWindow()) return;
  QWidget* window = OuterWindow(*frame.ChartWindow());
  window->resize(window->width(), height);
  window->resize(width, height);
}

double RegionalNumber(const std::string& text) { return RegionalNumber(text, QLocale()); }

double RegionalNumber(const std::string& text, const QLocale& system) {
  QLocale locale = system;
  locale.setNumberOptions(QLocale::RejectGroupSeparator | QLocale::OmitGroupSeparator);
  bool ok = false;
  const double v = locale.toDouble(QString::fromStdString(text).trimmed(), &ok);
  if (!ok) throw std::runtime_error("'" + text + "' is not a valid floating point value");
  return v;
}

int WholeNumber(const std::string& text) {
  bool ok = false;
  const int v = QString::fromStdString(text).toInt(&ok, 10);
  if (!ok) throw std::runtime_error("'" + text + "' is not a valid integer value");
  return v;
}

QImage ReadServerPicture(const std::filesystem::path& file) {
  QImageReader reader(QString::fromStdString(file.string()), "gif");
  const QSize size = reader.size();
  if (!size.isValid() || static_cast<long long>(size.width()) * size.height() > MaxPicturePixels)
    throw std::runtime_error("immagine non leggibile: dimensioni " + std::to_string(size.width()) + " x " +
                             std::to_string(size.height()));
  const QImage picture = reader.read();
  if (picture.isNull()) throw std::runtime_error("immagine non leggibile: " + reader.errorString().toStdString());
  return picture;
}

namespace {

// Where a GIF's blocks end: empty where they run whole to its trailer, the file's last
// byte; CutFile where the file ends inside them; BadPicture where a block is none of a GIF's.
// The decoder draws a picture cut inside its data as far as it goes, and the data of a cut
// may end with the bytes of a terminator and a trailer: only the blocks' lengths tell.
std::string GifBlocksVerdict(const QByteArray& gif) {
  const auto size = static_cast<std::size_t>(gif.size());
  auto at = [&](std::size_t i) { return static_cast<unsigned char>(gif[static_cast<qsizetype>(i)]); };
  auto colourTable = [&](unsigned char packed) -> std::size_t {
    return (packed & 0x80) != 0 ? 3u << ((packed & 0x07) + 1) : 0;
  };
  auto subBlocks = [&](std::size_t& i) {
    while (i < size) {
      const std::size_t n = at(i++);
      if (n == 0) return true;
      i += n;
    }
    return false;
  };
  std::size_t i = 13;  // the header and the screen's descriptor
  if (size < i) return CutFile;
  i += colourTable(at(10));
  while (i < size) {
    const unsigned char block = at(i++);
    if (block == 0x3B) return i == size ? std::string() : BadPicture;
    if (block == 0x21) {
      ++i;  // the extension's label
      if (!subBlocks(i)) return CutFile;
    } else if (block == 0x2C) {
      if (i + 9 > size) return CutFile;
      i += 9 + colourTable(at(i + 8));
      ++i;  // the least code size
      if (!subBlocks(i)) return CutFile;
    } else {
      return BadPicture;
    }
  }
  return CutFile;
}

}  // namespace

std::string ServerPictureVerdict(const std::filesystem::path& copy, const std::atomic<bool>&) {
  if (std::string empty = EmptyVerdict(copy); !empty.empty()) return empty;
  QFile file(QString::fromStdString(copy.string()));
  if (!file.open(QIODevice::ReadOnly)) return BadPicture;
  const QByteArray head = file.read(6);
  if (head != "GIF87a" && head != "GIF89a") return BadPicture;
  // Every GIF ends with the terminator of its last block and the trailer: without them
  // the server sent part of a picture.
  if (!file.seek(file.size() - 2) || file.read(2) != QByteArray("\0;", 2)) return CutFile;
  if (!file.seek(0)) return BadPicture;
  if (std::string blocks = GifBlocksVerdict(file.readAll()); !blocks.empty()) return blocks;
  try {
    ReadServerPicture(copy);
  } catch (const std::exception&) {
    return BadPicture;
  }
  return {};
}

void PaintPanel(QWidget* w, const QColor& background, const QColor& text) {
  w->setAutoFillBackground(true);
  QPalette p = w->palette();
  p.setColor(QPalette::Window, background);
  p.setColor(QPalette::WindowText, text);
  p.setColor(QPalette::Button, background);
  w->setPalette(p);
}

namespace {

// The strip is as high as its panels, or as the stale notice wrapped into the width the
// strip leaves it: in a narrow window the notice reads whole, its time and cause too.
void FitStripToNotice(QLabel* stale) {
  QWidget* strip = stale->parentWidget();
  const int notice = stale->isVisibleTo(strip) ? stale->heightForWidth(stale->width()) : 0;
  const int height = std::max(ValueStripHeight, notice);
  if (strip->minimumHeight() != height || strip->maximumHeight() != height) strip->setFixedHeight(height);
}

// One line where it has the room, wrapped where it has not: a word-wrapped QLabel would ask
// for a narrow block of lines even where one line fits.
class TNoticeLabel : public QLabel {
 public:
  using QLabel::QLabel;
  QSize sizeHint() const override {
    const QMargins m = contentsMargins();
    const QSize line = fontMetrics().size(Qt::TextSingleLine, text());
    return QSize(line.width() + m.left() + m.right() + 2 * frameWidth(), line.height() + m.top() + m.bottom());
  }
};

// Fits the strip again whenever the notice gets another width or shows or hides.
class TNoticeHeight : public QObject {
 public:
  explicit TNoticeHeight(QLabel* stale) : QObject(stale), stale_(stale) { stale->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type t = event->type();
    if (watched == stale_ && (t == QEvent::Resize || t == QEvent::Show || t == QEvent::Hide)) FitStripToNotice(stale_);
    return false;
  }

 private:
  QLabel* stale_;
};

}  // namespace

TValueStrip BuildValueStrip(TfraGBase& frame, std::function<void()> refresh) {
  TValueStrip s;
  s.pnlAdditionalInformations = new QWidget(&frame);
  s.pnlAdditionalInformations->setObjectName("pnlAdditionalInformations");
  s.pnlAdditionalInformations->setFixedHeight(ValueStripHeight);
  PaintPanel(s.pnlAdditionalInformations, Qt::black);
  auto* strip = new QHBoxLayout(s.pnlAdditionalInformations);
  strip->setContentsMargins(0, 0, 0, 0);
  strip->setSpacing(0);
  s.pnlPercentili = new QWidget(s.pnlAdditionalInformations);
  s.pnlPercentili->setObjectName("pnlPercentili");
  PaintPanel(s.pnlPercentili, Qt::black);
  QFont tahoma("Tahoma");
  tahoma.setPixelSize(12);
  s.pnlPercentili->setFont(tahoma);
  // The panels keep their widths in a row of their own: a narrow window hides the last
  // ones, as it would cut a strip of fixed panels, instead of squeezing every value.
  s.pnlPercentili->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  auto* row = new QWidget(s.pnlPercentili);
  row->setObjectName("pnlPercentiliRow");
  auto* panels = new QHBoxLayout(row);
  panels->setContentsMargins(0, 0, 0, 0);
  panels->setSpacing(0);
  panels->setSizeConstraint(QLayout::SetFixedSize);
  s.pnlbtnRefresh = new QWidget(s.pnlAdditionalInformations);
  s.pnlbtnRefresh->setObjectName("pnlbtnRefresh");
  s.pnlbtnRefresh->setFixedWidth(32);
  PaintPanel(s.pnlbtnRefresh, QColor(0xA6, 0xCA, 0xF0));  // sky blue
  auto* buttonBox = new QHBoxLayout(s.pnlbtnRefresh);
  buttonBox->setContentsMargins(2, 2, 2, 2);
  s.BitBtn1 = new QPushButton(s.pnlbtnRefresh);
  s.BitBtn1->setObjectName("BitBtn1");
  s.BitBtn1->setIcon(frame.style()->standardIcon(QStyle::SP_BrowserReload));
  s.BitBtn1->setToolTip("Refresh");
  buttonBox->addWidget(s.BitBtn1);
  s.stStale = new TNoticeLabel(s.pnlAdditionalInformations);
  s.stStale->setObjectName("stStale");
  PaintPanel(s.stStale, Qt::black, QColor(0xFF, 0xC0, 0x40));
  s.stStale->setFont(tahoma);
  s.stStale->setContentsMargins(6, 0, 6, 0);
  s.stStale->setWordWrap(true);
  s.stStale->hide();
  new TNoticeHeight(s.stStale);
  strip->addWidget(s.pnlPercentili, 1);
  strip->addWidget(s.stStale);
  strip->addWidget(s.pnlbtnRefresh);
  if (auto* area = qobject_cast<QBoxLayout*>(frame.Chart()->parentWidget()->layout())) {
    s.pnlAdditionalInformations->setParent(frame.Chart()->parentWidget());
    area->addWidget(s.pnlAdditionalInformations);
  }
  const std::string where = frame.ClassName() + ".BitBtn1Click";
  QObject::connect(s.BitBtn1, &QPushButton::clicked, &frame,
                   [where, refresh = std::move(refresh)] { guarded(where, [&] { refresh(); }); });
  return s;
}

std::vector<QLabel*> BuildValuePanels(QWidget* pnlPercentili, int count, const std::function<QColor(int)>& fontColour,
                                      const std::function<int(int)>& width) {
  std::vector<QLabel*> built(static_cast<std::size_t>(count), nullptr);
  auto* layout = static_cast<QBoxLayout*>(pnlPercentili->findChild<QWidget*>("pnlPercentiliRow")->layout());
  for (int n = count - 1; n >= 0; --n) {
    auto* panel = new QLabel(QString::number(n), pnlPercentili);
    panel->setObjectName(QString("pnl%1").arg(n));
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setAlignment(Qt::AlignCenter);
    PaintPanel(panel, Qt::black, fontColour(n));
    panel->setFixedWidth(width(n));
    panel->setFixedHeight(ValueStripHeight);
    panel->setProperty("PanelWidth", width(n));
    layout->insertWidget(0, panel);  // each new panel to the left of the others
    built[static_cast<std::size_t>(n)] = panel;
  }
  return built;
}

void SetValuePanelText(QLabel* Panel, const QString& Text) {
  Panel->setText(Text);
  // Its own width, or wider when the value needs it (a price of many digits): a narrow
  // window cuts the strip's end, never a value.
  const int room = Panel->fontMetrics().horizontalAdvance(Text) + 2 * Panel->frameWidth() + 4;
  Panel->setFixedWidth(std::max(Panel->property("PanelWidth").toInt(), room));
}

QTimer* ConfigureReload(TfraGBase& frame, TServerDownload& download, int periodMs, const char* loadingText,
                        QLabel* stale) {
  download.PeriodMs = periodMs;
  download.StatusText = loadingText;
  download.ClearStatusAtEnd = false;  // the reader writes its own text; a failure leaves this one
  download.ShowStatus = [&frame](const std::string& t) { frame.StatusBar()->SetText(1, t); };
  // Nothing is repainted while the series fill; every run ends with one repaint.
  download.RunningChanged = [&frame](bool running) {
    if (running)
      frame.Chart()->SetAutoRepaint(false);
    else
      frame.Chart()->Repaint();
  };
  download.Blocked = [&frame] { return frame.Closed(); };
  download.RetryWhenBlocked = false;
  // A window opened while the server fails shows its last good copy, and says since when.
  download.ReadCopiesUntilShown = true;
  // The status bar is hidden: the strip says when the data stopped coming.
  download.ShowStaleStatus = false;
  QObject::connect(&download, &TServerDownload::RunFinished, stale, [stale, &download] {
    stale->setText(QString::fromStdString(download.StaleText()));
    stale->setVisible(download.Stale());
    FitStripToNotice(stale);
  });
  download.Timer()->setObjectName("TmrReloadChart");
  return download.Timer();
}

}  // namespace qv
