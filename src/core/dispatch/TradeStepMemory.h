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
// the step hands it: no write waits on the per-record path, and what a kill may lose is what
// still waited for that thread. What a day held belongs to that day: entries of a day long
// gone are not read back, and the step settles an earlier day at its next record.
//
// GUI thread only, as the trade step, but for the writer's thread inside.

#include <cstddef>
#include <functional>
#include <string>

#include "MarketRecords.h"
#include "TradeStep.h"

namespace qv {

// The slot of instrument `code` leaves the live set: its step is kept for the instrument's
// next slot and written.
void RememberTradeStep(const std::string& code, const TTradeStep& step);
// The live step of `code` changed: its copy goes to the file (the writer's thread writes it).
void SaveTradeStep(const std::string& code, const TTradeStep& step);
// A fresh slot of `code` takes what is kept for it (from the file at the first call after a
// start). False when nothing was kept. Records held that the store holds already (it moved
// past them while the file could not be written) are not held again: nothing is taken then.
bool RestoreTradeStep(const std::string& code, TTradeStep& step);
// Returns once everything saved so far is written, or failed (a stop, the tests).
void WaitTradeStepMemory();
// Forgets everything kept, as at the program's start: the writer ends once it wrote what
// waits, the file's lock is released, and the file is read again at the next restore.
void ResetTradeStepMemory();
// The number of instruments something is kept for, besides the live slots.
std::size_t TradeStepKept();
// Said on the GUI thread when the memory cannot be written, or another program holds it:
// what failed, in the program's words. Traced too, once while the cause lasts.
void ReportTradeStepMemoryFailures();

// Whether the store holds a trade of `code` at or after `since`: installed by the store
// while it is connected; without it held records are taken back as the file has them.
using TStoredTradeCheck = std::function<bool(const std::string& code, DateTime since)>;
void SetStoredTradeCheck(TStoredTradeCheck check);
const TStoredTradeCheck& InstalledStoredTradeCheck();
// Shown where a trader looks (the shell's box): the memory cannot be written or read.
using TStepMemoryFailureHandler = std::function<void(const std::string& text)>;
void SetStepMemoryFailureHandler(TStepMemoryFailureHandler handler);
const TStepMemoryFailureHandler& InstalledStepMemoryFailureHandler();

}  // namespace qv
