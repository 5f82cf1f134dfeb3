#pragma once
// A throwaway database on the test server: created with a unique name, loaded with the
// project's schema, dropped at the end. The server's coordinates come from the
// QV_TEST_DB_* variables; without QV_TEST_DB_HOST the tests that need it skip (or fail,
// see RequireServers.h). Also used by the benchmarks (no GoogleTest needed):
//
//   QV_SKIP_WITHOUT_TEST_DB();
//   qvtest::TestDatabase db;
//   db.Execute("INSERT INTO ...");
//   qv::db::Connection c; c.Open(db.Settings());

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "support/RequireServers.h"
#include "db/Connection.h"
#include "db/ConnectionSettings.h"

namespace qvtest {

inline std::string EnvOr(const char* name, const char* def = "") {
  const char* v = std::getenv(name);
  return v ? v : def;
}

// The test server without a database chosen; nullopt when QV_TEST_DB_HOST is unset.
inline std::optional<qv::db::ConnectionSettings> TestServer() {
  if (EnvOr("QV_TEST_DB_HOST").empty()) return std::nullopt;
  qv::db::ConnectionSettings s;
  s.host = EnvOr("QV_TEST_DB_HOST");
  s.port = static_cast<unsigned>(std::stoul(EnvOr("QV_TEST_DB_PORT", "3306")));
  s.user = EnvOr("QV_TEST_DB_USER", "root");
  s.password = EnvOr("QV_TEST_DB_PASSWORD");
  return s;
}

// In a GoogleTest test.
#define QV_SKIP_WITHOUT_TEST_DB() \
  if (!::qvtest::TestServer()) QV_SKIP_OR_FAIL("QV_TEST_DB_HOST not set")

// In a GoogleTest test: var is a std::unique_ptr to a new TestDatabase.
#define QV_REQUIRE_DB(var)    \
  QV_SKIP_WITHOUT_TEST_DB(); \
  auto var = std::make_unique<::qvtest::TestDatabase>()

// The statements of an SQL file: "--" comment lines dropped, split at ";".
inline std::vector<std::string> SqlStatements(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::string line, text;
  while (std::getline(in, line)) {
    const auto first = line.find_first_not_of(" \t\r");
    if (first != std::string::npos && line.compare(first, 2, "--") == 0) continue;
    text += line + "\n";
  }
  std::vector<std::string> out;
  std::stringstream ss(text);
  std::string stmt;
  while (std::getline(ss, stmt, ';'))
    if (stmt.find_first_not_of(" \t\r\n") != std::string::npos) out.push_back(stmt);
  return out;
}

class TestDatabase {
 public:
  // Creates the database and loads QV_SCHEMA_SQL (when set) into it. Throws on failure.
  TestDatabase() {
    auto server = TestServer();
    if (!server) throw std::runtime_error("QV_TEST_DB_HOST not set");
    static std::atomic<int> counter{0};
    name_ = "qvt_" + std::to_string(::getpid()) + "_" + std::to_string(counter++) + "_" +
            std::to_string(std::chrono::steady_clock::now().time_since_epoch().count() % 1000000);
    admin_.Open(*server);
    admin_.Execute("CREATE DATABASE " + name_ + " CHARACTER SET utf8mb4");
    settings_ = *server;
    settings_.database = name_;
    admin_.Execute("USE " + name_);
    const std::string schema = EnvOr("QV_SCHEMA_SQL");
    if (!schema.empty())
      for (const std::string& s : SqlStatements(schema)) admin_.Execute(s);
  }
  ~TestDatabase() {
    try {
      Execute("DROP DATABASE IF EXISTS " + name_);
    } catch (const std::exception& e) {
      std::cerr << "dropping " << name_ << ": " << e.what() << "\n";
    }
  }
  TestDatabase(const TestDatabase&) = delete;
  TestDatabase& operator=(const TestDatabase&) = delete;

  const std::string& Name() const { return name_; }
  // Coordinates of this database, for the code under test.
  const qv::db::ConnectionSettings& Settings() const { return settings_; }
  // Runs one statement in this database; opens the set-up connection again when the
  // server was restarted meanwhile.
  void Execute(std::string_view sql) {
    try {
      admin_.Execute(sql);
    } catch (const qv::db::DbError& e) {
      if (!e.ConnectionLost()) throw;
      Reopen();
      admin_.Execute(sql);
    }
  }
  // A single number from a query without parameters (-1 without rows); opens a fresh
  // connection each time, so it works across server restarts.
  std::int64_t Number(const std::string& sql) const {
    qv::db::Connection c;
    c.Open(settings_);
    qv::db::Statement st = c.Prepare(sql);
    qv::db::Result r = st.Query();
    std::int64_t v = r.Next() ? r.Int(0) : -1;
    while (r.Next()) {
    }
    return v;
  }
  // The set-up connection (USE'd on this database), for statements with parameters.
  qv::db::Connection& Admin() { return admin_; }
  void Reopen() {
    admin_.Close();
    admin_.Open(settings_);
  }

 private:
  std::string name_;
  qv::db::ConnectionSettings settings_;
  qv::db::Connection admin_;
};

}  // namespace qvtest
