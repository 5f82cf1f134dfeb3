/*
 * Builds the about dialog in code: a painted product picture above a black panel that holds the
 * version, a link label and the OK button. The version comes from compile-time macros. The link's
 * text comes from the profile's BaseHttp, or from WebBasePath when that is empty. An event filter
 * turns a click on the link into opening index.htm under the profile's BaseUrl. The dialog frees
 * itself when closed, and its destructor clears the global frmAbout if it still points at this
 * dialog.
 */
#include "TfrmAbout.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdio>

#include "DialogPlacement.h"
#include "OpenDocument.h"
#include "app/Globals.h"

namespace qv {

// Only the destructor in this file clears it, and only when it still points at the dialog being
// destroyed.
TfrmAbout* frmAbout = nullptr;

namespace {

constexpr int ClientWidth = 433;
constexpr int ClientHeight = 441;
constexpr int PanelHeight = 70;

// The product picture: the name on a dark field, drawn so that no picture file is needed.
QPixmap ProductPicture() {
  // The picture fills the dialog above the panel strip: 433 by 441 − 70 = 371 pixels.
  QPixmap pix(ClientWidth, ClientHeight - PanelHeight);
  QPainter p(&pix);
  QLinearGradient g(0, 0, 0, pix.height());
  g.setColorAt(0, QColor(0x10, 0x20, 0x40));
  g.setColorAt(1, QColor(0x00, 0x80, 0x80));
  p.fillRect(pix.rect(), g);
  QFont f("Tahoma", 40, QFont::Bold);
  p.setFont(f);
  p.setPen(Qt::white);
  p.drawText(pix.rect(), Qt::AlignCenter, "Qorv Client");
  return pix;
}

QLabel* PanelLabel(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  QFont f("Tahoma", 8, QFont::Bold);
  l->setFont(f);
  l->setStyleSheet("color: yellow;");
  return l;
}

// The address the link label shows: the host the link opens, the profile's analysis server.
QString MakerAddress() {
  // Leading and trailing slashes are cut, so "//srv/" shows as "srv"; slashes inside the host
  // stay.
  QString host = QString::fromStdString(CurProfile.BaseHttp.empty() ? WebBasePath : CurProfile.BaseHttp);
  while (host.startsWith('/')) host.remove(0, 1);
  while (host.endsWith('/')) host.chop(1);
  return host;
}

}  // namespace

TfrmAbout::TfrmAbout(QWidget* parent) : QDialog(parent) {
  setObjectName("frmAbout");
  PlaceWhenShown(*this, DialogPlace::ScreenCentre);
  setWindowTitle("Informazioni ....");
  // Closing frees the dialog, and its destructor then clears frmAbout.
  setAttribute(Qt::WA_DeleteOnClose);
  setFixedSize(ClientWidth, ClientHeight);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
  setAutoFillBackground(true);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* img = new QLabel(this);
  img->setObjectName("ImgQorv");
  img->setPixmap(ProductPicture());
  // The picture stretches with the label, which takes all the spare height (stretch 1) above the
  // fixed-height panel.
  img->setScaledContents(true);
  column->addWidget(img, 1);

  auto* panel = new QWidget(this);
  panel->setObjectName("Panel1");
  panel->setFixedHeight(PanelHeight);
  auto* rows = new QVBoxLayout(panel);
  rows->setContentsMargins(8, 4, 8, 4);
  rows->setSpacing(2);
  rows->addWidget(PanelLabel("Software per windows 32", panel));
  auto* version = new QHBoxLayout;
  version->addWidget(PanelLabel("Versione                            :", panel));
  lblVersione_ = PanelLabel("", panel);
  lblVersione_->setObjectName("lblVersione");
  version->addWidget(lblVersione_, 1);
  rows->addLayout(version);
  auto* bottom = new QHBoxLayout;
  label1_ = new QLabel(MakerAddress(), panel);
  label1_->setObjectName("Label1");
  QFont link("Tahoma", 8, QFont::Bold);
  link.setUnderline(true);
  label1_->setFont(link);
  label1_->setStyleSheet("color: teal;");
  label1_->setCursor(Qt::PointingHandCursor);
  // QLabel has no click signal, so eventFilter turns a mouse release on it into Label1Click.
  label1_->installEventFilter(this);
  bottom->addWidget(label1_, 1);
  auto* ok = new QPushButton("OK", panel);
  ok->setObjectName("cmdClose");
  connect(ok, &QPushButton::clicked, this, &TfrmAbout::cmdCloseClick);
  bottom->addWidget(ok);
  rows->addLayout(bottom);
  column->addWidget(panel);
  // FormCreate must run after the labels and Panel1 exist: it writes to lblVersione_ and label1_
  // and finds the panel by its object name.
  FormCreate();
}

TfrmAbout::~TfrmAbout() {
  if (frmAbout == this) frmAbout = nullptr;
}

void TfrmAbout::FormCreate() {
  lblVersione_->setText(QString::fromStdString(FileVersion()));
  // The panel keeps its own black, whatever the window's colours.
  auto* panel = findChild<QWidget*>("Panel1");
  QPalette pal = panel->palette();
  pal.setColor(QPalette::Window, Qt::black);
  panel->setPalette(pal);
  panel->setAutoFillBackground(true);
  // Only the link is hidden; the version rows and the OK button stay.
  if (HideBrand) label1_->hide();
}

std::string TfrmAbout::FileVersion() {
#if defined(QV_VERSION_MAJOR) && defined(QV_VERSION_MINOR) && defined(QV_VERSION_PATCH) && defined(QV_VERSION_TWEAK)
  char text[64];
  // Four ints take at most 4 × 11 + 3 = 47 characters, well inside the 64-byte buffer.
  std::snprintf(text, sizeof text, "%d.%d.%d.%d", QV_VERSION_MAJOR, QV_VERSION_MINOR, QV_VERSION_PATCH,
                QV_VERSION_TWEAK);
  return text;
#else
  return {};
#endif
}

// The label shows the BaseHttp host, but the click opens a page under BaseUrl; the two come from
// separate profile fields.
void TfrmAbout::Label1Click() { OpenDocument(CurProfile.BaseUrl + "index.htm"); }

void TfrmAbout::cmdCloseClick() { close(); }

bool TfrmAbout::eventFilter(QObject* watched, QEvent* event) {
  // The event is still passed on to the base filter rather than swallowed, so the label handles
  // the release as usual.
  if (watched == label1_ && event->type() == QEvent::MouseButtonRelease) Label1Click();
  return QDialog::eventFilter(watched, event);
}

}  // namespace qv
