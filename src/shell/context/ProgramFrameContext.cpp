/*
 * Collects the program's globals into one TFrameContext for the frames to use. Pointer fields
 * point at the globals themselves, and lambda fields read the global or call the installed shell
 * each time they run, so a frame sees later changes; DownloadDir is assigned from its value at
 * this call.
 */
#include "ProgramFrameContext.h"

#include "DailyBarShell.h"
#include "DailyComparisonShell.h"
#include "FrameServices.h"
#include "FrameShell.h"
#include "LineChartShell.h"
#include "ServerListsFetch.h"
#include "app/Globals.h"
#include "app/ServerLists.h"
#include "dispatch/SymbolMaster.h"
#include "store/TQVDatabase.h"

namespace qv {

TFrameContext ProgramFrameContext() {
  TFrameContext c;
  c.Profile = &CurProfile;
  c.DownloadDir = DownloadDir;
  // Reads Store at each call, so a frame gets the store current then, not the one at build time.
  c.Store = [] { return Store; };
  c.Instruments = &SymbolMaster;
  c.ServerLists = {&AccImagesUrl, &AccumulateList, &AccKindList, &AccProductList, &TbTFutureList};
  c.ServerLists.AskAgain = [] { AskServerListsAgain(); };
  c.ServerLists.Refresh = [] { RefreshServerLists(); };
  c.ServerLists.Watch = [](QObject* receiver, std::function<void()> changed) {
    WatchServerLists(receiver, std::move(changed));
  };
  c.Eccomi = [] { return EccomiMode; };
  // SoundsEnabled is read with load() on every call.
  c.SoundsOn = [] { return SoundsEnabled.load(); };
  c.LiveSourceOn = [] { return ActiveSource != TActiveSource::None; };
  c.BrandHidden = [] { return HideBrand; };
  c.TimeZoneIni = &FusoIni;
  c.ClientProfilesIni = &CliProfilesIni;
  c.DefaultImageDir = &ImgDefDir;
  // The explicit return type keeps the reference; a deduced lambda return type would copy the
  // services.
  c.Services = []() -> const EngineServices& { return InstalledEngineServices(); };
  c.Shell = [] { return InstalledFrameShell(); };
  c.LineShell = [] { return InstalledLineChartShell(); };
  c.DailyBarShell = [] { return InstalledDailyBarShell(); };
  c.ComparisonShell = [] { return InstalledDailyComparisonShell(); };
  c.LoadEnd = [] { RunLoadEndHook(); };
  return c;
}

}  // namespace qv
