// The program the kill test ends with SIGKILL: it records a day into the test database and
// holds a first trade that a later record may show a print, with a trade on top of it; then
// it says so and waits to be killed.
//
//   step_kill_child <program folder> <database>   (the server from QV_TEST_DB_*)

#include <unistd.h>

#include <cstdio>
#include <string>

#include "app/Globals.h"
#include "dispatch/SymbolMaster.h"
#include "dispatch/TDispatchData.h"
#include "dispatch/TSubscribeItems.h"
#include "sources/TradeIntake.h"
#include "store/TRecorder.h"
#include "support/TestDatabase.h"
#include "util/DateTimeSerial.h"

int main(int argc, char** argv) {
  using namespace qv;
  if (argc != 3) return 2;
  AppPath = argv[1];
  auto settings = qvtest::TestServer();
  if (!settings) return 2;
  settings->database = argv[2];
  TRecSymbol s;
  s.CodDB = "KILL";
  s.ReqToIB = 1;
  s.BarreA = 100;  // one trade 500,000: a first trade past 250,000 is held
  s.BlockTrade = 1'000'000'000;
  SymbolMaster.push_back(s);
  ActiveSource = TActiveSource::None;
  RebuildSubscriptions();
  TRecorder recorder(*settings);
  std::string token;
  if (!AddSubscriber(RTItems.DispatcherAt(0), &recorder, token)) return 3;
  const DateTime day = EncodeDate(2026, 3, 2);
  const struct {
    DateTime Time;
    double Price;
    Volume Cum, LastSize;
  } feed[] = {{day + EncodeTime(10, 0, 0, 0), 100, 1000, 10},      {day + EncodeTime(10, 0, 1, 0), 100.25, 1010, 10},
              {day + EncodeTime(10, 0, 2, 0), 100.5, 1020, 10},    {day + 1 + EncodeTime(9, 0, 0, 0), 100.5, 0, 0},
              {day + 1 + EncodeTime(9, 0, 1, 0), 777.75, 500'008, 0},
              {day + 1 + EncodeTime(9, 0, 2, 0), 100.75, 500'018, 10}};
  for (const auto& r : feed) {
    TBlockRT& rt = RTItems.BlockRT[0];
    rt.Time = r.Time;
    rt.Last = r.Price;
    rt.LastSize = r.LastSize;
    ApplyTradeVolume(RTItems, 0, r.Cum, false);
  }
  if (!recorder.Queue().WaitIdle(std::chrono::seconds(60))) return 4;
  std::printf("held\n");
  std::fflush(stdout);
  for (;;) ::pause();
}
