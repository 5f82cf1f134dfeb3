#pragma once
// What the server frames that draw no chart share: their view in the chart's place, the
// caption of their chart window and the status text of their runs.

#include <string>

class QWidget;

namespace qv {

class TfraGBase;

// Hides the frame's chart and puts view where it stood, taking the chart's room.
void PlaceInChartArea(TfraGBase& frame, QWidget* view);
// The caption of the frame's chart window; nothing for a frame without one.
void SetWindowCaption(TfraGBase& frame, const std::string& caption);
// Resizes the frame's chart window (its MDI frame when it has one): height, then width.
void ResizeChartWindow(TfraGBase& frame, int width, int height);

}  // namespace qv
