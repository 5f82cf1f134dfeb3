// Maintenance of the store: deleting a symbol's rows over a date range, inserting single
// rows given by value, adding and dropping columns; and the operation-table entries of
// maintenance.

#include <cctype>
#include <optional>
#include <string_view>
#include <utility>

#include "store/StoreOperations.h"
#include "store/TQVDatabase.h"
#include "util/Reports.h"
#include "util/Text.h"

namespace qv {

using namespace storeops;

namespace {

// The history delete of each table with its log texts.
struct TDeleteStep {
  // The store's statement number, given to TQVDatabase::StatementText; Done and Failed are the log
  // texts that DeleteHistory passes to AddRich.
  int Statement;
  const char* Done;
  const char* Failed;
};
// Statements 6 to 10 each delete one table's rows, bound as code, date from and date to.
constexpr TDeleteStep DeleteIsto{6, "Cancellazione Istogrammi completata", "Errore nella cancellazione degli Istogrammi"};
constexpr TDeleteStep DeleteA{7, "Cancellazione Barre A completata", "Errore nella cancellazione delle Barre A"};
constexpr TDeleteStep DeleteB{8, "Cancellazione Barre B completata", "Errore nella cancellazione delle Barre B"};
constexpr TDeleteStep DeleteTT{9, "Cancellazione Barre TT completata", "Errore nella cancellazione delle Barre TT"};
constexpr TDeleteStep DeleteD{10, "Cancellazione Barre Daily completata", "Errore nella cancellazione delle Barre Daily"};

// Runs the store's statement `number` once on c, its parameters bound by bind.
template <class Bind>
void RunStatement(db::Connection& c, int number, Bind&& bind) {
  // The text is prepared again on each call; no statement is cached.
  db::Statement st = c.Prepare(TQVDatabase::StatementText(number));
  bind(st);
  st.Execute();
}

// The same on a connection of its own.
template <class Bind>
void RunStatement(const db::ConnectionSettings& settings, int number, Bind&& bind) {
  // The connection opens when constructed and closes when the call returns, even when it throws.
  TOwnConnection c(settings);
  RunStatement(*c, number, std::forward<Bind>(bind));
}

// Names that may stand in an ALTER TABLE: a column name of letters, digits and "_", not
// starting with a digit; a type from a short list.
bool IsColumnName(std::string_view s) {
  // An empty name, or one longer than 64 characters, is refused.
  if (s.empty() || s.size() > 64) return false;
  // Only ASCII bytes pass, so a locale that counts accented letters as alphabetic cannot widen the
  // set.
  const auto isAscii = [](char c) { return static_cast<unsigned char>(c) < 128; };
  // The first character must be a letter or "_": "_x1" passes, "1x" does not.
  if (!isAscii(s[0]) || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
  for (char c : s)
    if (!isAscii(c) || !(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  return true;
}

// Returns the type text to put into the ALTER, upper-cased and with the length normalized. For
// example, "varchar(020)" becomes "VARCHAR(020)", its digits "020" give n = 20, and the result is
// "VARCHAR(20)".
std::optional<std::string> ColumnTypeText(std::string_view type) {
  const std::string t = ToUpper(type);
  if (t == "INT" || t == "BIGINT" || t == "DOUBLE") return t;
  constexpr std::string_view open = "VARCHAR(";
  // The size test needs at least one character between the parentheses: "VARCHAR()" has 9
  // characters, fewer than 10, so it is refused.
  if (t.size() < open.size() + 2 || t.compare(0, open.size(), open) != 0 || t.back() != ')') return std::nullopt;
  const std::string digits = t.substr(open.size(), t.size() - open.size() - 1);
  // At most three digits keep stoi in range; the 1 to 255 check then refuses "VARCHAR(0)" and
  // "VARCHAR(256)".
  if (digits.empty() || digits.size() > 3) return std::nullopt;
  for (char c : digits)
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
  const int n = std::stoi(digits);
  if (n < 1 || n > 255) return std::nullopt;
  return "VARCHAR(" + std::to_string(n) + ")";
}

// The statement text of an ALTER TABLE on one of the store's tables, or the reason it is
// refused.
struct TAlterText {
  std::string Sql;
  std::string Error;
};

// The table text is only used to pick an enumerator; the SQL carries TableName of that enumerator.
// The column is checked here, and the caller appends the rest of the clause.
TAlterText AlterTable(const std::string& table, const std::string& column) {
  const std::optional<HistoryTable> t = TableFromName(table);
  if (!t) return {{}, "Tabella non ammessa"};
  if (!IsColumnName(column)) return {{}, "Nome di colonna non valido"};
  return {std::string("ALTER TABLE ") + TableName(*t), {}};
}

// A validation error is thrown so that it takes the same trace, status message and errorText path
// as a server error. The result is true only when Execute returns.
bool RunAlter(const db::ConnectionSettings& settings, const TAlterText& alter, std::string& errorText) {
  try {
    if (!alter.Error.empty()) throw std::invalid_argument(alter.Error);
    TOwnConnection c(settings);
    c->Execute(alter.Sql);
    return true;
  } catch (const std::exception& e) {
    TraceWithTime(std::string(" AddColumn:") + e.what());
    ShowStatusMessage(0, "Errore inserimento colonna");
    errorText = e.what();
    return false;
  }
}

}  // namespace

// Each flag selects one table's delete, in the order histograms, A, B, TT, Daily. Every table runs
// its own statement and gets its own log line. The result is true when at least one delete
// succeeded, and false when no flag is set.
bool TQVDatabase::DeleteHistory(const TRecSymbol& symbol, bool isto, DateTime dateFrom, DateTime dateTo, bool barreA,
                                bool barreB, bool barreTT, bool barreD) {
  const std::pair<bool, const TDeleteStep*> steps[] = {
      {isto, &DeleteIsto}, {barreA, &DeleteA}, {barreB, &DeleteB}, {barreTT, &DeleteTT}, {barreD, &DeleteD}};
  bool any = false;
  std::optional<TOwnConnection> c;
  for (const auto& [set, step] : steps) {
    if (!set) continue;
    try {
      // The connection opens on the first selected table, so with no flags nothing connects. A
      // failure to open is caught like a failed delete.
      if (!c) c.emplace(ConnectionSettings());
      RunStatement(**c, step->Statement,
                   [&](db::Statement& st) { st.BindText(0, symbol.CodDB).BindFloat(1, dateFrom).BindFloat(2, dateTo); });
      AddRich(1, step->Done);
      any = true;
    } catch (const std::exception& e) {
      ShowStatusMessage(0, e.what());
      AddRich(1, step->Failed);
      // After a failure the connection is dropped, and the next selected table opens a fresh one.
      c.reset();  // the next table tries a new connection
    }
  }
  return any;
}

// Statement 12 is bound as code, from and to, on a connection of its own; a failure shows the
// error in the status bar and returns false.
bool TQVDatabase::DeleteRealtime(const std::string& code, DateTime dateFrom, DateTime dateTo) {
  try {
    RunStatement(ConnectionSettings(), 12,
                 [&](db::Statement& st) { st.BindText(0, code).BindFloat(1, dateFrom).BindFloat(2, dateTo); });
    return true;
  } catch (const std::exception& e) {
    ShowStatusMessage(0, e.what());
    return false;
  }
}

// Statement 1 is bound in the order code, tipo, data, price, volume; a failure returns false after
// the status message.
bool TQVDatabase::InsertRealtimeRow(const std::string& code, int tipo, DateTime data, double price, Volume volume) {
  try {
    RunStatement(ConnectionSettings(), 1, [&](db::Statement& st) {
      st.BindText(0, code).BindInt(1, tipo).BindFloat(2, data).BindFloat(3, price).BindInt(4, volume);
    });
    return true;
  } catch (const std::exception& e) {
    ShowStatusMessage(0, e.what());
    return false;
  }
}

bool TQVDatabase::InsertHistoryRow(const std::string& code, Volume volume, DateTime data, double open, double high,
                                   double low, double close, double vsi, double x1, double x2, double x3, double x4,
                                   Volume volume2, double vWap, double vWap2, bool isto, bool barreA, bool barreB,
                                   bool barreD) {
  // Only the first table asked for is written.
  const char* failed = nullptr;
  // The order of precedence is histograms, then A over B, then Daily. For example, barreA and
  // barreD both true run only statement 3. failed is set before each statement, so the catch
  // reports the table being written.
  try {
    if (isto) {
      failed = "Si è verificato un'errore durante l'inserimento degli Istogrammi";
      // Histograms take code, close, data, volume and x1 to x4; open, high and low are not bound.
      RunStatement(ConnectionSettings(), 11, [&](db::Statement& st) {
        st.BindText(0, code).BindFloat(1, close).BindFloat(2, data).BindInt(3, volume);
        st.BindFloat(4, x1).BindFloat(5, x2).BindFloat(6, x3).BindFloat(7, x4);
      });
    } else if (barreA || barreB) {
      failed = barreA ? "Si è verificato un'errore durante l'inserimento delle Barre A"
                      : "Si è verificato un'errore durante l'inserimento delle Barre B";
      // Statement 3 for A or 4 for B, bound the same way: the four prices, data and vsi.
      RunStatement(ConnectionSettings(), barreA ? 3 : 4, [&](db::Statement& st) {
        st.BindText(0, code).BindFloat(1, open).BindFloat(2, high).BindFloat(3, low).BindFloat(4, close);
        st.BindFloat(5, data).BindFloat(6, vsi);
      });
    } else if (barreD) {
      failed = "Si è verificato un'errore durante l'inserimento delle Barre D";
      // The Daily row takes fourteen parameters, ending with the second volume and both VWAPs.
      RunStatement(ConnectionSettings(), 5, [&](db::Statement& st) {
        st.BindText(0, code).BindFloat(1, open).BindFloat(2, high).BindFloat(3, low).BindFloat(4, close);
        st.BindFloat(5, data).BindInt(6, volume).BindFloat(7, x1).BindFloat(8, x2).BindFloat(9, x3);
        st.BindFloat(10, x4).BindInt(11, volume2).BindFloat(12, vWap).BindFloat(13, vWap2);
      });
    } else {
      // Returns without writing anything or showing a message.
      return false;  // no table asked for
    }
    return true;
  } catch (const std::exception& e) {
    ShowStatusMessage(0, e.what());
    AddRich(0, failed);
    return false;
  }
}

// The table and column are checked first, and the type only if both pass, so the first error found
// is the one reported. A valid call runs, for example, "ALTER TABLE <table> ADD COLUMN `Note`
// VARCHAR(20) NULL".
bool TQVDatabase::AddColumn(const std::string& column, const std::string& columnType, const std::string& table,
                            std::string& errorText) {
  TAlterText alter = AlterTable(table, column);
  if (alter.Error.empty()) {
    const std::optional<std::string> type = ColumnTypeText(columnType);
    if (type)
      alter.Sql += " ADD COLUMN `" + column + "` " + *type + " NULL";
    else
      alter.Error = "Tipo di colonna non ammesso";
  }
  return RunAlter(ConnectionSettings(), alter, errorText);
}

// Only the table and column are checked; the column is written between backquotes as given.
bool TQVDatabase::DropColumn(const std::string& column, const std::string& table, std::string& errorText) {
  TAlterText alter = AlterTable(table, column);
  if (alter.Error.empty()) alter.Sql += " DROP COLUMN `" + column + "`";
  return RunAlter(ConnectionSettings(), alter, errorText);
}

// Each entry captures this and forwards its arguments unchanged, so calls through Methods reach
// this instance's members.
void TQVDatabase::InstallMaintenanceMethods() {
  Methods.DeleteHistory = [this](const TRecSymbol& s, bool isto, DateTime from, DateTime to, bool a, bool b, bool tt,
                                 bool d) { return DeleteHistory(s, isto, from, to, a, b, tt, d); };
  Methods.InsertHistoryRow = [this](const std::string& code, Volume volume, DateTime data, double open, double high,
                                    double low, double close, double vsi, double x1, double x2, double x3, double x4,
                                    Volume volume2, double vWap, double vWap2, bool isto, bool a, bool b, bool d) {
    return InsertHistoryRow(code, volume, data, open, high, low, close, vsi, x1, x2, x3, x4, volume2, vWap, vWap2,
                            isto, a, b, d);
  };
  Methods.InsertRealtimeRow = [this](const std::string& code, int tipo, DateTime data, double price, Volume volume) {
    return InsertRealtimeRow(code, tipo, data, price, volume);
  };
  Methods.DeleteRealtime = [this](const std::string& code, DateTime from, DateTime to) {
    return DeleteRealtime(code, from, to);
  };
  Methods.AddColumn = [this](const std::string& column, const std::string& type, const std::string& table,
                             std::string& error) { return AddColumn(column, type, table, error); };
  Methods.DropColumn = [this](const std::string& column, const std::string& table, std::string& error) {
    return DropColumn(column, table, error);
  };
}

}  // namespace qv
