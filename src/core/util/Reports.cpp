#include "util/Reports.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <cmath>
#include <mutex>

#include "util/Trace.h"

namespace qv {

namespace {

// The sink and the object that carries queued calls to the sink's thread.
std::mutex gSinkMutex;
IReportSink* gSink = nullptr;
QObject* gCarrier = nullptr;

// Calls f(sink) on the sink's thread; without a sink, traces the text instead.
template <class F>
void Deliver(const std::string& traceText, F f) {
  std::unique_lock lock(gSinkMutex);
  if (!gSink || !gCarrier) {
    lock.unlock();
    WriteTrace(traceText);
    return;
  }
  if (gCarrier->thread() == QThread::currentThread()) {
    IReportSink* sink = gSink;
    lock.unlock();
    f(*sink);
    return;
  }
  QObject* carrier = gCarrier;
  QMetaObject::invokeMethod(
      carrier,
      [traceText, f, carrier]() mutable {
        std::unique_lock inner(gSinkMutex);
        IReportSink* sink = gCarrier == carrier ? gSink : nullptr;
        inner.unlock();
        // The sink may have gone while the call waited in the queue; it is removed only
        // on this thread, so reading it here is safe.
        if (sink) {
          f(*sink);
        } else {
          WriteTrace(traceText);
        }
      },
      Qt::QueuedConnection);
}

}  // namespace

namespace {

// Drops the calls still queued for the old sink; from a foreign thread the carrier is
// handed back to its own thread to be deleted, and calls it still runs find no sink.
void DropCarrier() {
  if (!gCarrier) return;
  if (gCarrier->thread() == QThread::currentThread()) {
    delete gCarrier;
  } else {
    gCarrier->deleteLater();
  }
  gCarrier = nullptr;
}

}  // namespace

void SetReportSink(IReportSink* sink) {
  std::lock_guard lock(gSinkMutex);
  gSink = sink;
  if (!sink || !gCarrier || gCarrier->thread() != QThread::currentThread()) DropCarrier();
  if (sink && !gCarrier) gCarrier = new QObject();
}

IReportSink* InstalledReportSink() {
  std::lock_guard lock(gSinkMutex);
  return gSink;
}

void ShowStatusMessage(int kind, std::string_view text) {
  std::string t(text);
  Deliver(t, [kind, t](IReportSink& s) { s.StatusMessage(kind, t); });
}

void AddRich(int kind, std::string_view text) {
  std::string t(text);
  Deliver(t, [kind, t](IReportSink& s) { s.LogLine(kind, t, true, true); });
}

void AddRichPlain(int kind, std::string_view text, bool scroll) {
  std::string t(text);
  Deliver(t, [kind, t, scroll](IReportSink& s) { s.LogLine(kind, t, false, scroll); });
}

void SetConnectionState(std::uint32_t color, std::string_view text) {
  std::string t(text);
  Deliver(t, [color, t](IReportSink& s) { s.ConnectionState(color, t); });
}

std::uint32_t BlendColors(std::uint32_t from, std::uint32_t to, double position, double minimum, double maximum) {
  const std::uint32_t c1 = ResolveColor(from);
  const std::uint32_t c2 = ResolveColor(to);
  // A NaN position would make the channel arithmetic undefined: treat it as the start.
  if (std::isnan(position) || minimum >= position) return c1;
  if (maximum <= position) return c2;
  if (c1 == c2) return c1;
  const double ratio = (position - minimum) / (maximum - minimum);
  std::uint32_t result = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int a = static_cast<int>((c1 >> shift) & 0xFF);
    const int b = static_cast<int>((c2 >> shift) & 0xFF);
    int v = a;
    if (a < b) {
      v = a + static_cast<int>(std::trunc((b - a) * ratio));
    } else if (a > b) {
      v = a - static_cast<int>(std::trunc((a - b) * ratio));
    }
    result |= static_cast<std::uint32_t>(v & 0xFF) << shift;
  }
  return result;
}

}  // namespace qv
