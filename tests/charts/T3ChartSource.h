#pragma once
// The T3 test peer as the program's live source for chart windows: the platform's window
// stands on the fake desktop, the profile points at the peer, and the source connects.

#include <memory>

#include "app/Globals.h"
#include "peers/t3/T3LineServer.h"
#include "sources/TIWClass.h"
#include "sources/WindowSearches.h"
#include "support/TFakeDesktopWindows.h"

namespace qvtest {

// Keep the returned source alive while charts use it; wait for ActiveSource afterwards.
// clock: the time the source stamps its lines with (nullptr: the system clock); in
// recorder mode the source also registers the store on every recorded instrument.
inline std::unique_ptr<qv::TIWClass> ConnectToT3Peer(const qv::peers::TT3LineServer& server,
                                                     const qv::ISourceClock* clock = nullptr,
                                                     qv::TProgramMode mode = qv::TProgramMode::Client) {
  auto desktop = std::make_shared<qv::TFakeDesktopWindows>();
  desktop->Add("IW Bank - T3 Open Client 4.2");
  qv::SetDesktopWindows(desktop);
  qv::CurProfile.T3_Ip = "127.0.0.1";
  qv::CurProfile.T3_TCPPort = server.Port();
  qv::CurProfile.T3_OpenText = "T3 Open Client";
  qv::ProgramMode = mode;
  auto source = std::make_unique<qv::TIWClass>(clock);
  qv::IWSource = source.get();
  qv::ConnectT3Open(true);
  return source;
}

// Disconnects the source and ends it (the tests' keeper puts the desktop back).
inline void DisconnectT3Peer(std::unique_ptr<qv::TIWClass>& source) {
  qv::ConnectT3Open(false);
  source.reset();
}

}  // namespace qvtest
