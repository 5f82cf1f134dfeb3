// What the overlays from local and server files fill.

#include <cstdint>
#include <filesystem>

#include "TfraGHLOC.h"
#include "app/Globals.h"
#include "util/Ini.h"
#include "util/Text.h"
#include "util/Trace.h"

namespace qv {

// The time-zone gap of the overlay files, in whole hours.
void TfraGHLOC::ReadGapHours() {
  GapHours = 0;
  if (!std::filesystem::exists(FusoIni)) return;
  std::string text;
  ReadIniString(FusoIni, "Fuso_orario", "Gap", "", text);
  text = Trim(text);
  if (text.empty()) return;
  // A value the user mistyped must not keep the chart from loading.
  const std::optional<long long> gap = TextToInt(text);
  if (!gap || *gap < INT32_MIN || *gap > INT32_MAX) {
    WriteTrace("TfraGHLOC.ReadGapHours: Gap non valido in QVFuso.ini: " + text);
    return;
  }
  GapHours = static_cast<std::int32_t>(*gap);
}

}  // namespace qv
