#include "TfraGIst2Days.h"

namespace qv {

TfraGIst2Days::TfraGIst2Days(QWidget* owner, GStyle style, const TFrameContext& context)
    : TfraGIst5(owner, style, context, 2, {{0, 45}, {50, 100}}, {5, 50}) {}

}  // namespace qv
