#include "TfraGIst2Days.h"

namespace qv {

TfraGIst2Days::TfraGIst2Days(QWidget* owner) : TfraGIst5(owner, 2, {{0, 45}, {50, 100}}, {5, 50}) {}

}  // namespace qv
