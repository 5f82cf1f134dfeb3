#pragma once
// What the store and chart benchmarks share: the test server check, one day of generated
// trades, the line charts' instrument and the global store on the throwaway database.

#include <iostream>
#include <string>

#include "MarketRecords.h"
#include "db/Connection.h"
#include "store/TQVDatabase.h"
#include "support/TestDatabase.h"

namespace qvbench {

// False, with the reason on stderr, when scripts/bench did not point at a test server.
inline bool HasTestServer(const char* bench) {
  if (qvtest::TestServer()) return true;
  std::cerr << bench << ": QV_TEST_DB_HOST not set (run it through scripts/bench)\n";
  return false;
}

// rows REALTIME rows of code in one transaction, 1,000 a statement, spread over half of
// day from 09:00, prices 5000 + (k % 400) x 0.25; row k of kind tipo(k), volume volume(k).
// rows is a multiple of 1,000.
template <class Tipo, class Volume>
void InsertTrades(qv::db::Connection& c, const char* code, double day, int rows, Tipo tipo, Volume volume) {
  constexpr int Chunk = 1000;
  std::string sql = "INSERT INTO REALTIME (CodIB,Tipo,Data,Prezzo,Volume) VALUES (?,?,?,?,?)";
  for (int k = 1; k < Chunk; ++k) sql += ",(?,?,?,?,?)";
  qv::db::Statement st = c.Prepare(sql);
  c.Execute("START TRANSACTION");
  for (int start = 0; start < rows; start += Chunk) {
    for (int k = start; k < start + Chunk; ++k) {
      const std::size_t p = static_cast<std::size_t>(k - start) * 5;
      st.BindText(p, code).BindInt(p + 1, tipo(k));
      st.BindFloat(p + 2, day + 0.375 + k * (0.5 / rows)).BindFloat(p + 3, 5000 + (k % 400) * 0.25).BindInt(p + 4, volume(k));
    }
    st.Execute();
  }
  c.Execute("COMMIT");
}

// The line chart benchmarks' future.
inline qv::TRecSymbol LineSymbol(const char* code) {
  qv::TRecSymbol s;
  s.CodDB = code;
  s.BlockTrade = 100000;
  s.BarreA = 200;
  s.BarreB = 500;
  s.BarreTT = 50;
  s.DecayMM = 0.1;
  s.DecayPress = 6;
  s.BarreMM = 20;
  s.SecIndVolumi = 3;
  s.PressBook = 100;
  s.Overshooting = 1.5;
  s.NumDecimali = 2;
  return s;
}

// The program's global store on db; DropStore deletes it.
inline void OpenStore(const qvtest::TestDatabase& db) {
  qv::Store = new qv::TQVDatabase();
  qv::Store->UseConnectionSettings(db.Settings());
}

inline void DropStore() {
  delete qv::Store;
  qv::Store = nullptr;
}

}  // namespace qvbench
