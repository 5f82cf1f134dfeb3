#pragma once
// What the live trade step knows of an instrument outlives the slot that held it: the day it
// judges with the level the source stood at, the prints it refused, and a first trade it
// holds with the records after it. A reset of the live set (a reconnect, a new list of
// subscriptions) hands it to the instrument's next slot, and the file
// "QVSettings/QVTradeStep.ini" keeps it through a stop, a crash and the next start, so that
// the first record after them is judged as if the program had never stopped.
//
// The memory belongs to one program: the first to read the file locks it for its whole run
// ("QVTradeStep.lock" beside it); another program started from the same folder reads and
// writes none of it and is told so. The file is written by a thread of its own from copies
// the step hands it (TradeStepWriter.h): no write waits on the per-record path, and what a
// kill may lose is what still waited for that thread. What a day held belongs to that day:
// entries of a day more than a week before the newest day the program lived are not read
// back, a day ahead of the clock counts for nothing, and the step settles an earlier day at
// its next record.
//
// What the memory cannot tell it does not decide: a file whose last write failed may hold
// records held that were released and stored since; they wait for the store to say whether
// it holds them (asked off the GUI thread, for the records themselves), the records after them
// with them for a while (sources/TradeIntake.h), and where it cannot say, they are set aside
// rather than released twice. What failed, at a write, at the stop or in the file found at a
// start, is said where a trader looks, with the system's words for why.
//
// GUI thread only, as the trade step, but for the writer's thread inside.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "MarketRecords.h"
#include "tradestep/TradeStep.h"

namespace qv {

// The slot of instrument `code` leaves the live set: its step is kept for the instrument's
// next slot and written.
void RememberTradeStep(const std::string& code, const TTradeStep& step);
// The live step of `code` changed: its copy goes to the file (the writer's thread writes it).
void SaveTradeStep(const std::string& code, const TTradeStep& step);
// A fresh slot of `symbol` takes what is kept for it (from the file at the first call after a
// start); an entry an earlier version wrote without its day takes its time's trading day
// from the symbol's sessions. False when nothing was kept.
bool RestoreTradeStep(const TRecSymbol& symbol, TTradeStep& step);
// Whether the store is still to say if it holds the records held of code that a memory whose
// last write failed brought back: asked (or to be asked once a store is installed), and no
// answer came, not even that it cannot say. The first records after the start wait for it,
// within a bound (sources/TradeIntake.h).
bool AwaitsStoresAnswer(const std::string& code);
// Before the first record a step restored with AwaitsStore judges: whether its held records
// stay held (the store said it does not hold them). False: they must go unheard
// (DropHeldRecords) — the store holds them, or could not say, or did not within the wait, and
// they are set aside, so that none is stored twice; a later answer is traced.
bool TakeStoresAnswer(const std::string& code, TTradeStep& step);
// Returns once everything saved so far is written, or failed (a stop, the tests).
void WaitTradeStepMemory();
// Forgets everything kept, as at the program's start: the writer ends once it wrote what
// waits, what failed is traced, the file's lock is released, and the file is read again at
// the next restore.
void ResetTradeStepMemory();
// The number of instruments something is kept for, besides the live slots.
std::size_t TradeStepKept();
// Said on the GUI thread when the memory cannot be written or read, or another program holds
// it: what failed, in the program's words. Traced too, once while the cause lasts.
void ReportTradeStepMemoryFailures();

// The store's answer to whether it holds a trade.
enum class TStoreAnswer : std::uint8_t { Holds, HoldsNot, Unknown };
// A record held as the store holds it once it went out: a trade of its code at its own time
// (exact), at the day's volume it made. A record on top of a first trade may have gone out
// under a later record that showed that first trade a print, lower by the print: at its time
// and its price, at a lower day's volume (MayBeLower). A record of the same time at another
// volume (one read of a source stamps all its lines with one time) is another record.
struct TStoredTradeKey {
  DateTime Time = 0;
  double Price = 0;
  Volume DayVolume = 0;
  bool MayBeLower = false;
  bool operator==(const TStoredTradeKey&) const = default;
};
// Asks the store, off the GUI thread, whether it holds a trade of `code` as one of `records`
// holds it; answer is called on the GUI thread, Unknown where the store could not say. The
// answer may come at once, inside the call (a question that knows already, or cannot ask), or
// later: a caller asks nothing while it walks what an answer changes. Installed by the store
// while it is connected.
using TStoredTradeQuestion = std::function<void(const std::string& code, std::vector<TStoredTradeKey> records,
                                                std::function<void(TStoreAnswer)> answer)>;
// Installing one asks it at once what the memory waits to know.
void SetStoredTradeQuestion(TStoredTradeQuestion question);
const TStoredTradeQuestion& InstalledStoredTradeQuestion();
// Shown where a trader looks (the shell's box): the memory cannot be written or read.
using TStepMemoryFailureHandler = std::function<void(const std::string& text)>;
void SetStepMemoryFailureHandler(TStepMemoryFailureHandler handler);
const TStepMemoryFailureHandler& InstalledStepMemoryFailureHandler();

}  // namespace qv
