#pragma once
// A chart's row of trend-line colour pictures, the panel "pnlTrendLines": each colour an
// off and an on picture at one place. A left click on an off picture asks for its colour
// (on the chosen colour's on picture for none, -1); a press on any picture names the line
// tool of its colour (its tag), and a right press opens the row's menu. The owner of the
// chosen colour shows it.

#include <QColor>
#include <QPixmap>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QEvent;
class QLabel;
class QMenu;
class QObject;
class QWidget;

namespace qv {

class TEventHook;

class TTrendColourIcons {
 public:
  struct TColour {
    const char* Name;  // "ImgBianco": the pictures "ImgBiancoOFF" and "ImgBiancoON"
    QColor Colour;
    int Tag = 0;
  };
  // A colour's off or on picture, in the look of the chart.
  using TPicture = std::function<QPixmap(const QColor& Colour, bool On)>;

  // The row on Parent, Spacing pixels between the places (a frame may add its own
  // pictures after them to the panel's row), no colour chosen.
  TTrendColourIcons(QWidget* Parent, const std::vector<TColour>& Colours, const TPicture& Picture, int Spacing);
  ~TTrendColourIcons();
  TTrendColourIcons(const TTrendColourIcons&) = delete;
  TTrendColourIcons& operator=(const TTrendColourIcons&) = delete;

  QWidget* Panel() const { return panel_; }
  void OnChoose(std::function<void(int Colour)> Choose) { onChoose_ = std::move(Choose); }
  void OnPress(std::function<void(int Tag)> Press) { onPress_ = std::move(Press); }
  void SetMenu(QMenu* Menu) { menu_ = Menu; }
  // The chosen colour (an index of the colours) shows its on picture; -1: none chosen.
  void Show(int Colour);

 private:
  struct TPair {
    QLabel* Off = nullptr;
    QLabel* On = nullptr;
    int Tag = 0;
  };
  bool Event(QObject* Watched, QEvent* Event);

  QWidget* panel_ = nullptr;
  std::vector<TPair> pairs_;
  std::unique_ptr<TEventHook> hook_;
  std::function<void(int)> onChoose_;
  std::function<void(int)> onPress_;
  QMenu* menu_ = nullptr;
};

}  // namespace qv
