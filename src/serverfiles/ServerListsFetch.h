#pragma once
// The analysis server's lists (app/ServerLists.h) as the program keeps them: read from
// their last good copies in the download folder as soon as the profile is chosen, then
// asked of the server, each file on its own. A list whose answer does not come or does
// not read keeps what its copy gave (an empty list without one); its file, and the file
// of a list taken shorter, is asked again at the lists' period and when a window that
// reads the lists runs (AskServerListsAgain), one fetch at a time. A "Refresh" of such a
// window asks for every list (RefreshServerLists). GUI thread only.
//
//   StartServerLists(services);                    // once the profile is chosen
//   WatchServerLists(this, [this] { ... });        // names and captions follow the lists
//   AskServerListsAgain();                         // at each run of a window that reads them
//   RefreshServerLists();                          // at its "Refresh"

#include <functional>
#include <string>
#include <vector>

class QObject;

namespace qv {

class TServerDownload;

// The trace prefix of the lists' downloads.
inline constexpr const char* ServerListsTrace = "TfrmMain.FillArrayDynamicAcc";
// The lists' period: that of the profiles, the most frequent reader of the lists.
inline constexpr int ServerListsPeriodMs = 120000;

// Starts the lists of the profile in use: their copies, then the server. The fetch and
// what it knows of the lists belong to owner; a new start replaces the one before. The
// returned step reports the end of each fetch (RunFinished).
TServerDownload* StartServerLists(QObject* owner);
// Asks the server again for the list files whose last answer was not read or was taken
// shorter. Nothing while a fetch is under way, when every list came, or before a start.
void AskServerListsAgain();
// Asks the server for every list file now (a fetch under way is replaced); nothing
// before a start.
void RefreshServerLists();
// The list files whose last answer was not read or was taken shorter, in the order they
// are asked for.
std::vector<std::string> UnreadServerLists();
// changed runs on the GUI thread each time lists were read (from their copies or from the
// server), as long as receiver lives.
void WatchServerLists(QObject* receiver, std::function<void()> changed);

}  // namespace qv
