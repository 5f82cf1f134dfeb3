#pragma once
// The store's operations that run the engine over stored rows, with the exports beside
// them: entries 5 to 10 of the store's operation table. Each call opens a connection of
// its own with the store's settings, so it may run on any thread; results go to the
// status message, the log window and the trace.

#include <cstdint>
#include <string>

#include "MarketRecords.h"

namespace qv {

class TQVDatabase;

// InitMethods(kind) of the store, and for kind 0 (MySQL) the entries below as well.
void InitStoreMethods(TQVDatabase& store, std::uint8_t kind);

// Rebuilds (StoreRebuild.cpp).
bool InsertIstoMySQL(TQVDatabase& store, const TRecSymbol& symbol, bool isto, DateTime day, bool barreA,
                     bool barreB, bool barreTT, bool daily, bool& empty);                               // entry 5
bool InsertDailyFromIsto(TQVDatabase& store, const TRecSymbol& symbol, bool& empty, DateTime dateFrom,
                         DateTime dateTo);                                                               // entry 6
// Exports (StoreExports.cpp).
bool CreateFilesFromDBHistory(TQVDatabase& store, const std::string& code, bool isto, DateTime dateFrom,
                              DateTime dateTo, bool barreA, bool barreB, bool barreD, bool& empty);      // entry 7
bool ExportHistoryLines(TQVDatabase& store, const std::string& code, bool isto, DateTime dateFrom,
                        DateTime dateTo, bool barreA, bool barreB, bool barreD, bool& nothing);          // entry 8
bool CreateFileFromDBRealtime(TQVDatabase& store, const std::string& code, bool& empty, DateTime dateFrom,
                              DateTime dateTo, bool toFtpDir);                                           // entry 9
bool CreateLogFromDBRealtime(TQVDatabase& store, const TRecSymbol& symbol, bool& empty, DateTime dateFrom,
                             DateTime dateTo, bool toFtpDir);                                            // entry 10

}  // namespace qv
