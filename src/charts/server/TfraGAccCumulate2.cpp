#include "TfraGAccCumulate2.h"

#include "TServerDownload.h"

namespace qv {

TfraGAccCumulate2::TfraGAccCumulate2(QWidget* owner, GStyle style, const TFrameContext& context)
    : TfraGAccCumulate8gg(owner, style, context) {
  ProfileDownload()->Guard = TServerDownload::ListGuard::EndListThenRead;
}

void TfraGAccCumulate2::GDblClick(QObject* Sender) {
  TfraGAccCumulate8gg::GDblClick(Sender);
  OpenChartEditor();
}

}  // namespace qv
