#pragma once
// The IW T3 Open source: one TCP connection and reader per subscribed item plus the
// connection test, which drives the source's state. Readers parse on their own threads;
// the parsed lines are applied here, on the GUI thread, in the order of each item, in
// slices of a few milliseconds shared by all items, so a burst never freezes the window.

#include <QPointer>
#include <chrono>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Dispatchers.h"
#include "sources/T3Line.h"
#include "sources/TCommonDataClass.h"
#include "sources/TCsReadThread.h"

class QTimer;

namespace qv {

class TIWSocket;

class TIWClass : public TCommonDataClass, public T3OpenIDispatcher {
  Q_OBJECT

 public:
  static constexpr const char* TestItem = "Test Connessione";
  // How long the lines of a busy feed gather before the GUI thread applies them: a few
  // milliseconds, nothing a chart repainted twice a second shows, for one wake-up per
  // many lines.
  static constexpr std::chrono::milliseconds LinesPause{5};

  explicit TIWClass(const ISourceClock* clock = nullptr, QObject* parent = nullptr);
  ~TIWClass() override;

  std::string Host;
  int HTTPPort = 0;  // kept, not used by the line protocol
  int TCPPort = 0;
  // True until the first accepted line of the run, which only updates the quotes.
  bool FirstLine = true;
  TIWReaderSettings ReaderSettings;

  // Opens the item's connection; an item that already has one keeps it.
  void SubscribeItem(const std::string& Item);
  // Opens the connection test (replacing an earlier one); its outcome sets the state.
  void TestConnection();
  // Closes every connection, the test's included, and stops the watchdog.
  void Disconnect();

  // Parses and applies one line at once (GUI thread).
  void DispatchLine(const std::string& Line) override;
  // Applies one parsed line (GUI thread).
  void ApplyUpdate(const T3LineUpdate& u);
  // The quote part: each side that is not 0 and changed is updated and dispatched.
  void UpdateQuotes(std::int32_t Index, double Bid, DateTime Time, double Ask);
  // Position of the item in RTItems.Items, -1 when it is not there.
  std::int32_t IndexOfItem(const std::string& Item);

  // Items with an open or reopening connection, in creation order.
  std::vector<std::string> SocketItems() const;
  bool TestActive() const;
  const TIWSocket* TestSocket() const { return test_.get(); }

  // Called by the sockets on the GUI thread.
  void LinesWaiting(TIWSocket& s);
  void SocketConnected(TIWSocket& s);
  void SocketDisconnected(TIWSocket& s, const std::string& why, bool wasConnected);

 private:
  void TestConnected();
  void TestLost(bool failedConnect);
  // Sockets leave through deleteLater: one of them may be applying lines right now.
  void Retire(std::unique_ptr<TIWSocket> s);

  // Applies the waiting sockets' lines, in turns, for one slice of the GUI thread's time
  // shared by all items, and posts itself for the rest. A socket whose lines are all
  // applied is looked at again after LinesPause with whatever came meanwhile.
  void ApplyWaitingLines();
  void ResumePausedSockets();

  std::vector<std::unique_ptr<TIWSocket>> sockets_;
  std::deque<QPointer<TIWSocket>> waiting_;  // sockets with lines, in turn order
  std::deque<QPointer<TIWSocket>> paused_;   // sockets looked at again after the pause
  QTimer* pauseTimer_ = nullptr;
  bool applyPosted_ = false;
  std::unique_ptr<TIWSocket> test_;
  std::unordered_map<std::string, std::int32_t> itemIndex_;
  std::size_t indexedSize_ = 0;
  std::int32_t lastIndex_ = -1;
};

// The one IW adapter of the program (created by the shell at start-up), or nullptr.
extern TIWClass* IWSource;

// The connect and disconnect of the IW T3 Open menu items: connects only when a visible
// window whose title contains the profile's T3_OpenText exists.
void ConnectT3Open(bool Connect);
// Why the connection was not made: the window title searched for, or its absence.
std::string T3WindowMissingText(const std::string& title);

}  // namespace qv
