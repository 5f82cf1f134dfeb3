#pragma once
// The store's operation table: the rest of the program reaches the store through these
// entries, numbered as the store's table numbers them. InitMethods(0) fills the store's
// own, InitStoreMethods of the engine host the exports and rebuilds (5 to 10); an
// empty entry is an operation the store does not offer (yet).

#include <functional>
#include <string>

#include "MarketRecords.h"

namespace qv {

struct TStoreMethods {
  std::function<bool()> Connect;        // 1
  std::function<bool()> IsReady;        // 2
  std::function<bool()> ReadAnagMySQL;  // 3
  // 4: Symbol, Isto, DateFrom, DateTo, BarreA, BarreB, BarreTT, BarreD
  std::function<bool(const TRecSymbol&, bool, DateTime, DateTime, bool, bool, bool, bool)> DeleteHistory;
  // 5: Symbol, Isto, Day, BarreA, BarreB, BarreTT, Daily, var Empty
  std::function<bool(const TRecSymbol&, bool, DateTime, bool, bool, bool, bool, bool&)> InsertIstoMySQL;
  // 6: Symbol, var Empty, DateFrom, DateTo
  std::function<bool(const TRecSymbol&, bool&, DateTime, DateTime)> InsertDailyFromIsto;
  // 7: Code, Isto, DateFrom, DateTo, BarreA, BarreB, BarreD, var Empty
  std::function<bool(const std::string&, bool, DateTime, DateTime, bool, bool, bool, bool&)> CreateFilesFromDBHistory;
  // 8: Code, Isto, DateFrom, DateTo, BarreA, BarreB, BarreD, var Nothing
  std::function<bool(const std::string&, bool, DateTime, DateTime, bool, bool, bool, bool&)> ExportHistoryLines;
  // 9: Code, var Empty, DateFrom, DateTo, ToFtpDir
  std::function<bool(const std::string&, bool&, DateTime, DateTime, bool)> CreateFileFromDBRealtime;
  // 10: Symbol, var Empty, DateFrom, DateTo, ToFtpDir
  std::function<bool(const TRecSymbol&, bool&, DateTime, DateTime, bool)> CreateLogFromDBRealtime;
  // 11: Code, Volume, Data, Open, High, Low, Close, VSI, X1..X4, Volume2, vWap, vWap2, Isto, BarreA, BarreB, BarreD
  std::function<bool(const std::string&, Volume, DateTime, double, double, double, double, double, double, double,
                     double, double, Volume, double, double, bool, bool, bool, bool)>
      InsertHistoryRow;
  std::function<DateTime(const std::string& code, const std::string& table)> GetOlderDateFromSymbol;  // 12
  // 13: Code, Tipo, Data, Price, Volume
  std::function<bool(const std::string&, int, DateTime, double, Volume)> InsertRealtimeRow;
  std::function<bool(const std::string& code, DateTime from, DateTime to)> DeleteRealtime;  // 14
  std::function<void(TBlockRT)> RecordTick;                                                // 15
  std::function<void(TBlockRT, int series)> RecordBars;                                    // 16
  std::function<void(TBlockRT, int series)> RecordExtraBar;                                // 17
  std::function<void(TBlockBA)> RecordBidAsk;                                              // 18
  // 19: Column, ColumnType, Table, var ErrorText
  std::function<bool(const std::string&, const std::string&, const std::string&, std::string&)> AddColumn;
  // 20: Column, Table, var ErrorText
  std::function<bool(const std::string&, const std::string&, std::string&)> DropColumn;
};

}  // namespace qv
