#pragma once
// The line chart's icon strip: the pictures on the chart that switch its display (the
// acceleration styles, the price colour, BVP, volumes, the 30-minute sum), the help
// buttons, and the strip of tool icons (real-time BVP, level lines, peak monitor, trades,
// trend-line colours). A click on a picture runs its part's handler; the display switches
// are handled here.

#include <cstddef>
#include <cstdint>

class QEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QObject;
class QWidget;

namespace qv {

class TfraGLineare;
enum class TAccStyle : std::uint8_t;

class TLineIconStrip {
 public:
  // Makes the pictures on the frame's chart; the frame filters their events.
  explicit TLineIconStrip(TfraGLineare& Frame);

  // A press or release on a tool icon handled; false for other objects and events.
  bool ToolIconEvent(QObject* watched, QEvent* event);
  // A release on a display icon or a help picture handled; false for other objects.
  bool StyleIconClick(QObject* watched);

  // The display switches.
  void ImgAccBoldClick(QObject* Sender);
  void ImgAccSingleColorBold_GiuClick(QObject* Sender);
  void ImgAccGIUClick(QObject* Sender);
  void PriceGreenClick();
  void ImgSomma30OffClick(QObject* Sender);
  void M30OffClick(QObject* Sender);
  void SetAccStyle(TAccStyle s);
  void SetAcc10Style(TAccStyle s);
  // The switches show on or off: the real-time BVP line of Slot (0, 1), the level-line
  // modes, the peak monitor; the trend colour chosen (an index of the colour icons).
  void ShowBvpRT(std::size_t Slot, bool On);
  void ShowLevelLines(bool On);
  void ShowAccPeakLines(bool On);
  void ShowPeakMonitor(bool On);
  void ShowTrendColour(int Colour);
  // A load starts with the engine's colours on the price and the acceleration.
  void ResetColours();
  TAccStyle AccStyle() const { return accStyle_; }
  TAccStyle Acc10Style() const { return acc10Style_; }
  bool AccSingleColour() const { return accSingleColour_; }
  bool Acc10SingleColour() const { return acc10SingleColour_; }
  bool PriceSingleColour() const { return priceSingleColour_; }

  // Display icons.
  QLabel* ImgAccNormal = nullptr;
  QLabel* ImgAccBold = nullptr;
  QLabel* ImgAccSingleColor = nullptr;
  QLabel* ImgAccSingleColorBold = nullptr;
  QLabel* ImgAccNormal_Giu = nullptr;
  QLabel* ImgAccBold_Giu = nullptr;
  QLabel* ImgAccSingleColor_Giu = nullptr;
  QLabel* ImgAccSingleColorBold_Giu = nullptr;
  QWidget* pnlAccSuGiu = nullptr;
  QLabel* ImgAccGIU = nullptr;
  QLabel* ImgAccSU = nullptr;
  QLabel* PriceGreen = nullptr;
  QLabel* PriceColor = nullptr;
  QLabel* BVP = nullptr;
  QLabel* ImgVolume = nullptr;
  QLabel* ImgSomma30Off = nullptr;
  QLabel* ImgSomma30On = nullptr;
  QWidget* Panel16 = nullptr;
  QLineEdit* edtDynamicOS = nullptr;
  QLabel* st3000 = nullptr;
  // Help buttons (shown by the program's help switch): the panels the pane layout moves.
  QWidget* pnlImage01 = nullptr;
  QWidget* pnlImage02 = nullptr;
  QWidget* pnlImage03 = nullptr;
  QWidget* Panel6 = nullptr;
  QWidget* Panel7 = nullptr;
  // Tool icons.
  QLabel* BvpRTOff = nullptr;
  QLabel* BvpRTOn = nullptr;
  QLabel* BvpRt2Off = nullptr;
  QLabel* BvpRT2On = nullptr;
  QLabel* ImgAccOFF = nullptr;
  QLabel* ImgAccON = nullptr;
  QLabel* ImgOrizViolaOff = nullptr;
  QLabel* ImgOrizViolaAttivo = nullptr;
  QLabel* ImgCancOrizz = nullptr;
  QWidget* pnlTrendLines = nullptr;
  QLabel* ImgBiancoOFF = nullptr;
  QLabel* ImgBiancoON = nullptr;
  QLabel* ImgGialloOFF = nullptr;
  QLabel* ImgGialloON = nullptr;
  QLabel* ImgOrangeOFF = nullptr;
  QLabel* ImgOrangeON = nullptr;
  QLabel* ImgViolaOFF = nullptr;
  QLabel* ImgViolaON = nullptr;
  QMenu* PopTrends = nullptr;
  QLabel* ImgPM_Off = nullptr;
  QLabel* ImgPM_On = nullptr;
  QLabel* Image17 = nullptr;
  QLabel* ImtTrendLines = nullptr;
  QLabel* LoadTrades = nullptr;
  QLabel* ImgRotateBuySell = nullptr;
  QLabel* M30Off = nullptr;
  QLabel* M30On = nullptr;

 private:
  void CreateStyleIcons();
  void CreateHelpButtons();
  void CreateToolIcons();

  TfraGLineare& frame_;
  TAccStyle accStyle_{};
  TAccStyle acc10Style_{};
  bool accSingleColour_ = false;
  bool acc10SingleColour_ = false;
  bool priceSingleColour_ = false;
};

}  // namespace qv
