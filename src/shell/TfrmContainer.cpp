/*
 * Builds one chart window and runs it for the life of a chart. Open constructs the window, whose
 * constructor builds the popup menus, the scrolling top bar, the vertical strip of line-chart
 * buttons and the help panels. CreateGraph then chooses the style row, puts one or two frames in
 * Splitter1, sets the controls for the row's ControlProfile and connects each frame to the
 * window's panels, timer and alarms. StartGraph starts a single-shot timer that loads each frame's
 * history once the window is shown. Activating the window adds two of its actions to the main
 * window's "Studi" menu. Closing it stops the frames and marks it with ClosedTag, which the static
 * OpenChartWindows and RefreshCaptions helpers use.
 */
#include "TfrmContainer.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "ColorRef.h"
#include "Forms.h"
#include "IBarCommands.h"
#include "ILineCommands.h"
#include "IProfileCommands.h"
#include "ProgramFrameContext.h"
#include "QtDates.h"
#include "TCalcClass.h"
#include "TChart.h"
#include "TfraGBase.h"
#include "TfrmMain.h"
#include "app/Globals.h"
#include "dispatch/SelectedGraph.h"
#include "engineio/ChartAlarmsFile.h"
#include "util/Trace.h"
#include "TypedDatePicker.h"

namespace qv {

namespace {

// The Tag the constructor gives the window; closeEvent replaces it with ClosedTag.
constexpr int InitialTag = 7;
// The Tag of a help panel whose control is shown. SetUpFrame switches it to HiddenHelpPanelTag
// while the control is hidden.
constexpr int HelpPanelTag = 1500;
constexpr int HiddenHelpPanelTag = -1;
// Marks actions a chart window has put into the main window's "Studi" menu. MergeStudiMenu removes
// every action that has it, whichever window added it, so one window's items never pile onto
// another's.
constexpr const char* MergedProperty = "mergedFromChartWindow";

// A 27x26 tool button. A null hint leaves it without a tooltip, and visible=false builds it hidden
// so that a control profile can show it later. The text is UTF-8, so escapes such as the triangle
// arrows come through.
QToolButton* Button(QWidget* parent, const char* name, const char* text, const char* hint = nullptr,
                    bool visible = true) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setText(QString::fromUtf8(text));
  b->setFixedSize(27, 26);
  if (hint) b->setToolTip(QString::fromUtf8(hint));
  b->setVisible(visible);
  return b;
}

// A sunken vertical line that serves as a separator in the top bar.
QWidget* Separator(QWidget* parent, const char* name, bool visible = true) {
  auto* f = new QFrame(parent);
  f->setObjectName(name);
  f->setFrameShape(QFrame::VLine);
  f->setFrameShadow(QFrame::Sunken);
  f->setVisible(visible);
  return f;
}

// Appends an action whose tag is stored in data(). The tags repeat across a menu (PopCharts uses 0
// several times), so a tag alone does not identify an item; the object name does. Qt ignores the
// checked state on an action that is not checkable.
QAction* Item(QMenu* menu, const char* name, const char* caption, int tag, bool checkable = false,
              bool checked = false, bool enabled = true) {
  QAction* a = menu->addAction(QString::fromUtf8(caption));
  a->setObjectName(name);
  a->setData(tag);
  a->setCheckable(checkable);
  a->setChecked(checked);
  a->setEnabled(enabled);
  return a;
}

// Only records the image number as the dynamic "ImageIndex" property; no icon is set here.
void SetImage(QToolButton* b, int image) { b->setProperty("ImageIndex", image); }

}  // namespace

TfrmContainer::TfrmContainer(QWidget* parent) : TDAV_BaseForm(parent) {
  setObjectName("frmContainer");
  setAttribute(Qt::WA_DeleteOnClose);
  NoteFormCreated(this);  // a profile saves its chart windows in the order they opened
  Tag = InitialTag;
  menuBar()->hide();  // its items merge into the main window's menu
  // The menus must exist before BuildToolBar, which attaches PopTrendLines, PopSounds, PopGStyle
  // and PopGLegendIst to its buttons. Built the other way round, those buttons would get null
  // menus.
  BuildMenus();
  auto* client = new QWidget(this);
  auto* layout = new QVBoxLayout(client);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  BuildToolBar();
  layout->addWidget(PageScroller1);
  auto* area = new QWidget(client);
  auto* areaLayout = new QHBoxLayout(area);
  areaLayout->setContentsMargins(0, 0, 0, 0);
  // Holds the main frame at index 0 and any side frame at index 1; DockFrames and PlaceSideFrame
  // rely on that order.
  Splitter1 = new QSplitter(Qt::Horizontal, area);
  Splitter1->setObjectName("Splitter1");
  Splitter1->setChildrenCollapsible(false);
  areaLayout->addWidget(Splitter1);
  layout->addWidget(area, 1);
  setCentralWidget(client);
  // Runs after the area exists because the strip lies over the area, outside any layout.
  BuildLinearToolBar(area);
  // Needs both bars: the outer help panels go into the top bar's layout, and the inner ones lie on
  // the vertical strip.
  BuildHelpPanels();
  WireCommands();
  // The history load is delayed from the show by this single-shot timer, so the window is drawn
  // before the frames start reading.
  tmrStartThread = new QTimer(this);
  tmrStartThread->setObjectName("tmrStartThread");
  tmrStartThread->setInterval(StartDelayMs);
  tmrStartThread->setSingleShot(true);
  connect(tmrStartThread, &QTimer::timeout, this,
          [this] { guarded("Errore Timer: tmrStartThreadTimer", [&] { tmrStartThreadTimer(); }); });
  resize(1038, 523);
  // Runs last because it styles the two read-out labels and connects to the MDI area of the parent
  // subwindow, if there is one.
  FormCreate();
}

// Its merged "Studi" items leave the main window's menu with the actions themselves.
TfrmContainer::~TfrmContainer() = default;

void TfrmContainer::BuildToolBar() {
  // Fixed at 32 pixels high with no vertical scrollbar. A bar wider than the window scrolls
  // sideways instead of wrapping.
  PageScroller1 = new QScrollArea(this);
  PageScroller1->setObjectName("PageScroller1");
  PageScroller1->setWidgetResizable(true);
  PageScroller1->setFrameShape(QFrame::NoFrame);
  PageScroller1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  PageScroller1->setFixedHeight(32);
  ToolBarContainer = new QWidget(PageScroller1);
  ToolBarContainer->setObjectName("ToolBarContainer");
  auto* bar = new QHBoxLayout(ToolBarContainer);
  bar->setContentsMargins(2, 2, 2, 2);
  bar->setSpacing(1);

  ToolBSaveSettings = Button(ToolBarContainer, "ToolBSaveSettings", "Sv", "Salva impostazioni");
  ToolButton1 = Button(ToolBarContainer, "ToolButton1", "TL", "Trend Lines");
  ToolButton1->setMenu(PopTrendLines);
  ToolButton1->setPopupMode(QToolButton::InstantPopup);
  ToolDisplayForm = Button(ToolBarContainer, "ToolDisplayForm", "i", "Mostra Info");
  UpdTicks = new QSpinBox(ToolBarContainer);
  UpdTicks->setObjectName("UpdTicks");
  // These are the defaults. SetupEngine replaces the minimum and step from the style row and sets
  // the value from the request.
  UpdTicks->setRange(250, 30250);
  UpdTicks->setSingleStep(250);
  UpdTicks->setValue(1000);
  UpdTicks->setGroupSeparatorShown(false);
  UpdTicks->setFixedWidth(70);
  // The spin box's own line edit, renamed so the rest of the program can find it as
  // EdtTicksLinear. textChanged also fires on setValue, so programmatic changes reach
  // EdtTicksLinearChange too.
  EdtTicksLinear = UpdTicks->findChild<QLineEdit*>();
  EdtTicksLinear->setObjectName("EdtTicksLinear");
  connect(UpdTicks, &QSpinBox::textChanged, this,
          [this] { guarded("TfrmContainer.EdtTicksLinearChange", [&] { EdtTicksLinearChange(); }); });
  // Hidden until the Bars or Daily profile shows it.
  toolbMaxData = Button(ToolBarContainer, "toolbMaxData", "Max", "Tutti i punti", false);
  ToolBCursor = Button(ToolBarContainer, "ToolBCursor", "+", "Cursore");
  SetImage(ToolBCursor, 5);
  ToolBVSI = Button(ToolBarContainer, "ToolBVSI", "VSI", nullptr, false);
  ToolBVSI->setProperty("Tag", 2);
  ToolBResSupIst = Button(ToolBarContainer, "ToolBResSupIst", "RS", nullptr, false);
  ToolBSound = Button(ToolBarContainer, "ToolBSound", "Snd", "Suoni");
  ToolBSound->setMenu(PopSounds);
  ToolBSound->setPopupMode(QToolButton::InstantPopup);
  SetImage(ToolBSound, 7);
  stOverShooting = new QLabel(ToolBarContainer);
  stOverShooting->setObjectName("stOverShooting");
  stCursorPos = new QLabel(ToolBarContainer);
  stCursorPos->setObjectName("stCursorPos");
  for (QLabel* l : {stOverShooting, stCursorPos}) {
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Sunken);
    l->setAutoFillBackground(true);
  }
  stOverShooting->setFixedWidth(90);
  // As wide as its longest read-out (day, time and price; price and volume): a box that
  // followed its text would move the buttons beside it under the mouse.
  int readOut = 0;
  for (const char* longest : {"88/88 88.88 - 8,888,888.8888", "88:88:88 - 8,888,888.8888", "8,888,888.8888 | 888,888,888"})
    readOut = std::max(readOut, stCursorPos->fontMetrics().horizontalAdvance(QString::fromLatin1(longest)));
  // Worked width: the widest of the three samples, plus the frame and the margin on both sides,
  // plus 6 pixels. The 8s stand in for digits of the widest kind.
  stCursorPos->setFixedWidth(readOut + 2 * stCursorPos->frameWidth() + 2 * stCursorPos->margin() + 6);
  ToolBHideLinearSeries = Button(ToolBarContainer, "ToolBHideLinearSeries", "Ser", "Serie", false);
  ToolBHideLinearSeries->setProperty("Tag", 9);
  SetImage(ToolBHideLinearSeries, 9);
  ToolBSaveGraph = Button(ToolBarContainer, "ToolBSaveGraph", "Img", "Salva immagine");
  ToolBGStyle = Button(ToolBarContainer, "ToolBGStyle", "Stl", "Stile");
  ToolBGStyle->setMenu(PopGStyle);
  ToolBGStyle->setPopupMode(QToolButton::InstantPopup);
  ToolBIstCAxes = Button(ToolBarContainer, "ToolBIstCAxes", "Ax", "Assi", false);
  SetImage(ToolBIstCAxes, 34);
  ToolBLegAll = Button(ToolBarContainer, "ToolBLegAll", "Leg", "Legenda");
  ToolBLegAll->setMenu(PopGLegendIst);
  ToolBLegAll->setPopupMode(QToolButton::InstantPopup);
  PanOffline = new QWidget(ToolBarContainer);
  PanOffline->setObjectName("PanOffline");
  // Stays disabled unless SetUpFrame finds an offline request, or a frame calls
  // SetOfflinePanelEnabled.
  PanOffline->setEnabled(false);
  auto* offline = new QHBoxLayout(PanOffline);
  offline->setContentsMargins(0, 0, 0, 0);
  SpeedOFF = Button(PanOffline, "SpeedOFF", "\u25B6", "Play Offline");
  DtHistD = new QDateEdit(PanOffline);
  DtHistD->setObjectName("DtHistD");
  DtHistD->setCalendarPopup(true);
  DtHistD->setDisplayFormat("dd/MM/yyyy");
  dtHistT = new QTimeEdit(PanOffline);
  dtHistT->setObjectName("dtHistT");
  dtHistT->setDisplayFormat("HH:mm:ss");
  SetUpPicker(DtHistD);
  SetUpPicker(dtHistT);
  offline->addWidget(SpeedOFF);
  offline->addWidget(DtHistD);
  offline->addWidget(dtHistT);
  // The only separator kept as a field, because the Line profiles show it. The other three are
  // created inline below and never change.
  ToolButton3 = Separator(ToolBarContainer, "ToolButton3", false);

  // The order of this list is the left-to-right order of the bar. The trailing stretch keeps
  // everything packed to the left.
  for (QWidget* w : std::initializer_list<QWidget*>{
           ToolBSaveSettings, ToolButton1, ToolDisplayForm, Separator(ToolBarContainer, "ToolButton2"), UpdTicks,
           toolbMaxData, ToolBCursor, ToolBVSI, ToolBResSupIst, ToolBSound, Separator(ToolBarContainer, "ToolButton6"),
           stOverShooting, stCursorPos, ToolButton3, ToolBHideLinearSeries, ToolBSaveGraph, ToolBGStyle, ToolBIstCAxes,
           ToolBLegAll, Separator(ToolBarContainer, "ToolButton7"), PanOffline})
    bar->addWidget(w);
  bar->addStretch(1);
  PageScroller1->setWidget(ToolBarContainer);
}

void TfrmContainer::BuildLinearToolBar(QWidget* area) {
  // Over the chart at the top left: collapsed it shows its first button only.
  pnlButtonLinear = new QWidget(area);
  pnlButtonLinear->setObjectName("pnlButtonLinear");
  // The panel is 27 pixels high while the strip inside it is 320, so the panel clips the strip to
  // its top button. Twelve 26-pixel buttons with no spacing fit inside the 320.
  pnlButtonLinear->setGeometry(0, 0, 29, 27);
  pnlButtonLinear->hide();
  ToolBIstoLinear = new QWidget(pnlButtonLinear);
  ToolBIstoLinear->setObjectName("ToolBIstoLinear");
  auto* bar = new QVBoxLayout(ToolBIstoLinear);
  bar->setContentsMargins(1, 0, 1, 0);
  bar->setSpacing(0);
  // Hidden here; the Line and SlimLine profiles show it.
  ToolBDown = Button(ToolBIstoLinear, "ToolBDown", "\u25BC", nullptr, false);
  ToolBOggi = Button(ToolBIstoLinear, "ToolBOggi", "1G", "Istogramma di oggi");
  ToolB2GG = Button(ToolBIstoLinear, "ToolB2GG", "2G", "Istogrammi di oggi e ieri");
  ToolBIstOff = Button(ToolBIstoLinear, "ToolBIstOff", "Rg", "Istogramma di un intervallo");
  ToolBIstON = Button(ToolBIstoLinear, "ToolBIstON", "Pt", "Istogramma da un punto");
  ToolBOffAcc = Button(ToolBIstoLinear, "ToolBOffAcc", "Acc", "Accelerazione di un intervallo");
  ToolBShowRange = Button(ToolBIstoLinear, "ToolBShowRange", "|  |", "Mostra intervallo");
  ToolBShowRange->setCheckable(true);
  ToolBTimeIst = Button(ToolBIstoLinear, "ToolBTimeIst", "Hh", "Istogrammi per orario");
  ToolBVP3 = Button(ToolBIstoLinear, "ToolBVP3", "V10", "Volume 10");
  ToolButton4 = Button(ToolBIstoLinear, "ToolButton4", "+", "Cursore");
  ToolButton5 = Button(ToolBIstoLinear, "ToolButton5", "Snd", "Suoni");
  // Shares PopSounds with ToolBSound, so both buttons open the same menu.
  ToolButton5->setMenu(PopSounds);
  ToolButton5->setPopupMode(QToolButton::InstantPopup);
  ToolbUP = Button(ToolBIstoLinear, "ToolbUP", "\u25B2");
  SetImage(ToolBOggi, 20);
  SetImage(ToolB2GG, 23);
  SetImage(ToolBIstOff, 16);
  SetImage(ToolBIstON, 18);
  SetImage(ToolBOffAcc, 31);
  SetImage(ToolBTimeIst, 43);
  for (QToolButton* b : {ToolBDown, ToolBOggi, ToolB2GG, ToolBIstOff, ToolBIstON, ToolBOffAcc, ToolBShowRange,
                         ToolBTimeIst, ToolBVP3, ToolButton4, ToolButton5, ToolbUP})
    bar->addWidget(b);
  ToolBIstoLinear->setGeometry(0, 0, 29, 320);
}

void TfrmContainer::BuildMenus() {
  PopTrendLines = new QMenu(this);
  PopTrendLines->setObjectName("PopTrendLines");
  Item(PopTrendLines, "Cancellatutte1", "Elimina tutte", 1);
  // The trend-line state pair: "Attive" starts checked and disabled, and "Non Attive" can be
  // checked. The Histogram profiles force the PopCharts copy of this pair to "Non Attive".
  Item(PopTrendLines, "AbilitaTrendLine", "Attive", 0, true, true, false);
  Item(PopTrendLines, "Disabilita", "Non Attive", -1, true);
  Item(PopTrendLines, "CancellaSelezionata1", "Elimina selezionata", 2);
  Item(PopTrendLines, "CopiaSelezionata1", "Copia selelezionata", 3);
  Item(PopTrendLines, "Ridisegna", "Ridisegna", 4);

  PopCharts = new QMenu(this);
  PopCharts->setObjectName("PopCharts");
  Item(PopCharts, "menu_eliminatutte", "Elimina tutte", 1);
  Item(PopCharts, "AbilitaTrendLine1", "Attive", 0, true, true, false);
  Item(PopCharts, "Disabilita1", "Non Attive", -1, true);
  Item(PopCharts, "MenuItem5", "Elimina selezionata", 2);
  Item(PopCharts, "MenuItem6", "Copia selezionata", 3);
  Item(PopCharts, "Ridisegna1", "Ridisegna", 4);
  PopCharts->addSeparator();
  Item(PopCharts, "mnuCanale", "Canale", 5, true);
  Item(PopCharts, "mnuSpeedLines", "Speed Lines", 0, true);
  Item(PopCharts, "mnuSegmento", "Segmento", 7, true);
  Item(PopCharts, "mnuGomma", "Modalità cancella TrendLine", 8, true);
  Item(PopCharts, "mnuMostraInfo", "Mostra Info", 6, true, true);
  PopCharts->addSeparator();
  Item(PopCharts, "NewTrendOrizzontale", "Trendline orizz x Istogr", 0);
  Item(PopCharts, "mnuDelTrendOrizz", "Elimina trendline orizz x Istogr", 1);
  PopCharts->addSeparator();
  QMenu* newChart = PopCharts->addMenu("Nuovo Grafico");
  newChart->setObjectName("mnuNewChart");
  // One item per style row, with the row's Style as its tag, and enabled only when the row is. A
  // row can add a second "beside" item; it starts hidden, and ApplyControlProfile shows it for
  // rows that ask for it.
  for (const TChartStyleRow* row : NewChartStyles()) {
    const TNewChartItem& n = row->NewChart;
    if (n.GroupStart) newChart->addSeparator();
    Item(newChart, n.Name, row->ChooserText, row->Style, false, false, row->Enabled());
    if (!n.BesideName) continue;
    QAction* beside = Item(newChart, n.BesideName, n.BesideText, row->Style, false, false, row->Enabled());
    beside->setProperty(BesideProperty, true);
    beside->setVisible(false);
  }
  Item(PopCharts, "mnuIsto", "Istogrammi - Asse X uguale!", 0, true);
  PopCharts->addSeparator();
  Item(PopCharts, "mnuRetteRegr", "Regressione Lineare", 0, false, false, false);
  Item(PopCharts, "mnuPercentuali", "Tool Percentuali", 0);
  Item(PopCharts, "mnuPercentuali_Auto", "Tool Perc. Automatico", 0);
  Item(PopCharts, "mnuMarketNavigator", "Market Navigator", 0, false, false, false);

  PopGStyle = new QMenu(this);
  PopGStyle->setObjectName("PopGStyle");
  // The first five actions of PopGStyle are the four style items and the separator.
  // RemoveBarStyleItems deletes exactly these, which leaves only "Bianco" and "Nero".
  Item(PopGStyle, "mnuCandela", "Candela", 0, true);
  Item(PopGStyle, "mnuStandard", "Barre", 1, true, true);
  Item(PopGStyle, "mnuOpClose", "Open Close", 2, true);
  Item(PopGStyle, "mnuLinea", "Linea", 3, true);
  PopGStyle->addSeparator();
  Item(PopGStyle, "mnuBianco", "Bianco", 0);
  Item(PopGStyle, "mnuNero", "Nero", 1);

  PopGLegendIst = new QMenu(this);
  PopGLegendIst->setObjectName("PopGLegendIst");
  Item(PopGLegendIst, "mnuNone", "Nessuno", 0, true, true);
  Item(PopGLegendIst, "mnuAll", "Selezione utente", 1, true);

  PopSounds = new QMenu(this);
  PopSounds->setObjectName("PopSounds");
  mnuEnableDisable = Item(PopSounds, "mnuEnableDisable", "Attivi", 7);
  mnuEnableDisable->setProperty("ImageIndex", 7);
  // Disabled until a Line or SlimLine profile enables it.
  mnuConfiguraSuoni = Item(PopSounds, "mnuConfiguraSuoni", "Configura", 0, false, false, false);

  // These two actions belong to no menu here. MergeStudiMenu lends them to the main window's
  // "Studi" menu while this window is active.
  mnuRegressioneLineare = new QAction("Regressione Lineare", this);
  mnuRegressioneLineare->setObjectName("mnuRegressioneLineare");
  mnuRegressioneLineare->setEnabled(false);
  mnuForzaResSup = new QAction("Forza Res Sup", this);
  mnuForzaResSup->setObjectName("mnuForzaResSup");
  mnuForzaResSup->setVisible(false);
}

void TfrmContainer::BuildHelpPanels() {
  // The panels of the help pictures, shown only by the main window's help command.
  struct HelpPanel {
    // A reference, so the loop below stores each new panel in its field.
    QWidget*& field;
    const char* name;
    const char* image;
    int tag;
  };
  const HelpPanel outer[] = {
      {pnlHelpSound, "pnlHelpSound", "Image11", 15}, {pnlHelpBarBool, "pnlHelpBarBool", "Image1", 18},
      {PnlIstCAxes, "PnlIstCAxes", "Image3", 20},    {pnlLegAll, "pnlLegAll", "Image4", 21},
      {pnlComboHist, "pnlComboHist", "Image2", 19},
  };
  // Each panel is an 18x18 box holding a hidden "?" label. The panel carries HelpPanelTag, and the
  // picture carries the tag of its help topic.
  auto make = [](QWidget* parent, const char* name, const char* image, int tag) {
    auto* panel = new QWidget(parent);
    panel->setObjectName(name);
    panel->setProperty("Tag", HelpPanelTag);
    panel->setGeometry(0, 0, 18, 18);
    auto* picture = new QLabel("?", panel);
    picture->setObjectName(image);
    picture->setProperty("Tag", tag);
    picture->setAlignment(Qt::AlignCenter);
    picture->setGeometry(0, 0, 18, 18);
    picture->setCursor(Qt::PointingHandCursor);
    panel->hide();
    return panel;
  };
  for (const HelpPanel& h : outer) h.field = make(ToolBarContainer, h.name, h.image, h.tag);
  // Each picture takes a place of its own in the bar right after what it explains: shown,
  // it moves the next buttons aside instead of lying over one of them at some width.
  auto* bar = static_cast<QBoxLayout*>(ToolBarContainer->layout());
  // Each pair is processed in turn, and each panel goes just after its control, found by indexOf.
  // Because every control is a different widget, the earlier insertions do not shift a later
  // control away from its panel.
  const std::pair<QWidget*, QWidget*> beside[] = {{pnlHelpSound, ToolBSound},
                                                  {pnlHelpBarBool, ToolBHideLinearSeries},
                                                  {PnlIstCAxes, ToolBIstCAxes},
                                                  {pnlLegAll, ToolBLegAll},
                                                  {pnlComboHist, PanOffline}};
  // Narrow, so the line charts' bar, the longest, still fits the window's opening width.
  constexpr QSize HelpInBar(12, 18);
  for (const auto& [panel, control] : beside) {
    panel->setFixedSize(HelpInBar);
    panel->findChild<QLabel*>()->setGeometry(QRect(QPoint(0, 0), HelpInBar));
    bar->insertWidget(bar->indexOf(control) + 1, panel, 0, Qt::AlignVCenter);
  }
  // These are placed on the vertical strip without joining its layout, 26 pixels apart, the height
  // of the strip's buttons, so they move no button.
  static const std::pair<const char*, int> inner[] = {{"ImgHelp", 3}, {"Image7", 4},  {"Image6", 5},
                                                      {"Image5", 6},  {"Image8", 7},  {"Image10", 10},
                                                      {"Image9", 41}, {"Image12", 42}, {"Image13", 0}};
  int y = 0;
  for (const auto& [image, tag] : inner) {
    const std::string name = std::string("pnlHelp") + image;
    make(ToolBIstoLinear, name.c_str(), image, tag)->move(0, y);
    y += 26;
  }
}

// Searches submenus too, so items of "Nuovo Grafico" can be found. It returns null when no action
// has that name.
QAction* TfrmContainer::PopChartsItem(const char* name) const { return PopCharts->findChild<QAction*>(name); }

void TfrmContainer::FormCreate() {
  // The base form's setup comes first.
  TDAV_BaseForm::FormCreate();
  stOverShooting->setAutoFillBackground(true);
  stCursorPos->setAutoFillBackground(true);
  QPalette p = stCursorPos->palette();
  p.setColor(QPalette::Window, ColorFromRef(0xC0DCC0));  // money green
  stCursorPos->setPalette(p);
  // Only a window inside the main window's MDI area connects here. The area signals every change
  // of the active subwindow, so each connected window hears about activations of all the others:
  // it activates only when its own subwindow becomes active, and otherwise withdraws its merged
  // menu items. A top-level window does the same from changeEvent instead.
  if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
    if (QMdiArea* area = sub->mdiArea())
      connect(area, &QMdiArea::subWindowActivated, this, [this, sub](QMdiSubWindow* active) {
        if (active == sub) guarded("TfrmContainer.FormActivate", [&] { FormActivate(); });
        MergeStudiMenu(active == sub);
      });
}

// ---- building the window for a request ----

TfrmContainer* TfrmContainer::Open(const TSelectedGraph& request, QWidget* owner, bool resize,
                                   const std::function<void(TfrmContainer&)>& place) {
  // The window is built, then filled by CreateGraph. If CreateGraph throws, the window is deleted
  // before the exception goes on to the caller. The caller's place callback sets the geometry
  // before the first show, and StartGraph runs last, so history loading waits for the event loop.
  auto* window = new TfrmContainer(owner);
  try {
    window->CreateGraph(request, resize);
  } catch (...) {
    delete window;  // a half-built window does not stay behind
    throw;
  }
  if (place) place(*window);
  window->show();
  window->BringToFront();
  window->StartGraph();
  return window;
}

void TfrmContainer::CreateGraph(const TSelectedGraph& Request, bool Resize) {
  SelGraph = Request;
  // Only empties the list; frames of an earlier call are not closed here.
  Frames.clear();
  SelectedGraph.Style = Request.Style;  // the program's last chart request, as before
  const TChartStyleRow* row = FindChartStyle(Request.Style);
  // A style with a row but no usable frame leaves a trace and gets no frames. The window then
  // keeps its default title, and with no frames all three command families are disabled below.
  if (row && !row->Enabled())
    WriteTrace("TfrmContainer.CreateGraph : nessun grafico per lo stile " + std::to_string(Request.Style) + " (" +
               row->FrameClass + ")");
  if (row && row->Enabled()) {
    CreateFrames(*row);
    setWindowTitle(QString::fromStdString(ChartCaption(SelGraph, ProgramFrameContext())));
    ApplyControlProfile(*row);
  }
  if (Resize) {
    // Without a row, the default size is used. Either way, OpeningSize limits it to the space the
    // window opens in.
    const QSize size = OpeningSize(row ? row->OpenWidth : DefaultWidth, row ? row->OpenHeight : DefaultHeight);
    SetWindowSize(size.width(), size.height());
  }
  // Runs for each frame, so window-level steps inside SetUpFrame, such as DockFrames, run again
  // for the side frame.
  for (TfraGBase* f : Frames) SetUpFrame(*f);
  DisableMissingFamilyCommands();
}

void TfrmContainer::DisableMissingFamilyCommands() {
  // True when at least one frame offers the command family. For example, a window whose only frame
  // gives bar commands but no line commands loses the seven histogram buttons, the series button
  // and "mnuIsto".
  auto offered = [this](auto commandsOf) {
    return std::any_of(Frames.begin(), Frames.end(), [&](TfraGBase* f) { return commandsOf(f) != nullptr; });
  };
  if (!offered(LineCommandsOf)) {
    for (QToolButton* b : {ToolBOggi, ToolB2GG, ToolBIstOff, ToolBIstON, ToolBOffAcc, ToolBTimeIst, ToolBVP3,
                           ToolBHideLinearSeries})
      b->setEnabled(false);
    PopChartsItem("mnuIsto")->setEnabled(false);
  }
  if (!offered(BarCommandsOf)) {
    ToolBVSI->setEnabled(false);
    // Looked up and checked because RemoveBarStyleItems may already have deleted these items.
    for (const char* name : {"mnuCandela", "mnuStandard", "mnuOpClose", "mnuLinea"})
      if (QAction* a = PopGStyle->findChild<QAction*>(name)) a->setEnabled(false);
  }
  if (!offered(ProfileCommandsOf)) {
    ToolBIstCAxes->setEnabled(false);
    for (const char* name : {"NewTrendOrizzontale", "mnuDelTrendOrizz"}) PopChartsItem(name)->setEnabled(false);
  }
}

void TfrmContainer::CreateFrames(const TChartStyleRow& row) {
  const TFrameContext context = ProgramFrameContext();
  // The main frame goes first, so it lands at splitter index 0 and Frames[0]; the side frame
  // follows at index 1.
  Frames.push_back(row.Frame(Splitter1, SelGraph.Style, context));
  if (row.SideFrameClass) Frames.push_back(row.SideFrame(Splitter1, SelGraph.Style, context));
  for (TfraGBase* f : Frames) f->SetChartWindow(this);
}

void TfrmContainer::ApplyControlProfile(const TChartStyleRow& row) {
  using P = ControlProfile;
  const P p = row.Profile;
  auto show = [](std::initializer_list<QWidget*> ws, bool on) {
    for (QWidget* w : ws) w->setVisible(on);
  };
  QAction* retteRegr = PopChartsItem("mnuRetteRegr");
  QAction* navigator = PopChartsItem("mnuMarketNavigator");
  // findChildren is recursive, so this also reaches the "beside" items inside the "Nuovo Grafico"
  // submenu.
  for (QAction* a : PopCharts->findChildren<QAction*>())
    if (a->property(BesideProperty).toBool()) a->setVisible(row.ShowsBesideItem);
  switch (p) {
    case P::Line:
    case P::SlimLine: {
      // ToolBDown and the others were built hidden; here the Line and SlimLine profiles show them.
      show({ToolBHideLinearSeries, pnlButtonLinear, ToolButton3, toolbMaxData, ToolBShowRange, ToolBOffAcc, ToolBDown},
           true);
      // The strip has a column of its own at the chart's left: it covers none of the
      // chart's pictures.
      Splitter1->parentWidget()->layout()->setContentsMargins(pnlButtonLinear->width() + 1, 0, 0, 0);
      // The four day and range histogram buttons appear only in Line, not in SlimLine.
      show({ToolBOggi, ToolB2GG, ToolBIstOff, ToolBIstON}, p == P::Line);
      ToolBLegAll->hide();
      for (QAction* a : {mnuConfiguraSuoni, mnuRegressioneLineare, retteRegr}) a->setEnabled(true);
      // The request's series preset sets both the button's image number and the series shown by
      // each frame that takes line commands.
      const std::int32_t preset = SelGraph.Info.BollState;
      SetImage(ToolBHideLinearSeries, preset);
      for (TfraGBase* f : Frames) {
        if (ILineCommands* line = LineCommandsOf(f)) line->SetSeriesPreset(preset);
        if (p == P::Line) f->SetIstState(SelGraph.Info.IstState);
      }
      RemoveBarStyleItems();
      break;
    }
    case P::Bars:
    case P::Daily:
      // Line charts keep the legend button visible; this profile hides it.
      show({ToolBLegAll, ToolBVSI}, false);
      mnuForzaResSup->setVisible(true);
      toolbMaxData->show();
      for (QAction* a : {mnuRegressioneLineare, retteRegr, navigator}) a->setEnabled(true);
      break;
    case P::BidAsk:
      // Hides the whole top bar, not just some buttons.
      show({ToolBarContainer, ToolBLegAll}, false);
      RemoveBarStyleItems();
      break;
    case P::Histogram:
    case P::HistogramNavigator:
    case P::HistogramInfo:
    case P::Cumulative: {
      show({ToolBLegAll, ToolBIstCAxes}, true);
      QAction* off = PopChartsItem("Disabilita1");
      QAction* on = PopChartsItem("AbilitaTrendLine1");
      // Trend lines are forced to "Non Attive", and the user cannot switch them back.
      off->setChecked(true);
      off->setEnabled(false);
      on->setChecked(false);
      on->setEnabled(false);
      // ToolDisplayForm is hidden with the others and shown again just below for HistogramInfo
      // only.
      show({ToolDisplayForm, UpdTicks, ToolBCursor, ToolBSound, stOverShooting}, false);
      RemoveBarStyleItems();
      // The main frame's axes stop being automatic in every histogram profile except Cumulative.
      if (p != P::Cumulative && !Frames.empty()) Frames[0]->SetAxesAutomatic(false);
      if (p == P::HistogramNavigator) navigator->setEnabled(true);
      if (p == P::HistogramInfo) ToolDisplayForm->show();
      break;
    }
    case P::Trend:
      ToolBLegAll->hide();
      break;
    case P::Overshoot:
      show({ToolBLegAll, ToolBIstCAxes, ToolDisplayForm, UpdTicks, stOverShooting, ToolBCursor, ToolBSound}, false);
      RemoveBarStyleItems();
      break;
    case P::CombinedB:
    case P::CombinedA:
      show({ToolBLegAll, ToolBVSI}, false);
      mnuForzaResSup->setVisible(true);
      for (QAction* a : {mnuRegressioneLineare, retteRegr}) a->setEnabled(true);
      // In combined charts the side frame's axes stop being automatic.
      if (Frames.size() > 1) Frames[1]->SetAxesAutomatic(false);
      if (p == P::CombinedA) PopGStyle->findChild<QAction*>("mnuBianco")->setEnabled(false);
      break;
    case P::Comparison:
      show({ToolBLegAll, ToolBVSI}, false);
      break;
    case P::Server:
      // Shown explicitly, in case it was hidden.
      ToolBarContainer->show();
      mnuForzaResSup->setVisible(true);
      show({ToolBLegAll, ToolBVSI}, false);
      for (QAction* a : {mnuRegressioneLineare, retteRegr, navigator, mnuForzaResSup}) a->setEnabled(true);
      break;
  }
}

void TfrmContainer::RemoveBarStyleItems() {
  // A copy of the action list is taken first, so the indices stay valid while actions are removed.
  // If there are fewer than five, all of them go.
  const QList<QAction*> items = PopGStyle->actions();
  for (qsizetype i = 0; i < std::min<qsizetype>(5, items.size()); ++i) {
    PopGStyle->removeAction(items[i]);
    delete items[i];
  }
}

void TfrmContainer::SetUpFrame(TfraGBase& frame) {
  const TInfoForm& info = SelGraph.Info;
  // The window's opening view settings are the frame's until it saves its own.
  frame.SetInfo(info);  // what the window opened with, until the frame saves its own
  // A non-zero background colour selects scheme 1, and zero selects scheme 0. The cursor option
  // selects mode 0 with image 6, or mode 5 with image 5.
  frame.SetColorScheme(info.ColoreSfondo != 0 ? 1 : 0);
  frame.SetCursorMode(info.UsaCursore ? 0 : 5);
  SetImage(ToolBCursor, info.UsaCursore ? 6 : 5);
  if (IBarCommands* bars = BarCommandsOf(&frame)) bars->SetBarStyle(info.BarStyle);
  if (const TChartStyleRow* row = FindChartStyle(SelGraph.Style); row && row->BarStyleItems) {
    const QList<QAction*> items = PopGStyle->actions();
    // Checks the style item whose position equals BarStyle. For example, BarStyle 2 checks "Open
    // Close" and clears the other three.
    for (qsizetype i = 0; i < std::min<qsizetype>(4, items.size()); ++i) items[i]->setChecked(i == info.BarStyle);
  }
  // The bar's layout keeps the help panels beside their controls; a panel whose control
  // is hidden stays hidden.
  auto keep = [](QWidget* panel, const QWidget* control) {
    panel->setProperty("Tag", control->isHidden() ? HiddenHelpPanelTag : HelpPanelTag);
  };
  keep(pnlHelpSound, ToolBSound);
  keep(pnlComboHist, PanOffline);
  keep(PnlIstCAxes, ToolBIstCAxes);
  keep(pnlLegAll, ToolBLegAll);
  PanOffline->setEnabled(SelGraph.Offline);
  DtHistD->setDate(ToQDate(LastDate));
  dtHistT->setTime(ToQTime(EndOfDay));
  frame.Chart()->installEventFilter(this);  // the wheel over the chart
  frame.Chart()->setContextMenuPolicy(Qt::CustomContextMenu);
  // The connection's context is PopCharts, so it ends when the menu does. The click point is
  // mapped to screen coordinates for the popup.
  connect(frame.Chart(), &QWidget::customContextMenuRequested, PopCharts,
          [this, chart = frame.Chart()](const QPoint& at) { PopCharts->popup(chart->mapToGlobal(at)); });
  SetupEngine(frame);
  frame.SetSelectedGraph(SelGraph);
  frame.SetOverShootingPanel(stOverShooting);
  frame.SetCursorPosPanel(stCursorPos);
  frame.SetDecimals(SelGraph.Symbol.NumDecimali);
  frame.ApplyViewSettings();
  DockFrames();
  // isHidden reads the spin box's own flag, so this works before the window is shown; CreateGraph
  // runs before show.
  if (!UpdTicks->isHidden()) EdtTicksLinearChange();
  // The alarms saved for this window's key are loaded into each frame's engine.
  LoadChartAlarms(*frame.Engine(), WindowKey);
}

void TfrmContainer::SetupEngine(TfraGBase& Frame) {
  Frame.Engine()->SetSymbolParameters(SelGraph.Symbol);
  if (const TChartStyleRow* row = FindChartStyle(SelGraph.Style)) {
    // The row's visible-count limits replace the constructor's 250 minimum and 250 step.
    UpdTicks->setMinimum(row->VisibleCount.Minimum);
    UpdTicks->setSingleStep(row->VisibleCount.Step);
  }
  if (!UpdTicks->isHidden()) UpdTicks->setValue(SelGraph.Info.NBTicks);  // kept inside the limits
}

void TfrmContainer::DockFrames() {
  // A single frame gets a zero-width handle, so there is no draggable divider.
  if (Frames.size() < 2) {
    Splitter1->setHandleWidth(0);
    return;
  }
  Splitter1->setHandleWidth(5);
  const int total = WindowSize().width();
  const TChartStyleRow* row = FindChartStyle(SelGraph.Style);
  // For example, a share of 0.25 in a 1038-pixel window gives a 259-pixel side frame. A row with
  // no share gets DefaultSideWidth.
  sideWidth_ = row && row->SideWidthShare > 0 ? static_cast<int>(row->SideWidthShare * total) : DefaultSideWidth;
  Frames[1]->setMinimumWidth(MinSideWidth);
  // Stretch factors 1 and 0 make a resize change only the main frame's width, so the side frame
  // keeps its own.
  Splitter1->setStretchFactor(0, 1);
  Splitter1->setStretchFactor(1, 0);
  PlaceSideFrame();
}

void TfrmContainer::PlaceSideFrame() {
  if (Frames.size() < 2) return;
  // The total is kept at least sideWidth_+1, so the main frame gets at least 1 pixel even before
  // layout. For example, a 1000-pixel splitter with a 5-pixel handle and a 259-pixel side frame
  // gives sizes 736 and 259.
  const int width = std::max(Splitter1->width() - Splitter1->handleWidth(), sideWidth_ + 1);
  Splitter1->setSizes({width - sideWidth_, sideWidth_});
}

void TfrmContainer::showEvent(QShowEvent* event) {
  TDAV_BaseForm::showEvent(event);
  // The splitter has its real width once the window is laid out for the first time.
  if (!sidePlaced_ && Frames.size() > 1) {
    sidePlaced_ = true;
    // Posted to the event loop so that it runs once the first layout has given the splitter its
    // width. sidePlaced_ makes this happen on the first show only.
    QTimer::singleShot(0, this, [this] { PlaceSideFrame(); });
  }
}

// A requested side width below MinSideWidth comes back as MinSideWidth.
int TfrmContainer::Splitter1CanResize(int NewSize) const { return std::max(NewSize, MinSideWidth); }

// Inside the MDI area the subwindow frame is resized, so the given size includes its title bar and
// border.
void TfrmContainer::SetWindowSize(int Width, int Height) {
  if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
    sub->resize(Width, Height);
  else
    resize(Width, Height);
}

QSize TfrmContainer::OpeningSize(int Width, int Height) const {
  // Never larger than the place it opens in: the main window's area, or the screen.
  const QSize size(Width, Height);
  auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
  // With the area not yet visible, its viewport has no real size, so the requested size passes
  // through unchanged. For example, 1200x800 in a visible 1000x700 viewport becomes 1000x700.
  if (QMdiArea* area = sub ? sub->mdiArea() : nullptr)
    return area->isVisible() ? size.boundedTo(area->viewport()->size()) : size;
  const QScreen* s = screen();
  // A top-level window is limited to the screen's available area. A subwindow outside any area
  // keeps the requested size.
  return s && !sub ? size.boundedTo(s->availableGeometry().size()) : size;
}

QSize TfrmContainer::WindowSize() const {
  // The subwindow's outer size, which is the same measure SetWindowSize sets.
  if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) return sub->size();
  return size();
}

// ---- life ----

void TfrmContainer::StartGraph() { tmrStartThread->start(); }

void TfrmContainer::tmrStartThreadTimer() {
  tmrStartThread->stop();
  // Each frame's load is guarded on its own, so a failure in one frame still lets the others load;
  // the trace is labelled with the frame's class name.
  for (TfraGBase* f : Frames)
    guarded(f->ClassName() + ".LoadHistory", [&] { f->LoadHistory(SelGraph.Symbol); });
}

void TfrmContainer::FormActivate() {
  // The ticks editor gets focus only while both the spin box and the top bar are shown.
  if (!UpdTicks->isHidden() && !PageScroller1->isHidden()) EdtTicksLinear->setFocus();
  for (TfraGBase* f : Frames) f->WindowActivated();
}

void TfrmContainer::changeEvent(QEvent* event) {
  TDAV_BaseForm::changeEvent(event);
  // Outside the main window's MDI area the window is activated as a top-level one.
  if (event->type() == QEvent::ActivationChange && !qobject_cast<QMdiSubWindow*>(parentWidget())) {
    if (isActiveWindow()) guarded("TfrmContainer.FormActivate", [&] { FormActivate(); });
    // Deactivation also withdraws this window's items from "Studi".
    MergeStudiMenu(isActiveWindow());
  }
}

void TfrmContainer::MergeStudiMenu(bool active) {
  TDAV_BaseForm* main = MainForm();
  QMenu* studi = main ? main->findChild<QMenu*>("mnuStudi") : nullptr;
  if (!studi) return;
  // Removes the items merged by any window; the actions themselves stay owned by their window.
  for (QAction* a : studi->actions())
    if (a->property(MergedProperty).isValid()) studi->removeAction(a);
  // A closed window, or one losing activation, leaves "Studi" without merged items.
  if (!active || ClosedWindow()) return;
  for (QAction* a : {mnuRegressioneLineare, mnuForzaResSup}) {
    a->setProperty(MergedProperty, true);
    studi->addAction(a);
  }
}

void TfrmContainer::resizeEvent(QResizeEvent* event) {
  TDAV_BaseForm::resizeEvent(event);
  for (TfraGBase* f : Frames) f->Chart()->Repaint();
}

void TfrmContainer::closeEvent(QCloseEvent* event) {
  // The frames stop at once: readers cancelled, subscriptions removed; nothing reaches
  // them while the window waits to be freed.
  for (TfraGBase* f : Frames) f->Close();
  // Set before MergeStudiMenu, and before any later activation signal, so those calls see the
  // window as closed.
  Tag = ClosedTag;
  MergeStudiMenu(false);
  TDAV_BaseForm::closeEvent(event);
  // Windows outside the main area leave the "Finestre" list here; those inside it follow
  // the area's own signal.
  if (auto* main = qobject_cast<TfrmMain*>(MainForm()))
    QTimer::singleShot(0, main, [main] { main->UpdateMenuWindows(); });
}

void TfrmContainer::ReSubscribeFrames() {
  // A closed window renews no subscriptions.
  if (ClosedWindow()) return;
  for (TfraGBase* f : Frames) f->RenewSubscription();
}

std::vector<TfrmContainer*> TfrmContainer::OpenChartWindows() {
  std::vector<TfrmContainer*> out;
  // Scans every widget of the application and skips closed windows. The result follows allWidgets'
  // order, not the order in which the windows opened.
  for (QWidget* w : QApplication::allWidgets())
    if (auto* c = qobject_cast<TfrmContainer*>(w); c && !c->ClosedWindow()) out.push_back(c);
  return out;
}

void TfrmContainer::RefreshCaptions() {
  bool changed = false;
  for (TfrmContainer* w : OpenChartWindows()) {
    // The frame's request: it knows the server product the window was opened on.
    const TSelectedGraph& request = w->Frames.empty() ? w->SelGraph : w->Frames.front()->SelectedGraph();
    const QString caption = QString::fromStdString(ChartCaption(request, ProgramFrameContext()));
    // An empty caption never replaces a title, and an unchanged one is skipped. The main window's
    // "Finestre" list is rebuilt only when at least one title changed.
    if (caption.isEmpty() || caption == w->windowTitle()) continue;
    w->setWindowTitle(caption);
    changed = true;
  }
  if (auto* main = qobject_cast<TfrmMain*>(TDAV_BaseForm::MainForm()); main && changed) main->UpdateMenuWindows();
}

// ---- what the frames reach of the window ----

void TfrmContainer::SetOfflinePanelEnabled(bool enabled) { PanOffline->setEnabled(enabled); }

void TfrmContainer::CloseWindow() {
  // Inside the main window's area the area's frame is the window the trader sees.
  if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
    sub->close();
  else
    close();
}

// Hides or shows the whole scrolling top bar.
void TfrmContainer::SetToolBarVisible(bool visible) { PageScroller1->setVisible(visible); }

// Reads the bar's own hidden flag rather than isVisible, so the answer does not depend on whether
// the window itself is on screen yet.
bool TfrmContainer::ToolBarVisible() const { return !PageScroller1->isHidden(); }

}  // namespace qv
