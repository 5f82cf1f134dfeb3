/*
 * Adapts the TWS connection to the live set and to history downloads. ConnectionStateChanged
 * switches ActiveSource, the panel, the watchdog and the resets. The tick handlers mark data time
 * and write prices, sizes and volumes into the RTItems slot named by the data id. History runs one
 * symbol at a time: RequestNextHistory sends a request, HistoricalDataReceived collects its bars
 * into rows, and FinishHistoryFile saves them and asks for the next. Errors pass through
 * errorFlood_, whose ended windows are logged on the next error and by a timer.
 */
#include "sources/TIBClass.h"

#include <QTimer>
#include <cmath>

#include "IntakeBounds.h"
#include "app/Globals.h"
#include "dispatch/SourceRequests.h"
#include "dispatch/SubscriptionsReset.h"
#include "dispatch/SymbolMaster.h"
#include "dispatch/TSubscribeItems.h"
#include "sources/TwsStartUp.h"
#include "sources/tws/TwsProtocol.h"
#include "util/DateTimeSerial.h"
#include "util/Reports.h"
#include "util/SafeNames.h"
#include "util/Text.h"
#include "util/Trace.h"

namespace qv {

TIBClass* IBSource = nullptr;

using namespace tws;

namespace {

// Units 1 to 4 map to the suffixes D, W, M and Y; any other value falls back to S.
const char* DurationSuffix(std::int32_t unit) {
  switch (unit) {
    case 1: return " D";
    case 2: return " W";
    case 3: return " M";
    case 4: return " Y";
    default: return " S";
  }
}

// The fourth ';'-separated field of a real-time volume text: the day's total volume.
std::optional<double> TotalVolumeField(std::string_view value) {
  // Example: "p;s;t;1234;x" loses one field per pass, leaving "1234;x". The field then ends at the
  // next ';' or at the end of the text. Fewer than three ';' give no value.
  for (int k = 0; k < 3; ++k) {
    const std::size_t p = value.find(';');
    if (p == std::string_view::npos) return std::nullopt;
    value.remove_prefix(p + 1);
  }
  return ParseDouble(value.substr(0, value.find(';')));
}

}  // namespace

TIBClass::TIBClass(const ISourceClock* clock, QObject* parent)
    : TCommonDataClass(clock, parent),
      socket_(std::make_unique<TTwsClient>(this, this)),
      historyMode_(ProgramMode == TProgramMode::HistoryDownload),
      errorFloodTimer_(new QTimer(this)) {
  errorFloodTimer_->setInterval(ErrorFloodTickMs);
  connect(errorFloodTimer_, &QTimer::timeout, this, &TIBClass::OnErrorFloodTimer);
  // Symbol requests made through SetIBSymbolRequest reach this object until the destructor
  // installs an empty function.
  SetIBSymbolRequest([this](const std::string& s, const std::string& e, const std::string& x, const std::string& c,
                            const std::string& m, std::int32_t q, std::int32_t p, std::uint8_t t, std::int32_t id) {
    RequestIBSymbol(s, e, x, c, m, q, p, t, id);
  });
}

TIBClass::~TIBClass() {
  SetIBSymbolRequest({});
  // The global is cleared only when it points at this object, so another source stored there
  // stays.
  if (IBSource == this) IBSource = nullptr;
  // The client is destroyed here, before the base classes' destructors run.
  socket_.reset();
}

std::string TIBClass::Stamp() const { return FormatDateTime(FmtDateTimeMilli, Clock().Now()); }

void TIBClass::ShowPanel(std::uint32_t color, const std::string& text) {
  if (ProgramMode != TProgramMode::Recorder) SetConnectionState(color, text);
}

void TIBClass::RequestIBSymbol(const std::string& Symbol, const std::string& Exchange, const std::string& Expiry,
                               const std::string& Currency, const std::string& Multiplier, std::int32_t Quantity,
                               std::int32_t Price, std::uint8_t SecType, std::int32_t DataId) {
  guarded("TIBClass.RequestIBSymbol", [&] {
    // DefOrder is shared by every request. Each field used is set again, and AuxPrice and
    // LocalSymbol are reset, so nothing from an earlier request carries over.
    TTwsOrder& o = socket_->DefOrder;
    o.AuxPrice = 0;
    o.Quantity = Quantity;
    o.Price = Price;
    o.Symbol = Symbol;
    o.LocalSymbol.clear();
    o.Exchange = Exchange;
    o.Expiry = Expiry;
    o.Currency = Currency;
    o.Multiplier = Multiplier;
    o.SecurityType = SecType;
    socket_->RequestMarketData(DataId, o, "233", false);
  });
}

void TIBClass::SetIBConnection(bool Connect) {
  guarded("TIBClass.SetIBConnection", [&] {
    if (!Connect) {
      // Always honoured; the closed state clears ActiveSource.
      socket_->SetConnected(false);
      return;
    }
    // The profile's address and port are copied even when already connected, so they take effect
    // on the next connect.
    socket_->TWSHostAddress = CurProfile.IB_Ip;
    socket_->TWSPort = CurProfile.IB_Port;
    if (socket_->Connected()) return;  // a live connection keeps its ActiveSource
    // ActiveSource stays None until the connection reports ready.
    ActiveSource = TActiveSource::None;
    socket_->SetConnected(true);
    ConfirmTWSPrompt("IB Trader Workstation");
  });
}

void TIBClass::ConnectionStateChanged(TIABConnection state) {
  guarded("TIBClass.ConnectionStateChanged", [&] {
    const std::string id = "IB[" + std::to_string(socket_->ClientID) + "]";
    switch (state) {
      case twsClosed:
        ActiveSource = TActiveSource::None;
        AddRich(0, Stamp() + " : Conn. con TWS chiusa!!");
        ShowPanel(clRed, "---");
        Connected = false;
        SetWatchdog(false);
        break;
      case twsConnecting:
        ActiveSource = TActiveSource::None;
        AddRich(3, Stamp() + " : Conn. con TWS in corso...");
        ShowPanel(clYellow, id);
        Connected = false;
        SetWatchdog(false);
        break;
      case twsReady:
        ActiveSource = TActiveSource::IB;
        AddRich(1, Stamp() + " : Conn. con TWS riuscita...");
        ShowPanel(clLime, id);
        if (ProgramMode != TProgramMode::Recorder) {
          // Outside recorder mode, the live set is reset on every ready, and only reconnections
          // after the first emit ReconnectAll.
          ResetRTItems();
          if (FirstIBConnection)
            FirstIBConnection = false;
          else
            emit ReconnectAll();
        } else {
          // Recorder mode arms the one-shot resubscribe instead, which acts ResubscribeIntervalMs
          // later if still connected.
          Connected = true;
          SetResubscribeTimer(true);
        }
        SetWatchdog(true);
        // The charts' subscriptions went with the reset: they subscribe again.
        if (ProgramMode != TProgramMode::Recorder) RaiseSubscriptionsReset();
        break;
      case twsFailed:
        ActiveSource = TActiveSource::None;
        AddRich(0, Stamp() + " : Conn. con TWS fallita.");
        ShowPanel(clRed, "---");
        Connected = false;
        SetWatchdog(false);
        break;
    }
  });
  // The main window updates its menus and the base form learns the source state.
  emit SourceStateChanged(ActiveSource != TActiveSource::None);
}

void TIBClass::ErrorReceived(int TempId, int ErrorCode, const std::string& ErrorMsg) {
  guarded("TIBClass.ErrorReceived", [&] {
    // A flood of messages is counted, not logged one by one: the log stays readable and
    // the window responsive.
    const auto now = TErrorFlood::Clock::now();
    // Ended windows are taken before Admit, so a code whose window is over is logged again rather
    // than counted.
    LogRepeatedErrors(errorFlood_.TakeEnded(now));
    if (errorFlood_.Admit(ErrorCode, ErrorMsg, now))
      AddRich(0, Stamp() + " Code:" + std::to_string(ErrorCode) + " Message:" + ErrorMsg +
                     " TempID:" + std::to_string(TempId));
    // The timer keeps summaries coming when no further error arrives; OnErrorFloodTimer stops it
    // once no window is open.
    if (errorFlood_.Open() && !errorFloodTimer_->isActive()) errorFloodTimer_->start();
  });
}

void TIBClass::OnErrorFloodTimer() {
  guarded("Errore Timer: errorFloodTimer", [&] {
    LogRepeatedErrors(errorFlood_.TakeEnded(TErrorFlood::Clock::now()));
    if (!errorFlood_.Open()) errorFloodTimer_->stop();
  });
}

void TIBClass::LogRepeatedErrors(const std::vector<TErrorFlood::Summary>& repeats) {
  for (const TErrorFlood::Summary& r : repeats) {
    const std::string count = std::to_string(r.Count);
    if (r.OtherCodes)
      AddRich(0, Stamp() + " altri " + count + " messaggi di altri codici nell'ultimo secondo, l'ultimo: " +
                     r.LastMessage);
    else
      AddRich(0, Stamp() + " Code:" + std::to_string(r.Code) + " ripetuto altre " + count +
                     " volte nell'ultimo secondo, l'ultimo: " + r.LastMessage);
  }
}

void TIBClass::TickPriceReceived(int DataId, int TickType, double Price) {
  guarded("TIBClass.TickPriceReceived", [&] {
    // Data time is marked before any check, so even a refused or unknown tick counts as activity
    // for the watchdog.
    const DateTime t = MarkDataTime();
    // The negated test also drops NaN; zero and negative prices are ignored without a trace.
    if (!(Price > 0) || !RTItems.HasSlot(DataId)) return;
    if (!IsMarketPrice(Price)) return TraceRefused("TIBClass.TickPriceReceived", DataId, "prezzo", Price);
    TBlockRT& rt = RTItems.BlockRT[DataId];
    // Scaling comes after the market-price check, so the check applies to the price as received.
    Price = ScalePrice(PriceSourceKind::InteractiveBrokers, rt.LinkIB, Price);
    switch (TickType) {
      case ttBid: UpdateQuoteSide(DataId, false, Price, t); break;
      case ttAsk: UpdateQuoteSide(DataId, true, Price, t); break;
      case ttLast:
        // A last price also stamps rt.Time. The size and string handlers do nothing until Last is
        // nonzero.
        rt.Time = t;
        rt.Last = Price;
        break;
      case ttHigh: rt.High = Price; break;
      case ttLow: rt.Low = Price; break;
      default: break;
    }
  });
}

void TIBClass::TickSizeReceived(int DataId, int TickType, double Size) {
  guarded("TIBClass.TickSizeReceived", [&] {
    const DateTime now = MarkDataTime();
    if (!RTItems.HasSlot(DataId)) return;
    TBlockRT& rt = RTItems.BlockRT[DataId];
    if (rt.Last == 0) return;
    rt.Time = now;
    // The bound is on the magnitude, and the negation also refuses NaN. llround then rounds halves
    // away from zero, so 2.5 gives 3.
    if (!(std::fabs(Size) <= static_cast<double>(MaxMarketVolume)))
      return TraceRefused("TIBClass.TickSizeReceived", DataId, "quantità", Size);
    const Volume v = std::llround(Size);
    switch (TickType) {
      case ttBidSize: RTItems.BlockBA[DataId].BidSize = v; break;
      case ttAskSize: RTItems.BlockBA[DataId].AskSize = v; break;
      case ttLastSize: rt.LastSize = v; break;
      default: break;
    }
  });
}

void TIBClass::TickStringReceived(int DataId, int TickType, std::string_view Value) {
  guarded("TIBClass.TickStringReceived", [&] {
    const DateTime now = MarkDataTime();
    if (!RTItems.HasSlot(DataId)) return;
    TBlockRT& rt = RTItems.BlockRT[DataId];
    if (rt.Last == 0) return;
    rt.Time = now;
    // Any string tick refreshes rt.Time, but only real-time volume goes on to the trade step.
    if (TickType != ttRtVolume) return;
    const std::optional<double> total = TotalVolumeField(Value);
    if (!total) return;
    if (!(*total >= 0 && *total <= static_cast<double>(MaxMarketVolume)))
      return TraceRefused("TIBClass.TickStringReceived", DataId, "volume", *total);
    // The day's total goes in as the new cumulative volume; the trade step derives the traded
    // amount from it.
    ApplyTradeVolume(DataId, std::llround(*total));
  });
}

void TIBClass::TraceRefused(const char* where, int DataId, const char* what, double value) {
  if (!refusedTrace_.Count()) return;
  WriteTrace(std::string(where) + " : " + what + " fuori dai limiti di mercato (" + FloatToText(value) + ") per " +
             std::to_string(DataId) + ", " + std::to_string(refusedTrace_.Total()) + " in tutto");
}

void TIBClass::Resubscribe() {
  guarded("TIBClass.Resubscribe", [&] {
    // Subscriptions are rebuilt before the store registers, so RegisterStore finds the rebuilt
    // slots.
    RebuildSubscriptions();
    RegisterStore();
    emit Resubscribed();
  });
}

int TIBClass::BarHour(std::string_view date) {
  // Text shorter than 12 characters, or without a number at offset 10, gives -1. That never
  // reaches 22, so AddHistoryRow keeps such bars.
  if (date.size() < 12) return -1;
  const std::optional<long long> h = ParseInt(date.substr(10, 2));
  return h ? static_cast<int>(*h) : -1;
}

void TIBClass::RequestNextHistory() {
  guarded("TIBClass.RequestNextHistory", [&] {
    TReqHOptions& o = ReqHOptions;
    for (;;) {
      // Past LastPosition or the end of the list, the download ends. Setting
      // currentHistoryRequest_ to -1 makes late bars be dropped.
      if (o.Position > o.LastPosition || o.Position < 0 ||
          static_cast<std::size_t>(o.Position) >= o.SymbolIndexes.size()) {
        AddRich(1, Stamp() + " Fine Download Storico da IB");
        currentHistoryRequest_ = -1;
        return;
      }
      const std::int32_t i = o.SymbolIndexes[static_cast<std::size_t>(o.Position)];
      // Position moves on before the request, so a skipped or sent symbol is not asked for again
      // in this run.
      ++o.Position;
      o.Rows.clear();
      // An index outside SymbolMaster is traced and skipped, and the loop tries the next position.
      if (i < 0 || static_cast<std::size_t>(i) >= SymbolMaster.size()) {
        WriteTrace("TIBClass.RequestNextHistory : no symbol at index " + std::to_string(i));
        continue;
      }
      const TRecSymbol& s = SymbolMaster[static_cast<std::size_t>(i)];
      const std::string endText = FormatDateTime("yyyymmdd hh:nn:ss", o.EndTime);
      TTwsOrder& d = socket_->DefOrder;
      d.AuxPrice = 0;
      d.Quantity = 1;
      d.Symbol = s.LinkIB;
      d.LocalSymbol.clear();
      d.Exchange = s.MercIB;
      d.Expiry = s.ScadIB;
      d.SecurityType = s.SecIB;
      d.Currency = s.CurIB;
      d.Multiplier = s.Multiplier;
      const auto path = SafePathIn(DownloadDir, DownloadStamp(o.EndTime) + s.LinkIB + o.FileSuffix + ".txt");
      // When SafePathIn gives no path, FileName stays empty and FinishHistoryFile traces instead
      // of saving.
      o.FileName = path ? path->string() : std::string();
      const std::string upper = ToUpper(s.LinkIB);
      o.DaxBundFilter = upper == "DAX" || upper == "BUND";
      o.Symbol = s.LinkIB;
      currentHistoryRequest_ = o.RequestId;
      // Example: DurationAmount 3 with unit 2 sends "3 W".
      socket_->RequestHistoricalData(o.RequestId, d, true, endText,
                                     std::to_string(o.DurationAmount) + DurationSuffix(o.DurationUnit),
                                     o.BarSizeSetting, "TRADES", !o.AllHours, 1);
      // RequestId grows after each request, so bars carrying the previous id no longer match
      // currentHistoryRequest_.
      ++o.RequestId;
      return;
    }
  });
}

void TIBClass::HistoricalDataReceived(int DataId, int, int, const TIABHistoricalChartData& Bar) {
  guarded("TIBClass.HistoricalDataReceived", [&] {
    // Bars of an earlier, abandoned request must not land in this symbol's file.
    if (DataId != currentHistoryRequest_) return;
    // A bar whose Date contains "finished" ends the request instead of adding a row.
    if (Bar.Date.find("finished") != std::string::npos) {
      FinishHistoryFile();
      return;
    }
    AddHistoryRow(Bar);
  });
}

void TIBClass::AddHistoryRow(const TIABHistoricalChartData& bar) {
  TReqHOptions& o = ReqHOptions;
  // For DAX and BUND, unless BarSizeSetting is 11, bars from hour 22 on are left out.
  if (o.DaxBundFilter && o.BarSizeSetting != 11 && BarHour(bar.Date) >= 22) return;
  // Each row is the symbol, the fixed field 2, the date, then open, high, low, close and volume,
  // joined with '|'.
  o.Rows.push_back(o.Symbol + "|2|" + bar.Date + "|" + FloatToText(bar.Open) + "|" + FloatToText(bar.High) + "|" +
                   FloatToText(bar.Low) + "|" + FloatToText(bar.Close) + "|" + FloatToText(bar.Volume));
}

void TIBClass::FinishHistoryFile() {
  TReqHOptions& o = ReqHOptions;
  // Cleared first, so bars arriving after the end of this request are dropped.
  currentHistoryRequest_ = -1;
  if (!o.FileName.empty() && SaveRows(o.FileName, o.Rows))
    AddRich(1, Stamp() + " Salvato file per symbol : " + o.Symbol);
  else
    WriteTrace("TIBClass.HistoricalDataReceived : file not written for symbol " + o.Symbol);
  // StopAfterCurrent ends the chain after this file; otherwise the next symbol is requested at
  // once.
  if (o.StopAfterCurrent)
    AddRich(1, Stamp() + " Fine Download Storico da IB");
  else
    RequestNextHistory();
}

}  // namespace qv
