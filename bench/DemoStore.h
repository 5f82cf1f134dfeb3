#pragma once
// The database of scripts/run for the benchmarks that open chart windows: the schema and
// the demo generator's SQL (its path in QV_DEMO_SQL), and the store reading its
// instrument master with the line charts' capacity of a profile.

#include <iostream>
#include <memory>
#include <string>

#include "app/Globals.h"
#include "dispatch/TSubscribeItems.h"
#include "store/TQVDatabase.h"
#include "support/TestDatabase.h"

namespace qvbench {

// nullptr (with the reason on stderr) without QV_DEMO_SQL.
inline std::unique_ptr<qvtest::TestDatabase> DemoDatabase(const char* bench) {
  const std::string demo = qvtest::EnvOr("QV_DEMO_SQL");
  if (demo.empty()) {
    std::cerr << bench << ": QV_DEMO_SQL not set\n";
    return nullptr;
  }
  auto db = std::make_unique<qvtest::TestDatabase>();
  for (const std::string& s : qvtest::SqlStatements(demo)) db->Execute(s);
  return db;
}

// Creates the global store on db and fills the master and the empty subscription sets.
inline bool OpenDemoStore(const qvtest::TestDatabase& db) {
  qv::CurProfile.GMaxLinearData = 50000;
  qv::CurProfile.GSwapLinearData = 10000;
  qv::Store = new qv::TQVDatabase();
  qv::Store->UseConnectionSettings(db.Settings());
  if (!qv::Store->ReadAnagMySQL()) return false;
  qv::ResetRTItems();
  qv::ResetOfflineItems();
  return true;
}

}  // namespace qvbench
