#pragma once
// Paints the labels laid over a chart (the frames' images and small texts on their own
// background) from a picture of each taken when its look last changed. Every repaint of the chart repaints each child
// widget over it, and a text label lays out its text and matches its style sheet at every
// paint; a picture is one copy. A label whose text, picture, size, font, colours, style
// sheet or state changed paints itself until it paints twice alike; its picture is taken
// then.

#include <QFont>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QString>

class QLabel;
class QTimer;
class QWidget;

namespace qv {

class TLabelPaintCache : public QObject {
  Q_OBJECT

 public:
  // Watches the chart's labels (those there when it is shown and those added later as its
  // direct children).
  explicit TLabelPaintCache(QWidget* chart);
  // Labels painted from their pictures so far (tests).
  int PicturePaints() const { return picturePaints_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct TLook {
    QString Text, StyleSheet;
    QFont Font;  // compared as is: its text form costs more than the paint it saves
    qint64 Picture = 0, Palette = 0;
    int Width = 0, Height = 0, Alignment = 0;
    bool Enabled = true;
    bool operator==(const TLook&) const = default;
  };
  struct TEntry {
    TLook Look;
    QPixmap Picture;
    bool Taking = false;
  };
  static TLook LookOf(const QLabel& l);
  static bool Opaque(const QLabel& l);
  void Watch(QLabel* l);
  void WatchAll();
  bool PaintFromPicture(QLabel* l);
  void TakePicture(QLabel* l);
  void TakeSomePictures();

  static constexpr int PicturesPerTurn = 4;
  static constexpr int TakeIntervalMs = 10;

  QWidget* chart_;
  QHash<QLabel*, TEntry> entries_;
  QList<QPointer<QLabel>> waiting_;  // labels whose picture is to be taken
  QTimer* takeTimer_ = nullptr;
  bool grabbing_ = false;
  int picturePaints_ = 0;
};

}  // namespace qv
