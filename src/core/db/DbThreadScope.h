#pragma once
// Every thread that talks to the database holds one of these for as long as it does:
// the client library keeps per-thread state that must be set up and released.

namespace qv::db {

// Initialises the client library once per process; safe from any thread.
void InitClientLibrary();

class DbThreadScope {
 public:
  DbThreadScope();
  ~DbThreadScope();
  DbThreadScope(const DbThreadScope&) = delete;
  DbThreadScope& operator=(const DbThreadScope&) = delete;
};

}  // namespace qv::db
