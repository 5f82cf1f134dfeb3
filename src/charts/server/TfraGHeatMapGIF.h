#pragma once
// The six server pictures: five heat maps of the volume analyses (one picture for every
// symbol; the symbol only names the window) and the historical percentiles of the
// 30-minute acceleration.

#include "TfraGServerPicture.h"

namespace qv {

// "heatmap.gif": "Heat Map 5D 1 mese".
class TfraGHeatMapGIF : public TfraGServerPicture {
  Q_OBJECT
 public:
  explicit TfraGHeatMapGIF(QWidget* owner, GStyle style, const TFrameContext& context)
      : TfraGServerPicture(owner, style, context, "heatmap.gif", "TfraGHeatMapGIF") {}
};

// "heatmapweekly.gif": "Heat Map 5D 7 sessioni".
class TfraGHeatMapGIF_W : public TfraGServerPicture {
  Q_OBJECT
 public:
  explicit TfraGHeatMapGIF_W(QWidget* owner, GStyle style, const TFrameContext& context)
      : TfraGServerPicture(owner, style, context, "heatmapweekly.gif", "TfraGHeatMapGIF_W") {}
};

// "heatmap1minuto.gif": "Heat Map Volumi 1 minuto".
class TfraGHeatMapGIF_1M : public TfraGServerPicture {
  Q_OBJECT
 public:
  explicit TfraGHeatMapGIF_1M(QWidget* owner, GStyle style, const TFrameContext& context)
      : TfraGServerPicture(owner, style, context, "heatmap1minuto.gif", "TfraGHeatMapGIF_1M") {}
};

// "heatmapintraday.gif": "Heat Map 5D Intraday".
class TfraGHeatMapGIF_Intraday : public TfraGServerPicture {
  Q_OBJECT
 public:
  explicit TfraGHeatMapGIF_Intraday(QWidget* owner, GStyle style, const TFrameContext& context)
      : TfraGServerPicture(owner, style, context, "heatmapintraday.gif", "TfraGHeatMapGIF_Intraday") {}
};

// "heatmapclassifiche.gif": "Grafico a Bolle 5D".
class TfraGHeatMapGIF_5DClassic : public TfraGServerPicture {
  Q_OBJECT
 public:
  explicit TfraGHeatMapGIF_5DClassic(QWidget* owner, GStyle style, const TFrameContext& context)
      : TfraGServerPicture(owner, style, context, "heatmapclassifiche.gif", "TfraGHeatMapGIF_5DClassic") {}
};

// "Acc30PercentiliStorici.gif" below BaseUrl + "ita/" + the profile's percentile folder.
class TfraGAcc30PercentiliStorici : public TfraGServerPicture {
  Q_OBJECT
 public:
  explicit TfraGAcc30PercentiliStorici(QWidget* owner, GStyle style, const TFrameContext& context)
      : TfraGServerPicture(owner, style, context, "Acc30PercentiliStorici.gif", "TfraGAcc30PercentiliStorici") {}

 protected:
  std::string PictureFolder() const override;
};

}  // namespace qv
