#pragma once
// What the server frames share: their view in the chart's place, the caption of their
// chart window, the strip of value panels with its refresh button under the chart, and
// the download step of a frame that reloads its file on a timer.

#include <QColor>
#include <QLocale>

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class QImage;
class QLabel;
class QPushButton;
class QTimer;
class QWidget;

namespace qv {

class TfraGBase;
class TServerDownload;

// Hides the frame's chart and puts view where it stood, taking the chart's room.
void PlaceInChartArea(TfraGBase& frame, QWidget* view);
// The caption of the frame's chart window; nothing for a frame without one.
void SetWindowCaption(TfraGBase& frame, const std::string& caption);
// Resizes the frame's chart window (its MDI frame when it has one): height, then width.
void ResizeChartWindow(TfraGBase& frame, int width, int height);

// A number in the decimal separator of the user's regional settings (the system
// locale), as the server writes it for them; anything else throws.
double RegionalNumber(const std::string& text);
double RegionalNumber(const std::string& text, const QLocale& locale);
// A whole number (optional sign, digits); anything else throws.
int WholeNumber(const std::string& text);

// The largest server picture read, in pixels (64 MB decoded); a heat map is far smaller.
inline constexpr long long MaxPicturePixels = 16LL * 1024 * 1024;
// A GIF picture of the download folder, decoded (off the GUI thread is fine); throws when
// it is no GIF or larger than MaxPicturePixels, before decoding it.
QImage ReadServerPicture(const std::filesystem::path& file);
// The picture reader's verdict on a new copy (ServerFileVerdicts.h): a GIF that ends with
// a block terminator and its trailer (else it was cut) and that ReadServerPicture decodes.
std::string ServerPictureVerdict(const std::filesystem::path& copy, const std::atomic<bool>& cancelled);

// An opaque widget in its own background and text colours.
void PaintPanel(QWidget* w, const QColor& background, const QColor& text = QColor(Qt::white));

// The black strip under the chart: the value panels' place filling it, the text that
// says since when the data are old, the sky-blue refresh button at its right end. It is
// ValueStripHeight high, or as high as the notice needs.
inline constexpr int ValueStripHeight = 28;
struct TValueStrip {
  QWidget* pnlAdditionalInformations = nullptr;
  QWidget* pnlPercentili = nullptr;
  QLabel* stStale = nullptr;
  QWidget* pnlbtnRefresh = nullptr;
  QPushButton* BitBtn1 = nullptr;
};
TValueStrip BuildValueStrip(TfraGBase& frame, std::function<void()> refresh);

// Panels pnl0 .. pnl<count-1> in pnlPercentili from left to right, each captioned with
// its number until a load writes it.
std::vector<QLabel*> BuildValuePanels(QWidget* pnlPercentili, int count, const std::function<QColor(int)>& fontColour,
                                      const std::function<int(int)>& width);
// A value panel's caption; the panel widens to show it whole.
void SetValuePanelText(QLabel* Panel, const QString& Text);

// A timed reload of the frame's file: the loading text while a run lasts (the reader
// writes the final one), the status in panel 1 of the hidden status bar, one repaint at
// the end of each run, nothing once the frame is closed; a window opened while the
// server fails reads its last good copy; after a run that brought nothing, stale says
// since when the data are old. Answers the reload timer.
QTimer* ConfigureReload(TfraGBase& frame, TServerDownload& download, int periodMs, const char* loadingText,
                        QLabel* stale);

}  // namespace qv
