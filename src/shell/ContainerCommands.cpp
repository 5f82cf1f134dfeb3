// The chart window's commands: tool bars, pop-up menus, the "Studi" items, the help
// pictures and the mouse wheel, each handed to every frame of the window in order; and
// the start of an offline replay ("Play Offline").

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QSpinBox>
#include <QTimeEdit>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>
#include <array>

#include "DialogPlacement.h"
#include "IBarCommands.h"
#include "ILineCommands.h"
#include "IProfileCommands.h"
#include "ProfileLayout.h"
#include "QtDates.h"
#include "TCalcClass.h"
#include "TChart.h"
#include "TFrameStatusBar.h"
#include "TfraGBase.h"
#include "TfrmContainer.h"
#include "TfrmHelp.h"
#include "TfrmShowData.h"
#include "app/Globals.h"
#include "store/TQVDatabase.h"
#include "store/TReplay.h"
#include "util/Trace.h"

namespace qv {

namespace {

// Each control's current picture number is stored under this property, and ImageOf reads it back.
// The toggles below use that number as their state.
constexpr const char* ImageProperty = "ImageIndex";
// Heights of pnlButtonLinear: ToolBDownClick opens it to 320 and ToolbUPClick closes it to 27.
constexpr int HistogramPanelOpen = 320;
constexpr int HistogramPanelClosed = 27;
// The pictures ToolBHideLinearSeries cycles through. The picture shown is also the preset number
// handed to each line frame.
constexpr std::array<int, 6> SeriesPresets = {9, 10, 11, 12, 27, 58};

void SetImage(QObject* control, int image) { control->setProperty(ImageProperty, image); }

// The action's tag is kept in its data. An action without data reads as 0, which
// TrendLineItemClick takes as the enable command.
int ItemTag(const QAction* a) { return a->data().toInt(); }

}  // namespace

int TfrmContainer::ImageOf(const QObject* Control) { return Control->property(ImageProperty).toInt(); }

// Connects every tool button, menu item and help picture to its handler. Each call runs inside
// guarded under a "<class>.<handler>" name, so a throwing handler is reported under that name.
void TfrmContainer::WireCommands() {
  auto click = [this](QToolButton* b, const char* where, void (TfrmContainer::*handler)()) {
    connect(b, &QToolButton::clicked, this, [this, where, handler] { guarded(where, [&] { (this->*handler)(); }); });
  };
  click(ToolBSaveSettings, "TfrmContainer.ToolBSaveSettingsClick", &TfrmContainer::ToolBSaveSettingsClick);
  // A switch: pressed in while the charts show their values.
  ToolDisplayForm->setCheckable(true);
  SetImage(ToolDisplayForm, 1);
  click(ToolDisplayForm, "TfrmContainer.ToolDisplayFormClick", &TfrmContainer::ToolDisplayFormClick);
  click(toolbMaxData, "TfrmContainer.toolbMaxDataClick", &TfrmContainer::toolbMaxDataClick);
  click(ToolBCursor, "TfrmContainer.ToolBCursorClick", &TfrmContainer::ToolBCursorClick);
  // ToolButton4 has the same handler and trace name as ToolBCursor.
  click(ToolButton4, "TfrmContainer.ToolBCursorClick", &TfrmContainer::ToolBCursorClick);
  click(ToolBSaveGraph, "TfrmContainer.ToolBSaveGraphClick", &TfrmContainer::ToolBSaveGraphClick);
  click(ToolBIstCAxes, "TfrmContainer.ToolBIstCAxesClick", &TfrmContainer::ToolBIstCAxesClick);
  click(SpeedOFF, "TfrmContainer.SpeedOFFClick", &TfrmContainer::SpeedOFFClick);
  click(ToolBDown, "TfrmContainer.ToolBDownClick", &TfrmContainer::ToolBDownClick);
  click(ToolbUP, "TfrmContainer.ToolbUPClick", &TfrmContainer::ToolbUPClick);
  click(ToolBShowRange, "TfrmContainer.ToolBShowRangeClick", &TfrmContainer::ToolBShowRangeClick);
  click(ToolBVP3, "TfrmContainer.ToolBVP3Click", &TfrmContainer::ToolBVP3Click);
  // These six buttons share one handler, and ToolBOggiClick tells them apart by the button pointer
  // passed as Sender.
  for (QToolButton* b : {ToolBOggi, ToolB2GG, ToolBIstOff, ToolBIstON, ToolBOffAcc, ToolBTimeIst})
    connect(b, &QToolButton::clicked, this,
            [this, b] { guarded("TfrmContainer.ToolBOggiClick", [&] { ToolBOggiClick(b); }); });
  connect(DtHistD, &QDateEdit::dateChanged, this, [this] { DtHistDChange(); });
  connect(dtHistT, &QTimeEdit::timeChanged, this, [this] { dtHistTChange(); });
  // Presses on these two buttons are taken in eventFilter, because clicked carries no mouse button
  // and these buttons step one way for left and the other way for right.
  for (QToolButton* b : {ToolBVSI, ToolBHideLinearSeries}) b->installEventFilter(this);

  // Finds the action by object name inside the menu. A name the menu lacks is skipped without
  // error.
  auto item = [this](QMenu* menu, const char* name, const char* where, auto handler) {
    QAction* a = menu->findChild<QAction*>(name);
    if (!a) return;
    connect(a, &QAction::triggered, this, [this, a, where, handler] { guarded(where, [&] { handler(a); }); });
  };
  // plain adapts a handler that takes no argument. withItem passes the triggered action on, for
  // handlers that read its tag or name.
  auto plain = [this](void (TfrmContainer::*handler)()) { return [this, handler](QAction*) { (this->*handler)(); }; };
  auto withItem = [this](void (TfrmContainer::*handler)(QAction*)) {
    return [this, handler](QAction* a) { (this->*handler)(a); };
  };
  for (const char* n : {"Cancellatutte1", "AbilitaTrendLine", "Disabilita", "CancellaSelezionata1",
                        "CopiaSelezionata1", "Ridisegna"})
    item(PopTrendLines, n, "TfrmContainer.TrendLineItemClick", withItem(&TfrmContainer::TrendLineItemClick));
  for (const char* n : {"AbilitaTrendLine1", "Disabilita1", "MenuItem5", "MenuItem6", "Ridisegna1"})
    item(PopCharts, n, "TfrmContainer.TrendLineItemClick", withItem(&TfrmContainer::TrendLineItemClick));
  item(PopCharts, "menu_eliminatutte", "TfrmContainer.menu_eliminatutteClick", plain(&TfrmContainer::mnuEliminaTutteClick));
  item(PopCharts, "mnuCanale", "TfrmContainer.mnuCanaleClick", plain(&TfrmContainer::mnuCanaleClick));
  item(PopCharts, "mnuSpeedLines", "TfrmContainer.mnuSpeedLinesClick", plain(&TfrmContainer::mnuSpeedLinesClick));
  item(PopCharts, "mnuSegmento", "TfrmContainer.mnuSegmentoClick", plain(&TfrmContainer::mnuSegmentoClick));
  item(PopCharts, "mnuGomma", "TfrmContainer.mnuGommaClick", plain(&TfrmContainer::mnuGommaClick));
  item(PopCharts, "mnuMostraInfo", "TfrmContainer.mnuMostraInfoClick", plain(&TfrmContainer::mnuMostraInfoClick));
  for (const char* n : {"NewTrendOrizzontale", "mnuDelTrendOrizz"})
    item(PopCharts, n, "TfrmContainer.HorizontalLineItemClick", withItem(&TfrmContainer::HorizontalLineItemClick));
  // Every non-separator action of the "mnuNewChart" submenu opens a chart window. Lineare1Click
  // takes the chart kind from the action's tag.
  if (QMenu* newChart = PopCharts->findChild<QMenu*>("mnuNewChart"))
    for (QAction* a : newChart->actions())
      if (!a->isSeparator())
        connect(a, &QAction::triggered, this,
                [this, a] { guarded("TfrmContainer.Lineare1Click", [&] { Lineare1Click(a); }); });
  item(PopCharts, "mnuIsto", "TfrmContainer.mnuIstoClick", plain(&TfrmContainer::mnuIstoClick));
  item(PopCharts, "mnuRetteRegr", "TfrmContainer.mnuRetteRegrClick", plain(&TfrmContainer::mnuRetteRegrClick));
  item(PopCharts, "mnuPercentuali", "TfrmContainer.mnuPercentualiClick", plain(&TfrmContainer::mnuPercentualiClick));
  item(PopCharts, "mnuPercentuali_Auto", "TfrmContainer.mnuPercentuali_AutoClick",
       plain(&TfrmContainer::mnuPercentuali_AutoClick));
  item(PopCharts, "mnuMarketNavigator", "TfrmContainer.mnuMarketNavigatorClick",
       plain(&TfrmContainer::mnuMarketNavigatorClick));
  for (const char* n : {"mnuCandela", "mnuStandard", "mnuOpClose", "mnuLinea"})
    item(PopGStyle, n, "TfrmContainer.mnuCandelaClick", withItem(&TfrmContainer::BarStyleItemClick));
  for (const char* n : {"mnuBianco", "mnuNero"})
    item(PopGStyle, n, "TfrmContainer.mnuBiancoClick", withItem(&TfrmContainer::ColorSchemeItemClick));
  for (const char* n : {"mnuNone", "mnuAll"})
    item(PopGLegendIst, n, "TfrmContainer.mnuNoneClick", withItem(&TfrmContainer::LegendItemClick));
  connect(mnuEnableDisable, &QAction::triggered, this,
          [this] { guarded("TfrmContainer.mnuEnableDisableClick", [&] { mnuEnableDisableClick(); }); });
  connect(mnuConfiguraSuoni, &QAction::triggered, this,
          [this] { guarded("TfrmContainer.mnuConfiguraSuoniClick", [&] { mnuConfiguraSuoniClick(); }); });
  connect(mnuRegressioneLineare, &QAction::triggered, this,
          [this] { guarded("TfrmContainer.mnuRegressioneLineareClick", [&] { mnuRetteRegrClick(); }); });
  connect(mnuForzaResSup, &QAction::triggered, this,
          [this] { guarded("TfrmContainer.mnuForzaResSupClick", [&] { mnuForzaResSupClick(); }); });

  // Only these labels get the filter. eventFilter treats one as a help picture only when it has a
  // "Tag" property.
  static const char* const pictures[] = {"Image11", "Image1",  "Image3", "Image4", "Image2",  "ImgHelp",
                                         "Image7",  "Image6",  "Image5", "Image8", "Image10", "Image9",
                                         "Image12"};
  for (const char* name : pictures)
    if (auto* p = findChild<QLabel*>(name)) p->installEventFilter(this);
}

// Checked in this order: wheel over a frame's chart, presses on the two stepping buttons, then
// release on a help picture. Anything else goes to the base form.
bool TfrmContainer::eventFilter(QObject* watched, QEvent* event) {
  // The chart widget keeps every wheel event to itself: the window takes them first.
  if (event->type() == QEvent::Wheel && IsFrameChart(watched)) {
    guarded("TfrmContainer.FormMouseWheel", [&] { wheelEvent(static_cast<QWheelEvent*>(event)); });
    // Returning true keeps the chart from also handling the wheel, so one notch moves the tick
    // count once.
    return true;
  }
  if (event->type() == QEvent::MouseButtonPress) {
    const Qt::MouseButton button = static_cast<QMouseEvent*>(event)->button();
    if (watched == ToolBVSI) {
      guarded("TfrmContainer.ToolBVSIMouseDown", [&] { ToolBVSIMouseDown(button); });
      // Returning false lets the button still receive the press and behave as a normal button.
      return false;
    }
    if (watched == ToolBHideLinearSeries) {
      guarded("TfrmContainer.ToolBHideLinearSeriesMouseDown", [&] { ToolBHideLinearSeriesMouseDown(button); });
      return false;
    }
  }
  if (event->type() == QEvent::MouseButtonRelease)
    if (auto* picture = qobject_cast<QLabel*>(watched); picture && picture->property("Tag").isValid()) {
      guarded("TfrmContainer.Image1Click", [&] { HelpImageClick(picture); });
      return true;
    }
  return TDAV_BaseForm::eventFilter(watched, event);
}

// Compares the object with each frame's chart pointer, one frame at a time.
bool TfrmContainer::IsFrameChart(const QObject* Object) const {
  for (const TfraGBase* f : Frames)
    if (f->Chart() == Object) return true;
  return false;
}

// The frames that have an engine of a line style and line commands. ToolBOggiClick relies on this
// filter when it calls Engine() and LineCommandsOf(f) without checking for null.
std::vector<TfraGBase*> TfrmContainer::LineFrames() const {
  std::vector<TfraGBase*> out;
  for (TfraGBase* f : Frames)
    if (f->Engine() && IsLineStyle(f->Engine()->ChartType) && LineCommandsOf(f)) out.push_back(f);
  return out;
}

// ---- top tool bar ----

void TfrmContainer::ToolBSaveSettingsClick() {
  // The window's section is frame 0's: a second frame would write its own settings over
  // them, as the profile's save never does.
  if (Frames.empty()) return;
  SaveWindowInfo(DescribeWindow(*this), true, "");
}

void TfrmContainer::ToolDisplayFormClick() {
  // Toggles the picture between 1 and 0. Picture 0 means the charts show their values, and the
  // button's checked state follows it.
  const int image = ImageOf(ToolDisplayForm) == 1 ? 0 : 1;
  SetImage(ToolDisplayForm, image);
  ToolDisplayForm->setChecked(image == 0);
  // Turning values off also closes the data window.
  if (image == 1) CloseDataWindow();
  for (TfraGBase* f : Frames) f->SetShowInfo(image == 0);
}

void TfrmContainer::EdtTicksLinearChange() {
  bool ok = false;
  // The text is trimmed before parsing, so " 50 " gives 50. Text that is not a number, or a count
  // below the spinner's minimum, changes nothing.
  const int count = EdtTicksLinear->text().trimmed().toInt(&ok);
  if (!ok || count < UpdTicks->minimum()) return;
  for (TfraGBase* f : Frames) {
    // Each frame gets the count both as its chart's Tag and as its visible count. Bar widths are
    // then refitted and the frame rescaled.
    f->Chart()->Tag = count;
    f->SetVisibleCount(count);
    if (IBarCommands* bars = BarCommandsOf(f)) bars->AutoBarWidth();
    f->Rescale();
  }
}

void TfrmContainer::toolbMaxDataClick() {
  if (Frames.empty()) return;
  // Frame 0's last point index becomes the count for every frame. Zero or a negative index means
  // no data, and nothing changes.
  const std::int32_t n = Frames[0]->LastPointIndex();
  if (n <= 0) return;
  // Raises the spinner's maximum so the count fits: n = 5000 with a maximum of 2000 sets the
  // maximum to 5000.
  if (n > UpdTicks->maximum()) UpdTicks->setMaximum(n);
  EdtTicksLinear->setText(QString::number(n));
  // Applies the new text to all frames at once.
  EdtTicksLinearChange();
}

void TfrmContainer::ToolBCursorClick() {
  const int image = ImageOf(ToolBCursor) == 5 ? 6 : 5;
  SetImage(ToolBCursor, image);
  for (TfraGBase* f : Frames) f->SetCursorMode(image);
}

void TfrmContainer::ToolBVSIMouseDown(Qt::MouseButton Button) {
  int tag = ToolBVSI->property("Tag").toInt();
  // Right steps 1→8 and wraps from 8 to 1. Left steps down and wraps from 1 (or a missing tag read
  // as 0) to 8. Any other button keeps the tag but still sends it to the frames.
  if (Button == Qt::RightButton)
    tag = tag >= 8 ? 1 : tag + 1;
  else if (Button == Qt::LeftButton)
    tag = tag <= 1 ? 8 : tag - 1;
  ToolBVSI->setProperty("Tag", tag);
  for (TfraGBase* f : Frames)
    if (IBarCommands* bars = BarCommandsOf(f)) bars->SetVSIState(tag);
}

void TfrmContainer::ToolBHideLinearSeriesMouseDown(Qt::MouseButton Button) {
  const int image = ImageOf(ToolBHideLinearSeries);
  const auto at = std::find(SeriesPresets.begin(), SeriesPresets.end(), image);
  // A picture not in SeriesPresets counts as index 0. Example: picture 58 (index 5) with left
  // gives (5 + 1) % 6 = 0, which is picture 9. Picture 9 with right gives (0 + 5) % 6 = 5, which
  // is picture 58.
  const int i = at == SeriesPresets.end() ? 0 : static_cast<int>(at - SeriesPresets.begin());
  const int n = static_cast<int>(SeriesPresets.size());
  int next = i;
  if (Button == Qt::LeftButton) next = (i + 1) % n;
  if (Button == Qt::RightButton) next = (i + n - 1) % n;
  SetImage(ToolBHideLinearSeries, SeriesPresets[static_cast<std::size_t>(next)]);
  for (TfraGBase* f : Frames)
    if (ILineCommands* line = LineCommandsOf(f)) line->SetSeriesPreset(ImageOf(ToolBHideLinearSeries));
}

void TfrmContainer::ToolBSaveGraphClick() {
  for (TfraGBase* f : Frames) f->SaveAsGif();
}

void TfrmContainer::ToolBIstCAxesClick() {
  // Toggles the picture between 34 and 35. Each frame with profile commands then flips its own
  // shared-axes setting and is rescaled.
  SetImage(ToolBIstCAxes, ImageOf(ToolBIstCAxes) == 34 ? 35 : 34);
  for (TfraGBase* f : Frames) {
    if (IProfileCommands* profile = ProfileCommandsOf(f)) profile->SetSharedAxes(!profile->SharedAxes());
    f->Rescale();
  }
}

void TfrmContainer::DtHistDChange() { LastDate = FromQDate(DtHistD->date()); }

void TfrmContainer::dtHistTChange() { EndOfDay = FromQTime(dtHistT->time()); }

// While an offline replay runs, this only shows a message. The box is not modal and is deleted
// when it closes.
void TfrmContainer::SpeedOFFClick() {
  if (Store && Store->Replay().Running()) {
    auto* box = new QMessageBox(QMessageBox::Information, windowTitle(), "Simulazione OFFLINE in corso...",
                                QMessageBox::Ok, this);
    box->setObjectName("msgOfflineRunning");
    box->setAttribute(Qt::WA_DeleteOnClose);
    OpenOverOwnWindows(*box);
    return;
  }
  // Day and time are read once, before the loop, so every frame replays from the same moment.
  const DateTime day = FromQDate(DtHistD->date());
  const DateTime time = FromQTime(dtHistT->time());
  for (TfraGBase* f : Frames) {
    // The old engine outlives the frame's reload: until then the chart may still draw
    // from its arrays. The new engine stops the readers of the old load first.
    std::unique_ptr<TCalcClass> previous = f->ReplaceEngine(static_cast<GStyle>(f->Engine()->ChartType));
    SetupEngine(*f);
    // The tick count is reset to the spinner's minimum and applied to all frames on each pass.
    EdtTicksLinear->setText(QString::number(UpdTicks->minimum()));
    EdtTicksLinearChange();
    f->PlayOffline(day, time);
  }
}

// ---- the line charts' vertical tool bar ----

void TfrmContainer::ToolBDownClick() {
  pnlButtonLinear->resize(pnlButtonLinear->width(), HistogramPanelOpen);
  // Raised so the open panel is drawn above its siblings.
  pnlButtonLinear->raise();
}

void TfrmContainer::ToolbUPClick() { pnlButtonLinear->resize(pnlButtonLinear->width(), HistogramPanelClosed); }

void TfrmContainer::ToolBShowRangeClick() {
  for (TfraGBase* f : Frames) f->ShowRangeMarkers(ToolBShowRange->isChecked());
  // Each command on the vertical bar closes the panel afterwards.
  ToolbUPClick();
}

void TfrmContainer::ToolBVP3Click() {
  for (TfraGBase* f : Frames)
    if (ILineCommands* line = LineCommandsOf(f)) line->ToggleAcc10();
  ToolbUPClick();
}

void TfrmContainer::PauseDayButtons() {
  // Picture 21 marks ToolBOggi active and 24 marks ToolB2GG active (see ToolBOggiClick). Only one
  // of them moves to its paused picture, 22 or 25, with ToolBOggi checked first.
  if (ImageOf(ToolBOggi) == 21)
    SetImage(ToolBOggi, 22);
  else if (ImageOf(ToolB2GG) == 24)
    SetImage(ToolB2GG, 25);
}

bool TfrmContainer::PressDayHistogramButton(std::int32_t IstState) {
  // IstState 1 means ToolBOggi and 2 means ToolB2GG. Any other value, or a hidden button, returns
  // false and does nothing.
  QToolButton* button = IstState == 1 ? ToolBOggi : IstState == 2 ? ToolB2GG : nullptr;
  if (!button || !button->isVisibleTo(this)) return false;
  ToolBOggiClick(button);
  return true;
}

void TfrmContainer::ToolBOggiClick(QObject* Sender) {
  // Pictures are set first in every branch. Drawing happens only when every line frame has a point
  // today. An early return leaves the new pictures and the panel open, because ToolbUPClick is
  // skipped.
  const std::vector<TfraGBase*> lines = LineFrames();
  auto images = [](std::initializer_list<std::pair<QToolButton*, int>> set) {
    for (const auto& [b, image] : set) SetImage(b, image);
  };
  auto noPointToday = [&] {
    // True as soon as any line frame's engine has TodayFirstPoint below 0.
    for (TfraGBase* f : lines)
      if (f->Engine()->TodayFirstPoint < 0) return true;
    return false;
  };
  // Shared by ToolB2GG and by ToolBTimeIst when no division time is saved. It returns false when
  // nothing was drawn.
  auto twoDays = [&] {
    images({{ToolBIstOff, 16}, {ToolBIstON, 18}, {ToolBOffAcc, 31}, {ToolBOggi, 20}, {ToolBTimeIst, 43}, {ToolB2GG, 24}});
    if (noPointToday()) return false;
    for (TfraGBase* f : lines) {
      f->HideAnnotation();
      LineCommandsOf(f)->ShowHistTwoDays();
    }
    return true;
  };

  if (Sender == ToolBOggi) {
    images({{ToolB2GG, 23}, {ToolBIstOff, 16}, {ToolBOffAcc, 31}, {ToolBIstON, 18}, {ToolBTimeIst, 43}, {ToolBOggi, 21}});
    if (noPointToday()) return;
    for (TfraGBase* f : lines) {
      f->HideAnnotation();
      LineCommandsOf(f)->ShowHistToday();
    }
  } else if (Sender == ToolB2GG) {
    if (!twoDays()) return;
  } else if (Sender == ToolBIstOff) {
    images({{ToolBIstOff, 17}, {ToolBIstON, 18}, {ToolBOffAcc, 31}, {ToolBTimeIst, 43}});
    PauseDayButtons();
    for (TfraGBase* f : lines) {
      f->HideAnnotation();
      LineCommandsOf(f)->StartHistRange();
    }
  } else if (Sender == ToolBIstON) {
    images({{ToolBIstOff, 16}, {ToolBIstON, 18}, {ToolBOffAcc, 31}, {ToolBTimeIst, 43}});
    PauseDayButtons();
    for (TfraGBase* f : lines) {
      f->HideAnnotation();
      LineCommandsOf(f)->StartHistFromPoint();
    }
  } else if (Sender == ToolBOffAcc) {
    // ToolBOffAcc works as a switch, with picture 32 meaning on. Pressing it while on hides the
    // annotation on every frame, not only the line frames.
    if (ImageOf(ToolBOffAcc) == 32) {
      SetImage(ToolBOffAcc, 31);
      for (TfraGBase* f : Frames) f->HideAnnotation();
    } else {
      images({{ToolBOffAcc, 32}, {ToolBIstOff, 16}, {ToolBIstON, 18}, {ToolBTimeIst, 43}});
      PauseDayButtons();
      for (TfraGBase* f : lines) {
        f->HideAnnotation();
        // The pick tool is armed before the range starts, so the next pick on the chart goes to
        // the accumulation range.
        f->Pick().Arm(TPickTool::AccRange);
        LineCommandsOf(f)->StartAccRange();
      }
    }
  } else if (Sender == ToolBTimeIst) {
    // Without a saved division time, this falls back to the two-day histograms. The hint is shown
    // after twoDays has hidden the annotations, so it stays visible.
    if (CurProfile.GLineareIstDivision.empty()) {
      if (!twoDays()) return;
      for (TfraGBase* f : lines) f->ShowAnnotation("Salvare un'orario per dividere gli istogrammi");
    } else {
      images({{ToolB2GG, 23}, {ToolBIstOff, 16}, {ToolBOffAcc, 31}, {ToolBIstON, 18}, {ToolBOggi, 20}, {ToolBTimeIst, 44}});
      if (noPointToday()) return;
      for (TfraGBase* f : lines) {
        f->HideAnnotation();
        // Time histograms are prepared before they are drawn, frame by frame.
        LineCommandsOf(f)->PrepareTimeHistograms();
        LineCommandsOf(f)->DrawTimeHistograms();
      }
    }
  } else {
    // A sender that is none of the six buttons changes nothing and leaves the panel as it is.
    return;
  }
  // Closes the panel after each branch that did not return early.
  ToolbUPClick();
}

// ---- pop-up menus ----

void TfrmContainer::SetTrendLinesActive(bool On) {
  // Both menus hold the enable items (with and without "1"). While trend lines are on, the enable
  // items are checked and disabled and the disable items are the reverse, so only the opposite
  // command can be chosen.
  for (const char* name : {"AbilitaTrendLine", "AbilitaTrendLine1"})
    for (QMenu* m : {PopTrendLines, PopCharts})
      if (QAction* a = m->findChild<QAction*>(name)) {
        a->setChecked(On);
        a->setEnabled(!On);
      }
  for (const char* name : {"Disabilita", "Disabilita1"})
    for (QMenu* m : {PopTrendLines, PopCharts})
      if (QAction* a = m->findChild<QAction*>(name)) {
        a->setChecked(!On);
        a->setEnabled(On);
      }
}

void TfrmContainer::TrendLineItemClick(QAction* Item) {
  const int tag = ItemTag(Item);
  // Tag 0 switches the menus on and -1 switches them off. Every tag, these two included, is then
  // sent to each frame.
  if (tag == 0) SetTrendLinesActive(true);
  if (tag == -1) SetTrendLinesActive(false);
  for (TfraGBase* f : Frames) f->TrendLineCommand(tag);
}

void TfrmContainer::mnuEliminaTutteClick() {
  // While a question is open a second click is ignored. finished clears the pointer, on any
  // answer.
  if (deleteAllQuestion_) return;
  auto* box = new QMessageBox(QMessageBox::Question, "Conferma", "Sei sicuro di eliminare tutte le trendlines?",
                              QMessageBox::Yes | QMessageBox::No, this);
  box->button(QMessageBox::Yes)->setText("Sì");
  box->setAttribute(Qt::WA_DeleteOnClose);
  deleteAllQuestion_ = box;
  connect(box, &QMessageBox::finished, this, [this](int answer) {
    deleteAllQuestion_ = nullptr;
    // Only Yes sends command 1 to each frame. No, or closing the box, does nothing.
    if (answer != QMessageBox::Yes) return;
    guarded("TfrmContainer.menu_eliminatutteClick", [&] {
      for (TfraGBase* f : Frames) f->TrendLineCommand(1);
    });
  });
  OpenOverOwnWindows(*box);
}

void TfrmContainer::mnuCanaleClick() {
  // Reads the item's checked state after the trigger and hands it to every frame.
  const bool on = PopChartsItem("mnuCanale")->isChecked();
  for (TfraGBase* f : Frames) f->SetChannelMode(on);
}

void TfrmContainer::mnuSpeedLinesClick() {
  const bool on = PopChartsItem("mnuSpeedLines")->isChecked();
  for (TfraGBase* f : Frames) f->SetSpeedLinesMode(on);
}

void TfrmContainer::mnuSegmentoClick() {
  const bool on = PopChartsItem("mnuSegmento")->isChecked();
  for (TfraGBase* f : Frames) {
    f->SetSegmentMode(on);
    // Command 7 is sent after the segment mode is set, on each frame. mnuGommaClick does the same
    // with command 8.
    f->TrendLineCommand(7);
  }
}

void TfrmContainer::mnuGommaClick() {
  const bool on = PopChartsItem("mnuGomma")->isChecked();
  for (TfraGBase* f : Frames) {
    f->SetEraserMode(on);
    f->TrendLineCommand(8);
  }
}

void TfrmContainer::mnuMostraInfoClick() {
  // Clears field 1 of each frame's status bar.
  for (TfraGBase* f : Frames) f->StatusBar()->SetText(1, "");
}

void TfrmContainer::HorizontalLineItemClick(QAction* Item) {
  for (TfraGBase* f : Frames)
    if (IProfileCommands* profile = ProfileCommandsOf(f)) profile->HorizontalLineCommand(ItemTag(Item));
}

void TfrmContainer::Lineare1Click(QAction* Item) {
  if (Frames.empty()) return;
  // The chart window is opened from frame 0 only. An action without BesideProperty reads as false.
  Frames[0]->OpenChartWindow(static_cast<GStyle>(ItemTag(Item)), Item->property(BesideProperty).toBool());
}

void TfrmContainer::mnuIstoClick() {
  const bool on = PopChartsItem("mnuIsto")->isChecked();
  for (TfraGBase* f : Frames)
    if (ILineCommands* line = LineCommandsOf(f)) line->SetSameHistAxis(on);
}

void TfrmContainer::mnuRetteRegrClick() {
  for (TfraGBase* f : Frames) {
    f->HideAnnotation();
    f->Pick().Arm(TPickTool::Regression);
    f->StartRegressionTool();
  }
}

void TfrmContainer::mnuPercentualiClick() {
  for (TfraGBase* f : Frames) {
    f->HideAnnotation();
    f->Pick().Arm(TPickTool::Percent);
    f->StartPercentTool();
  }
}

void TfrmContainer::mnuPercentuali_AutoClick() {
  for (TfraGBase* f : Frames) {
    f->HideAnnotation();
    f->AutoPercentTool();
  }
}

void TfrmContainer::mnuMarketNavigatorClick() {
  for (TfraGBase* f : Frames) f->MarketNavigator();
}

void TfrmContainer::mnuForzaResSupClick() {
  for (TfraGBase* f : Frames) {
    f->HideAnnotation();
    f->Pick().Arm(TPickTool::ForzaResSup);
    f->StartForzaResSupTool();
  }
}

void TfrmContainer::BarStyleItemClick(QAction* Item) {
  // The items act as one-of-many choices: all are unchecked, then the clicked one is checked. The
  // same pattern is used in LegendItemClick.
  for (QAction* a : PopGStyle->actions()) a->setChecked(false);
  Item->setChecked(true);
  for (TfraGBase* f : Frames)
    if (IBarCommands* bars = BarCommandsOf(f)) bars->SetBarStyle(ItemTag(Item));
}

void TfrmContainer::ColorSchemeItemClick(QAction* Item) {
  // "mnuBianco" gives scheme 1 and any other item gives 0.
  const std::uint8_t scheme = Item->objectName() == "mnuBianco" ? 1 : 0;
  for (TfraGBase* f : Frames) f->SetColorScheme(scheme);
}

void TfrmContainer::LegendItemClick(QAction* Item) {
  for (QAction* a : PopGLegendIst->actions()) a->setChecked(false);
  Item->setChecked(true);
  for (TfraGBase* f : Frames) f->SetLegendMode(ItemTag(Item));
}

void TfrmContainer::mnuEnableDisableClick() {
  // Picture 7 means on. The item's picture, its text and ToolBSound's picture flip together, and
  // each frame receives the new picture number as its alarm state.
  const bool wasOn = ImageOf(mnuEnableDisable) == 7;
  const int image = wasOn ? 8 : 7;
  SetImage(mnuEnableDisable, image);
  mnuEnableDisable->setText(wasOn ? "Non attivi" : "Attivi");
  SetImage(ToolBSound, image);
  for (TfraGBase* f : Frames) f->SetAlarmSound(image);
}

void TfrmContainer::mnuConfiguraSuoniClick() {
  for (TfraGBase* f : Frames) f->ConfigureAlarms();
}

// ---- help pictures and the wheel ----

void TfrmContainer::HelpImageClick(QWidget* Picture) {
  // Without a help window the click is ignored.
  if (!frmHelp) return;
  // The picture's Tag picks the help topic, and its tooltip is passed as text.
  frmHelp->ShowHelp(Picture->property("Tag").toInt(), Picture->toolTip().toStdString());
  frmHelp->show();
  frmHelp->raise();
}

void TfrmContainer::wheelEvent(QWheelEvent* event) {
  const int delta = event->angleDelta().y();
  // One singleStep per wheel event, whatever the delta: -240 still steps down once. Nothing
  // changes while the spinner is hidden, but the event is accepted either way.
  if (delta != 0 && !UpdTicks->isHidden())
    UpdTicks->setValue(UpdTicks->value() + (delta < 0 ? -UpdTicks->singleStep() : UpdTicks->singleStep()));
  event->accept();
}

}  // namespace qv
