// The five-day profile chart with five columns of about 1,000 price levels.
// Prints "profile_redraw: live <ms>, full <ms>".

#include "ProfileRedrawBench.h"
#include "TfraGIst5.h"

namespace {

struct FiveDays {
  using Frame = qv::TfraGIst5;
  static constexpr auto Style = qv::IST_5;
  static constexpr int Slots = 5;
  static constexpr const char* Name = "profile_redraw";
  static void AddRow(qv::TCalcClass& e, const qv::TBlockRT& r) { e.AddIstoRowG5(r); }
  static void Close(qv::TCalcClass& e, qv::Volume todayVolume) {
    e.CloseIsto5();
    e.Isto5[Slots - 1].LastCumVolume = todayVolume;
  }
};

}  // namespace

int main(int argc, char** argv) { return qv::bench::profile::Run<FiveDays>(argc, argv); }
