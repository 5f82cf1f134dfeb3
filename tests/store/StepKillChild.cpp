// A program the recorder tests end with SIGKILL, recording into the test database from a
// program folder of its own:
//
//   step_kill_child <program folder> <database> hold     (the server from QV_TEST_DB_*)
//     records a day, then holds a first trade that a later record may show a print, with a
//     trade on top of it; says "held" and waits.
//   step_kill_child <program folder> <database> nowrite
//     as hold, then no file of it may grow past one byte (the memory's own file cannot be
//     written; the flag of the word the writer leaves in its lock file can),
//     and takes the records that undo the print: the store holds the trades, the memory's file
//     still holds them held. Says what it was told of the memory, then "released", and waits.
//   step_kill_child <program folder> <database> refuse
//     records two trades and refuses a print past one trade of the instrument; says "held"
//     and waits, holding its memory.
//   step_kill_child <program folder> <database> oneread
//     takes one read of a source that stamps all its lines with one time: a trade of the day
//     (stored), the volume starting again from 0, a first trade past half of one trade and a
//     trade on top of it (held); then its memory's write fails (no file may grow) with the
//     file still holding them. Says "held" and waits.

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>

#include "app/Globals.h"
#include "dispatch/SymbolMaster.h"
#include "dispatch/TDispatchData.h"
#include "dispatch/TSubscribeItems.h"
#include "tradestep/TradeStepMemory.h"
#include "sources/TradeIntake.h"
#include "store/TRecorder.h"
#include "support/TestDatabase.h"
#include "util/DateTimeSerial.h"

namespace {

using namespace qv;

struct TRec {
  DateTime Time;
  double Price;
  Volume Cum, LastSize;
};

void Feed(std::initializer_list<TRec> feed) {
  for (const TRec& r : feed) {
    TBlockRT& rt = RTItems.BlockRT[0];
    rt.Time = r.Time;
    rt.Last = r.Price;
    rt.LastSize = r.LastSize;
    ApplyTradeVolume(RTItems, 0, r.Cum, false);
  }
}

// Everything the step knows written, or its failure told; everything dispatched stored.
bool Settle(TRecorder& recorder) {
  FlushTradeSteps(RTItems);
  WaitTradeStepMemory();
  FlushTradeSteps(RTItems);  // tells what the writer found
  return recorder.Queue().WaitIdle(std::chrono::seconds(60));
}

// No file can grow past one byte: the memory's writes fail from here on (the flag of the word
// its writer leaves in the lock file can still be written).
bool WritesFail() {
  std::signal(SIGXFSZ, SIG_IGN);
  const rlimit byte{1, 1};
  return ::setrlimit(RLIMIT_FSIZE, &byte) == 0;
}

void Say(const char* what) {
  std::printf("%s\n", what);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  AppPath = argv[1];
  const std::string mode = argv[3];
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
  SetStepMemoryFailureHandler([](const std::string& text) { std::printf("said: %s\n", text.c_str()); });
  TRecorder recorder(*settings);
  std::string token;
  if (!AddSubscriber(RTItems.DispatcherAt(0), &recorder, token)) return 3;
  const DateTime day = EncodeDate(2026, 3, 2);
  if (mode == "refuse") {
    Feed({{day + EncodeTime(10, 0, 0, 0), 100, 60'000, 10},
          {day + EncodeTime(10, 0, 1, 0), 100.25, 60'010, 10},
          {day + EncodeTime(10, 0, 2, 0), 777.75, 560'011, 10}});
    if (!Settle(recorder)) return 4;
    Say("held");
    for (;;) ::pause();
  }
  if (mode == "oneread") {
    const DateTime t = day + EncodeTime(10, 0, 0, 0);
    Feed({{t, 100, 60'000, 10}, {t, 100, 0, 0}, {t, 101, 1'060'000, 10}, {t, 101.25, 1'060'010, 10}});
    if (!Settle(recorder)) return 4;
    if (!WritesFail()) return 5;
    SaveTradeStep("KILL", RTItems.Steps[0]);
    if (!Settle(recorder)) return 4;
    Say("held");
    for (;;) ::pause();
  }
  Feed({{day + EncodeTime(10, 0, 0, 0), 100, 1000, 10},
        {day + EncodeTime(10, 0, 1, 0), 100.25, 1010, 10},
        {day + EncodeTime(10, 0, 2, 0), 100.5, 1020, 10},
        {day + 1 + EncodeTime(9, 0, 0, 0), 100.5, 0, 0},
        {day + 1 + EncodeTime(9, 0, 1, 0), 777.75, 500'008, 0},
        {day + 1 + EncodeTime(9, 0, 2, 0), 100.75, 500'018, 10}});
  if (!Settle(recorder)) return 4;
  Say("held");
  if (mode == "nowrite") {
    if (!WritesFail()) return 5;
    Feed({{day + 1 + EncodeTime(9, 6, 0, 0), 101, 27, 10}, {day + 1 + EncodeTime(9, 12, 0, 0), 101.25, 37, 10}});
    if (!Settle(recorder)) return 4;
    Say("released");
  }
  for (;;) ::pause();
}
