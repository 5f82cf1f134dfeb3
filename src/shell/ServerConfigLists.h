#pragma once
// The analysis server's lists of analysis kinds and products, started when the profile
// has been chosen.

class QObject;

namespace qv {

class TServerDownload;

// Fills the server-analysis lists from their last good copies, then from the server off
// the GUI thread, each file on its own (ServerListsFetch.h); the chart windows' captions
// follow the lists. Start-up does not wait for it. The fetch belongs to owner; the
// returned step reports the end of each fetch (RunFinished).
TServerDownload* FillArrayDynamicAcc(QObject* owner);

}  // namespace qv
