#pragma once
// Date-time serial numbers in and out of Qt's date and time pickers.

#include <QDate>
#include <QTime>

#include "MarketRecords.h"
#include "util/DateTimeSerial.h"

namespace qv {

inline QDate ToQDate(DateTime t) {
  const DateTimeParts p = DecodeDateTime(t);
  return QDate(p.year, p.month, p.day);
}

inline QTime ToQTime(DateTime t) {
  const DateTimeParts p = DecodeDateTime(t);
  return QTime(p.hour, p.minute, p.second, p.msec);
}

inline DateTime FromQDate(const QDate& d) { return EncodeDate(d.year(), d.month(), d.day()); }

inline DateTime FromQTime(const QTime& t) { return EncodeTime(t.hour(), t.minute(), t.second(), t.msec()); }

}  // namespace qv
