// Rebuilds of derived tables from stored rows: one day's ISTO rows, constant-volume bars
// and daily bar from its REALTIME trades (entry 5), and daily bars from ISTO rows
// (entry 6). A rebuild first reads and computes, then replaces the rows it writes in one
// transaction: a failure leaves the old rows as they were, and a second run gives the
// same rows again.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "GStyle.h"
#include "StoredTicks.h"
#include "TCalcClass.h"
#include "TDailyClass.h"
#include "TradingDay.h"
#include "app/Globals.h"
#include "engineio/CoreEngineServices.h"
#include "store/StoreOperations.h"
#include "store/StoredTickRows.h"
#include "store/TQVDatabase.h"
#include "storeengine/IstoDayBuilder.h"
#include "storeengine/StoreEngineOps.h"
#include "util/DateTimeSerial.h"
#include "util/Reports.h"

namespace qv {

using namespace storeops;

namespace {

constexpr const char* IstoInsertError = "Si è verificato un'errore durante l'inserimento degli Istogrammi";
constexpr const char* DailyInsertError = "Si è verificato un'errore durante l'inserimento delle Barre Daily";
constexpr int IstoInsert = 11, IstoDelete = 6, DailyInsert = 5, DailyDelete = 10;

// One constant-volume bar series and its table.
struct TBarSeries {
  std::uint8_t Chart;
  HistoryTable Table;
  int InsertStatement;
  int DeleteStatement;
  const char* InsertError;
  const char* Done;
};
constexpr TBarSeries SeriesA{CVBARS_A, HistoryTable::BarreA, 3, 7,
                             "Si è verificato un'errore durante l'inserimento delle Barre A",
                             "Inserimento Barre A completato"};
constexpr TBarSeries SeriesB{CVBARS_B, HistoryTable::BarreB, 4, 8,
                             "Si è verificato un'errore durante l'inserimento delle Barre B",
                             "Inserimento Barre B completato"};
constexpr TBarSeries SeriesTT{CVBARS_TT, HistoryTable::BarreTT, 2, 9,
                              "Si è verificato un'errore durante l'inserimento delle Barre TT",
                              "Inserimento Barre TT completato"};

struct TBarRebuild {
  const TBarSeries* Series;
  std::unique_ptr<TCalcClass> Engine;
  std::int32_t SeedBars = 0;  // bars of the engine that were stored before the day
};

// What the rebuild of one day computes before it writes.
struct TDayRebuild {
  TDayRebuild(const TRecSymbol& symbol, DateTime day)
      : Symbol(symbol), Day(day), Span(TradingDaySpan(symbol, static_cast<std::int64_t>(day))) {}
  const TRecSymbol& Symbol;
  DateTime Day;         // the trading day, as a date
  TTradingDaySpan Span;  // the times it holds: [Day, Day + 1) but across midnight
  std::optional<TIstoDayBuilder> Isto;
  std::vector<TBarRebuild> Bars;
  std::optional<TDailyClass> Daily;
  bool AnyRow = false;
  bool AnyTrade = false;
};

// The engine of a series, seeded with the last bar stored before the day's first time.
TBarRebuild SeededEngine(db::Connection& c, const TBarSeries& series, const TRecSymbol& symbol, DateTime from) {
  TBarRebuild b{&series, std::make_unique<TCalcClass>(series.Chart, CoreEngineServices())};
  b.Engine->SetSymbolParameters(symbol);
  THistoryRows rows(c, HistoryRequest{series.Table, symbol.CodDB, 0, from, HistoryFilter::LastBefore},
                    "OP, HI, LO, CL, Data, VSI");
  while (rows.Next()) {
    TBlockRT bar;
    bar.CodDB = symbol.CodDB;
    bar.Time = rows->AsFloat("Data");
    bar.Open = rows->AsFloat("OP");
    bar.High = rows->AsFloat("HI");
    bar.Low = rows->AsFloat("LO");
    bar.Last = rows->AsFloat("CL");
    bar.VSI = rows->AsFloat("VSI");
    b.Engine->AddBarRow(bar);
  }
  b.SeedBars = b.Engine->BarCount;
  return b;
}

// The day's rows, equal times in recording order: the rows of its span, and with the
// step's days those the step judged the day's wherever their time lies (StepDayBeforeTime,
// StepDayAfterTime); the server sends no other.
db::Statement DayRows(db::Connection& c, const TDayRebuild& r, TTickVerdicts verdicts) {
  const std::string select = "SELECT " + TickColumns(verdicts) + " FROM REALTIME WHERE CodIB = ? AND ";
  if (!verdicts.Day) {
    db::Statement st = c.Prepare(select + "Data >= ? AND Data < ? ORDER BY Data, Id");
    st.BindText(0, r.Symbol.CodDB).BindFloat(1, r.Span.From).BindFloat(2, r.Span.To);
    return st;
  }
  db::Statement st =
      c.Prepare(select + "Data >= ? AND Data < ? AND (Giorno = ? OR (Data >= ? AND Data < ?)) ORDER BY Data, Id");
  st.BindText(0, r.Symbol.CodDB)
      .BindFloat(1, r.Day - static_cast<DateTime>(StepDayAfterTime))
      .BindFloat(2, r.Day + static_cast<DateTime>(StepDayBeforeTime + 1))
      .BindInt(3, static_cast<std::int64_t>(r.Day))
      .BindFloat(4, r.Span.From)
      .BindFloat(5, r.Span.To);
  return st;
}

// Streams the day's ticks into the builders, each trade through the one reading of stored
// trades from the last trade stored before the day (a source that carries its volume over
// the night makes a print there a rise like any other). The day's profile and daily bar
// take the trades of its trading day (the step's, else the one of their time), the bars,
// kept by their time, those of its span. Nothing is written meanwhile: the connection is
// busy with the read.
void ReadDay(db::Connection& c, TDayRebuild& r) {
  const TTickVerdicts verdicts = TickVerdictsOf(c);
  const std::string columns = TickColumns(verdicts);
  TStoredTicks ticks(OneTradeBound(r.Symbol));
  TBlockRT t;
  t.CodDB = r.Symbol.CodDB;
  {
    THistoryRows lead(c,
                      HistoryRequest{HistoryTable::Realtime, r.Symbol.CodDB, 0, r.Span.From, HistoryFilter::LastTradeBefore},
                      columns);
    const TTickColumns read(*lead);
    while (lead.Next()) {
      read.Read(*lead, t);
      ticks.Take(t);
    }
  }
  const auto day = static_cast<std::int64_t>(r.Day);
  db::Statement st = DayRows(c, r, verdicts);
  db::Result rows = st.Query();
  const TTickColumns read(rows);
  while (rows.Next()) {
    read.Read(rows, t);
    const bool ofDay = (t.Day != 0 ? t.Day : TradingDay(r.Symbol, t.Time)) == day;
    const bool inSpan = t.Time >= r.Span.From && t.Time < r.Span.To;
    if (!ofDay && !inSpan) continue;
    r.AnyRow = true;
    if (t.Tipo != 2) continue;  // quotes
    r.AnyTrade = true;
    if (!ticks.Take(t)) continue;
    if (ofDay && r.Daily) r.Daily->AddTick(t);
    if (ofDay && r.Isto) r.Isto->AddTrade(t);
    if (inSpan)
      for (TBarRebuild& b : r.Bars) b.Engine->AddBarTick(t);
  }
  if (r.Isto) r.Isto->Finish();
  if (ticks.HeldFull())
    TraceWithTime(" InsertIstoMySQL: " + r.Symbol.CodDB + " more than " + std::to_string(TRefusedRises::Depth) +
                  " refused rises held in a day, the oldest left out for good");
}

void DeleteDays(db::Connection& c, int statement, const std::string& code, DateTime from, DateTime to) {
  db::Statement st = c.Prepare(TQVDatabase::StatementText(statement));
  st.BindText(0, code).BindFloat(1, from).BindFloat(2, to).Execute();
}

// Markers first: readers order ISTO rows by Data alone, so the markers must come first
// in recording order too.
void WriteIsto(TRowInserter& ins, const std::string& code, DateTime day, const TIstoDayBuilder& isto) {
  for (const TIstoDayBuilder::Marker& m : isto.Markers) {
    double columns[4] = {0, 0, 0, 0};  // OP1, OP2, CL1, CL2
    columns[static_cast<std::size_t>(m.Column)] = m.Price;
    ins.Text(code).Float(-1).Float(day).Int(-1);
    for (double v : columns) ins.Float(v);
    ins.EndRow();
  }
  for (const TIstoDayBuilder::Level& l : isto.Levels)
    ins.Text(code).Float(l.Price).Float(day).Int(l.Vol).Float(0).Float(0).Float(0).Float(0).EndRow();
  ins.Flush();
}

void WriteBars(TRowInserter& ins, const std::string& code, const TBarRebuild& b) {
  const TCalcClass& e = *b.Engine;
  for (std::int32_t i = b.SeedBars; i < e.BarCount; ++i)
    ins.Text(code)
        .Float(e.BarOpen[i])
        .Float(e.BarHigh[i])
        .Float(e.BarLow[i])
        .Float(e.BarClose[i])
        .Float(e.BarTime[i])
        .Float(e.BarVSI[i])
        .EndRow();
  ins.Flush();
}

// The builder's days as barreD rows; closeFallback: a session close not seen takes the
// day's last price.
void WriteDaily(TRowInserter& ins, const std::string& code, const TDailyClass& d, bool closeFallback) {
  for (std::size_t i = 0; i < static_cast<std::size_t>(d.DayCount); ++i) {
    const auto close = [&](double c) { return closeFallback && c == 0 ? d.DayLastPrice[i] : c; };
    ins.Text(code).Float(d.Open1[i]).Float(d.High1[i]).Float(d.Low1[i]).Float(close(d.Close1[i])).Float(d.Dates[i]);
    ins.Int(d.Volume1[i]).Float(d.Open2[i]).Float(d.High2[i]).Float(d.Low2[i]).Float(close(d.Close2[i]));
    ins.Int(d.Volume2[i]).Float(d.VWAP1[i]).Float(d.VWAP2[i]).EndRow();
  }
  ins.Flush();
}

// Replaces the day's rows of every table rebuilt. stage: the red log text of the step
// under way, null outside the inserts.
void ReplaceDay(db::Connection& c, const TDayRebuild& r, const std::function<void(std::uint64_t)>& afterInsert,
                const char*& stage) {
  const std::string& code = r.Symbol.CodDB;
  std::uint64_t written = 0;
  InTransaction(c, [&] {
    if (r.Isto) DeleteDays(c, IstoDelete, code, r.Day, r.Day + 1);
    // Bars are kept by their time: the day's are those of its span.
    for (const TBarRebuild& b : r.Bars) DeleteDays(c, b.Series->DeleteStatement, code, r.Span.From, r.Span.To);
    if (r.Daily) DeleteDays(c, DailyDelete, code, r.Day, r.Day + 1);
    if (r.Isto) {
      stage = IstoInsertError;
      TRowInserter ins(c, IstoInsert, written, afterInsert);
      WriteIsto(ins, code, r.Day, *r.Isto);
    }
    for (const TBarRebuild& b : r.Bars) {
      stage = b.Series->InsertError;
      TRowInserter ins(c, b.Series->InsertStatement, written, afterInsert);
      WriteBars(ins, code, b);
    }
    if (r.Daily) {
      stage = DailyInsertError;
      TRowInserter ins(c, DailyInsert, written, afterInsert);
      WriteDaily(ins, code, *r.Daily, true);
    }
    stage = nullptr;
  });
}

void LogDone(const TDayRebuild& r) {
  if (r.Isto) AddRich(1, "Inserimento Istogrammi completato");
  for (const TBarRebuild& b : r.Bars) AddRich(1, b.Series->Done);
  if (r.Daily) AddRich(1, "Inserimento Barre Daily completato");
}

}  // namespace

bool InsertIstoMySQL(TQVDatabase& store, const TRecSymbol& symbol, bool isto, DateTime day, bool barreA,
                     bool barreB, bool barreTT, bool daily, bool& empty) {
  empty = false;
  TDayRebuild r(symbol, DateOf(day));
  const char* stage = nullptr;
  try {
    TOwnConnection c(store.ConnectionSettings());
    if (isto) r.Isto.emplace(symbol);
    const std::pair<bool, const TBarSeries*> series[] = {{barreA, &SeriesA}, {barreB, &SeriesB}, {barreTT, &SeriesTT}};
    for (const auto& [set, s] : series)
      if (set) r.Bars.push_back(SeededEngine(*c, *s, symbol, r.Span.From));
    if (daily) r.Daily.emplace(symbol);
    ReadDay(*c, r);
    if (!r.AnyRow) {
      empty = true;
      return false;
    }
    // A day without trades has nothing to rebuild from: its stored rows stay.
    if (r.AnyTrade) {
      const auto afterInsert = [&](std::uint64_t n) {
        if (store.RebuildWriteHook) store.RebuildWriteHook(*c, n);
      };
      ReplaceDay(*c, r, afterInsert, stage);
    }
  } catch (const std::exception& e) {
    if (stage) {
      ShowStatusMessage(0, e.what());
      AddRich(0, stage);
    } else {
      TraceWithTime(std::string(" InsertIstoMySQL:") + e.what());
      ShowStatusMessage(0, "Errore Inserimento Istogrammi/CVBars sul DB");
    }
    return false;
  }
  LogDone(r);
  return true;
}

bool InsertDailyFromIsto(TQVDatabase& store, const TRecSymbol& symbol, bool& empty, DateTime dateFrom,
                         DateTime dateTo) {
  empty = false;
  bool writing = false;
  try {
    TOwnConnection c(store.ConnectionSettings());
    TDailyClass d(symbol);
    {
      THistoryRows rows(*c,
                        HistoryRequest{HistoryTable::Isto, symbol.CodDB, dateFrom, dateTo, HistoryFilter::None,
                                       HistoryOrder::DataVolume},
                        "Prezzo, Data, Volume, OP1, OP2, CL1, CL2");
      TBlockRT row;
      row.CodDB = symbol.CodDB;
      while (rows.Next()) {
        row.Last = rows->AsFloat("Prezzo");
        row.Time = rows->AsFloat("Data");
        row.CumVolume = rows->AsInt("Volume");
        row.OpenEx = rows->AsFloat("OP1");
        row.OpenEx2 = rows->AsFloat("OP2");
        row.CloseEx = rows->AsFloat("CL1");
        row.CloseEx2 = rows->AsFloat("CL2");
        d.AddIstoRow(row);
      }
    }
    if (d.DayCount == 0) {
      empty = true;
      return false;
    }
    writing = true;
    std::uint64_t written = 0;
    InTransaction(*c, [&] {
      for (DateTime date : d.Dates) DeleteDays(*c, DailyDelete, symbol.CodDB, date, date + 1);
      TRowInserter ins(*c, DailyInsert, written, [&](std::uint64_t n) {
        if (store.RebuildWriteHook) store.RebuildWriteHook(*c, n);
      });
      WriteDaily(ins, symbol.CodDB, d, false);
    });
  } catch (const std::exception& e) {
    ShowStatusMessage(0, e.what());
    if (writing)
      AddRich(0, DailyInsertError);
    else
      TraceWithTime(std::string(" InsertDailyFromIsto:") + e.what());
    return false;
  }
  return true;
}

}  // namespace qv
