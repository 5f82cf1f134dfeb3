#pragma once
// A throwaway database for one recorder test: created with the schema, dropped at the end.
// Null (the test skips) when QV_TEST_DB_HOST is unset.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>

#include "support/RequireServers.h"
#include "db/Connection.h"

namespace qv::rectest {

inline std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

inline db::ConnectionSettings ServerSettings() {
  db::ConnectionSettings s;
  s.host = Env("QV_TEST_DB_HOST");
  const std::string port = Env("QV_TEST_DB_PORT");
  if (!port.empty()) s.port = static_cast<unsigned>(std::stoul(port));
  s.user = Env("QV_TEST_DB_USER");
  s.password = Env("QV_TEST_DB_PASSWORD");
  return s;
}

// Runs the statements of a .sql file (";" at the end of a line ends a statement).
inline void LoadSql(db::Connection& c, const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::string line, stmt;
  while (std::getline(in, line)) {
    if (line.rfind("--", 0) == 0) continue;
    stmt += line + "\n";
    if (!line.empty() && line.back() == ';') {
      c.Execute(stmt);
      stmt.clear();
    }
  }
}

class TestDatabase {
 public:
  static std::unique_ptr<TestDatabase> Create() {
    if (Env("QV_TEST_DB_HOST").empty()) return nullptr;
    auto t = std::unique_ptr<TestDatabase>(new TestDatabase);
    std::mt19937_64 rng(std::random_device{}());
    t->name_ = "qvrec_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count() % 1000000000) +
               "_" + std::to_string(rng() % 100000);
    db::Connection c;
    c.Open(ServerSettings());
    c.Execute("CREATE DATABASE " + t->name_);
    c.Execute("USE " + t->name_);
    LoadSql(c, Env("QV_SCHEMA_SQL"));
    return t;
  }
  ~TestDatabase() {
    try {
      db::Connection c;
      c.Open(ServerSettings());
      c.Execute("DROP DATABASE IF EXISTS " + name_);
    } catch (...) {
    }
  }
  db::ConnectionSettings Settings() const {
    db::ConnectionSettings s = ServerSettings();
    s.database = name_;
    return s;
  }
  // A single number from a query without parameters; opens a fresh connection each time,
  // so it works across server restarts.
  std::int64_t Number(const std::string& sql) const {
    db::Connection c;
    c.Open(Settings());
    db::Statement st = c.Prepare(sql);
    db::Result r = st.Query();
    std::int64_t v = r.Next() ? r.Int(0) : -1;
    while (r.Next()) {
    }
    return v;
  }

 private:
  TestDatabase() = default;
  std::string name_;
};

#define QV_REQUIRE_DB(var)                                              \
  auto var = ::qv::rectest::TestDatabase::Create();                     \
  if (!var) QV_SKIP_OR_FAIL("QV_TEST_DB_HOST is not set")

}  // namespace qv::rectest
