#pragma once
// The main window's start-up steps that open the market-data database.

namespace qv {

class TQVDatabase;

class DatabaseStartup {
 public:
  // The database part of the main window's ReadServerSettings: "HostName" and "Database"
  // of [MySQLCnn] in DbxConnectionsIni into the store's Params[1] and Params[2], then
  // InitStoreMethods(store, 0). False when either key is missing or empty.
  static bool ReadServerSettings(TQVDatabase& store);
  // Connects the store and reads the instrument master, logging each step. Does nothing
  // and returns false when the store's connection objects were not created.
  static bool OpenDatabase(TQVDatabase& store);
};

}  // namespace qv
