// The shared trade and quote steps: trade size from the cumulative volume, drops, block
// trades, first trades, aggressor side, quotes and price scaling.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <optional>
#include <ostream>
#include <string>

#include "IntakeBounds.h"
#include "SourceTestKit.h"
#include "TradingDay.h"
#include "tradestep/TradeStep.h"
#include "sources/TradeIntake.h"
#include "support/TestFiles.h"
#include "util/Trace.h"

namespace qv {
namespace {

using test::TRecordingSubscriber;

struct TradeStep {
  int Day;  // days after the first record's; each record a second after the one before
  Volume LastSize;
  Volume N;
  bool InBand;
  TradeOutcome Outcome;
  Volume TradeSize;
  Volume CumVolume;  // the day's volume: the source's less the rises it refused
  Volume VolumeCorrection;
  Volume BlockVolume;
  Volume PrevCumAfter;
  // The day's volumes of held records the record releases, dispatched before its own.
  std::vector<Volume> Released = {};
};

struct TradeCase {
  const char* Name;
  friend void PrintTo(const TradeCase& c, std::ostream* os) { *os << '"' << c.Name << '"'; }
  Volume BlockTrade;
  Volume BarSize;
  std::vector<TradeStep> Steps;
  Volume BarreA = 0;  // 0: twice BarSize (SourceTestKit)
};

constexpr Volume MT = MaxTradeVolume;

// The one-trade bound is 5,000 bars of BarreA: 1,000,000 contracts for bar size 100, 500,000
// for bar size 50, 10,000 for bar size 1.
const TradeCase kTradeCases[] = {
    {"first trade, last size 0, counts 1", 1000, 100, {{0, 0, 1234, false, TradeOutcome::FirstTrade, 1, 1234, 0, 0, 1234}}},
    {"first trade takes the source's last size", 1000, 100,
     {{0, 7, 1234, false, TradeOutcome::FirstTrade, 7, 1234, 0, 0, 1234}}},
    {"drop is a correction, the next rise counts from the lower value", 1000, 100,
     {{0, 0, 1000, false, TradeOutcome::FirstTrade, 1, 1000, 0, 0, 1000},
      {0, 0, 990, false, TradeOutcome::Correction, 1, 990, 10, 0, 1000},
      {0, 0, 995, false, TradeOutcome::Trade, 5, 995, 10, 0, 995}}},
    {"jump equal to the threshold outside a band is a block trade", 50, 100,
     {{0, 0, 100, false, TradeOutcome::FirstTrade, 1, 100, 0, 0, 100},
      {0, 0, 150, false, TradeOutcome::BlockTrade, 0, 150, 0, 50, 150},
      {0, 0, 151, false, TradeOutcome::Trade, 1, 151, 0, 50, 151}}},
    {"the same jump inside a band is a trade", 50, 100,
     {{0, 0, 100, false, TradeOutcome::FirstTrade, 1, 100, 0, 0, 100},
      {0, 0, 150, true, TradeOutcome::Trade, 50, 150, 0, 0, 150}}},
    {"threshold 0 makes every later trade a block trade", 0, 100,
     {{0, 0, 100, false, TradeOutcome::FirstTrade, 1, 100, 0, 0, 100},
      {0, 0, 101, false, TradeOutcome::BlockTrade, 0, 101, 0, 1, 101},
      {0, 0, 101, false, TradeOutcome::BlockTrade, 0, 101, 0, 1, 101}}},
    {"unchanged volume is a trade of 0, dispatched", 1000, 100,
     {{0, 0, 100, false, TradeOutcome::FirstTrade, 1, 100, 0, 0, 100},
      {0, 0, 100, false, TradeOutcome::Trade, 0, 100, 0, 0, 100}}},
    {"a bar size of 0 never divides", 1000, 0,
     {{0, 0, 777, false, TradeOutcome::FirstTrade, 1, 777, 0, 0, 777},
      {0, 0, 780, false, TradeOutcome::Trade, 3, 780, 0, 0, 780}}},
    {"a volume of 0 leaves the next trade a first trade", 1000, 100,
     {{0, 0, 0, false, TradeOutcome::FirstTrade, 0, 0, 0, 0, 0},
      {0, 0, 40, false, TradeOutcome::FirstTrade, 1, 40, 0, 0, 40}}},
    {"volumes no market reaches are refused and change nothing", 1000, 100,
     {{0, 0, 100, false, TradeOutcome::FirstTrade, 1, 100, 0, 0, 100},
      {0, 0, MaxMarketVolume + 1, false, TradeOutcome::Refused, 1, 100, 0, 0, 100},
      {0, 0, 9223372036854775000, false, TradeOutcome::Refused, 1, 100, 0, 0, 100},
      {0, 0, -5, false, TradeOutcome::Refused, 1, 100, 0, 0, 100},
      {0, 0, 110, false, TradeOutcome::Trade, 10, 110, 0, 0, 110},
      {0, 0, MaxMarketVolume, true, TradeOutcome::Print, 10, 110, 0, 0, 110},
      {0, 0, 120, false, TradeOutcome::Trade, 10, 120, 0, 0, 120}}},
    // Inside a band too, no rise past one trade of the instrument reaches a subscriber, nor
    // moves the bars' end. The record that undoes the rises and stands above the level they
    // rose from is the trade it reports, from that level.
    {"a rise past one trade reaches no subscriber, inside a band too", 1000, 100,
     {{0, 0, 1000, true, TradeOutcome::FirstTrade, 1, 1000, 0, 0, 1000},
      {0, 0, 1010, true, TradeOutcome::Trade, 10, 1010, 0, 0, 1010},
      {0, 0, 1010 + MT, true, TradeOutcome::Print, 10, 1010, 0, 0, 1010},
      {0, 0, 1011 + 2 * MT, true, TradeOutcome::Print, 10, 1010, 0, 0, 1010},
      {0, 0, MaxMarketVolume, true, TradeOutcome::Print, 10, 1010, 0, 0, 1010},
      {0, 0, 1020, true, TradeOutcome::Trade, 10, 1020, 0, 0, 1020},
      {0, 0, 1030, true, TradeOutcome::Trade, 10, 1030, 0, 0, 1030}}},
    // A print past one trade of the instrument (A 100: 500,000 contracts) that the next record
    // corrects: that record is a true trade of 10 from the level the print rose from, heard by
    // every subscriber at its price, and the fall after it an ordinary one.
    {"the record that corrects a print is the trade it reports", 500, 50,
     {{0, 0, 1000, false, TradeOutcome::FirstTrade, 1, 1000, 0, 0, 1000},
      {0, 0, 1050, false, TradeOutcome::Trade, 50, 1050, 0, 0, 1050},
      {0, 0, 501051, false, TradeOutcome::Print, 50, 1050, 0, 0, 1050},
      {0, 0, 1060, false, TradeOutcome::Trade, 10, 1060, 0, 0, 1060},
      {0, 0, 1055, false, TradeOutcome::Correction, 10, 1055, 5, 0, 1060},
      {0, 0, 1065, false, TradeOutcome::Trade, 10, 1065, 5, 0, 1065}}},
    {"the record that corrects a print inside a band is the trade it reports", 500, 50,
     {{0, 0, 1050, true, TradeOutcome::FirstTrade, 1, 1050, 0, 0, 1050},
      {0, 0, 501051, true, TradeOutcome::Print, 1, 1050, 0, 0, 1050},
      {0, 0, 1060, true, TradeOutcome::Trade, 10, 1060, 0, 0, 1060},
      {0, 0, 1055, true, TradeOutcome::Correction, 10, 1055, 5, 0, 1060},
      {0, 0, 1065, true, TradeOutcome::Trade, 10, 1065, 5, 0, 1065}}},
    // A print right after a fall the source does not dispatch is judged from the level the
    // volume fell to: no subscriber hears of it, and the record that corrects it is the trade
    // of 10 it reports, from 1,045 (the subscribers heard of 1,050 last).
    {"a print right after a fall is no trade", 500, 50,
     {{0, 0, 1000, false, TradeOutcome::FirstTrade, 1, 1000, 0, 0, 1000},
      {0, 0, 1050, false, TradeOutcome::Trade, 50, 1050, 0, 0, 1050},
      {0, 0, 1045, false, TradeOutcome::Correction, 50, 1045, 5, 0, 1050},
      {0, 0, 501046, true, TradeOutcome::Print, 50, 1045, 5, 0, 1050},
      {0, 0, 1055, true, TradeOutcome::Trade, 10, 1055, 5, 0, 1055}}},
    // The rule's edge: a fall of half the print (250,000 of 500,001) is an ordinary fall; one
    // contract more undoes it, and the rest of the record is its own rise, a block here.
    {"a fall of half a print is a fall", 500, 50,
     {{0, 0, 1000, false, TradeOutcome::FirstTrade, 1, 1000, 0, 0, 1000},
      {0, 0, 300000, false, TradeOutcome::BlockTrade, 0, 300000, 0, 299000, 300000},
      {0, 0, 800001, false, TradeOutcome::Print, 0, 300000, 0, 299000, 300000},
      {0, 0, 550001, false, TradeOutcome::Correction, 0, 50000, 250000, 299000, 300000},
      {0, 0, 550011, false, TradeOutcome::Trade, 10, 50010, 250000, 299000, 50010}}},
    {"a fall of one contract more undoes the print", 500, 50,
     {{0, 0, 1050, false, TradeOutcome::FirstTrade, 1, 1050, 0, 0, 1050},
      {0, 0, 501051, false, TradeOutcome::Print, 1, 1050, 0, 0, 1050},
      {0, 0, 251050, false, TradeOutcome::BlockTrade, 0, 251050, 0, 250000, 251050}}},
    {"a correction below the level the print rose from is a fall", 500, 50,
     {{0, 0, 1050, false, TradeOutcome::FirstTrade, 1, 1050, 0, 0, 1050},
      {0, 0, 501051, false, TradeOutcome::Print, 1, 1050, 0, 0, 1050},
      {0, 0, 1045, false, TradeOutcome::Correction, 1, 1045, 5, 0, 1050},
      {0, 0, 1055, false, TradeOutcome::Trade, 10, 1055, 5, 0, 1055}}},
    // Back to the level exactly: the volume the print rose from, unchanged, a trade of 0.
    {"a correction back to the level is a trade of 0", 500, 50,
     {{0, 0, 1050, false, TradeOutcome::FirstTrade, 1, 1050, 0, 0, 1050},
      {0, 0, 501051, false, TradeOutcome::Print, 1, 1050, 0, 0, 1050},
      {0, 0, 1050, false, TradeOutcome::Trade, 0, 1050, 0, 0, 1050}}},
    // A record between a print and its correction that would take the day's volume below 0
    // (the print still held above it) is a bad record too: nothing changes, and the
    // correction is the trade of 10 it reports.
    {"a second bad record below the print is refused", 500, 50,
     {{0, 0, 1050, false, TradeOutcome::FirstTrade, 1, 1050, 0, 0, 1050},
      {0, 0, 501051, false, TradeOutcome::Print, 1, 1050, 0, 0, 1050},
      {0, 0, 300000, false, TradeOutcome::Refused, 1, 1050, 0, 0, 1050},
      {0, 0, 1060, false, TradeOutcome::Trade, 10, 1060, 0, 0, 1060}}},
    {"a second, lower print is refused", 500, 50,
     {{0, 0, 1050, false, TradeOutcome::FirstTrade, 1, 1050, 0, 0, 1050},
      {0, 0, 1001052, false, TradeOutcome::Print, 1, 1050, 0, 0, 1050},
      {0, 0, 751051, false, TradeOutcome::Refused, 1, 1050, 0, 0, 1050},
      {0, 0, 1060, false, TradeOutcome::Trade, 10, 1060, 0, 0, 1060}}},
    {"a fall past the day's volume under a print is refused", 500, 50,
     {{0, 0, 1050, false, TradeOutcome::FirstTrade, 1, 1050, 0, 0, 1050},
      {0, 0, 501051, false, TradeOutcome::Print, 1, 1050, 0, 0, 1050},
      {0, 0, 499051, false, TradeOutcome::Refused, 1, 1050, 0, 0, 1050},
      {0, 0, 1060, false, TradeOutcome::Trade, 10, 1060, 0, 0, 1060}}},
    // A first trade past half of one trade of the instrument (after the volume starts again
    // from 0, or the program's first) is held until a record judges it. A fall back by more
    // than half of one trade (250,000) shows it was a print: the record there is the day's
    // first trade, with the running sums cleared, or held in turn where it stands past half of
    // one trade.
    {"a fall right after a first trade that was a print makes the first trade anew", 500, 50,
     {{0, 0, 1000, false, TradeOutcome::FirstTrade, 1, 1000, 0, 0, 1000},
      {0, 0, 1050, false, TradeOutcome::Trade, 50, 1050, 0, 0, 1050},
      {0, 0, 0, false, TradeOutcome::Correction, 50, 0, 1050, 0, 1050},
      {0, 7, 500008, false, TradeOutcome::Unjudged, 50, 0, 1050, 0, 1050},
      {0, 0, 17, false, TradeOutcome::FirstTrade, 1, 17, 0, 0, 17},
      {0, 0, 27, false, TradeOutcome::Trade, 10, 27, 0, 0, 27}}},
    {"the program's first record a print, the fall right after it", 500, 50,
     {{0, 0, 500008, false, TradeOutcome::Unjudged, 0, 0, 0, 0, 0},
      {0, 0, 250000, false, TradeOutcome::FirstTrade, 1, 250000, 0, 0, 250000}}},
    // A second bad record under a first trade that was a print: it falls back from the print
    // by more than half of one trade, so the print was one, but it stands past half of one
    // trade itself and is held in turn; the record that falls back from it is the day's first.
    {"a second bad record under a first print is held in turn", 500, 50,
     {{0, 0, 600000, false, TradeOutcome::Unjudged, 0, 0, 0, 0, 0},
      {0, 0, 349000, false, TradeOutcome::Unjudged, 0, 0, 0, 0, 0},
      {0, 0, 17, false, TradeOutcome::FirstTrade, 1, 17, 0, 0, 17},
      {0, 0, 27, false, TradeOutcome::Trade, 10, 27, 0, 0, 27}}},
    // The same with a trade on top of the print: the second bad record is held with the trade
    // placed under it, and the record that falls back from it places the trade under itself.
    {"a second bad record over a trade placed under a first print is held in turn", 500, 50,
     {{0, 0, 600000, false, TradeOutcome::Unjudged, 0, 0, 0, 0, 0},
      {0, 10, 600010, false, TradeOutcome::Unjudged, 0, 0, 0, 0, 0},
      {0, 10, 349000, false, TradeOutcome::Unjudged, 0, 0, 0, 0, 0},
      {0, 10, 27, false, TradeOutcome::Trade, 10, 27, 0, 0, 27, {17}},
      {0, 0, 37, false, TradeOutcome::Trade, 10, 37, 0, 0, 37}}},
    // Trades on top of a first trade that was a print are the day's first trade and its
    // trades: the record that undoes the print stands its own trade above the last of them
    // (one contract, its last size unknown), each the rise it made above the one before.
    {"trades on top of a first trade that was a print stand under the record that undoes it", 500, 50,
     {{0, 0, 1050, false, TradeOutcome::FirstTrade, 1, 1050, 0, 0, 1050},
      {0, 0, 0, false, TradeOutcome::Correction, 1, 0, 1050, 0, 1050},
      {0, 0, 500008, false, TradeOutcome::Unjudged, 1, 0, 1050, 0, 1050},
      {0, 0, 500018, false, TradeOutcome::Unjudged, 1, 0, 1050, 0, 1050},
      {0, 0, 500028, false, TradeOutcome::Unjudged, 1, 0, 1050, 0, 1050},
      {0, 0, 500038, false, TradeOutcome::Unjudged, 1, 0, 1050, 0, 1050},
      {0, 0, 27, false, TradeOutcome::Trade, 1, 27, 0, 0, 27, {6, 16, 26}},
      {0, 0, 37, false, TradeOutcome::Trade, 10, 37, 0, 0, 37}}},
    // The record that undoes the print tells its own size (its last size): the trade on top
    // stands that far under it.
    {"a trade on top of a first print stands the correction's own size under it", 500, 50,
     {{0, 0, 500008, false, TradeOutcome::Unjudged, 0, 0, 0, 0, 0},
      {0, 0, 500018, false, TradeOutcome::Unjudged, 0, 0, 0, 0, 0},
      {0, 10, 27, false, TradeOutcome::Trade, 10, 27, 0, 0, 27, {17}},
      {0, 0, 37, false, TradeOutcome::Trade, 10, 37, 0, 0, 37}}},
    {"two prints in a row as the first records", 500, 50,
     {{0, 0, 500008, false, TradeOutcome::Unjudged, 0, 0, 0, 0, 0},
      {0, 0, 1000010, false, TradeOutcome::Unjudged, 0, 0, 0, 0, 0},
      {0, 0, 17, false, TradeOutcome::FirstTrade, 1, 17, 0, 0, 17},
      {0, 0, 27, false, TradeOutcome::Trade, 10, 27, 0, 0, 27}}},
    // A first trade the feed goes on from past the records held with it is the day's volume:
    // the next record releases them as they came, the fall of half the least print an
    // ordinary one.
    {"a first trade the feed goes on from is the day's volume", 500, 50,
     {{0, 0, 500008, false, TradeOutcome::Unjudged, 0, 0, 0, 0, 0},
      {0, 0, 250008, false, TradeOutcome::Unjudged, 0, 0, 0, 0, 0},
      {0, 0, 250018, false, TradeOutcome::Unjudged, 0, 0, 0, 0, 0},
      {0, 0, 250028, false, TradeOutcome::Unjudged, 0, 0, 0, 0, 0},
      {0, 0, 250038, false, TradeOutcome::Trade, 10, 250038, 250000, 0, 250038, {500008, 250018, 250028}}}},
    // What the step knows ends with its trading day: the first record of a later day is the
    // day's first trade, taken whole, whether or not the volume fell to 0 first; a first
    // trade still held goes out into its own day before it, and what the day refused goes.
    // One trade is 10,000 here (5,000 where BarreA is 1): a first trade past half of it is held.
    {"a record of a later day releases a held first trade into its own day", 500, 1,
     {{0, 0, 12000, false, TradeOutcome::Unjudged, 0, 0, 0, 0, 0},
      {1, 0, 267, false, TradeOutcome::FirstTrade, 1, 267, 0, 0, 267, {12000}},
      {1, 0, 277, false, TradeOutcome::Trade, 10, 277, 0, 0, 277}}},
    {"a day's first record lower than the day before, without a 0, is taken whole", 500, 1,
     {{0, 0, 0, false, TradeOutcome::FirstTrade, 0, 0, 0, 0, 0},
      {0, 0, 2121, false, TradeOutcome::FirstTrade, 1, 2121, 0, 0, 2121},
      {1, 0, 267, false, TradeOutcome::FirstTrade, 1, 267, 0, 0, 267},
      {1, 0, 277, false, TradeOutcome::Trade, 10, 277, 0, 0, 277}},
     1},
    {"a day's first record below yesterday's close, with its own size, opens the day", 500, 1,
     {{0, 0, 1000, false, TradeOutcome::FirstTrade, 1, 1000, 0, 0, 1000},
      {0, 0, 1100, false, TradeOutcome::Trade, 100, 1100, 0, 0, 1100},
      {1, 5, 100, false, TradeOutcome::FirstTrade, 5, 100, 0, 0, 100},
      {1, 0, 110, false, TradeOutcome::Trade, 10, 110, 0, 0, 110}}},
    {"a rise refused on a day takes nothing off the next day", 500, 1,
     {{0, 0, 0, false, TradeOutcome::FirstTrade, 0, 0, 0, 0, 0},
      {0, 0, 100, false, TradeOutcome::FirstTrade, 1, 100, 0, 0, 100},
      {0, 0, 10200, false, TradeOutcome::Print, 1, 100, 0, 0, 100},
      {0, 0, 10210, false, TradeOutcome::Trade, 10, 110, 0, 0, 110},
      {0, 0, 10220, false, TradeOutcome::Trade, 10, 120, 0, 0, 120},
      {1, 0, 2000, false, TradeOutcome::FirstTrade, 1, 2000, 0, 0, 2000},
      {1, 0, 2010, false, TradeOutcome::Trade, 10, 2010, 0, 0, 2010}}},
    {"a first trade held at the day's end goes out into its day, the next day's first is its own", 500, 1,
     {{0, 0, 0, false, TradeOutcome::FirstTrade, 0, 0, 0, 0, 0},
      {0, 0, 12000, false, TradeOutcome::Unjudged, 0, 0, 0, 0, 0},
      {0, 0, 12010, false, TradeOutcome::Unjudged, 0, 0, 0, 0, 0},
      {1, 0, 12000, false, TradeOutcome::Unjudged, 10, 0, 0, 0, 12010, {12000, 12010}},
      {1, 0, 12010, false, TradeOutcome::Unjudged, 10, 0, 0, 0, 12010},
      {1, 0, 12020, false, TradeOutcome::Unjudged, 10, 0, 0, 0, 12010},
      {1, 0, 12030, false, TradeOutcome::Unjudged, 10, 0, 0, 0, 12010},
      {1, 0, 12040, false, TradeOutcome::Trade, 10, 12040, 0, 0, 12040, {12000, 12010, 12020, 12030}}}},
    // The source's volume starts again from 0: a first trade again, and the falls and block
    // jumps before it no longer move the bars' end.
    {"a rise from 0 after a fall is a first trade with the running sums cleared", 100, 100,
     {{0, 0, 1000, false, TradeOutcome::FirstTrade, 1, 1000, 0, 0, 1000},
      {0, 0, 1500, false, TradeOutcome::BlockTrade, 0, 1500, 0, 500, 1500},
      {0, 0, 900, false, TradeOutcome::Correction, 0, 900, 600, 500, 1500},
      {0, 0, 0, false, TradeOutcome::Correction, 0, 0, 1500, 500, 1500},
      {0, 7, 40, false, TradeOutcome::FirstTrade, 7, 40, 0, 0, 40}}},
    {"a first trade's size no trade has counts as one contract", 1000, 100,
     {{0, -5, 1000, false, TradeOutcome::FirstTrade, 1, 1000, 0, 0, 1000}}},
    {"a first trade's size past one trade counts as one contract", 1000, 100,
     {{0, MT + 1, 1000, false, TradeOutcome::FirstTrade, 1, 1000, 0, 0, 1000}}},
    {"a first trade's size past one trade of the instrument counts as one contract", 1000, 100,
     {{0, 1'000'001, 1000, false, TradeOutcome::FirstTrade, 1, 1000, 0, 0, 1000}}},
    {"a first trade's size is never more than the day's volume", 1000, 100,
     {{0, 5000, 1000, false, TradeOutcome::FirstTrade, 1000, 1000, 0, 0, 1000}}},
    {"a first trade's size up to the day's volume is kept", 1000, 100,
     {{0, 400'000, 400'000, false, TradeOutcome::FirstTrade, 400'000, 400'000, 0, 0, 400'000}}},
    {"a first volume no market reaches is refused", 1000, 100,
     {{0, 0, MaxMarketVolume + 1, false, TradeOutcome::Refused, 0, 0, 0, 0, 0},
      {0, 0, 40, false, TradeOutcome::FirstTrade, 1, 40, 0, 0, 40}}},
};

bool Dispatches(TradeOutcome o) {
  return o == TradeOutcome::Trade || o == TradeOutcome::BlockTrade || o == TradeOutcome::FirstTrade;
}

class TradeStepTest : public ::testing::TestWithParam<TradeCase> {};

TEST_P(TradeStepTest, FollowsTheCumulativeVolume) {
  const TradeCase& c = GetParam();
  TRecSymbol symbol = test::MakeSymbol("ES", c.BlockTrade, c.BarSize);
  if (c.BarreA > 0) symbol.BarreA = c.BarreA;
  test::SetMaster({symbol});
  TRecordingSubscriber sub;
  test::Subscribe(0, sub);
  Volume prevDispatched = 0;
  std::size_t dispatched = 0;
  const auto heard = [&](Volume day) {
    ASSERT_LT(dispatched, sub.Trades.size());
    // During the fan-out PrevCumVolume still holds the previous dispatched volume.
    EXPECT_EQ(sub.Trades[dispatched].PrevCumVolume, prevDispatched);
    EXPECT_EQ(sub.Trades[dispatched].CumVolume, day);
    prevDispatched = day;
    ++dispatched;
  };
  for (std::size_t k = 0; k < c.Steps.size(); ++k) {
    const TradeStep& s = c.Steps[k];
    SCOPED_TRACE(k);
    TBlockRT& rt = RTItems.BlockRT[0];
    rt.Last = 100.0;
    rt.Time = EncodeDateTime(2026, 3, 2 + s.Day, 10, 0, static_cast<int>(k), 0);
    rt.LastSize = s.LastSize;
    EXPECT_EQ(ApplyTradeVolume(RTItems, 0, s.N, s.InBand), s.Outcome);
    EXPECT_EQ(rt.TradeSize, s.TradeSize);
    EXPECT_EQ(rt.CumVolume, s.CumVolume);
    EXPECT_EQ(rt.VolumeCorrection, s.VolumeCorrection);
    EXPECT_EQ(rt.BlockVolume, s.BlockVolume);
    EXPECT_EQ(rt.PrevCumVolume, s.PrevCumAfter);
    if (Dispatches(s.Outcome)) {
      const bool block = s.Outcome == TradeOutcome::BlockTrade;
      EXPECT_EQ(rt.IsBlockTrade, block ? 1 : 0);
    }
    ASSERT_EQ(sub.Trades.size(), dispatched + s.Released.size() + (Dispatches(s.Outcome) ? 1 : 0));
    for (const Volume day : s.Released) heard(day);
    if (Dispatches(s.Outcome)) heard(s.CumVolume);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, TradeStepTest, ::testing::ValuesIn(kTradeCases));

// The day a record belongs to is the instrument's trading day: its sessions tell where the
// day turns, not midnight.
struct TradingDayCase {
  const char* Name;
  friend void PrintTo(const TradingDayCase& c, std::ostream* os) { *os << '"' << c.Name << '"'; }
  double Open1, Close1, Open2, Close2;  // hours
  int Day, Hour, Minute;                // the record's time on 2026-03-02 + Day
  int TradingDay;                       // days after 2026-03-02
};

const TradingDayCase kTradingDays[] = {
    {"no sessions: the calendar's day", 0, 0, 0, 0, 0, 23, 59, 0},
    {"a day session: the calendar's day", 8, 17.5, 9, 22, 0, 23, 59, 0},
    {"a day session, after midnight", 8, 17.5, 9, 22, 1, 0, 1, 1},
    {"a first session from the evening before: after its open, the next day", 22, 21, 0, 0, 0, 22, 0, 1},
    {"a first session from the evening before: after midnight, that same day", 22, 21, 0, 0, 1, 0, 0, 1},
    {"a first session from the evening before: before its open, the day", 22, 21, 0, 0, 0, 21, 59, 0},
    {"a second session past midnight: before its close, the day before", 8, 17, 18, 2, 1, 1, 59, 0},
    {"a second session past midnight: after its close, the day", 8, 17, 18, 2, 1, 2, 0, 1},
};

class TradingDayTest : public ::testing::TestWithParam<TradingDayCase> {};

TEST_P(TradingDayTest, FollowsTheSessions) {
  const TradingDayCase& c = GetParam();
  TRecSymbol s;
  s.OraOpen1 = c.Open1 / 24;
  s.OraClose1 = c.Close1 / 24;
  s.OraOpen2 = c.Open2 / 24;
  s.OraClose2 = c.Close2 / 24;
  const DateTime t = EncodeDateTime(2026, 3, 2 + c.Day, c.Hour, c.Minute, 0, 0);
  EXPECT_EQ(TradingDay(s, t), static_cast<std::int64_t>(EncodeDate(2026, 3, 2)) + c.TradingDay);
}

INSTANTIATE_TEST_SUITE_P(Sessions, TradingDayTest, ::testing::ValuesIn(kTradingDays));

// A first trade held as a print just before midnight, on an instrument whose session runs
// through it, is judged by the record just after: the same trading day, the print undone.
// Where midnight ends the day, the record after it is the next day's first trade.
TEST(TradeStep, AFirstPrintHeldAcrossMidnightIsJudgedInItsTradingDay) {
  struct Case {
    const char* Name;
    double Open1, Close1;  // hours
    std::vector<Volume> Heard;
  };
  const Case cases[] = {
      {"a session through midnight", 22, 21, {17, 27}},
      {"a day session", 8, 17.5, {500'008, 17, 27}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TRecSymbol symbol = test::MakeSymbol("CL", 500, 50);  // one trade 500,000
    symbol.OraOpen1 = c.Open1 / 24;
    symbol.OraClose1 = c.Close1 / 24;
    test::SetMaster({symbol});
    TRecordingSubscriber sub;
    test::Subscribe(0, sub);
    const DateTime day = EncodeDate(2026, 3, 2);
    const struct {
      DateTime Time;
      Volume Cum;
      double Price;
    } feed[] = {{day + EncodeTime(23, 0, 0, 0), 1050, 101},
                {day + EncodeTime(23, 59, 40, 0), 0, 101},
                {day + EncodeTime(23, 59, 50, 0), 500'008, 777.75},
                {day + 1 + EncodeTime(0, 0, 10, 0), 17, 101.5},
                {day + 1 + EncodeTime(0, 0, 20, 0), 27, 101.75}};
    for (const auto& r : feed) {
      TBlockRT& rt = RTItems.BlockRT[0];
      rt.Time = r.Time;
      rt.Last = r.Price;
      rt.LastSize = 0;
      ApplyTradeVolume(RTItems, 0, r.Cum, false);
    }
    std::vector<Volume> heard;
    for (const auto& t : sub.Trades)
      if (t.Time > day + EncodeTime(23, 30, 0, 0)) heard.push_back(t.CumVolume);
    EXPECT_EQ(heard, c.Heard);
  }
}

// Block jumps and falls back with both running sums near their bound: the sums give up what
// they share instead of passing it, and no trade is ever refused for them.
TEST(TradeStep, RunningSumsNeverFreezeTheVolume) {
  QTemporaryDir tmp;
  TraceDir = tmp.path().toStdString();
  OpenTrace();
  test::SetMaster({test::MakeSymbol("ES", 1, 100)});  // every rise a block trade
  TRecordingSubscriber sub;
  test::Subscribe(0, sub);
  TBlockRT& rt = RTItems.BlockRT[0];
  ASSERT_EQ(ApplyTradeVolume(RTItems, 0, 1, false), TradeOutcome::FirstTrade);
  rt.VolumeCorrection = rt.BlockVolume = MaxRunningVolume - 5;
  for (int i = 0; i < 3000; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(ApplyTradeVolume(RTItems, 0, 1'000'001, false), TradeOutcome::BlockTrade);
    // Back to the volume the jump rose from: a fall.
    ASSERT_EQ(ApplyTradeVolume(RTItems, 0, 1, false), TradeOutcome::Correction);
    ASSERT_LE(rt.VolumeCorrection, MaxRunningVolume);
    ASSERT_LE(rt.BlockVolume, MaxRunningVolume);
    // The bars' end moves with the difference alone, which stays what the jumps and falls make.
    ASSERT_EQ(rt.BlockVolume - rt.VolumeCorrection, 0);
  }
  EXPECT_EQ(rt.CumVolume, 1);
  ASSERT_EQ(ApplyTradeVolume(RTItems, 0, 2, true), TradeOutcome::Trade);
  EXPECT_EQ(rt.TradeSize, 1);

  // A sum already at its bound with nothing to share holds there, and the volume goes on.
  test::SetMaster({test::MakeSymbol("ES", 1000, 100)});
  test::Subscribe(0, sub);
  TBlockRT& full = RTItems.BlockRT[0];
  ASSERT_EQ(ApplyTradeVolume(RTItems, 0, 1000, false), TradeOutcome::FirstTrade);
  full.VolumeCorrection = MaxRunningVolume - 5;
  EXPECT_EQ(ApplyTradeVolume(RTItems, 0, 900, false), TradeOutcome::Correction);
  EXPECT_EQ(full.VolumeCorrection, MaxRunningVolume);
  EXPECT_EQ(full.CumVolume, 900);
  EXPECT_EQ(ApplyTradeVolume(RTItems, 0, 927, false), TradeOutcome::Trade);
  EXPECT_EQ(full.TradeSize, 27);
  EXPECT_EQ(qvtest::ReadFile(TraceFilePath()).find("rifiutato"), std::string::npos);
}

// A rise left out for good (past the holder's depth) stays refused, but is never subtracted
// from a volume that started again below it: the next morning from 0 the day's volume is 0,
// and the day counts from its first trade.
TEST(TradeStep, ARiseLeftOutForGoodIsNeverSubtractedFromAVolumeThatStartedAgain) {
  test::SetMaster({test::MakeSymbol("ES", 500, 50)});  // one trade 500,000
  TRecordingSubscriber sub;
  test::Subscribe(0, sub);
  TBlockRT& rt = RTItems.BlockRT[0];
  Volume cum = 1000;
  rt.Time = EncodeDateTime(2026, 3, 2, 10, 0, 0, 0);
  ASSERT_EQ(ApplyTradeVolume(RTItems, 0, cum, true), TradeOutcome::FirstTrade);
  for (std::size_t i = 0; i < TRefusedRises::Depth + 1; ++i) {
    ASSERT_EQ(ApplyTradeVolume(RTItems, 0, cum += 500'001, true), TradeOutcome::Print);
    ASSERT_EQ(ApplyTradeVolume(RTItems, 0, cum += 4, true), TradeOutcome::Trade);
  }
  EXPECT_EQ(rt.CumVolume, 1000 + 4 * static_cast<Volume>(TRefusedRises::Depth + 1));
  rt.Time = EncodeDateTime(2026, 3, 3, 9, 0, 0, 0);
  EXPECT_EQ(ApplyTradeVolume(RTItems, 0, 0, true), TradeOutcome::Correction);
  EXPECT_EQ(rt.CumVolume, 0);
  EXPECT_EQ(ApplyTradeVolume(RTItems, 0, 5192, true), TradeOutcome::FirstTrade);
  EXPECT_EQ(ApplyTradeVolume(RTItems, 0, 5202, true), TradeOutcome::Trade);
  EXPECT_EQ(rt.CumVolume, 5202);
  for (const auto& t : sub.Trades) EXPECT_GE(t.CumVolume, 0);
}

TEST(TradeStep, FirstTradeSetsEachSeriesBaseToAMultipleOfItsBarSize) {
  test::SetMaster({test::MakeSymbol("ES", 1000, 100)});  // bar sizes 100, 200, 500
  TRecordingSubscriber sub;
  test::Subscribe(0, sub);
  ApplyTradeVolume(RTItems, 0, 1234, false);
  EXPECT_EQ(RTItems.BlockRT[0].Bars[0].VolumeBase, 1200);
  EXPECT_EQ(RTItems.BlockRT[0].Bars[1].VolumeBase, 1200);
  EXPECT_EQ(RTItems.BlockRT[0].Bars[2].VolumeBase, 1000);
}

// A print as the first record after the volume starts again from 0 sets no bases: after the
// fall right after it they are those of the feed without it, the recorder's open bar going on.
TEST(TradeStep, APrintAsTheFirstTradeLeavesTheBasesToTheLevelItFellTo) {
  const auto basesAfter = [](const std::vector<Volume>& feed) {
    test::SetMaster({test::MakeSymbol("ES", 500, 50)});  // bar sizes 50, 100, 250: one trade 500,000
    TRecordingSubscriber sub;
    test::Subscribe(0, sub);
    TBlockRT& rt = RTItems.BlockRT[0];
    for (const Volume v : {1000, 1050, 0}) ApplyTradeVolume(RTItems, 0, v, false);
    for (TBarState& b : rt.Bars) b.BarCount = 4;  // the recorder's bars of the day before
    for (const Volume v : feed) ApplyTradeVolume(RTItems, 0, v, false);
    std::vector<Volume> out;
    for (const TBarState& b : rt.Bars) out.push_back(b.VolumeBase);
    out.insert(out.end(), {rt.VolumeCorrection, rt.BlockVolume});
    return out;
  };
  const std::vector<Volume> clean = basesAfter({17, 27});
  EXPECT_EQ(clean, (std::vector<Volume>{0 - 3 * 50, 0 - 3 * 100, 0 - 3 * 250, 0, 0}));
  EXPECT_EQ(basesAfter({500'008, 17, 27}), clean);
  EXPECT_EQ(basesAfter({2'000'000'017, 17, 27}), clean);
}

// Every print the feed goes on from is held on its own, TRefusedRises::Depth at most: the
// source step traces once that it left the oldest out for good, not before, however many follow.
TEST(TradeStep, MoreRefusedRisesThanHeldAreTracedOnce) {
  QTemporaryDir tmp;
  TraceDir = tmp.path().toStdString();
  OpenTrace();
  test::SetMaster({test::MakeSymbol("ES", 500, 50)});  // bar sizes 50, 100, 250: one trade 500,000
  TRecordingSubscriber sub;
  test::Subscribe(0, sub);
  const std::string line = "ApplyTradeVolume : ES : oltre 1024 salti rifiutati tenuti, il più vecchio escluso per sempre";
  Volume cum = 1000;
  ApplyTradeVolume(RTItems, 0, cum, true);
  for (std::size_t i = 0; i < TRefusedRises::Depth + 10; ++i) {
    if (i == TRefusedRises::Depth) {
      EXPECT_EQ(qvtest::ReadFile(TraceFilePath()).find(line), std::string::npos);
    }
    ASSERT_EQ(ApplyTradeVolume(RTItems, 0, cum += 500'001, true), TradeOutcome::Print);
    ASSERT_EQ(ApplyTradeVolume(RTItems, 0, cum += 10, true), TradeOutcome::Trade);
  }
  EXPECT_EQ(RTItems.Steps[0].Level.Refused.Rises.size(), TRefusedRises::Depth);
  const std::string trace = qvtest::ReadFile(TraceFilePath());
  const std::size_t at = trace.find(line);
  EXPECT_NE(at, std::string::npos) << trace;
  EXPECT_EQ(trace.find("salti rifiutati tenuti", at + line.size()), std::string::npos) << trace;
}

TEST(TradeStep, IndexWithoutSlotChangesNothing) {
  test::SetMaster({test::MakeSymbol("ES")});
  EXPECT_EQ(ApplyTradeVolume(RTItems, 5, 100, false), TradeOutcome::NoSlot);
  EXPECT_EQ(ApplyTradeVolume(RTItems, -1, 100, false), TradeOutcome::NoSlot);
  EXPECT_FALSE(UpdateQuoteSide(RTItems, 1, true, 1.0, 1.0));
}

TEST(TradeStep, MarksTradesInsideABlockTradeBand) {
  BlockTradeBands = {EncodeTime(9, 0, 0, 0), EncodeTime(9, 30, 0, 0)};
  test::SetMaster({test::MakeSymbol("ES")});
  TRecordingSubscriber sub;
  test::Subscribe(0, sub);
  const DateTime day = EncodeDate(2026, 3, 2);
  RTItems.BlockRT[0].Time = day + EncodeTime(9, 30, 0, 0);
  ApplyTradeVolume(RTItems, 0, 10, false);
  RTItems.BlockRT[0].Time = day + EncodeTime(9, 30, 0, 1);
  ApplyTradeVolume(RTItems, 0, 11, false);
  BlockTradeBands.clear();
  ASSERT_EQ(sub.Trades.size(), 2u);
  EXPECT_EQ(sub.Trades[0].InBand, 1);
  EXPECT_EQ(sub.Trades[1].InBand, 0);
}

// Aggressor side: one row per rule of the classification.
struct SideCase {
  const char* Name;
  friend void PrintTo(const SideCase& c, std::ostream* os) { *os << '"' << c.Name << '"'; }
  double Bid, BidAgoMs, Ask, AskAgoMs, PrevBid, PrevBidAgoMs, PrevAsk, PrevAskAgoMs;
  double Price;
  bool AtAsk;
};

const SideCase kSideCases[] = {
    {"no quotes yet: a positive price is at the ask", 0, -1, 0, -1, 0, -1, 0, -1, 10.0, true},
    {"at the settled bid", 100.0, 50, 100.25, 50, 0, -1, 0, -1, 100.0, false},
    {"at the settled ask", 100.0, 50, 100.25, 50, 0, -1, 0, -1, 100.25, true},
    {"fresh bid passed over, previous ask decides", 100.0, 5, 100.25, 50, 99.75, 60, 100.0, 60, 100.0, true},
    {"fresh ask passed over, previous bid decides", 100.0, 50, 100.25, 5, 100.25, 60, 100.5, 70, 100.25, false},
    {"between the quotes", 100.0, 50, 100.5, 50, 99.0, 60, 101.0, 60, 100.25, false},
    {"within the tolerance of the ask", 100.0, 50, 100.25, 50, 0, -1, 0, -1, 100.25 - 1e-10, true},
};

class TradeSideTest : public ::testing::TestWithParam<SideCase> {};

TEST_P(TradeSideTest, Classifies) {
  const SideCase& c = GetParam();
  const DateTime t = EncodeDateTime(2026, 3, 2, 10, 0, 0, 0);
  auto ago = [&](double ms) { return ms < 0 ? 0.0 : t - ms / MSecsPerDay; };
  TBlockBA q;
  q.Bid = c.Bid;
  q.BidTime = ago(c.BidAgoMs);
  q.Ask = c.Ask;
  q.AskTime = ago(c.AskAgoMs);
  q.PrevBid = c.PrevBid;
  q.PrevBidTime = ago(c.PrevBidAgoMs);
  q.PrevAsk = c.PrevAsk;
  q.PrevAskTime = ago(c.PrevAskAgoMs);
  EXPECT_EQ(ClassifyTradeSide(q, c.Price, t), c.AtAsk) << c.Name;
}

INSTANTIATE_TEST_SUITE_P(Rules, TradeSideTest, ::testing::ValuesIn(kSideCases));

TEST(TradeStep, TradeSideIsCopiedToTheQuoteRecord) {
  test::SetMaster({test::MakeSymbol("ES")});
  TRecordingSubscriber sub;
  test::Subscribe(0, sub);
  RTItems.BlockRT[0].Last = 5.0;
  RTItems.BlockRT[0].Time = EncodeDateTime(2026, 3, 2, 10, 0, 0, 0);
  ApplyTradeVolume(RTItems, 0, 10, false);
  EXPECT_EQ(sub.Trades.at(0).Tipo, 1);
  EXPECT_EQ(RTItems.BlockBA[0].LastTradeAtAsk, 1);
}

TEST(QuoteStep, KeepsThePreviousSideAndDispatchesACopy) {
  test::SetMaster({test::MakeSymbol("ES")});
  TRecordingSubscriber sub;
  test::Subscribe(0, sub);
  EXPECT_TRUE(UpdateQuoteSide(RTItems, 0, false, 99.5, 1.0));
  EXPECT_TRUE(UpdateQuoteSide(RTItems, 0, false, 99.75, 2.0));
  EXPECT_TRUE(UpdateQuoteSide(RTItems, 0, true, 100.0, 3.0));
  const TBlockBA& q = RTItems.BlockBA[0];
  EXPECT_EQ(q.Bid, 99.75);
  EXPECT_EQ(q.PrevBid, 99.5);
  EXPECT_EQ(q.BidTime, 2.0);
  EXPECT_EQ(q.PrevBidTime, 1.0);
  EXPECT_EQ(q.Ask, 100.0);
  EXPECT_EQ(q.PrevAsk, 0.0);
  EXPECT_EQ(q.LastQuotePrice, 100.0);
  EXPECT_EQ(q.LastQuoteTime, 3.0);
  EXPECT_EQ(q.LastQuoteIsAsk, 1);
  ASSERT_EQ(sub.Quotes.size(), 3u);
  EXPECT_EQ(sub.Quotes[1].LastQuoteIsAsk, 0);
  EXPECT_EQ(sub.Quotes[1].Bid, 99.75);
  EXPECT_EQ(sub.Quotes[0].CodDB, "ES");
}

struct ScaleCase {
  PriceSourceKind Source;
  const char* LinkIB;
  double In, Out;
};

const ScaleCase kScaleCases[] = {
    {PriceSourceKind::InteractiveBrokers, "JPY", 0.0095, 105.26},
    {PriceSourceKind::InteractiveBrokers, "JPY", 0.0, 0.0},  // no quote stays no quote
    {PriceSourceKind::InteractiveBrokers, "jpy", 0.0095, 0.0095},
    {PriceSourceKind::InteractiveBrokers, "GBP", 150.0, 150.0},
    {PriceSourceKind::IWT3Open, "JPY", 0.0095, 105.26},
    {PriceSourceKind::IWT3Open, "JPY", 0.0, 0.0},
    {PriceSourceKind::VisualTrader, "GBP", 12345.0, 123.45},
    {PriceSourceKind::VisualTrader, "ZN", 11250.0, 112.5},
    {PriceSourceKind::VisualTrader, "JPY", 95.0, 105.26},
    {PriceSourceKind::VisualTrader, "JPY", 0.0, 0.0},
    {PriceSourceKind::VisualTrader, "ES", 4530.25, 4530.25},
    {PriceSourceKind::IWT3Open, "JPY", 8.0, 0.12},   // 0.125: a half goes to the even neighbour
    {PriceSourceKind::InteractiveBrokers, "JPY", 1e-310, 0.0},  // an inverse past the largest double
    {PriceSourceKind::IWT3Open, "JPY", 4.9e-324, 0.0},
    {PriceSourceKind::VisualTrader, "JPY", 1e-320, 0.0},
};

class PriceScaleTest : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(PriceScaleTest, Scales) {
  const ScaleCase& c = GetParam();
  EXPECT_DOUBLE_EQ(ScalePrice(c.Source, c.LinkIB, c.In), c.Out) << c.LinkIB << " " << c.In;
}

INSTANTIATE_TEST_SUITE_P(Table, PriceScaleTest, ::testing::ValuesIn(kScaleCases));

TEST(PriceScale, HalvesRoundToTheEvenNeighbour) {
  EXPECT_DOUBLE_EQ(RoundTo2(0.125), 0.12);
  EXPECT_DOUBLE_EQ(RoundTo2(0.375), 0.38);
  EXPECT_DOUBLE_EQ(RoundTo2(105.2631), 105.26);
}

}  // namespace
}  // namespace qv
