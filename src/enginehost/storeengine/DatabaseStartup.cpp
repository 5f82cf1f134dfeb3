/*
 * Runs the database start-up steps. It copies host and database names from the connection ini into
 * the store, then connects and reads the instrument master, logging each outcome.
 */
#include "storeengine/DatabaseStartup.h"

#include "app/Globals.h"
#include "db/ConnectionSettings.h"
#include "store/TQVDatabase.h"
#include "storeengine/StoreEngineOps.h"
#include "util/Ini.h"
#include "util/Reports.h"

namespace qv {

bool DatabaseStartup::ReadServerSettings(TQVDatabase& store) {
  IniFile ini;
  ini.Load(DbxConnectionsIni);
  const auto host = ini.Get(db::ConnectionSection, "HostName");
  const auto database = ini.Get(db::ConnectionSection, "Database");
  store.Params[1] = host.value_or("");
  store.Params[2] = database.value_or("");
  // The store's methods are set up even when the settings turn out empty.
  InitStoreMethods(store, 0);
  return !store.Params[1].empty() && !store.Params[2].empty();
}

bool DatabaseStartup::OpenDatabase(TQVDatabase& store) {
  if (!store.ConnectionCreated) return false;
  // An unset Connect entry counts as a failed connection.
  const bool connected = store.Methods.Connect && store.Methods.Connect();
  AddRich(connected ? 1 : 0, connected ? " [OK] Apertura Database..." : " [ERR] Apertura Database...");
  if (!connected) return false;
  // The master is read only after a successful connect.
  const bool read = store.Methods.ReadAnagMySQL && store.Methods.ReadAnagMySQL();
  AddRich(read ? 1 : 0, read ? " [OK] Lettura Anagrafica..." : " [ERR] Lettura Anagrafica...");
  return read;
}

}  // namespace qv
