#pragma once
// The Interactive Brokers adapter: drives our workstation client, turns its ticks into
// the shared trade and quote updates, shows the connection in the log and the status
// panel, and carries the history-download mode (ProgramMode 2) that writes bars to text
// files. GUI thread only.

#include <QObject>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sources/TCommonDataClass.h"
#include "sources/TErrorFlood.h"
#include "sources/TReqHOptions.h"
#include "sources/tws/ITwsEvents.h"
#include "sources/tws/TTwsClient.h"
#include "util/Trace.h"

namespace qv {

class TIBClass : public TCommonDataClass, public tws::ITwsEvents {
  Q_OBJECT

 public:
  explicit TIBClass(const ISourceClock* clock = nullptr, QObject* parent = nullptr);
  ~TIBClass() override;

  TReqHOptions ReqHOptions;
  tws::TTwsClient& Socket() { return *socket_; }

  // Live data of one symbol; DataId is its slot in RTItems and comes back in every tick.
  void RequestIBSymbol(const std::string& Symbol, const std::string& Exchange, const std::string& Expiry,
                       const std::string& Currency, const std::string& Multiplier, std::int32_t Quantity,
                       std::int32_t Price, std::uint8_t SecType, std::int32_t DataId);
  // Connects to the profile's workstation address, or disconnects.
  void SetIBConnection(bool Connect);

  // History download.
  void RequestNextHistory();
  // The hour of a bar's date text ("yyyymmdd  hh:mm:ss"); -1 when the text has no time.
  static int BarHour(std::string_view date);

  void Resubscribe() override;

  // Workstation events (also called directly by tests).
  void ConnectionStateChanged(tws::TIABConnection state);
  void ErrorReceived(int TempId, int ErrorCode, const std::string& ErrorMsg);
  void TickPriceReceived(int DataId, int TickType, double Price);
  void TickSizeReceived(int DataId, int TickType, double Size);
  void TickStringReceived(int DataId, int TickType, std::string_view Value);
  void HistoricalDataReceived(int DataId, int Item, int Count, const tws::TIABHistoricalChartData& Bar);
  // Logs the repeats of error messages whose second is over.
  void OnErrorFloodTimer();

 signals:
  // Every successful connection but the first: the open charts must subscribe again.
  void ReconnectAll();
  // Recorder mode: the symbol list was requested again and the store registered; the
  // main form's AfterResubscribe runs on it.
  void Resubscribed();

 private:
  void OnConnectionState(tws::TIABConnection state) override { ConnectionStateChanged(state); }
  void OnError(int id, int code, const std::string& msg) override { ErrorReceived(id, code, msg); }
  void OnTickPrice(int id, int type, double price, int) override { TickPriceReceived(id, type, price); }
  void OnTickSize(int id, int type, double size) override { TickSizeReceived(id, type, size); }
  void OnTickString(int id, int type, std::string_view v) override { TickStringReceived(id, type, v); }
  void OnHistoricalData(int id, int item, int count, const tws::TIABHistoricalChartData& bar) override {
    if (historyMode_) HistoricalDataReceived(id, item, count, bar);
  }

  static constexpr int ErrorFloodTickMs = 250;

  std::string Stamp() const;
  void LogRepeatedErrors(const std::vector<TErrorFlood::Summary>& repeats);
  // Traces a tick refused for a number no market reaches (not every one of a flood).
  void TraceRefused(const char* where, int DataId, const char* what, double value);
  void ShowPanel(std::uint32_t color, const std::string& text);
  void AddHistoryRow(const tws::TIABHistoricalChartData& bar);
  void FinishHistoryFile();

  std::unique_ptr<tws::TTwsClient> socket_;
  bool historyMode_ = false;
  std::int32_t currentHistoryRequest_ = -1;
  TTraceLimit refusedTrace_;
  TErrorFlood errorFlood_;
  QTimer* errorFloodTimer_;  // runs while repeats wait for their summary
};

// The one adapter of the program (created by the shell).
extern TIBClass* IBSource;

}  // namespace qv
