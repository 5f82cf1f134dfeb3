#pragma once
// The common run of the bar chart's file reads (included by the files that start them).

#include <memory>

#include "BarFiles.h"
#include "FileReadJobs.h"
#include "TfraGHLOC.h"
#include "util/BadLines.h"

namespace qv {

template <class Parse, class Show>
void TfraGHLOC::ReadFile(int Slot, const char* Where, const std::string& Name, int Again, Parse parse, Show show,
                         std::function<void(int)> again) {
  Reads()->Start(Slot, Where, [=, this, bars = BarTimesNow()](const std::atomic<bool>& cancelled) {
    TBadLines bad(Where, Name);
    auto read = std::make_shared<decltype(parse(bars, bad, cancelled))>(parse(bars, bad, cancelled));
    return TFileReadJobs::Show([=, this, summary = bad.Summary()] {
      if (Closed()) return;
      // Marks placed on bars a reload replaced are placed again; past that the show
      // keeps to the bars there are (a load button must come back).
      if (!SameBars(bars) && Again < ReadAgain && again) {
        again(Again + 1);
        return;
      }
      TraceSummary(Slot, summary);
      show(*read);
    });
  });
}

}  // namespace qv
