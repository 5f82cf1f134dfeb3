#include "TfraGAccCumulate2.h"

#include "TServerDownload.h"

namespace qv {

TfraGAccCumulate2::TfraGAccCumulate2(QWidget* owner) : TfraGAccCumulate8gg(owner) {
  ProfileDownload()->Guard = TServerDownload::ListGuard::EndListThenRead;
}

}  // namespace qv
