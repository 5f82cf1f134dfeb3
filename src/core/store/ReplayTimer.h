#pragma once
// The single-shot timer that paces the offline replay, behind an interface so that tests
// drive the replay with a clock of their own.

#include <QTimer>
#include <functional>

namespace qv {

class IReplayTimer {
 public:
  virtual ~IReplayTimer() = default;
  // Calls fire once after ms milliseconds, replacing any pending call.
  virtual void Start(int ms, std::function<void()> fire) = 0;
  virtual void Cancel() = 0;
};

// On the GUI thread's event loop.
class TQtReplayTimer final : public IReplayTimer {
 public:
  TQtReplayTimer();
  void Start(int ms, std::function<void()> fire) override;
  void Cancel() override;

 private:
  QTimer timer_;
  std::function<void()> fire_;
};

}  // namespace qv
