#pragma once
// The bare read that the store's benchmarks measure against: the client library alone,
// one prepared statement with its values bound as the store binds them, every row fetched
// into plain variables. The SELECT must read the columns Tipo, Volume, Data, Prezzo.

#include <benchmark/benchmark.h>
#include <mysql.h>

#include <chrono>
#include <cstring>
#include <stdexcept>
#include <string>

#include "db/ConnectionSettings.h"
#include "store/HistoryRequest.h"

namespace qvbench {

// The rows fetched; priceSum gets the sum of Prezzo (so the loop is not optimised away).
// Throws std::runtime_error when the server refuses.
inline long BareFetch(const qv::db::ConnectionSettings& s, const qv::HistorySelect& sel, double& priceSum) {
  MYSQL* m = mysql_init(nullptr);
  if (!mysql_real_connect(m, s.host.c_str(), s.user.c_str(), s.password.c_str(), s.database.c_str(), s.port, nullptr,
                          0)) {
    const std::string error = mysql_error(m);
    mysql_close(m);
    throw std::runtime_error(error);
  }
  MYSQL_STMT* st = mysql_stmt_init(m);
  mysql_stmt_prepare(st, sel.sql.data(), sel.sql.size());
  MYSQL_BIND params[8];
  std::memset(params, 0, sizeof params);
  unsigned long codeLen = sel.code.size();
  double dates[7] = {};
  params[0].buffer_type = MYSQL_TYPE_STRING;
  params[0].buffer = const_cast<char*>(sel.code.data());
  params[0].buffer_length = codeLen;
  params[0].length = &codeLen;
  for (std::size_t k = 0; k < sel.dates.size() && k < 7; ++k) {
    dates[k] = sel.dates[k];
    params[k + 1].buffer_type = MYSQL_TYPE_DOUBLE;
    params[k + 1].buffer = &dates[k];
  }
  mysql_stmt_bind_param(st, params);
  if (mysql_stmt_execute(st) != 0) {
    const std::string error = mysql_stmt_error(st);
    mysql_stmt_close(st);
    mysql_close(m);
    throw std::runtime_error(error);
  }
  long long tipo = 0, volume = 0;
  double data = 0, prezzo = 0;
  MYSQL_BIND out[4];
  std::memset(out, 0, sizeof out);
  out[0].buffer_type = MYSQL_TYPE_LONGLONG;
  out[0].buffer = &tipo;
  out[1].buffer_type = MYSQL_TYPE_LONGLONG;
  out[1].buffer = &volume;
  out[2].buffer_type = MYSQL_TYPE_DOUBLE;
  out[2].buffer = &data;
  out[3].buffer_type = MYSQL_TYPE_DOUBLE;
  out[3].buffer = &prezzo;
  mysql_stmt_bind_result(st, out);
  double sum = 0;
  long rows = 0;
  while (mysql_stmt_fetch(st) == 0) {
    sum += prezzo;
    ++rows;
  }
  mysql_stmt_close(st);
  mysql_close(m);
  priceSum += sum;
  return rows;
}

// One bare fetch timed as the iteration of state: its seconds, or -1 after SkipWithError
// when the server refused or fewer or more than expectedRows came. priceSum as above.
inline double TimedBareFetch(benchmark::State& state, const qv::db::ConnectionSettings& s, const qv::HistorySelect& sel,
                             long expectedRows, double& priceSum) {
  const auto start = std::chrono::steady_clock::now();
  double sum = 0;
  long rows = 0;
  try {
    rows = BareFetch(s, sel, sum);
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return -1;
  }
  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  state.SetIterationTime(secs);
  if (rows != expectedRows) {
    state.SkipWithError("bare fetch did not read every row");
    return -1;
  }
  priceSum += sum;
  return secs;
}

}  // namespace qvbench
