#pragma once
// The one notice that the live subscription sets were reset. Every source raises it
// where it rebuilds the sets; a chart connects only to it, so a new source changes no
// chart. GUI thread only, like the sets themselves.

#include <QObject>

namespace qv {

class TSubscriptionsReset : public QObject {
  Q_OBJECT

 signals:
  // The live set was reset: every open chart must subscribe again.
  void Reset();
};

// The program's notice (made on first use, on the GUI thread).
TSubscriptionsReset& SubscriptionsReset();
// Raises Reset.
void RaiseSubscriptionsReset();

}  // namespace qv
