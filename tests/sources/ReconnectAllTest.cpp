// The main window's re-subscription timer follows the workstation's reconnections.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include "TfrmMain.h"
#include "app/Globals.h"
#include "peers/tws/TwsScriptedServer.h"
#include "support/TFakeDesktopWindows.h"
#include "sources/TIBClass.h"
#include "sources/WindowSearches.h"
#include "support/EventLoop.h"

using namespace qv;

using qvtest::WaitFor;

namespace {

// The first SetIBConnection reaches ready with FirstIBConnection set, so the timer must stay idle;
// only after the server drops the client and a second connect reaches ready does it run.
TEST(ReconnectAll, TimerStartsOnEveryReconnectionButNotTheFirstConnection) {
  // QApplication keeps the argc and argv it is given for its whole life, so they are static to
  // outlive it.
  static int argc = 1;
  static char name[] = "reconnect_test";
  static char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  qvtest::TwsScriptedServer server;
  SetDesktopWindows(std::make_shared<TFakeDesktopWindows>());  // no real display for the prompt answers
  ProgramMode = TProgramMode::Client;
  FirstIBConnection = true;
  CurProfile.IB_Ip = "127.0.0.1";
  CurProfile.IB_Port = server.Port();
  TfrmMain main;
  TIBClass ib;
  main.WatchIBReconnect(&ib);
  QTimer* t = main.tmrReconnectAll();
  EXPECT_EQ(t->interval(), 2000);
  EXPECT_TRUE(t->isSingleShot());

  ib.SetIBConnection(true);
  ASSERT_TRUE(WaitFor([&] { return ib.Socket().State() == tws::twsReady; }));
  EXPECT_FALSE(t->isActive());
  server.DropClient();
  ASSERT_TRUE(WaitFor([&] { return ib.Socket().State() == tws::twsClosed; }));
  ib.SetIBConnection(true);
  ASSERT_TRUE(WaitFor([&] { return ib.Socket().State() == tws::twsReady; }));
  EXPECT_TRUE(t->isActive());
  // Shortening the interval restarts the running timer at 1 ms, so the wait sees it fire and,
  // being single-shot, stop on its own.
  t->setInterval(1);
  ASSERT_TRUE(WaitFor([&] { return !t->isActive(); }));
}

}  // namespace
