#include "ServerConfigLists.h"

#include "ServerListsFetch.h"
#include "TfrmContainer.h"

namespace qv {

TServerDownload* FillArrayDynamicAcc(QObject* owner) {
  // A layout restored at start may open its windows before the lists come.
  WatchServerLists(owner, [] { TfrmContainer::RefreshCaptions(); });
  return StartServerLists(owner);
}

}  // namespace qv
