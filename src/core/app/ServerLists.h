#pragma once
// The lists of the analysis server read at start-up that the charts use. They exist empty
// from the start and are filled once the profile is chosen. GUI thread only.

#include <string>
#include <vector>

#include "ServerListRecords.h"

namespace qv {

// The folder URL of the server pictures (heat maps, tick-by-tick pictures).
extern std::string AccImagesUrl;
extern std::vector<TAccumulateDynamic> AccumulateList;
// The kinds of the one-product acceleration profile, in file order.
extern std::vector<std::string> AccKindList;
// Product names with their server ids.
extern std::vector<TNamedId> AccProductList;
// Futures of the tick-by-tick pictures with their tab numbers.
extern std::vector<TNamedId> TbTFutureList;
extern TAcc30UpdateInfo Acc30Info;   // "ACC 30 TENDENZIALE"
extern TAcc30UpdateInfo Acc30Info2;  // "ACC 30 CONFRONTO STORICO"

}  // namespace qv
