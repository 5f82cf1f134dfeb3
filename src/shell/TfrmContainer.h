#pragma once
// The chart window: the MDI child in which every chart lives. CreateGraph turns a chart
// request into its frame(s) through the table of chart styles, adapts the window's tool
// bar and menus to the style (its control profile), prepares each frame's engine and
// settings, and from then on the window talks to its frames only through TfraGBase.
//
// Openers: create, CreateGraph, Show, StartGraph (Open does the four).

#include <QDateEdit>
#include <QTimeEdit>

#include <functional>
#include <string>
#include <vector>

#include "ChartRecords.h"
#include "ChartStyles.h"
#include "ChartWindow.h"
#include "TDAV_BaseForm.h"

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QMessageBox;
class QWheelEvent;
class QScrollArea;
class QSpinBox;
class QSplitter;
class QTimer;
class QToolButton;

namespace qv {

class TfraGBase;

class TfrmContainer : public TDAV_BaseForm, public IChartWindow {
  Q_OBJECT

 public:
  static constexpr int ClosedTag = -999;
  static constexpr int StartDelayMs = 500;
  static constexpr int MinSideWidth = 100;
  static constexpr int DefaultSideWidth = 250;  // of a side frame whose style gives no share
  // The property of the "Nuovo Grafico" items that open their chart beside the window.
  static constexpr const char* BesideProperty = "opensBeside";
  // A new window of a style the table does not know.
  static constexpr int DefaultWidth = 900, DefaultHeight = 560;

  explicit TfrmContainer(QWidget* parent = nullptr);
  ~TfrmContainer() override;

  // Creates a window for the request, builds it, shows it and starts its load; place runs
  // between the build and the show.
  static TfrmContainer* Open(const TSelectedGraph& request, QWidget* owner, bool resize = true,
                             const std::function<void(TfrmContainer&)>& place = {});
  // The chart windows that are open (not closing), in no particular order.
  static std::vector<TfrmContainer*> OpenChartWindows();
  // Captions that come from a server list fill in when the list arrives after the window
  // opened (a restored layout opens before the lists come).
  static void RefreshCaptions();

  // ================= fields =================
  std::vector<TfraGBase*> Frames;  // 0: the chart that fills the window; 1: the right-hand panel
  TSelectedGraph SelGraph;
  std::string WindowKey;

  // ================= components =================
  QScrollArea* PageScroller1;
  QWidget* ToolBarContainer;
  QToolButton* ToolBSaveSettings;
  QToolButton* ToolButton1;
  QToolButton* ToolDisplayForm;
  QLineEdit* EdtTicksLinear;  // the text part of UpdTicks
  QSpinBox* UpdTicks;
  QToolButton* toolbMaxData;
  QToolButton* ToolBCursor;
  QToolButton* ToolBVSI;
  QToolButton* ToolBResSupIst;
  QToolButton* ToolBSound;
  QLabel* stOverShooting;
  QLabel* stCursorPos;
  QToolButton* ToolBHideLinearSeries;
  QToolButton* ToolBSaveGraph;
  QToolButton* ToolBGStyle;
  QToolButton* ToolBIstCAxes;
  QToolButton* ToolBLegAll;
  QWidget* PanOffline;
  QToolButton* SpeedOFF;
  QDateEdit* DtHistD;
  QTimeEdit* dtHistT;
  QWidget* ToolButton3;  // a separator, hidden
  QWidget* pnlButtonLinear;
  QWidget* ToolBIstoLinear;
  QToolButton* ToolBDown;
  QToolButton* ToolBOggi;
  QToolButton* ToolB2GG;
  QToolButton* ToolBIstOff;
  QToolButton* ToolBIstON;
  QToolButton* ToolBOffAcc;
  QToolButton* ToolBShowRange;
  QToolButton* ToolBTimeIst;
  QToolButton* ToolBVP3;
  QToolButton* ToolButton4;
  QToolButton* ToolButton5;
  QToolButton* ToolbUP;
  QMenu* PopCharts;
  QMenu* PopTrendLines;
  QMenu* PopGStyle;
  QMenu* PopGLegendIst;
  QMenu* PopSounds;
  QAction* mnuEnableDisable;
  QAction* mnuConfiguraSuoni;
  // Merged into the main window's "Studi" while this window is active.
  QAction* mnuRegressioneLineare;
  QAction* mnuForzaResSup;
  QSplitter* Splitter1;  // frame 0 and, at its right, frame 1
  QTimer* tmrStartThread;
  QWidget* pnlHelpSound;
  QWidget* pnlHelpBarBool;
  QWidget* PnlIstCAxes;
  QWidget* pnlLegAll;
  QWidget* pnlComboHist;

  // ================= operations =================
  void CreateGraph(const TSelectedGraph& Request, bool Resize);
  void StartGraph();
  void tmrStartThreadTimer();
  // The instrument's calculation parameters into the frame's engine, and the steps of the
  // visible-count up-down for the style.
  void SetupEngine(TfraGBase& Frame);
  // Only "Bianco" and "Nero" stay in the style menu.
  void RemoveBarStyleItems();
  void FormCreate() override;
  void FormActivate();
  // The right-hand frame keeps at least MinSideWidth pixels.
  int Splitter1CanResize(int NewSize) const;
  // The window's outer size (the MDI frame's when inside the main window).
  void SetWindowSize(int Width, int Height);
  // A new window's size: the one asked for, within the main window's area or the screen.
  QSize OpeningSize(int Width, int Height) const;
  QSize WindowSize() const;
  // Commands handed to the frames (ContainerCommands.cpp).
  void EdtTicksLinearChange();
  void ToolBOggiClick(QObject* Sender);
  void ToolBSaveSettingsClick();
  void ToolDisplayFormClick();
  void toolbMaxDataClick();
  void ToolBCursorClick();
  void ToolBVSIMouseDown(Qt::MouseButton Button);
  void ToolBHideLinearSeriesMouseDown(Qt::MouseButton Button);
  void ToolBSaveGraphClick();
  void ToolBIstCAxesClick();
  void SpeedOFFClick();
  void DtHistDChange();
  void dtHistTChange();
  void ToolBDownClick();
  void ToolbUPClick();
  void ToolBShowRangeClick();
  void ToolBVP3Click();
  // The trend-line items of PopTrendLines and PopCharts; "Elimina tutte" of PopCharts
  // asks first.
  void TrendLineItemClick(QAction* Item);
  void mnuEliminaTutteClick();
  void mnuCanaleClick();
  void mnuSpeedLinesClick();
  void mnuSegmentoClick();
  void mnuGommaClick();
  void mnuMostraInfoClick();
  void HorizontalLineItemClick(QAction* Item);
  void Lineare1Click(QAction* Item);
  void mnuIstoClick();
  void mnuRetteRegrClick();
  void mnuPercentualiClick();
  void mnuPercentuali_AutoClick();
  void mnuMarketNavigatorClick();
  void mnuForzaResSupClick();
  void BarStyleItemClick(QAction* Item);
  void ColorSchemeItemClick(QAction* Item);
  void LegendItemClick(QAction* Item);
  void mnuEnableDisableClick();
  void mnuConfiguraSuoniClick();
  void HelpImageClick(QWidget* Picture);
  // The question of "Elimina tutte" while it is open (tests answer it).
  QMessageBox* DeleteAllQuestion() const { return deleteAllQuestion_; }
  // The window's image number of a tool button or menu item.
  static int ImageOf(const QObject* Control);
  // Every frame subscribes again (the main window's re-subscription after a reconnect).
  void ReSubscribeFrames();
  bool ClosedWindow() const { return Tag == ClosedTag; }

  // The chart window as its frames see it.
  QWidget* Window() override { return this; }
  const std::string& ChartWindowKey() const override { return WindowKey; }
  void SetChartWindowKey(const std::string& Key) override { WindowKey = Key; }
  void SetOfflinePanelEnabled(bool enabled) override;
  void CloseWindow() override;
  void SetToolBarVisible(bool visible) override;
  bool ToolBarVisible() const override;
  QSpinBox* VisibleCountControl() override { return UpdTicks; }
  bool PressDayHistogramButton(std::int32_t IstState) override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void WireCommands();
  // The line frames of the window (engine of a line style, line commands offered).
  std::vector<TfraGBase*> LineFrames() const;
  // One of the frames' chart widgets.
  bool IsFrameChart(const QObject* Object) const;
  void PauseDayButtons();
  void SetTrendLinesActive(bool On);
  void BuildToolBar();
  void BuildLinearToolBar(QWidget* area);
  void BuildMenus();
  void BuildHelpPanels();
  void CreateFrames(const TChartStyleRow& row);
  void ApplyControlProfile(const TChartStyleRow& row);
  void SetUpFrame(TfraGBase& frame);
  // A family's buttons and menu items switched off where no frame offers its commands.
  void DisableMissingFamilyCommands();
  void DockFrames();
  void PlaceSideFrame();
  void MergeStudiMenu(bool active);
  QAction* PopChartsItem(const char* name) const;

  QMessageBox* deleteAllQuestion_ = nullptr;
  int sideWidth_ = 0;  // the right-hand frame's width when the window opens
  bool sidePlaced_ = false;
};

}  // namespace qv
