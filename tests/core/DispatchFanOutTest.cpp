// Fan-out order, removal and tokens of the subscriber lists.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/Globals.h"
#include "dispatch/SourceRequests.h"
#include "dispatch/SymbolMaster.h"
#include "dispatch/TSubscribeItems.h"

namespace qv {
namespace {

// A chart frame as the dispatcher sees it: records its name in a shared log, then runs
// the test's action.
struct Recorder : IDispatcher {
  // The label pushed to the shared log on each delivery; SetUp names subs 0 to 3 A, B, C and D, so
  // a log such as {"A", "C"} shows who received a record and in what order.
  std::string name;
  std::vector<std::string>* log = nullptr;
  std::function<void()> action;
  // AddSubscriber fills this through its out parameter; Unsubscribe hands it back to
  // RemoveSubscriber.
  std::string token;
  // Starts at -1 so an untouched recorder differs from one that received zero; it holds CumVolume
  // for trades and replays but the Ask price for quotes.
  std::int64_t lastVolume = -1;

  void DispatchData(TBlockRT& rec) override { Receive(rec.CumVolume); }
  void DispatchBidAsk(TBlockBA rec) override { Receive(static_cast<std::int64_t>(rec.Ask)); }
  void DispatchOfflineData(TBlockRT rec) override { Receive(rec.CumVolume); }
  // The value and name are recorded before the action runs, so a subscriber that throws or removes
  // itself is still logged for the record that triggered it; this is why "first throws" expects A
  // in the first trade.
  void Receive(std::int64_t v) {
    lastVolume = v;
    log->push_back(name);
    if (action) action();
  }
};

class FanOut : public ::testing::Test {
 public:
  // One symbol and no active source, so subscribing slot 0 sends no request; the four recorders
  // are built before any subscribe, and subs is not resized later, so the pointers given to
  // AddSubscriber stay valid.
  void SetUp() override {
    ClearSymbolMaster();
    ActiveSource = TActiveSource::None;
    TRecSymbol s;
    s.CodDB = "FDAX";
    s.BarreTT = 10;
    s.BarreA = 50;
    s.BarreB = 200;
    SymbolMaster.push_back(s);
    // The reset sizes the slot vectors from SymbolMaster but leaves each slot without a list; only
    // SubscribeSymbol makes DispatcherAt(0) non-null, so the order matters.
    ResetRTItems();
    SubscribeSymbol(0);
    subs.resize(4);
    for (int i = 0; i < 4; ++i) {
      subs[i].name = std::string(1, char('A' + i));
      subs[i].log = &log;
    }
  }
  // Looked up on every call, so that after a reset and a new subscribe the helpers act on whatever
  // list the slot holds at that moment.
  TDispatchData* list() { return RTItems.DispatcherAt(0); }
  // ASSERT_TRUE in a void helper returns only from the helper; the test goes on and fails later on
  // its log comparison.
  void Subscribe(int i) { ASSERT_TRUE(AddSubscriber(list(), &subs[i], subs[i].token)); }
  void Unsubscribe(int i) { RemoveSubscriber(list(), subs[i].token); }
  // One trade through the symbol's shared record, as a source does it.
  std::vector<std::string> Trade(Volume cum) {
    // Clearing first makes the returned log hold only this trade's deliveries, including those of
    // nested fan-outs started by actions.
    log.clear();
    TBlockRT& rec = RTItems.BlockRT[0];
    // DispatchData takes the record by reference, so subscribers see the new CumVolume while
    // PrevCumVolume still holds the previous trade's value.
    rec.CumVolume = cum;
    DispatchBlockRT(list(), rec);
    rec.PrevCumVolume = rec.CumVolume;  // the source writes after the fan-out
    return log;
  }

  std::vector<Recorder> subs;
  std::vector<std::string> log;
};

using V = std::vector<std::string>;

// One table row: arrange installs actions on the already subscribed A, B, C; first shows what the
// actions did to the walk in progress, second what is left on the list afterwards.
struct FanOutCase {
  const char* what;
  std::function<void(FanOut&)> arrange;  // after A, B, C subscribed in that order
  V first;                               // who receives the first trade, in order
  V second;                              // who receives the next one
};

// Mixing the fixture with WithParamInterface lets TEST_P reuse SetUp and the helpers while
// GetParam supplies each row.
class FanOutTable : public FanOut, public ::testing::WithParamInterface<FanOutCase> {};

TEST_P(FanOutTable, DeliversOnceInOrderAndRemovesAsAsked) {
  Subscribe(0);
  Subscribe(1);
  Subscribe(2);
  GetParam().arrange(*this);
  EXPECT_EQ(Trade(100), GetParam().first) << GetParam().what;
  EXPECT_EQ(Trade(101), GetParam().second) << GetParam().what;
}

// A thrower is logged on the trade where it throws and gone from the next, so it is removed
// without stopping the walk; removing a later subscriber skips it at once, while removing an
// earlier one shows only on the next trade.
INSTANTIATE_TEST_SUITE_P(
    Cases, FanOutTable,
    ::testing::Values(
        FanOutCase{"plain", [](FanOut&) {}, V{"A", "B", "C"}, V{"A", "B", "C"}},
        FanOutCase{"first throws",
                   [](FanOut& f) { f.subs[0].action = [] { throw std::runtime_error("boom"); }; },
                   V{"A", "B", "C"}, V{"B", "C"}},
        FanOutCase{"middle throws a non-exception",
                   [](FanOut& f) { f.subs[1].action = [] { throw 42; }; }, V{"A", "B", "C"}, V{"A", "C"}},
        FanOutCase{"last throws", [](FanOut& f) { f.subs[2].action = [] { throw std::runtime_error("x"); }; },
                   V{"A", "B", "C"}, V{"A", "B"}},
        FanOutCase{"self-unsubscribe", [](FanOut& f) { f.subs[1].action = [&f] { f.Unsubscribe(1); }; },
                   V{"A", "B", "C"}, V{"A", "C"}},
        FanOutCase{"unsubscribes the next", [](FanOut& f) { f.subs[0].action = [&f] { f.Unsubscribe(1); }; },
                   V{"A", "C"}, V{"A", "C"}},
        FanOutCase{"unsubscribes an earlier one",
                   [](FanOut& f) { f.subs[2].action = [&f] { f.Unsubscribe(0); }; }, V{"A", "B", "C"},
                   V{"B", "C"}},
        FanOutCase{"unsubscribes itself, then throws",
                   [](FanOut& f) {
                     // Removal followed by a throw on the same delivery must still leave B removed
                     // just once, with A and C served on the next trade.
                     f.subs[1].action = [&f] {
                       f.Unsubscribe(1);
                       throw std::runtime_error("late");
                     };
                   },
                   V{"A", "B", "C"}, V{"A", "C"}},
        FanOutCase{"removes everybody",
                   [](FanOut& f) {
                     // Removing all three, A included, during A's own delivery stops B and C at
                     // once and leaves nobody for the second trade.
                     f.subs[0].action = [&f] {
                       for (int i = 0; i < 3; ++i) f.Unsubscribe(i);
                     };
                   },
                   V{"A"}, V{}},
        FanOutCase{"subscribes a newcomer: it starts with the next record",
                   [](FanOut& f) {
                     // The action clears itself first, so D is subscribed only once; D is absent
                     // from the first log because a subscriber added mid-walk begins with the next
                     // record.
                     f.subs[1].action = [&f] {
                       f.subs[1].action = nullptr;
                       f.Subscribe(3);
                     };
                   },
                   V{"A", "B", "C"}, V{"A", "B", "C", "D"}},
        FanOutCase{"resets the live set: the rest of the walk is dropped",
                   [](FanOut& f) {
                     // After the reset the slot has no list, so the walk ends after B, and the
                     // second trade goes through the null slot, which delivers nothing.
                     f.subs[1].action = [] { ResetRTItems(); };
                   },
                   V{"A", "B"}, V{}},
        FanOutCase{"resets and subscribes again",
                   [](FanOut& f) {
                     // A resets, resubscribes the slot and then itself: B and C of the old list
                     // are not reached, and the second trade goes through the new list that holds
                     // only A.
                     f.subs[0].action = [&f] {
                       f.subs[0].action = nullptr;
                       ResetRTItems();
                       SubscribeSymbol(0);
                       f.Subscribe(0);
                     };
                   },
                   V{"A"}, V{"A"}}),
    [](const auto& info) {
      // Test names must be identifiers, so each character that is not alphanumeric becomes an
      // underscore ("first throws" gives first_throws); the cast to unsigned char keeps
      // std::isalnum defined for bytes above 127.
      std::string n = info.param.what;
      for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return n;
    });

// Both subscribers read CumVolume 500, written before the fan-out, and PrevCumVolume catches up
// only after it.
TEST_F(FanOut, SubscribersSeeTheSharedRecordAsUpdated) {
  Subscribe(0);
  Subscribe(1);
  Trade(500);
  EXPECT_EQ(subs[0].lastVolume, 500);
  EXPECT_EQ(subs[1].lastVolume, 500);
  EXPECT_EQ(RTItems.BlockRT[0].PrevCumVolume, 500);
}

TEST_F(FanOut, QuotesAndReplayedRecordsFollowTheSameRules) {
  ASSERT_EQ(SymbolMaster.size(), 1u);
  ResetOfflineItems();
  SubscribeSymbolOffline(0);
  TDispatchData* offline = OfflineItems.DispatcherAt(0);
  ASSERT_NE(offline, nullptr);
  std::string t0, t1;
  ASSERT_TRUE(AddSubscriber(offline, &subs[0], t0));
  ASSERT_TRUE(AddSubscriber(offline, &subs[1], t1));
  // A throws on the replayed row: it is still logged, B still receives 7, and the replay list
  // keeps only B.
  subs[0].action = [] { throw std::runtime_error("replay"); };
  TBlockRT row;
  row.CumVolume = 7;
  DispatchBlockOffline(offline, row);
  EXPECT_EQ(log, (V{"A", "B"}));
  EXPECT_EQ(subs[1].lastVolume, 7);
  EXPECT_EQ(offline->SubscriberCount(), 1u);

  // On the live list C removes itself while handling a quote; D is still reached and takes the Ask
  // of 12 as its value.
  Subscribe(2);
  Subscribe(3);
  subs[2].action = [&] { Unsubscribe(2); };
  log.clear();
  TBlockBA q;
  q.Ask = 12;
  DispatchBlockBA(list(), q);
  EXPECT_EQ(log, (V{"C", "D"}));
  EXPECT_EQ(subs[3].lastVolume, 12);
  EXPECT_EQ(list()->SubscriberCount(), 1u);
}

// Null lists, slots past the end and negative indices deliver nothing; AddSubscriber refuses a
// null list or a null subscriber and leaves the token empty.
TEST_F(FanOut, InactiveOrMissingSlotsDeliverNothing) {
  TBlockRT rec;
  DispatchBlockRT(nullptr, rec);
  DispatchBlockRT(RTItems.DispatcherAt(5), rec);
  DispatchBlockRT(RTItems.DispatcherAt(-1), rec);
  std::string token;
  EXPECT_FALSE(AddSubscriber(nullptr, &subs[0], token));
  EXPECT_FALSE(AddSubscriber(list(), nullptr, token));
  EXPECT_TRUE(token.empty());
  SubscribeSymbol(7);  // no such slot: nothing happens
  // The single symbol gives one slot, and the out-of-range subscribe does not grow the vector.
  EXPECT_EQ(RTItems.Dispatchers.size(), 1u);
}

TEST_F(FanOut, TokensCountUpWithinAListAndAreNeverReusedAcrossResets) {
  Subscribe(0);
  Subscribe(1);
  Subscribe(2);
  // Tokens read tok_<n>: rfind at position 0 checks the prefix and stoll parses the rest, so tok_7
  // gives 7.
  auto number = [](const std::string& t) {
    EXPECT_EQ(t.rfind("tok_", 0), 0u) << t;
    return std::stoll(t.substr(4));
  };
  EXPECT_EQ(number(subs[1].token), number(subs[0].token) + 1);
  EXPECT_EQ(number(subs[2].token), number(subs[1].token) + 1);
  EXPECT_EQ(list()->LastToken, number(subs[2].token));

  std::set<std::string> seen{subs[0].token, subs[1].token, subs[2].token};
  const std::string oldToken = subs[0].token;
  // Each round resets and resubscribes D; the set proves no round hands out a token seen before,
  // and A's old token must not remove D.
  for (int round = 0; round < 3; ++round) {
    ResetRTItems();
    SubscribeSymbol(0);
    Subscribe(3);
    EXPECT_TRUE(seen.insert(subs[3].token).second) << subs[3].token;
    // A token from before the reset must not remove the new subscriber.
    RemoveSubscriber(list(), oldToken);
    EXPECT_EQ(list()->SubscriberCount(), 1u);
  }
}

// Empty, unknown and null-list removals change nothing; removing A twice acts once, so only B
// receives the trade.
TEST_F(FanOut, RemoveWithEmptyUnknownOrRemovedTokenDoesNothing) {
  Subscribe(0);
  Subscribe(1);
  RemoveSubscriber(list(), "");
  RemoveSubscriber(list(), "tok_999999999");
  RemoveSubscriber(nullptr, subs[0].token);
  EXPECT_EQ(list()->SubscriberCount(), 2u);
  Unsubscribe(0);
  Unsubscribe(0);
  EXPECT_EQ(Trade(1), (V{"B"}));
}

// The same recorder subscribed twice is two entries: each has its own token and its own delivery,
// and removing one leaves the other.
TEST_F(FanOut, TheSameSubscriberTwiceGetsTwoTokensAndTwoDeliveries) {
  Subscribe(0);
  std::string second;
  ASSERT_TRUE(AddSubscriber(list(), &subs[0], second));
  EXPECT_NE(second, subs[0].token);
  EXPECT_EQ(Trade(1), (V{"A", "A"}));
  RemoveSubscriber(list(), second);
  EXPECT_EQ(Trade(2), (V{"A"}));
}

// A's action removes C, then runs a nested walk on the same list: that walk logs A and B, the
// outer walk goes on to B, and C, removed before either reached it, gets nothing.
TEST_F(FanOut, NestedFanOutOnTheSameListDeliversToEachOnce) {
  Subscribe(0);
  Subscribe(1);
  Subscribe(2);
  bool nested = false;
  subs[0].action = [&] {
    if (nested) return;
    nested = true;
    Unsubscribe(2);
    TBlockRT other;
    DispatchBlockRT(list(), other);
  };
  EXPECT_EQ(Trade(1), (V{"A", "A", "B", "B"}));
  EXPECT_EQ(list()->Size(), 2u);  // compacted once the outer walk ended
}

// --- slots and requests ---------------------------------------------------------------

struct Requests {
  // Each hook records its call as text; the lambdas capture this, so the destructor clears the
  // hooks before the object goes away.
  std::vector<std::string> calls;
  Requests() {
    SetIBSymbolRequest([this](const std::string& sym, const std::string& exch, const std::string& exp,
                              const std::string& cur, const std::string& mult, std::int32_t qty, std::int32_t price,
                              std::uint8_t sec, std::int32_t id) {
      // Fields are joined as symbol/exchange/expiry/currency/multiplier/qty/price/sec/id; in these
      // tests qty and price come out 0 and id is the slot the symbol occupies.
      calls.push_back("IB " + sym + "/" + exch + "/" + exp + "/" + cur + "/" + mult + "/" + std::to_string(qty) +
                      "/" + std::to_string(price) + "/" + std::to_string(sec) + "/" + std::to_string(id));
    });
    SetVisualTraderSymbolRequest([this](const std::string& c) { calls.push_back("VT " + c); });
    SetIWSymbolRequest([this](const std::string& c) { calls.push_back("IW " + c); });
  }
  ~Requests() {
    SetIBSymbolRequest(nullptr);
    SetVisualTraderSymbolRequest(nullptr);
    SetIWSymbolRequest(nullptr);
  }
};

class Slots : public ::testing::Test {
 protected:
  // Three symbols differ where tests look: S1 has no IW item name, S0 has ReqToIB 0 so a rebuild
  // leaves it out, and bar sizes 10+i, 20+i, 30+i tie each slot's bars to its symbol.
  void SetUp() override {
    ClearSymbolMaster();
    for (int i = 0; i < 3; ++i) {
      TRecSymbol s;
      s.CodDB = "S" + std::to_string(i);
      s.LinkIB = "IB" + std::to_string(i);
      s.MercIB = "EUREX";
      s.ScadIB = "202612";
      s.CurIB = "EUR";
      s.Multiplier = "25";
      s.SecIB = 2;
      s.LinkVisualTrader = "VT" + std::to_string(i);
      s.LinkWeBank = i == 1 ? "" : "W" + std::to_string(i);
      s.ReqToIB = i == 0 ? 0 : 1;
      s.BarreTT = 10 + i;
      s.BarreA = 20 + i;
      s.BarreB = 30 + i;
      SymbolMaster.push_back(s);
    }
  }
};

// Whatever the source, the reset sizes every per-slot vector to the master's 3 symbols and leaves
// slot 0 without a list; only VisualTrader and IWT3Open fill Items, IW keeping S1's empty name in
// place.
TEST_F(Slots, ResetSizesTheSetAndNamesItemsBySource) {
  struct Case {
    TActiveSource source;
    std::vector<std::string> items;
  };
  for (const Case& c : {Case{TActiveSource::None, {}}, Case{TActiveSource::IB, {}}, Case{TActiveSource::VisualTrader, {"VT0", "VT1", "VT2"}}, Case{TActiveSource::IWT3Open, {"W0", "", "W2"}}}) {
    ActiveSource = c.source;
    RTItems.Count = 5;
    ResetRTItems();
    EXPECT_EQ(RTItems.Items, c.items) << static_cast<int>(c.source);
    EXPECT_EQ(RTItems.BlockRT.size(), 3u);
    EXPECT_EQ(RTItems.BlockBA.size(), 3u);
    EXPECT_EQ(RTItems.Symbols.size(), 3u);
    EXPECT_EQ(RTItems.Dispatchers.size(), 3u);
    EXPECT_EQ(RTItems.Count, 5);  // the reset leaves the recorder's count alone
    EXPECT_EQ(RTItems.DispatcherAt(0), nullptr);
  }
  ResetOfflineItems();
  EXPECT_TRUE(OfflineItems.Items.empty());
  EXPECT_EQ(OfflineItems.Dispatchers.size(), 3u);
}

// Two subscribes of slot 2 send at most one request, to the active source only; the record is
// refilled from the master, so the leftover 99 reads 0, and slot 1 stays without a list.
TEST_F(Slots, SubscribeActivatesOnceAndRequestsFromTheActiveSource) {
  struct Case {
    TActiveSource source;
    std::string request;
  };
  for (const Case& c : {Case{TActiveSource::None, ""}, Case{TActiveSource::IB, "IB IB2/EUREX/202612/EUR/25/0/0/2/2"}, Case{TActiveSource::VisualTrader, "VT VT2"},
                        Case{TActiveSource::IWT3Open, "IW W2"}}) {
    Requests req;
    ActiveSource = c.source;
    ResetRTItems();
    RTItems.BlockRT[2].CumVolume = 99;  // leftovers of an earlier life of the slot
    SubscribeSymbol(2);
    SubscribeSymbol(2);
    EXPECT_EQ(req.calls.size(), c.request.empty() ? 0u : 1u) << static_cast<int>(c.source);
    // Checking that calls is not empty keeps a failed count check from indexing an empty vector.
    if (!c.request.empty() && !req.calls.empty()) {
      EXPECT_EQ(req.calls[0], c.request);
    }
    ASSERT_NE(RTItems.DispatcherAt(2), nullptr);
    EXPECT_EQ(RTItems.Symbols[2].Subscribed, 1);
    EXPECT_EQ(RTItems.Symbols[2].CodDB, "S2");
    const TBlockRT& rt = RTItems.BlockRT[2];
    EXPECT_EQ(rt.CodDB, "S2");
    EXPECT_EQ(rt.LinkIB, "IB2");
    EXPECT_EQ(rt.CumVolume, 0);
    EXPECT_EQ(rt.Bars[0].BarSize, 12);
    EXPECT_EQ(rt.Bars[1].BarSize, 22);
    EXPECT_EQ(rt.Bars[2].BarSize, 32);
    EXPECT_EQ(RTItems.BlockBA[2].CodDB, "S2");
    EXPECT_EQ(RTItems.DispatcherAt(1), nullptr);
  }
}

// Removing the last subscriber does not release the slot: Subscribed stays 1 and the list remains.
TEST_F(Slots, RemovingTheLastSubscriberKeepsTheSlotActive) {
  ResetRTItems();
  SubscribeSymbol(1);
  Recorder r;
  std::string token;
  ASSERT_TRUE(AddSubscriber(RTItems.DispatcherAt(1), &r, token));
  RemoveSubscriber(RTItems.DispatcherAt(1), token);
  EXPECT_EQ(RTItems.Symbols[1].Subscribed, 1);
  EXPECT_NE(RTItems.DispatcherAt(1), nullptr);
}

// The offline set fills records from the master like the live one (bar size 21 for slot 1), yet
// calls no request hook even with IB active.
TEST_F(Slots, OfflineSubscriptionSendsNoRequest) {
  Requests req;
  ActiveSource = TActiveSource::IB;
  ResetOfflineItems();
  SubscribeSymbolOffline(1);
  EXPECT_TRUE(req.calls.empty());
  EXPECT_EQ(OfflineItems.Symbols[1].Subscribed, 1);
  EXPECT_EQ(OfflineItems.BlockRT[1].Bars[1].BarSize, 21);
}

// In recorder mode only symbols with ReqToIB set are kept, packed into slots from 0, and each
// request carries the new slot, so S1 asks with id 0; rebuilt slots have a list but Subscribed 0.
TEST_F(Slots, RebuildNumbersTheRecordedSymbolsFromZero) {
  struct Case {
    TActiveSource source;
    std::vector<std::string> items;
    std::vector<std::string> requests;
    std::vector<std::string> codes;
  };
  const Case cases[] = {
      {TActiveSource::IB, {}, {"IB IB1/EUREX/202612/EUR/25/0/0/2/0", "IB IB2/EUREX/202612/EUR/25/0/0/2/1"}, {"S1", "S2"}},
      {TActiveSource::VisualTrader, {"VT1", "VT2"}, {"VT VT1", "VT VT2"}, {"S1", "S2"}},
      {TActiveSource::IWT3Open, {"W2"}, {"IW W2"}, {"S2"}},  // IW skips an entry without item name
  };
  for (const Case& c : cases) {
    Requests req;
    ProgramMode = TProgramMode::Recorder;
    ActiveSource = c.source;
    RebuildSubscriptions();
    EXPECT_EQ(RTItems.Items, c.items);
    EXPECT_EQ(req.calls, c.requests);
    ASSERT_EQ(RTItems.Count, static_cast<std::int32_t>(c.codes.size()));
    EXPECT_EQ(SubscribedCount, RTItems.Count);
    ASSERT_EQ(RTItems.BlockRT.size(), c.codes.size());
    for (std::size_t i = 0; i < c.codes.size(); ++i) {
      EXPECT_EQ(RTItems.BlockRT[i].CodDB, c.codes[i]);
      EXPECT_NE(RTItems.DispatcherAt(static_cast<std::int32_t>(i)), nullptr);
      EXPECT_EQ(RTItems.Symbols[i].Subscribed, 0);
    }
  }
}

// A chart of a recorded instrument subscribing while the recorder runs: the rebuilt slot
// keeps the store's subscription and the source's counts, and is not requested twice.
TEST_F(Slots, SubscribingARebuiltSlotKeepsItsSubscribersAndRecords) {
  // All three are marked for recording, so after the rebuild slot 1 holds S1 and already has a
  // list before any chart subscribes.
  for (TRecSymbol& s : SymbolMaster) s.ReqToIB = 1;
  ProgramMode = TProgramMode::Recorder;
  ActiveSource = TActiveSource::IB;
  RebuildSubscriptions();
  std::vector<std::string> log;
  Recorder store;
  store.log = &log;
  std::string token;
  ASSERT_TRUE(AddSubscriber(RTItems.DispatcherAt(1), &store, token));
  // A count written after the rebuild; the chart's subscribe must not wipe it.
  RTItems.BlockRT[1].CumVolume = 500;
  const TDispatchData* list = RTItems.DispatcherAt(1);
  // Built only now, so the hooks see just the chart's two subscribes, which must ask for nothing.
  Requests req;
  SubscribeSymbol(1);
  SubscribeSymbol(1);
  EXPECT_TRUE(req.calls.empty());
  EXPECT_EQ(RTItems.DispatcherAt(1), list);
  EXPECT_EQ(RTItems.Symbols[1].Subscribed, 1);
  EXPECT_EQ(RTItems.BlockRT[1].CumVolume, 500);
  DispatchBlockRT(RTItems.DispatcherAt(1), RTItems.BlockRT[1]);
  EXPECT_EQ(store.lastVolume, 500);
}

// With nothing marked for recording the rebuild empties the slot vectors and brings Count from 4
// to 0.
TEST_F(Slots, RebuildWithNothingRecordedLeavesNoStaleCount) {
  for (TRecSymbol& s : SymbolMaster) s.ReqToIB = 0;
  ProgramMode = TProgramMode::Recorder;
  RTItems.Count = 4;
  RebuildSubscriptions();
  EXPECT_EQ(RTItems.Count, 0);
  EXPECT_TRUE(RTItems.BlockRT.empty());
}

}  // namespace
}  // namespace qv
