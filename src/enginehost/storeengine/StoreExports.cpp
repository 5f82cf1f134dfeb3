// Exports of stored rows: ticks and histories to text files in the download (or FTP)
// folder, histories to the store's ExportLines list, and the engine log of a range of
// ticks. Lines are "|"-separated fields, each followed by "|"; numbers use ".".

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "EngineFormat.h"
#include "GStyle.h"
#include "IntakeBounds.h"
#include "StoredTicks.h"
#include "TCalcClass.h"
#include "app/Globals.h"
#include "engineio/CoreEngineServices.h"
#include "store/StoreOperations.h"
#include "store/StoredTickRows.h"
#include "store/TQVDatabase.h"
#include "storeengine/StoreEngineOps.h"
#include "util/DateTimeSerial.h"
#include "util/Reports.h"
#include "util/SafeNames.h"
#include "util/Text.h"

namespace qv {

using namespace storeops;

namespace {

// One field of an export line: the column and whether it is written as an integer.
struct TField {
  // Goes into the SELECT list and is looked up by name before rows are read.
  const char* Column;
  // Integer fields go through std::to_string of the row's Int; the others go through FloatToText.
  bool Integer;
};

// A table as the history exports write it.
struct TExportTable {
  HistoryTable Table;
  // With code "ABC", ExportIsto gives a file name starting "ABCIsto_Da_".
  const char* FileWord;    // in the file name, right after the code
  const char* LinePrefix;  // of the lines added to ExportLines
  // Status text shown when reading or writing this table fails.
  const char* ReadError;
  std::vector<TField> Fields;  // after the code
};

const TExportTable ExportIsto{HistoryTable::Isto, "Isto", "ISTO|", "Errore Lettura Tabella Isto da DB",
                              {{"Data", false}, {"Prezzo", false}, {"Volume", true}, {"OP1", false},
                               {"OP2", false}, {"CL1", false}, {"CL2", false}}};
// Shared by barreA and barreB, which have the same columns.
const std::vector<TField> BarFields{{"Data", false}, {"OP", false}, {"HI", false},
                                    {"LO", false},   {"CL", false}, {"VSI", false}};
const TExportTable ExportA{HistoryTable::BarreA, "BarreA", "BARRE_A|", "Errore Lettura Tabella barreA da DB",
                           BarFields};
const TExportTable ExportB{HistoryTable::BarreB, "BarreB", "BARRE_B|", "Errore Lettura Tabella barreB da DB",
                           BarFields};
// Two sessions' prices and volumes, then the two vWap values.
const TExportTable ExportD{HistoryTable::BarreD, "BarreD", "BARRE_D|", "Errore Lettura Tabella barreD da DB",
                           {{"Data", false}, {"OP", false}, {"HI", false}, {"LO", false}, {"CL", false},
                            {"Volume", true}, {"OP2", false}, {"HI2", false}, {"LO2", false}, {"CL2", false},
                            {"Volume2", true}, {"vWap", false}, {"vWap2", false}}};
// Realtime ticks: the row type first, then time, price and volume.
const std::vector<TField> TickFields{{"Tipo", true}, {"Data", false}, {"Prezzo", false}, {"Volume", true}};

// Reported by both realtime exports, the tick file and the engine log.
constexpr const char* RealtimeReadError = "Errore Lettura Tabella Realtime da DB";

// The rows of table over from <= Data <= to as lines "code|field|...|field|", streamed.
std::vector<std::string> ReadLines(db::Connection& c, HistoryTable table, const std::vector<TField>& fields,
                                   const std::string& code, DateTime from, DateTime to) {
  std::string columns;
  // Joins column names with ", ", e.g. "Data, Prezzo, Volume".
  for (const TField& f : fields) columns += std::string(columns.empty() ? "" : ", ") + f.Column;
  THistoryRows rows(c, HistoryRequest{table, code, from, to, HistoryFilter::None, HistoryOrder::DataId}, columns);
  std::vector<int> index;
  // index[k] holds the result column of fields[k], resolved once before the loop.
  for (const TField& f : fields) index.push_back(rows->Require(f.Column));
  std::vector<std::string> lines;
  while (rows.Next()) {
    // With fields Data, Prezzo and Volume, a line reads "ABC|<Data>|<Prezzo>|<Volume>|", every
    // field closed by "|".
    std::string line = code + "|";
    for (std::size_t k = 0; k < fields.size(); ++k) {
      line += fields[k].Integer ? std::to_string(rows->Int(index[k])) : FloatToText(rows->Float(index[k]));
      line += '|';
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  // Every line, the last included, ends with CRLF; no lines give an empty text.
  for (const std::string& l : lines) text += l + "\r\n";
  return text;
}

// Replaces folder/name (made safe) with text. Throws std::runtime_error.
void WriteExport(const std::string& folder, const std::string& name, const std::string& text) {
  const std::optional<std::filesystem::path> path = SafePathIn(folder, name);
  // A name that SafePathIn rejects throws, so the caller's catch reports the table's error and
  // returns false.
  if (!path) throw std::runtime_error("nome di file non valido: " + name);
  if (!WriteFileAtomic(*path, text)) throw std::runtime_error("scrittura non riuscita: " + path->string());
}

std::string RangeName(DateTime from, DateTime to) { return "_Da_" + Stamp(from) + "_A_" + Stamp(to); }

// Failures are traced with the time and shown as an error-level status message.
void ReportRead(const char* statusText, const std::exception& e) {
  TraceWithTime(std::string(" CreateFileFromDBRealtime:") + e.what());
  ShowStatusMessage(0, statusText);
}

// The history tables asked for, in export order.
std::vector<const TExportTable*> TablesAsked(bool isto, bool barreA, bool barreB, bool barreD) {
  // The order is fixed at Isto, A, B, D; when no flag is set the list is empty.
  std::vector<const TExportTable*> out;
  for (const auto& [set, table] : {std::pair{isto, &ExportIsto}, std::pair{barreA, &ExportA},
                                   std::pair{barreB, &ExportB}, std::pair{barreD, &ExportD}})
    if (set) out.push_back(table);
  return out;
}

// The engine log's line of point i: time, price, cumulative volume, point volume, the
// book-pressure fields when asked (buyers minus sellers "n.d." before the sides are
// known), the moving average.
std::string LogLine(const TCalcClass& e, std::size_t i, bool withPressure) {
  constexpr std::string_view Sep = "   ";
  // The line starts with one space, so field() adds the separator only before the second and later
  // fields: " 09:00:01   12.5   300   100 ...".
  std::string line(" ");
  const auto field = [&](const std::string& text) {
    if (line.size() > 1) line += Sep;
    line += text;
  };
  field(FormatDateTime("hh:nn:ss", e.PointTime[i]));
  field(FloatToText(e.PointPrice[i]));
  field(std::to_string(e.ArTotVolume[i]));
  field(std::to_string(e.PointVolume[i]));
  // Before the book sides are known, the pressure column shows SideNotKnownText rather than a
  // number.
  if (withPressure) field(e.TabKnown(static_cast<std::int32_t>(i)) ? FloatToText(e.PointTAB[i]) : std::string(calcfmt::SideNotKnownText));
  field(FloatToText(e.PointMM[i]));
  if (withPressure) field(FloatToText(e.PointBPV[i]));
  return line;
}

}  // namespace

bool CreateFilesFromDBHistory(TQVDatabase& store, const std::string& code, bool isto, DateTime dateFrom,
                              DateTime dateTo, bool barreA, bool barreB, bool barreD, bool& empty) {
  empty = true;
  bool written = false;
  // The connection opens on the first table asked for. With no table asked, no connection is made
  // and the result is false with empty true.
  std::optional<TOwnConnection> c;
  for (const TExportTable* t : TablesAsked(isto, barreA, barreB, barreD)) {
    try {
      // Opening inside the try reports a connection failure under the current table's error text.
      if (!c) c.emplace(store.ConnectionSettings());
      const std::vector<std::string> lines = ReadLines(**c, t->Table, t->Fields, code, dateFrom, dateTo);
      empty = lines.empty();
      written = !empty;
      // A table with no rows writes no file, so an earlier file of the same name stays.
      if (!empty) WriteExport(DownloadDir, code + t->FileWord + RangeName(dateFrom, dateTo) + ".txt", JoinLines(lines));
    } catch (const std::exception& e) {
      ReportRead(t->ReadError, e);
      // The first failure stops the loop; files already written for earlier tables remain.
      return false;
    }
  }
  return written;
}

bool ExportHistoryLines(TQVDatabase& store, const std::string& code, bool isto, DateTime dateFrom,
                        DateTime dateTo, bool barreA, bool barreB, bool barreD, bool& nothing) {
  nothing = true;
  // With no list to fill, the result is false and nothing stays true.
  if (!store.ExportLines) return false;  // nobody gave a list to fill
  // Lines already in the list before the call do not count toward the result.
  const std::size_t before = store.ExportLines->size();
  std::optional<TOwnConnection> c;
  for (const TExportTable* t : TablesAsked(isto, barreA, barreB, barreD)) {
    try {
      if (!c) c.emplace(store.ConnectionSettings());
      std::vector<std::string> lines = ReadLines(**c, t->Table, t->Fields, code, dateFrom, dateTo);
      // Only ISTO rows are reversed; bar rows keep their Data, Id order.
      if (t == &ExportIsto) std::reverse(lines.begin(), lines.end());  // latest first
      // Each line gains the table prefix, e.g. "ISTO|ABC|...".
      for (std::string& l : lines) store.ExportLines->push_back(t->LinePrefix + l);
    } catch (const std::exception& e) {
      ReportRead(t->ReadError, e);
      // Lines appended for earlier tables stay in the list after a failure.
      return false;
    }
  }
  nothing = store.ExportLines->size() == before;
  return !nothing;
}

bool CreateFileFromDBRealtime(TQVDatabase& store, const std::string& code, bool& empty, DateTime dateFrom,
                              DateTime dateTo, bool toFtpDir) {
  // empty becomes true only when the read succeeds with no rows; on an exception it stays false.
  empty = false;
  try {
    TOwnConnection c(store.ConnectionSettings());
    const std::vector<std::string> lines = ReadLines(*c, HistoryTable::Realtime, TickFields, code, dateFrom, dateTo);
    if (lines.empty()) {
      empty = true;
      return false;
    }
    // The tick file name has no table word: "ABC_Da_<from>_A_<to>.txt".
    WriteExport(toFtpDir ? FTPDir : DownloadDir, code + RangeName(dateFrom, dateTo) + ".txt", JoinLines(lines));
    return true;
  } catch (const std::exception& e) {
    ReportRead(RealtimeReadError, e);
    return false;
  }
}

bool CreateLogFromDBRealtime(TQVDatabase& store, const TRecSymbol& symbol, bool& empty, DateTime dateFrom,
                             DateTime dateTo, bool toFtpDir) {
  empty = false;
  try {
    // Uses the engine host's own services, so the engine's time and trace go to the wall clock and
    // the trace file.
    TCalcClass engine(LINEARE, CoreEngineServices());
    engine.SetSymbolParameters(symbol);
    engine.NoShift = true;  // the log keeps every point
    AddRich(1, "Lettura tabella Realtime.....");
    bool any = false;
    {
      TOwnConnection c(store.ConnectionSettings());
      THistoryRows rows(*c,
                        HistoryRequest{HistoryTable::Realtime, symbol.CodDB, dateFrom, dateTo, HistoryFilter::None,
                                       HistoryOrder::DataId},
                        TickColumns(TickVerdictsOf(*c)));
      const TTickColumns columns(*rows);
      // Trades pass through TStoredTicks, bounded by OneTradeBound for this symbol, before
      // reaching the engine.
      TStoredTicks ticks(OneTradeBound(symbol));
      TBlockRT row;
      row.CodDB = symbol.CodDB;
      while (rows.Next()) {
        // Counts every row read, quotes and skipped trades included.
        any = true;
        columns.Read(*rows, row);  // as the chart's tick reader reads it
        // A trade that Take refuses never reaches the engine; rows that are not trades go straight
        // to the engine.
        if (IsTradeRow(row) && !ticks.Take(row)) continue;
        engine.AddLineHistRow(row);
      }
    }
    // An empty range writes no file.
    if (!any) {
      empty = true;
      return false;
    }
    AddRich(1, "Salvataggio logs.....");
    // The pressure columns appear only when FirstParam is exactly "PB_Yes".
    const bool withPressure = FirstParam == "PB_Yes";
    // The header is the symbol's description, a dashed line and a blank line.
    std::string text = symbol.Descr + "\r\n--------------------------\r\n\r\n";
    // Writes one log line per engine point, in point order.
    for (std::size_t i = 0; i < static_cast<std::size_t>(engine.PointCount); ++i)
      text += LogLine(engine, i, withPressure) + "\r\n";
    // Written whole under a temporary name: an existing log is replaced, never appended to.
    WriteExport(toFtpDir ? FTPDir : DownloadDir, "Logs_" + symbol.CodDB + RangeName(dateFrom, dateTo) + ".log", text);
    return true;
  } catch (const std::exception& e) {
    // Covers engine set-up, the read and the file write alike, each reported with the realtime
    // error text.
    ReportRead(RealtimeReadError, e);
    return false;
  }
}

}  // namespace qv
