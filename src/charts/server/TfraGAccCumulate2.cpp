/*
 * Constructs exactly as the base frame does; a double click runs the base's handling, then opens
 * the chart editor.
 */
#include "TfraGAccCumulate2.h"

namespace qv {

TfraGAccCumulate2::TfraGAccCumulate2(QWidget* owner, GStyle style, const TFrameContext& context)
    : TfraGAccCumulate8gg(owner, style, context) {}

void TfraGAccCumulate2::GDblClick(QObject* Sender) {
  TfraGAccCumulate8gg::GDblClick(Sender);
  OpenChartEditor();
}

}  // namespace qv
