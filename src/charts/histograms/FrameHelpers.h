#pragma once
// Small pieces the profile frames share: the date pickers' dates, the mouse of the chart,
// a non-modal message box the frame keeps while it is open.

#include <QDate>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>

#include "TChart.h"
#include "TfraGBase.h"
#include "util/DateTimeSerial.h"
#include "util/Trace.h"

namespace qv {

inline QDate PickerDate(DateTime t) {
  const DateTimeParts p = DecodeDateTime(t);
  return QDate(p.year, p.month, p.day);
}

inline DateTime FromPickerDate(const QDate& d) { return EncodeDate(d.year(), d.month(), d.day()); }

// Press, move and release of the chart to the frame's handlers; an error while the mouse
// moves leaves the read-out as it was.
template <class Frame>
void ConnectChartMouse(Frame* frame) {
  QObject::connect(frame->Chart(), &QCustomPlot::mousePress, frame, [frame](QMouseEvent* e) {
    guarded(frame->ClassName() + ".GMouseDown", [&] { frame->GMouseDown(e); });
  });
  QObject::connect(frame->Chart(), &QCustomPlot::mouseMove, frame,
                   [frame](QMouseEvent* e) { quietly([&] { frame->GMouseMove(e); }); });
  QObject::connect(frame->Chart(), &QCustomPlot::mouseRelease, frame,
                   [frame](QMouseEvent* e) { quietly([&] { frame->GMouseUp(e); }); });
}

// A message without a nested event loop; the one shown before goes.
inline QMessageBox* OpenMessageBox(QWidget* parent, QPointer<QMessageBox>& box, QMessageBox::Icon icon,
                                   const QString& text, QMessageBox::StandardButtons buttons) {
  if (box) box->deleteLater();
  box = new QMessageBox(icon, "QV", text, buttons, parent);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->open();
  return box;
}

}  // namespace qv
