// The limits of the analysis server's downloads, which a test may shorten and must not
// leave behind. Compiled into every test program that links the server files.

#include "TServerDownload.h"
#include "support/TestState.h"

namespace {

const bool keptServerFiles = [] {
  qvtest::KeepState([]() -> qvtest::TRestore {
    return [saved = qv::ServerDownloadLimits()] { qv::SetServerDownloadLimits(saved); };
  });
  return true;
}();

}  // namespace
