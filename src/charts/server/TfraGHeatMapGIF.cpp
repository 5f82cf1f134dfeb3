/*
 * Gives the percentile picture its own folder: the profile's folder name, percent-encoded, under
 * "ita/".
 */
#include "TfraGHeatMapGIF.h"

#include "TServerDownload.h"
#include "app/Globals.h"
#include "net/NetTypes.h"

namespace qv {

std::string TfraGAcc30PercentiliStorici::PictureFolder() const {
  return Profile().BaseUrl + "ita/" + net::PercentEncodeSegment(Profile().Acc30PercentiliFolder) + "/";
}

}  // namespace qv
