#pragma once
// The line chart's icon strip: the pictures on the chart that switch its display (the
// acceleration styles and pane, the price colour, BVP, volumes, the 30-minute sum), the
// help buttons, and the strip of tool icons (real-time BVP, level lines, peak monitor,
// trades, the moving-average file, trend-line colours).
//
// The strip owns the display switches that only restyle the series it is given. The
// other switches have their owners among the chart's parts: a click asks the owner for the
// other state (the frame connects each to its owner), and the owner shows its state here.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <QPoint>

class QEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QObject;
class QWidget;

namespace qv {

class TArrayLine;
class TEventHook;
class TfraGBase;
class TTrendColourIcons;
struct TLinePanes;
struct TLineSeries;

// The four drawing styles of the acceleration and of 'SommaVol_10', in click order.
enum class TAccStyle : std::uint8_t { Normal, Bold, SingleColor, SingleColorBold };

struct TAccStyleRow {
  TAccStyle Style;
  bool SingleColour;
  int PenWidth;
  bool PressBookDotted;  // series 12 drawn with small dots
};
// The row of a style, and the style one click on its icon leads to.
const TAccStyleRow& AccStyleRow(TAccStyle s);
TAccStyle NextAccStyle(TAccStyle s);
// The stored style code (0 Normal, 1 Bold, 2 SingleColorBold, 3 SingleColor).
TAccStyle StoredAccStyle(std::int32_t code);

class TLineIconStrip {
 public:
  // The switches owned by the chart's other parts or by the frame: an off and an on
  // picture each.
  enum class TSwitch : std::uint8_t { BvpRT, BvpRT2, LevelLines, AccPeakLines, PeakMonitor, MM30Export, Somma30 };
  // The pictures (and menu entries, and the band width's Enter) that run one command.
  enum class TCommand : std::uint8_t {
    ToggleBvp,
    ToggleVolumes,
    Window3000,
    BandWidth,
    ClearLevelLines,
    ClearPeakLines,
    PeakPanel,
    LoadTrades,
    RotateTrades,
    DeleteLastLine,
    DeleteAllLines
  };

  // The pictures on Frame's chart. The display switches restyle Plots' acceleration,
  // 'SommaVol_10', book pressure and price lines and move the acceleration between the
  // panes of Panes; Rescale scales the frame's axes again after such a move.
  TLineIconStrip(TfraGBase& Frame, const TLineSeries& Plots, const TLinePanes& Panes, std::function<void()> Rescale);
  ~TLineIconStrip();
  TLineIconStrip(const TLineIconStrip&) = delete;
  TLineIconStrip& operator=(const TLineIconStrip&) = delete;

  // What a click asks for. A switch's handler gets the state asked for (on from its off
  // picture); a colour icon's left click the colour chosen (0 white, 1 yellow, 2 the
  // third colour, 3 violet), a press on it the tag of its line tool (1, 10, 11, 12).
  void OnSwitch(TSwitch Switch, std::function<void(bool On)> Run);
  void OnCommand(TCommand Command, std::function<void()> Run);
  void OnTrendColour(std::function<void(int Colour)> Choose, std::function<void(int Tag)> Press);

  // The owners' states shown.
  void ShowBvpRT(std::size_t Slot, bool On);
  void ShowLevelLines(bool On);
  void ShowAccPeakLines(bool On);
  void ShowPeakMonitor(bool On);
  void ShowMM30Export(bool On);
  void ShowSomma30(bool On);
  void ShowTrendColour(int Colour);

  // The display switches the strip owns.
  void ImgAccBoldClick();                 // the acceleration's next style
  void ImgAccSingleColorBold_GiuClick();  // 'SommaVol_10''s next style
  void SetAccStyle(TAccStyle s);
  void SetAcc10Style(TAccStyle s);
  TAccStyle AccStyle() const;
  TAccStyle Acc10Style() const;
  bool AccSingleColour() const;
  bool Acc10SingleColour() const;
  // The acceleration over the price pane (Down) or in its own pane.
  void ImgAccGIUClick(bool Down);
  bool AccDown() const { return accDown_; }
  void PriceGreenClick();
  bool PriceSingleColour() const { return priceSingleColour_; }
  // A load starts with the engine's colours on the price and the acceleration switch shown.
  void ResetColours();
  void ShowAccPaneSwitch();

  // The band width's box.
  std::string BandWidthText() const;
  void SetBandWidthText(const std::string& Text);
  // The help buttons that follow the panes: under the acceleration pane, right of and
  // halfway down the price pane, at the histograms' corners.
  void PlaceHelpButtons(int AccBottom, int PriceRight, int PriceBottom, QPoint Hist1, QPoint Hist2);

 private:
  // A line drawn in the four acceleration styles: its pictures, one per style.
  struct TStyledLine {
    std::array<QLabel*, 4> Icons{};
    TArrayLine* TLineSeries::*Line = nullptr;
    bool DotsPressBook = false;  // the acceleration's style also dots the book pressure
    TAccStyle Style{};
  };
  // The off and on pictures of a switch.
  struct TPair {
    QLabel* Off = nullptr;
    QLabel* On = nullptr;
  };
  static constexpr std::size_t SwitchCount = 7;
  static constexpr std::size_t CommandCount = 11;

  void CreateStyleIcons();
  void CreateHelpButtons();
  void CreateToolIcons();
  void CreateColourIcons();
  bool Event(QObject* Watched, QEvent* Event);
  bool StyleIconClick(QObject* Watched);
  bool ToolIconClick(QObject* Watched);
  void Run(TCommand Command);
  void SetStyle(TStyledLine& Line, TAccStyle s);
  void Show(TSwitch Switch, bool On);
  TPair& PairOf(TSwitch Switch) { return switches_[static_cast<std::size_t>(Switch)]; }

  TfraGBase& frame_;
  const TLineSeries& plots_;
  const TLinePanes& panes_;
  std::function<void()> rescale_;
  std::unique_ptr<TEventHook> hook_;

  // Display pictures.
  TStyledLine acc_;
  TStyledLine acc10_;
  QWidget* pnlAccSuGiu = nullptr;
  QLabel* ImgAccGIU = nullptr;
  QLabel* ImgAccSU = nullptr;
  QLabel* PriceGreen = nullptr;
  QLabel* PriceColor = nullptr;
  QLabel* BVP = nullptr;
  QLabel* ImgVolume = nullptr;
  QWidget* Panel16 = nullptr;
  QLineEdit* edtDynamicOS = nullptr;
  QLabel* st3000 = nullptr;
  // Help buttons (shown by the program's help switch) that the pane layout moves.
  QWidget* pnlImage01 = nullptr;
  QWidget* pnlImage02 = nullptr;
  QWidget* pnlImage03 = nullptr;
  QWidget* Panel6 = nullptr;
  QWidget* Panel7 = nullptr;
  // Tool pictures: the switches by TSwitch, the commands, the colour icons.
  std::array<TPair, SwitchCount> switches_{};
  QLabel* ImgCancOrizz = nullptr;
  QLabel* Image17 = nullptr;
  QLabel* ImtTrendLines = nullptr;
  QLabel* LoadTrades = nullptr;
  QLabel* ImgRotateBuySell = nullptr;
  std::unique_ptr<TTrendColourIcons> colours_;  // white, yellow, third colour, violet
  QMenu* PopTrends = nullptr;

  bool accDown_ = false;
  bool priceSingleColour_ = false;
  std::array<std::function<void(bool)>, SwitchCount> onSwitch_{};
  std::array<std::function<void()>, CommandCount> onCommand_{};
};

}  // namespace qv
