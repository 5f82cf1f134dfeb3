/*
 * Connects the Visual Trader control to the shared real-time store. The constructor routes the
 * client's events back to this object and registers the symbol-request callback. Price and bid/ask
 * events are matched to RTItems slots by code. Tick history is fetched one symbol at a time: each
 * graph-slice reply saves its rows and requests the next symbol.
 */
#include "sources/TOpVClass.h"

#include <cmath>
#include <stdexcept>

#include "app/Globals.h"
#include "dispatch/SourceRequests.h"
#include "dispatch/SubscriptionsReset.h"
#include "dispatch/SymbolMaster.h"
#include "dispatch/TSubscribeItems.h"
#include "sources/WindowSearches.h"
#include "util/DateTimeSerial.h"
#include "util/Ini.h"
#include "util/Reports.h"
#include "util/SafeNames.h"
#include "util/Text.h"
#include "util/Trace.h"

namespace qv {

TOpVClass* VisualTraderSource = nullptr;

std::unique_ptr<IVisualTraderClient> CreateVisualTraderClient() {
  throw std::runtime_error("controllo Visual Trader non registrato su questo sistema");
}

std::string VisualTraderApplicationKey() {
  std::string key;
  ReadIniString(SvrSettingsIni, "VisualTrader", "ApplicationKey", TOpVClass::DefaultApplicationKey, key);
  // An empty result from the settings file also falls back to DefaultApplicationKey.
  return key.empty() ? std::string(TOpVClass::DefaultApplicationKey) : key;
}

bool CreateVisualTraderSource(QObject* parent) {
  try {
    // A null client makes the constructor call CreateVisualTraderClient, which throws here; the
    // catch below logs the reason and reports false.
    VisualTraderSource = new TOpVClass(nullptr, nullptr, parent);
    VisualTraderAvailable = true;
  } catch (const std::exception& e) {
    WriteTrace(std::string("TOpVClass.Create : ") + e.what());
    AddRich(0, " Visual Trader non disponibile.");
    VisualTraderAvailable = false;
  }
  return VisualTraderAvailable;
}

namespace {

// Currency values: four decimals, shortest text.
std::string CurrencyText(double v) { return FloatToText(std::round(v * 10000.0) / 10000.0); }

}  // namespace

TOpVClass::TOpVClass(std::unique_ptr<IVisualTraderClient> client, const ISourceClock* clock, QObject* parent)
    : TCommonDataClass(clock, parent), client_(client ? std::move(client) : CreateVisualTraderClient()) {
  // Client events reach the On* overrides, which forward to the public handlers; the destructor
  // detaches them again.
  client_->SetEvents(this);
  // Symbol requests from elsewhere reach the client through this callback until the destructor
  // clears it.
  SetVisualTraderSymbolRequest([this](const std::string& code) { RequestVisualTraderSymbol(code); });
}

TOpVClass::~TOpVClass() {
  SetVisualTraderSymbolRequest({});
  // The global is cleared only when it points at this object, so destroying a second instance
  // leaves the registered one in place.
  if (VisualTraderSource == this) VisualTraderSource = nullptr;
  if (client_) client_->SetEvents(nullptr);
}

std::string TOpVClass::Stamp() const { return FormatDateTime(FmtDateTimeMilli, Clock().Now()); }

void TOpVClass::ConnectVisualTrader(bool Connect) {
  guarded("TOpVClass.ConnectVisualTrader", [&] {
    // The source is marked inactive before every attempt; only message 1 in VTMessageReceived sets
    // it again.
    ActiveSource = TActiveSource::None;
    SourceWindowFound = false;
    const bool found = FindVisualTraderWindowProc();
    if (Connect && found) {
      client_->SetVTraderHost(CurProfile.VT_Ip);
      client_->SetVTraderPort(client_->PlatformPort());
      AddRich(1, Stamp() + " : Visual Trader attivo");
      // When SkipLogin is true, neither Login nor Start is called here.
      if (!client_->SkipLogin()) {
        client_->Login(ApplicationName, 0, VisualTraderApplicationKey(), 0);
        client_->Start();
      }
    } else if (Connect) {
      AddRich(0, Stamp() + " : Visual Trade non attivo");
    } else if (found) {
      client_->Disconnect();
    }
  });
}

void TOpVClass::RequestVisualTraderSymbol(const std::string& Code) {
  guarded("TOpVClass.RequestVisualTraderSymbol", [&] { client_->RequestItem(3, Code); });
}

void TOpVClass::VTMessageReceived(int iMessage) {
  guarded("TOpVClass.VTMessageReceived", [&] {
    switch (iMessage) {
      case 1:
        ActiveSource = TActiveSource::VisualTrader;
        AddRich(1, Stamp() + " : Conn. con VISUAL TRADER riuscita...");
        // In recorder mode the status light is left alone, and the subscription set is rebuilt and
        // registered instead.
        if (ProgramMode != TProgramMode::Recorder) {
          SetConnectionState(clLime, "VISUAL TRADER");
          ResetRTItems();
        } else {
          RebuildSubscriptions();
          Resubscribe();
        }
        SetWatchdog(true);
        RaiseSubscriptionsReset();  // the live set was rebuilt: every chart subscribes again
        break;
      case 2:
      case 3:
      case 4:
      case 7:
        // Messages 2, 3, 4 and 7 all count as a failed connection and stop the watchdog.
        ActiveSource = TActiveSource::None;
        AddRich(0, Stamp() + " : Conn. con VISUAL TRADER fallita.");
        if (ProgramMode != TProgramMode::Recorder) SetConnectionState(clRed, "---");
        SetWatchdog(false);
        break;
      case 101: AddRich(1, Stamp() + " : VISUAL TRADER : Realtime Start."); break;
      case 102: AddRich(1, Stamp() + " : VISUAL TRADER : Realtime End."); break;
      default: break;
    }
  });
  // This is emitted outside guarded, so listeners get the state even when the handler threw.
  emit SourceStateChanged(ActiveSource != TActiveSource::None);
}

void TOpVClass::Resubscribe() {
  guarded("TOpVClass.Resubscribe", [&] { RegisterStore(); });
}

std::int32_t TOpVClass::ItemIndex(const std::string& code) const {
  // An empty code would match the first symbol without a Visual Trader link.
  if (code.empty()) return -1;
  // Returns the first matching code only; if that slot has no storage the result is -1, and later
  // duplicates are not tried.
  for (std::size_t i = 0; i < RTItems.Items.size(); ++i)
    if (RTItems.Items[i] == code) return RTItems.HasSlot(static_cast<std::int32_t>(i)) ? static_cast<std::int32_t>(i) : -1;
  return -1;
}

void TOpVClass::NewBidAskReceived(const TOpenVTBidAsk& BidAsk) {
  guarded("TOpVClass.NewBidAskReceived", [&] {
    const std::int32_t i = ItemIndex(BidAsk.Code);
    if (i < 0) return;
    const DateTime now = Clock().Now();
    if (OutsideSession(i, TimeOf(now))) return;
    UpdateBidAsk(i, BidAsk, now);
  });
}

void TOpVClass::UpdateBidAsk(std::int32_t i, const TOpenVTBidAsk& b, DateTime t) {
  const std::string& link = RTItems.BlockRT[static_cast<std::size_t>(i)].LinkIB;
  // Prices pass through float, so a change smaller than float precision does not count as a new
  // quote.
  const double bid = static_cast<float>(ScalePrice(PriceSourceKind::VisualTrader, link, b.BidPrice));
  const double ask = static_cast<float>(ScalePrice(PriceSourceKind::VisualTrader, link, b.AskPrice));
  TBlockBA& ba = RTItems.BlockBA[static_cast<std::size_t>(i)];
  // Each side is dispatched only when its own price or size changes. Example: bid 101.5 size 5
  // followed by 101.5 size 6 dispatches the bid again, while an identical ask does nothing.
  if (b.BidQuantity != ba.BidSize || bid != ba.Bid) {
    ba.BidSize = b.BidQuantity;
    UpdateQuoteSide(i, false, bid, t);
  }
  if (b.AskQuantity != ba.AskSize || ask != ba.Ask) {
    ba.AskSize = b.AskQuantity;
    UpdateQuoteSide(i, true, ask, t);
  }
}

void TOpVClass::NewPriceReceived(const TOpenVTPrice& Price) {
  guarded("TOpVClass.NewPriceReceived", [&] {
    // This is marked before the code lookup, so a price for any code, even an unknown one, counts
    // as data arriving.
    MarkDataTime();
    const std::int32_t i = ItemIndex(Price.Code);
    if (i < 0 || Price.Price == 0) return;
    const DateTime now = Clock().Now();
    TBlockRT& rt = RTItems.BlockRT[static_cast<std::size_t>(i)];
    // Last and Time are stored even outside the session; only the size and the volume are skipped
    // there.
    rt.Last = ScalePrice(PriceSourceKind::VisualTrader, rt.LinkIB, Price.Price);
    rt.Time = now;
    if (OutsideSession(i, TimeOf(now))) return;
    // The negated comparisons also reject NaN, and the 9e18 bound keeps the llround result inside
    // long long's range.
    if (!(std::fabs(Price.LastQuantity) < 9e18f) || !(std::fabs(Price.TotalVolume) < 9e18f)) return;
    rt.LastSize = std::llround(Price.LastQuantity);
    ApplyTradeVolume(i, std::llround(Price.TotalVolume));
  });
}

std::string TOpVClass::TickHistoryFile(const std::string& code) const {
  // A name that SafePathIn rejects yields an empty string, which GraphSliceReceived treats as a
  // file it cannot write.
  const auto path = SafePathIn(DownloadDir, DownloadStamp(ReqHOptions.EndTime) + code + "_TbT.txt");
  return path ? path->string() : std::string();
}

void TOpVClass::RequestNextTickHistory() {
  guarded("TOpVClass.RequestNextTickHistory", [&] {
    TReqHOptions& o = ReqHOptions;
    for (;;) {
      if (o.Position > o.LastPosition || o.Position < 0 ||
          static_cast<std::size_t>(o.Position) >= o.SymbolIndexes.size()) {
        AddRich(1, Stamp() + " Fine Download Storico da Visual Trader");
        return;
      }
      const std::int32_t i = o.SymbolIndexes[static_cast<std::size_t>(o.Position)];
      // Position advances before the request, so the reply's call back here moves on. Example:
      // indexes {4, -1, 7} request 4, then skip -1 with a trace and request 7, then end.
      ++o.Position;
      o.Rows.clear();
      if (i < 0 || static_cast<std::size_t>(i) >= SymbolMaster.size()) {
        WriteTrace("TOpVClass.RequestNextTickHistory : no symbol at index " + std::to_string(i));
        continue;
      }
      const TRecSymbol& s = SymbolMaster[static_cast<std::size_t>(i)];
      o.FileName = TickHistoryFile(s.LinkVisualTrader);
      RequestTickHistory(s.LinkVisualTrader, s.CodDB, o.EndTime, o.HistoryParam1, o.HistoryParam2);
      return;
    }
  });
}

void TOpVClass::RequestTickHistory(const std::string& Code, const std::string& CodDB, DateTime EndTime,
                                   std::int32_t Param1, std::int32_t Param2) {
  guarded("TOpVClass.RequestTickHistory", [&] {
    ReqHOptions.FileName = TickHistoryFile(Code);
    ReqHOptions.HistoryCode = CodDB;
    TickHistoryVolume = 0;
    client_->RequestGraphSlice(Code, EndTime, Param1, Param2, 1, 1, 0, 1, -5);
  });
}

void TOpVClass::GraphSliceReceived(const std::vector<TOpenVTGraphItem>& Items) {
  guarded("TOpVClass.GraphSliceReceived", [&] {
    TReqHOptions& o = ReqHOptions;
    for (const TOpenVTGraphItem& it : Items) {
      TickHistoryVolume += it.Volume;
      // Row layout: history code, literal 2, time, Price[2], Price[1], Price[0], Price[3] at four
      // decimals, then the volume running total for the symbol.
      o.Rows.push_back(o.HistoryCode + "|2|" + FloatToText(it.Time) + "|" + CurrencyText(it.Price[2]) + "|" +
                       CurrencyText(it.Price[1]) + "|" + CurrencyText(it.Price[0]) + "|" +
                       CurrencyText(it.Price[3]) + "|" + FloatToText(TickHistoryVolume));
    }
    // Rows accumulate across slices, and the file is rewritten with all of them each time.
    if (o.FileName.empty() || !SaveRows(o.FileName, o.Rows))
      WriteTrace("TOpVClass.GraphSliceReceived : file not written for " + o.HistoryCode);
    // Each reply chains the next symbol's request; StopTickHistory ends the chain after the
    // current slice is saved.
    if (StopTickHistory)
      AddRich(1, Stamp() + " Fine Download Storico da Visual Trader");
    else
      RequestNextTickHistory();
  });
}

}  // namespace qv
