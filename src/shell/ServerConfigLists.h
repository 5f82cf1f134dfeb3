#pragma once
// The analysis server's lists of analysis kinds and products, downloaded once when the
// profile has been chosen.

class QObject;

namespace qv {

class TServerDownload;

// Fetches the server's configuration files one after the other off the GUI thread and
// fills the server-analysis lists as each file comes; the first file that fails ends the
// fetch and leaves the lists of that file and of the later ones as they were. Start-up
// does not wait for it. The fetch belongs to owner; the returned step reports its end
// (RunFinished).
TServerDownload* FillArrayDynamicAcc(QObject* owner);

}  // namespace qv
