#pragma once
// The two-day profile chart: yesterday and today (or the last two stored days) side by
// side, with the five-day chart's code and traces.

#include "TfraGIst5.h"

namespace qv {

class TfraGIst2Days : public TfraGIst5 {
  Q_OBJECT

 public:
  explicit TfraGIst2Days(QWidget* owner, GStyle style, const TFrameContext& context);

 protected:
  std::string TracePrefix() const override { return "TfraGIst5"; }
};

}  // namespace qv
