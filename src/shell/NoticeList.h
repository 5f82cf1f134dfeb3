#pragma once
// A note of the program that gathers what it is told until the trader has read it: one box
// over the main window, not modal, each line told while it is open added under the others,
// so that several told within a second are all there (the status line keeps only the last,
// and fades). Closed, it is read: the next line opens a new box.
//
//   TNoticeList refusals("SoundlessAlarms", "Allarmi che non possono suonare:");
//   refusals.Add("manca.wav : file mancante");

#include <QPointer>
#include <QString>
#include <QStringList>

class QMessageBox;

namespace qv {

class TNoticeList {
 public:
  // The most lines a box shows; later ones are counted.
  static constexpr int MaxLines = 30;

  // name: the box's object name; heading: the text above the lines.
  TNoticeList(QString name, QString heading);
  ~TNoticeList();
  TNoticeList(const TNoticeList&) = delete;
  TNoticeList& operator=(const TNoticeList&) = delete;

  void Add(const QString& line);
  // The box while it is open; null once read.
  QMessageBox* Box() const;

 private:
  QString Text() const;

  QString name_;
  QString heading_;
  QPointer<QMessageBox> box_;
  QStringList lines_;
  int more_ = 0;  // lines told beyond MaxLines
};

}  // namespace qv
