#pragma once
// A note of the program that gathers what it is told until the trader has read it: one box
// over the main window, not modal, each line told while it is open added under the others,
// so that several told within a second are all there (the status line keeps only the last,
// and fades). A line the box shows already is not repeated (a burst of one failure). Closed,
// it is read: the next line opens a new box. Below the lines, what the trader can do.
//
//   TNoticeList refusals({.Name = "SoundlessAlarms", .Heading = "Allarmi che non possono suonare:\n\n"});
//   refusals.Add("manca.wav : file mancante");

#include <QMessageBox>
#include <QPointer>
#include <QString>

namespace qv {

// How a list's box reads: Heading (with the line breaks after it), the lines with Between
// between two of them, and Footer after an empty line.
struct TNoticeLook {
  QString Name{};  // the box's object name
  QString Heading{};
  QString Between = "\n";
  QString Footer{};  // what the trader can do
  QMessageBox::Icon Icon = QMessageBox::Warning;
};

// The most lines a box shows; later ones are counted.
inline constexpr int MaxNoticeLines = 30;

// Adds line to the box slot holds, opening a box where none is open (GUI thread).
void TellNotice(QPointer<QMessageBox>& slot, const TNoticeLook& look, const QString& line);

class TNoticeList {
 public:
  explicit TNoticeList(TNoticeLook look);
  ~TNoticeList();
  TNoticeList(const TNoticeList&) = delete;
  TNoticeList& operator=(const TNoticeList&) = delete;

  void Add(const QString& line);
  // The box while it is open; null once read.
  QMessageBox* Box() const;

 private:
  TNoticeLook look_;
  QPointer<QMessageBox> box_;
};

}  // namespace qv
