// The limits of the analysis server's downloads, which a test may shorten and must not
// leave behind. Compiled into every test program that links the server files.

#include "TServerDownload.h"
#include "support/TestState.h"

namespace {

const bool keptServerFiles = [] {
  qvtest::KeepInstalled(
      "SetServerDownloadLimits", qv::ServerDownloadLimits, qv::SetServerDownloadLimits,
      [] {
        qv::net::NetLimits small;
        small.maxBytes = 1;
        qv::SetServerDownloadLimits(small);
      },
      [](const qv::net::NetLimits& l) { return l.maxBytes; });
  return true;
}();

}  // namespace
