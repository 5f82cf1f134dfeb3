#pragma once
// The window layout of a profile as the chart windows reach it: the restore of the
// profile's chart windows one after another, and the keys of the windows' sections in
// WindowsInfo.txt. Bodies come with the layout save and restore.

#include <QObject>

#include <cstdint>
#include <string>

namespace qv {

// The restore of a profile's chart windows, one after the other on its own timer.
class TTimerClass : public QObject {
  Q_OBJECT

 public:
  explicit TTimerClass(QObject* parent = nullptr) : QObject(parent) {}
  // Restores the next window of the profile, if any, once the previous one has loaded.
  void RestoreNext(TTimerClass* Timer);
};

// The program's restore; null until the layout creates it.
extern TTimerClass* ProfileRestoreTimer;

// A new unique window key: the code, the date and time digits and a random number.
std::string MakeWindowKey(std::int32_t Code);

}  // namespace qv
