#pragma once
// The volume-trend synoptic: one trend entry per instrument of the caller's list.

#include <string>
#include <vector>

#include "TVolumeTendenziale.h"

namespace qv {

struct TSinQorv {
  const std::vector<std::string>* Symbols = nullptr;  // the caller's list; not owned
  std::vector<TVolumeTendenziale> Entries;            // one per list line, in list order
};

}  // namespace qv
