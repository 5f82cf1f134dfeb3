#pragma once
// The life cycle a pane of the line chart shares with the frame: the frame's draws and
// its clear forward to each pane in turn.

namespace qv {

class ILinePane {
 public:
  virtual ~ILinePane() = default;
  // After a full draw from the engine's arrays.
  virtual void FullDraw() {}
  // After a live trade's newest-point draw; what only the next repaint shows waits for it.
  virtual void LiveTrade() {}
  // Before a repaint: what live trades left waiting is built once.
  virtual void BeforeRepaint() {}
  // The chart cleared.
  virtual void Clear() {}
};

}  // namespace qv
