#pragma once
// Resident memory of the benchmark process, from /proc/self (Linux).

#include <fstream>
#include <string>

namespace qv::bench {

inline long StatusKiB(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::string(key).size()));
  return 0;
}
// The highest resident memory since the start or the last ResetPeakRss.
inline long PeakRssKiB() { return StatusKiB("VmHWM:"); }
inline long RssKiB() { return StatusKiB("VmRSS:"); }
inline void ResetPeakRss() { std::ofstream("/proc/self/clear_refs") << "5"; }

}  // namespace qv::bench
