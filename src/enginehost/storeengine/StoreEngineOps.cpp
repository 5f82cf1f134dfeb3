/*
 * Fills the store's operation table. After the store's own InitMethods, kind 0 replaces six
 * entries with lambdas that forward to the rebuild and export functions, passing this store first.
 */
#include "storeengine/StoreEngineOps.h"

#include "store/TQVDatabase.h"

namespace qv {

void InitStoreMethods(TQVDatabase& store, std::uint8_t kind) {
  store.InitMethods(kind);
  // Other kinds keep only what InitMethods set.
  if (kind != 0) return;
  TStoreMethods& m = store.Methods;
  // The lambdas hold a pointer to this store object. Any copy of Methods still calls into it, so
  // the store must outlive every copy.
  TQVDatabase* s = &store;
  m.InsertIstoMySQL = [s](const TRecSymbol& symbol, bool isto, DateTime day, bool a, bool b, bool tt, bool d,
                          bool& empty) { return InsertIstoMySQL(*s, symbol, isto, day, a, b, tt, d, empty); };
  m.InsertDailyFromIsto = [s](const TRecSymbol& symbol, bool& empty, DateTime from, DateTime to) {
    return InsertDailyFromIsto(*s, symbol, empty, from, to);
  };
  m.CreateFilesFromDBHistory = [s](const std::string& code, bool isto, DateTime from, DateTime to, bool a, bool b,
                                   bool d, bool& empty) {
    return CreateFilesFromDBHistory(*s, code, isto, from, to, a, b, d, empty);
  };
  m.ExportHistoryLines = [s](const std::string& code, bool isto, DateTime from, DateTime to, bool a, bool b, bool d,
                             bool& nothing) { return ExportHistoryLines(*s, code, isto, from, to, a, b, d, nothing); };
  m.CreateFileFromDBRealtime = [s](const std::string& code, bool& empty, DateTime from, DateTime to, bool toFtp) {
    return CreateFileFromDBRealtime(*s, code, empty, from, to, toFtp);
  };
  m.CreateLogFromDBRealtime = [s](const TRecSymbol& symbol, bool& empty, DateTime from, DateTime to, bool toFtp) {
    return CreateLogFromDBRealtime(*s, symbol, empty, from, to, toFtp);
  };
}

}  // namespace qv
