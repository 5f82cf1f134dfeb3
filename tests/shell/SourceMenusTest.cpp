// The sources' menu items of the main window: enabled state by active source, and the
// IW T3 Open items driving the source.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>

#include "TAppServices.h"
#include "TSourceMenus.h"
#include "TfrmMain.h"
#include "core/TempAppPath.h"
#include "app/Globals.h"
#include "support/TFakeDesktopWindows.h"
#include "sources/TIBClass.h"
#include "sources/TIWClass.h"
#include "sources/WindowSearches.h"
#include "store/TQVDatabase.h"
#include "util/Reports.h"

namespace qv {
namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "source_menus_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

class TLogSink final : public IReportSink {
 public:
  TLogSink() { SetReportSink(this); }
  ~TLogSink() override { SetReportSink(nullptr); }
  std::vector<std::string> Lines;
  void StatusMessage(int, const std::string&) override {}
  void LogLine(int, const std::string& text, bool, bool) override { Lines.push_back(text); }
  void ConnectionState(std::uint32_t, const std::string&) override {}
};

class TStateForm final : public TDAV_BaseForm {
 public:
  int AfterUpdates = 0;
  std::vector<bool> States;
  void AfterUpdateMenus() override { ++AfterUpdates; }
  void SourceStateChanged(bool connected) override { States.push_back(connected); }
};

struct MenuCase {
  TActiveSource Source;
  bool VisualTraderAvailable;
  // connect IB, disconnect IB, connect VT, disconnect VT, connect IW, disconnect IW
  bool Enabled[6];
};

const MenuCase kMenuCases[] = {
    {TActiveSource::None, true, {true, false, true, false, true, false}},
    {TActiveSource::None, false, {true, false, false, false, true, false}},
    {TActiveSource::IB, true, {false, true, false, false, false, false}},
    {TActiveSource::VisualTrader, true, {false, false, false, true, false, false}},
    {TActiveSource::IWT3Open, true, {false, false, false, false, false, true}},  // the other sources' items stay as they were
};

class SourceMenusTest : public ::testing::TestWithParam<MenuCase> {};

TEST_P(SourceMenusTest, FollowTheActiveSource) {
  App();
  const MenuCase& c = GetParam();
  TfrmMain form;
  const auto& m = form.SourceMenus()->MenuItems();
  QAction* items[6] = {m.mnuConnettiIB,           m.mnuDisconnettiIB,    m.mnuConnettiVisualTrader,
                       m.mnuDisconnettiVisualTrader, m.mnuConnettiWET3Open, m.mnuDisconnettiWET3Open};
  for (QAction* a : items) ASSERT_NE(a, nullptr);
  // Every item disabled before: what a source leaves alone stays disabled.
  for (QAction* a : items) a->setEnabled(false);
  VisualTraderAvailable = c.VisualTraderAvailable;
  ActiveSource = c.Source;
  form.UpdateConnectionMenus();
  for (int k = 0; k < 6; ++k) EXPECT_EQ(items[k]->isEnabled(), c.Enabled[k]) << "item " << k;
  ActiveSource = TActiveSource::None;
}

INSTANTIATE_TEST_SUITE_P(Sources, SourceMenusTest, ::testing::ValuesIn(kMenuCases));

TEST(SourceMenus, T3OpenItemsConnectAndDisconnectAndStateReachesTheForm) {
  App();
  TLogSink sink;
  TStateForm form;
  form.FormCreate();
  TSourceMenus menus(form);
  ASSERT_NE(menus.MenuItems().mnuConnettiWET3Open, nullptr);
  auto desktop = std::make_shared<TFakeDesktopWindows>();
  SetDesktopWindows(desktop);
  CurProfile.T3_OpenText = "T3 Open";
  TIWClass source;
  IWSource = &source;
  menus.WatchSource(&source);
  menus.MenuItems().mnuConnettiWET3Open->trigger();
  ASSERT_FALSE(sink.Lines.empty());
  EXPECT_NE(sink.Lines.back().find("IW T3 Open non attiva"), std::string::npos);
  ASSERT_FALSE(form.States.empty());
  EXPECT_FALSE(form.States.back());
  EXPECT_GE(form.AfterUpdates, 1);
  EXPECT_TRUE(menus.MenuItems().mnuConnettiWET3Open->isEnabled());
  menus.MenuItems().mnuDisconnettiWET3Open->trigger();
  EXPECT_EQ(ActiveSource, TActiveSource::None);
}

// The main window as the recorder's resubscribe sees it.
class TResubscribeMain final : public TfrmMain {
 public:
  int AfterResubscribes = 0;
  void AfterResubscribe() override { ++AfterResubscribes; }
};

TEST(SourceMenus, RecorderResubscribeOfTheWorkstationReachesTheMainForm) {
  App();
  qvtest::TempAppPath dir;
  dir.SetDefaults(TProgramMode::Recorder);
  SetDesktopWindows(std::make_shared<TFakeDesktopWindows>());
  {
    TResubscribeMain main;
    main.Services()->InitApplication();
    ASSERT_NE(IBSource, nullptr);
    IBSource->Connected = true;  // what a ready connection sets in recorder mode
    IBSource->OnResubscribeTimer();
    EXPECT_EQ(main.AfterResubscribes, 1);
  }
  EXPECT_EQ(IBSource, nullptr);
  EXPECT_EQ(IWSource, nullptr);
  delete Store;  // the program's store, which the main window made and nobody deletes
}

}  // namespace
}  // namespace qv
