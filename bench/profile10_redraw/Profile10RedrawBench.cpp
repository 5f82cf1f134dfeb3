// The ten-day profile chart with ten columns of about 1,000 price levels.
// Prints "profile10_redraw: live <ms>, full <ms>".

#include "ProfileRedrawBench.h"
#include "TfraGIst10.h"

namespace {

struct TenDays {
  using Frame = qv::TfraGIst10;
  static constexpr auto Style = qv::IST_10;
  static constexpr int Slots = 10;
  static constexpr const char* Name = "profile10_redraw";
  static void AddRow(qv::TCalcClass& e, const qv::TBlockRT& r) { e.AddIstoRowG10(r); }
  static void Close(qv::TCalcClass& e, qv::Volume todayVolume) {
    e.CloseIsto10();
    e.Isto10[Slots - 1].LastCumVolume = todayVolume;
  }
};

}  // namespace

int main(int argc, char** argv) { return qv::bench::profile::Run<TenDays>(argc, argv); }
