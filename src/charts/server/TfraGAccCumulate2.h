#pragma once
// The cumulative-acceleration profiles of the second group of products: the layout,
// files and cycles of TfraGAccCumulate8gg for the product ids 10 to 18 (entries 9 to 17 of
// the product list). The first file that does not come ends the list; the profiles are
// still read from the local copies, and the next run comes two minutes later.

#include "TfraGAccCumulate8gg.h"

namespace qv {

class TfraGAccCumulate2 : public TfraGAccCumulate8gg {
  Q_OBJECT

 public:
  static constexpr std::size_t GroupStart = 9;

  explicit TfraGAccCumulate2(QWidget* owner, GStyle style, const TFrameContext& context);
  // The base's step, then the chart editor (only this one of the profile frames).
  void GDblClick(QObject* Sender) override;

 protected:
  std::size_t FirstProduct() const override { return GroupStart; }
};

}  // namespace qv
