#include "ServerViewParts.h"

#include <QBoxLayout>
#include <QString>

#include "ChartWindow.h"
#include "FrameShell.h"
#include "TChart.h"
#include "TfraGBase.h"

namespace qv {

void PlaceInChartArea(TfraGBase& frame, QWidget* view) {
  frame.G->hide();
  QWidget* area = frame.G->parentWidget();
  view->setParent(area);
  if (auto* layout = qobject_cast<QBoxLayout*>(area->layout())) layout->insertWidget(0, view, 1);
}

void SetWindowCaption(TfraGBase& frame, const std::string& caption) {
  if (frame.ChartWindow) frame.ChartWindow->Window()->setWindowTitle(QString::fromStdString(caption));
}

void ResizeChartWindow(TfraGBase& frame, int width, int height) {
  if (!frame.ChartWindow) return;
  QWidget* window = OuterWindow(*frame.ChartWindow);
  window->resize(window->width(), height);
  window->resize(width, height);
}

}  // namespace qv
