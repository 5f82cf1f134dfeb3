// The line chart's icon strip: its pictures, what a click on each asks for, and the
// display switches it owns.

#include "TLineIconStrip.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

#include "LineIcons.h"
#include "LinePlots.h"
#include "TArrayLine.h"
#include "TChart.h"
#include "TEventHook.h"
#include "TTrendColourIcons.h"
#include "TfraGBase.h"
#include "util/Trace.h"

namespace qv {

namespace {

// A colour value in BGR order, turned into a QColor by BgrColour in SetStyle.
constexpr TColor clAccLineBgr = 8454143;

// AccStyleRow indexes this table by the style's enum value, so each row's position must equal the
// value of the style it describes.
const TAccStyleRow AccStyles[] = {
    {TAccStyle::Normal, false, 1, false},
    {TAccStyle::Bold, false, 2, true},
    {TAccStyle::SingleColor, true, 1, true},
    {TAccStyle::SingleColorBold, true, 2, true},
};

}  // namespace

const TAccStyleRow& AccStyleRow(TAccStyle s) { return AccStyles[static_cast<int>(s)]; }

// Steps to the next enum value and wraps after the fourth back to 0, for example 3 to 0.
TAccStyle NextAccStyle(TAccStyle s) { return static_cast<TAccStyle>((static_cast<int>(s) + 1) % 4); }

// The stored codes do not follow the enum order: 2 maps to SingleColorBold and 3 to SingleColor.
// Any other code, including 0, falls back to Normal.
TAccStyle StoredAccStyle(std::int32_t code) {
  switch (code) {
    case 1:
      return TAccStyle::Bold;
    case 2:
      return TAccStyle::SingleColorBold;
    case 3:
      return TAccStyle::SingleColor;
    default:
      return TAccStyle::Normal;
  }
}

// A 16x15 picture. When lit, it is filled with the colour and has a black letter; when unlit, it
// is dark grey with the letter in the colour.
QPixmap LineIcon(const QColor& fill, const QString& letter, bool lit) {
  QPixmap pm(16, 15);
  pm.fill(lit ? fill : QColor(0x30, 0x30, 0x30));
  QPainter p(&pm);
  p.setPen(lit ? Qt::black : fill);
  p.setFont(QFont("Tahoma", 7, QFont::Bold));
  p.drawText(pm.rect(), Qt::AlignCenter, letter);
  return pm;
}

// The label is sized to its picture and shows a pointing-hand cursor, so it acts as a button.
QLabel* LineImageLabel(QWidget* parent, const char* name, const QPixmap& pm, bool visible, QPoint at) {
  auto* l = new QLabel(parent);
  l->setObjectName(name);
  l->setPixmap(pm);
  l->setFixedSize(pm.size());
  l->setCursor(Qt::PointingHandCursor);
  l->setVisible(visible);
  l->move(at);
  return l;
}


TLineIconStrip::TLineIconStrip(TfraGBase& Frame, const TLineSeries& Plots, const TLinePanes& Panes,
                               std::function<void()> Rescale)
    : frame_(Frame), plots_(Plots), panes_(Panes), rescale_(std::move(Rescale)) {
  // Only input reaches the handlers: the pictures' other events also come while the
  // frame is being destroyed, and the hook goes with the strip.
  hook_ = std::make_unique<TEventHook>(nullptr, [this](QObject* w, QEvent* e) {
    const QEvent::Type t = e->type();
    // Any other event type returns false and passes on to the widget unchanged.
    return (t == QEvent::MouseButtonPress || t == QEvent::MouseButtonRelease || t == QEvent::KeyPress) && Event(w, e);
  });
  // The lines are bound before any SetStyle call, which reads them through the member pointers.
  acc_.Line = &TLineSeries::AccLine;
  acc_.DotsPressBook = true;
  acc10_.Line = &TLineSeries::Vol10Line;
  CreateStyleIcons();
  CreateHelpButtons();
  CreateToolIcons();
  CreateColourIcons();
}

TLineIconStrip::~TLineIconStrip() = default;

void TLineIconStrip::OnSwitch(TSwitch Switch, std::function<void(bool)> Run) {
  // One handler per switch; a later call replaces the earlier handler.
  onSwitch_[static_cast<std::size_t>(Switch)] = std::move(Run);
}

void TLineIconStrip::OnCommand(TCommand Command, std::function<void()> Run) {
  onCommand_[static_cast<std::size_t>(Command)] = std::move(Run);
}

void TLineIconStrip::OnTrendColour(std::function<void(int)> Choose, std::function<void(int)> Press) {
  colours_->OnChoose(std::move(Choose));
  colours_->OnPress(std::move(Press));
}

void TLineIconStrip::Run(TCommand Command) {
  // A command with no handler does nothing.
  if (const auto& run = onCommand_[static_cast<std::size_t>(Command)]) run();
}

// ---- the pictures ----

void TLineIconStrip::CreateStyleIcons() {
  TChart* G = frame_.Chart();
  const QColor yellow(0xFF, 0xFF, 0x80);
  // field is a reference, so the loop writes each new label into the strip's own member.
  struct IconDef {
    QLabel*& field;
    const char* name;
    QColor colour;
    const char* letter;
    bool visible;
    QPoint at;
  };
  // The four style pictures of a line share one spot, and only the visible one shows. The visible
  // flag also decides whether a picture is drawn lit.
  const IconDef icons[] = {
      {acc_.Icons[0], "ImgAccNormal", yellow, "A", true, {2, 20}},
      {acc_.Icons[1], "ImgAccBold", yellow, "B", false, {2, 20}},
      {acc_.Icons[2], "ImgAccSingleColor", yellow, "S", false, {2, 20}},
      {acc_.Icons[3], "ImgAccSingleColorBold", yellow, "SB", false, {2, 20}},
      {acc10_.Icons[0], "ImgAccNormal_Giu", yellow, "A", true, {2, 380}},
      {acc10_.Icons[1], "ImgAccBold_Giu", yellow, "B", false, {2, 380}},
      {acc10_.Icons[2], "ImgAccSingleColor_Giu", yellow, "S", false, {2, 380}},
      {acc10_.Icons[3], "ImgAccSingleColorBold_Giu", yellow, "SB", false, {2, 380}},
      {PriceGreen, "PriceGreen", QColor(0, 0xFF, 0), "P", false, {2, 100}},
      {PriceColor, "PriceColor", QColor(0xFF, 0x80, 0), "P", true, {2, 100}},
      {BVP, "BVP", QColor(0xFF, 0, 0xFF), "V", true, {2, 118}},
      {ImgVolume, "ImgVolume", QColor(0x80, 0x80, 0xFF), "Vo", true, {2, 136}},
      {PairOf(TSwitch::Somma30).Off, "ImgSomma30Off", QColor(0xFF, 0x80, 0), "30", false, {2, 154}},
      {PairOf(TSwitch::Somma30).On, "ImgSomma30On", QColor(0xFF, 0x80, 0), "30", true, {2, 154}},
  };
  for (const IconDef& d : icons) {
    d.field = LineImageLabel(G, d.name, LineIcon(d.colour, d.letter, d.visible), d.visible, d.at);
    d.field->installEventFilter(hook_.get());
  }
  pnlAccSuGiu = new QWidget(G);
  pnlAccSuGiu->setObjectName("pnlAccSuGiu");
  pnlAccSuGiu->setGeometry(2, 40, 16, 15);
  // The down and up pictures lie on top of each other in one panel, and ImgAccGIUClick keeps
  // exactly one of them visible.
  ImgAccGIU = LineImageLabel(pnlAccSuGiu, "ImgAccGIU", LineIcon(yellow, "v", true), true, {0, 0});
  ImgAccSU = LineImageLabel(pnlAccSuGiu, "ImgAccSU", LineIcon(yellow, "^", true), false, {0, 0});
  Panel16 = new QWidget(G);
  Panel16->setObjectName("Panel16");
  Panel16->setGeometry(20, 60, 90, 20);
  edtDynamicOS = new QLineEdit(Panel16);
  edtDynamicOS->setObjectName("edtDynamicOS");
  edtDynamicOS->setGeometry(0, 0, 50, 20);
  st3000 = new QLabel("3000", Panel16);
  st3000->setObjectName("st3000");
  st3000->setStyleSheet("color: white");
  st3000->setCursor(Qt::PointingHandCursor);
  st3000->setGeometry(55, 0, 35, 20);
  // The edit box needs the hook for its Return key and the 3000 label for its click.
  for (QObject* o : std::initializer_list<QObject*>{ImgAccGIU, ImgAccSU, edtDynamicOS, st3000})
    o->installEventFilter(hook_.get());
}

// One hidden panel per help picture; the picture's topic opens in the help window.
void TLineIconStrip::CreateHelpButtons() {
  struct HelpDef {
    // A null field means the panel is made but not kept by the strip.
    QWidget** field;
    const char* panel;
    int topic;
    QPoint at;
  };
  const HelpDef defs[] = {
      {&pnlImage01, "pnlImage01", 0, {20, 0}}, {&pnlImage02, "pnlImage02", 1, {0, 20}},
      {&pnlImage03, "pnlImage03", 2, {20, 0}}, {nullptr, "Panel1", 8, {40, 2}},
      {nullptr, "Panel2", 9, {60, 2}},         {nullptr, "Panel3", 11, {80, 2}},
      {nullptr, "Panel4", 12, {100, 2}},       {nullptr, "Panel5", 13, {120, 2}},
      {&Panel6, "Panel6", 14, {0, 0}},         {&Panel7, "Panel7", 62, {0, 0}},
      {nullptr, "Panel8", 63, {140, 2}},       {nullptr, "Panel9", 64, {160, 2}},
      {nullptr, "Panel10", 65, {180, 2}},      {nullptr, "Panel11", 66, {200, 2}},
      {nullptr, "Panel12", 46, {220, 2}},      {nullptr, "Panel15", 50, {240, 2}},
  };
  for (const HelpDef& d : defs) {
    // The picture name is the panel name plus "Image", for example "Panel1" gives "Panel1Image".
    const std::string picture = std::string(d.panel) + "Image";
    QWidget* panel = frame_.AddHelpPanel(frame_.Chart(), d.panel, picture.c_str(), d.topic, d.at);
    if (d.field) *d.field = panel;
  }
}

void TLineIconStrip::CreateToolIcons() {
  struct IconDef {
    QLabel*& field;
    const char* name;
    QColor colour;
    const char* letter;
    bool visible;
    QPoint at;
  };
  const QColor red(0xFF, 0, 0), lime(0, 0xFF, 0), white(Qt::white), violet(0xFF, 0, 0xFF);
  const QColor yellow(0xFF, 0xFF, 0), aqua(0, 0xFF, 0xFF);
  // The off and on pictures of a switch share one spot, and Show keeps exactly one of them
  // visible.
  const IconDef icons[] = {
      {PairOf(TSwitch::BvpRT).Off, "BvpRTOff", red, "R1", true, {20, 20}},
      {PairOf(TSwitch::BvpRT).On, "BvpRTOn", red, "R1", false, {20, 20}},
      {PairOf(TSwitch::BvpRT2).Off, "BvpRt2Off", lime, "R2", true, {38, 20}},
      {PairOf(TSwitch::BvpRT2).On, "BvpRT2On", lime, "R2", false, {38, 20}},
      {PairOf(TSwitch::LevelLines).Off, "ImgAccOFF", white, "-", true, {56, 20}},
      {PairOf(TSwitch::LevelLines).On, "ImgAccON", white, "-", false, {56, 20}},
      {PairOf(TSwitch::AccPeakLines).Off, "ImgOrizViolaOff", violet, "=", true, {74, 20}},
      {PairOf(TSwitch::AccPeakLines).On, "ImgOrizViolaAttivo", violet, "=", false, {74, 20}},
      {ImgCancOrizz, "ImgCancOrizz", white, "x", true, {92, 20}},
      {PairOf(TSwitch::PeakMonitor).Off, "ImgPM_Off", aqua, "PM", true, {110, 20}},
      {PairOf(TSwitch::PeakMonitor).On, "ImgPM_On", aqua, "PM", false, {110, 20}},
      {Image17, "Image17", aqua, "xP", true, {128, 20}},
      {ImtTrendLines, "ImtTrendLines", aqua, "L", true, {146, 20}},
      {LoadTrades, "LoadTrades", yellow, "T", true, {164, 20}},
      {ImgRotateBuySell, "ImgRotateBuySell", yellow, "BS", true, {182, 20}},
      {PairOf(TSwitch::MM30Export).Off, "M30Off", yellow, "M", true, {200, 20}},
      {PairOf(TSwitch::MM30Export).On, "M30On", yellow, "M", false, {200, 20}},
  };
  // The on pictures, hidden as the chart starts, are the lit ones.
  for (const IconDef& d : icons) {
    d.field = LineImageLabel(frame_.Chart(), d.name, LineIcon(d.colour, d.letter, !d.visible), d.visible, d.at);
    d.field->installEventFilter(hook_.get());
  }
}

void TLineIconStrip::CreateColourIcons() {
  TChart* G = frame_.Chart();
  const std::vector<TTrendColourIcons::TColour> colours = {{"ImgBianco", Qt::white, 1},
                                                            {"ImgGiallo", QColor(0xFF, 0xFF, 0), 10},
                                                            {"ImgOrange", QColor(0, 0xBF, 0xBF), 11},
                                                            {"ImgViola", QColor(0xFF, 0, 0xFF), 12}};
  colours_ = std::make_unique<TTrendColourIcons>(
      G, colours, [](const QColor& c, bool on) { return LineIcon(c, on ? "o" : "", on); }, 2);
  QWidget* panel = colours_->Panel();
  panel->setGeometry(218, 20, 72, 15);
  // The header's lines stand right of this row of pictures, never under it.
  G->SetTitleLeftInset(panel->geometry().right() + 6);
  // The trend lines' menu hangs on the frame, and each entry runs its command through guarded.
  PopTrends = new QMenu(&frame_);
  PopTrends->setObjectName("PopTrends");
  QObject::connect(PopTrends->addAction("Delete Last"), &QAction::triggered, &frame_, [this] {
    guarded("TfraGLineare.DeleteLast1Click", [&] { Run(TCommand::DeleteLastLine); });
  });
  QObject::connect(PopTrends->addAction("Delete All"), &QAction::triggered, &frame_, [this] {
    guarded("TfraGLineare.DeleteAll1Click", [&] { Run(TCommand::DeleteAllLines); });
  });
  colours_->SetMenu(PopTrends);
  colours_->Show(0);  // white, the colour a chart starts with
}

// ---- clicks ----

bool TLineIconStrip::Event(QObject* Watched, QEvent* Event) {
  if (Watched == edtDynamicOS) {
    // Only Return or Enter is taken. Other keys return false, so typing still reaches the box.
    if (Event->type() != QEvent::KeyPress) return false;
    const int key = static_cast<QKeyEvent*>(Event)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
    guarded("TfraGLineare.edtDynamicOSKeyDown", [&] { Run(TCommand::BandWidth); });
    return true;
  }
  // A click counts on release; presses pass through. Tool pictures are checked before style
  // pictures.
  if (Event->type() != QEvent::MouseButtonRelease) return false;
  return ToolIconClick(Watched) || StyleIconClick(Watched);
}

bool TLineIconStrip::ToolIconClick(QObject* Watched) {
  // For example "ImgPM_Off" gives "TfraGLineare.ImgPM_OffClick".
  const std::string where = "TfraGLineare." + Watched->objectName().toStdString() + "Click";
  for (std::size_t i = 0; i < switches_.size(); ++i) {
    const TPair& p = switches_[i];
    if (Watched != p.Off && Watched != p.On) continue;
    guarded(where, [&] {
      // switches_ and onSwitch_ share the index. The handler gets true when the off picture was
      // clicked, that is, when the switch is asked to turn on.
      if (onSwitch_[i]) onSwitch_[i](Watched == p.Off);
    });
    return true;
  }
  const std::pair<QLabel*, TCommand> commands[] = {
      {ImgCancOrizz, TCommand::ClearLevelLines}, {Image17, TCommand::ClearPeakLines},
      {ImtTrendLines, TCommand::PeakPanel},      {ImgRotateBuySell, TCommand::RotateTrades},
  };
  for (const auto& [label, command] : commands)
    if (Watched == label) {
      guarded(where, [&] { Run(command); });
      return true;
    }
  if (Watched == LoadTrades) {
    guarded(where, [&] {
      // The picture is disabled while the load runs and enabled again when it returns.
      LoadTrades->setEnabled(false);
      Run(TCommand::LoadTrades);
      LoadTrades->setEnabled(true);
    });
    return true;
  }
  return false;
}

bool TLineIconStrip::StyleIconClick(QObject* Watched) {
  // Stays true unless no branch below matches the watched object.
  bool mine = true;
  guarded("TfraGLineare.ImageClick", [&] {
    // A click on any of a line's style pictures moves that line to its next style.
    if (std::find(acc_.Icons.begin(), acc_.Icons.end(), Watched) != acc_.Icons.end())
      ImgAccBoldClick();
    else if (std::find(acc10_.Icons.begin(), acc10_.Icons.end(), Watched) != acc10_.Icons.end())
      ImgAccSingleColorBold_GiuClick();
    else if (Watched == ImgAccGIU || Watched == ImgAccSU)
      ImgAccGIUClick(Watched == ImgAccGIU);
    else if (Watched == PriceGreen || Watched == PriceColor)
      PriceGreenClick();
    else if (Watched == BVP)
      Run(TCommand::ToggleBvp);
    else if (Watched == ImgVolume)
      Run(TCommand::ToggleVolumes);
    else if (Watched == st3000)
      Run(TCommand::Window3000);
    else
      mine = false;
  });
  return mine;
}

// ---- what the owners show ----

void TLineIconStrip::Show(TSwitch Switch, bool On) {
  const TPair& p = PairOf(Switch);
  // Exactly one of the two pictures is visible afterwards.
  p.On->setVisible(On);
  p.Off->setVisible(!On);
}

// Slot 0 maps to BvpRT and any other slot to BvpRT2.
void TLineIconStrip::ShowBvpRT(std::size_t Slot, bool On) { Show(Slot == 0 ? TSwitch::BvpRT : TSwitch::BvpRT2, On); }

void TLineIconStrip::ShowLevelLines(bool On) { Show(TSwitch::LevelLines, On); }

void TLineIconStrip::ShowAccPeakLines(bool On) { Show(TSwitch::AccPeakLines, On); }

void TLineIconStrip::ShowPeakMonitor(bool On) { Show(TSwitch::PeakMonitor, On); }

void TLineIconStrip::ShowMM30Export(bool On) { Show(TSwitch::MM30Export, On); }

void TLineIconStrip::ShowSomma30(bool On) { Show(TSwitch::Somma30, On); }

void TLineIconStrip::ShowTrendColour(int Colour) { colours_->Show(Colour); }

// ---- the display switches ----

// A load starts with the price line in the engine's colours.
void TLineIconStrip::ResetColours() {
  priceSingleColour_ = false;
  // The series and the pictures are set together, so PriceGreenClick's toggle starts from the
  // engine's colours.
  plots_.PriceLine->SetSingleColour(false);
  PriceGreen->setVisible(false);
  PriceColor->setVisible(true);
}

void TLineIconStrip::ShowAccPaneSwitch() { pnlAccSuGiu->setVisible(true); }

void TLineIconStrip::SetStyle(TStyledLine& Line, TAccStyle s) {
  Line.Style = s;
  const TAccStyleRow& row = AccStyleRow(s);
  // Only the picture of the new style stays visible.
  for (std::size_t i = 0; i < Line.Icons.size(); ++i) Line.Icons[i]->setVisible(i == static_cast<std::size_t>(s));
  TArrayLine* line = plots_.*Line.Line;
  QPen pen = line->pen();
  // The pen width comes from the style row, for example the Bold row gives width 2.
  pen.setWidthF(row.PenWidth);
  // Single colour: yellow over every point, else the engine's colour of each point.
  pen.setColor(row.SingleColour ? QColor(0xFF, 0xFF, 0) : BgrColour(clAccLineBgr));
  line->setPen(pen);
  line->SetSingleColour(row.SingleColour);
  // Only acc_ sets DotsPressBook, so only the acceleration line's style changes the dash of the
  // press-book line.
  if (!Line.DotsPressBook) return;
  QPen press = plots_.PressBookLine->pen();
  press.setStyle(row.PressBookDotted ? Qt::DotLine : Qt::SolidLine);
  plots_.PressBookLine->setPen(press);
}

void TLineIconStrip::SetAccStyle(TAccStyle s) { SetStyle(acc_, s); }

void TLineIconStrip::SetAcc10Style(TAccStyle s) { SetStyle(acc10_, s); }

TAccStyle TLineIconStrip::AccStyle() const { return acc_.Style; }

TAccStyle TLineIconStrip::Acc10Style() const { return acc10_.Style; }

bool TLineIconStrip::AccSingleColour() const { return AccStyleRow(acc_.Style).SingleColour; }

bool TLineIconStrip::Acc10SingleColour() const { return AccStyleRow(acc10_.Style).SingleColour; }

void TLineIconStrip::ImgAccBoldClick() {
  SetAccStyle(NextAccStyle(acc_.Style));
  frame_.Chart()->Repaint();
}

void TLineIconStrip::ImgAccSingleColorBold_GiuClick() {
  SetAcc10Style(NextAccStyle(acc10_.Style));
  frame_.Chart()->Repaint();
}

void TLineIconStrip::ImgAccGIUClick(bool Down) {
  // Down moves the acceleration line onto the chart's bottom axis and the Custom[8] value axis,
  // dotted. Up returns it to its own pane's bottom axis and Custom[1], solid.
  accDown_ = Down;
  ImgAccGIU->setVisible(!Down);
  ImgAccSU->setVisible(Down);
  QPen pen = plots_.AccLine->pen();
  pen.setStyle(Down ? Qt::DotLine : Qt::SolidLine);
  plots_.AccLine->setPen(pen);
  plots_.AccLine->setKeyAxis(Down ? panes_.AxBottom : panes_.AccRect->axis(QCPAxis::atBottom));
  plots_.AccLine->setValueAxis(Down ? panes_.Custom[8] : panes_.Custom[1]);
  panes_.Custom[8]->setVisible(Down);
  // The optional rescale callback runs before the repaint, so the new axes are fitted first.
  if (rescale_) rescale_();
  frame_.Chart()->Repaint();
}

void TLineIconStrip::PriceGreenClick() {
  // Each click swaps between a single colour and the engine's colours, and the pictures follow.
  priceSingleColour_ = !priceSingleColour_;
  PriceGreen->setVisible(priceSingleColour_);
  PriceColor->setVisible(!priceSingleColour_);
  plots_.PriceLine->SetSingleColour(priceSingleColour_);
  frame_.Chart()->Repaint();
}

// ---- the band width and the help buttons ----

std::string TLineIconStrip::BandWidthText() const { return edtDynamicOS->text().toStdString(); }

void TLineIconStrip::SetBandWidthText(const std::string& Text) { edtDynamicOS->setText(QString::fromStdString(Text)); }

void TLineIconStrip::PlaceHelpButtons(int AccBottom, int PriceRight, int PriceBottom, QPoint Hist1, QPoint Hist2) {
  // Each panel moves along one axis only. pnlImage01 and pnlImage03 move vertically, pnlImage02
  // horizontally, and pnlImage03 goes to half the price bottom (400 gives 200).
  pnlImage01->move(pnlImage01->x(), AccBottom);
  pnlImage02->move(PriceRight, pnlImage02->y());
  pnlImage03->move(pnlImage03->x(), PriceBottom / 2);
  Panel6->move(Hist1);
  Panel7->move(Hist2);
}

}  // namespace qv
