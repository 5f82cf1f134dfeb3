// The line chart's icon strip: its pictures, what a click on each runs, and the icons
// that switch how the price and acceleration lines are drawn.

#include "TLineIconStrip.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <functional>
#include <vector>

#include "LineIcons.h"
#include "TArrayLine.h"
#include "TCalcClass.h"
#include "TChart.h"
#include "TfraGLineare.h"
#include "util/Trace.h"

namespace qv {

namespace {

constexpr TColor clAccLineBgr = 8454143;

const TAccStyleRow AccStyles[] = {
    {TAccStyle::Normal, false, 1, false},
    {TAccStyle::Bold, false, 2, true},
    {TAccStyle::SingleColor, true, 1, true},
    {TAccStyle::SingleColorBold, true, 2, true},
};

}  // namespace

const TAccStyleRow& AccStyleRow(TAccStyle s) { return AccStyles[static_cast<int>(s)]; }

TAccStyle NextAccStyle(TAccStyle s) { return static_cast<TAccStyle>((static_cast<int>(s) + 1) % 4); }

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

QPixmap LineIcon(const QColor& fill, const QString& letter, bool lit) {
  QPixmap pm(16, 15);
  pm.fill(lit ? fill : QColor(0x30, 0x30, 0x30));
  QPainter p(&pm);
  p.setPen(lit ? Qt::black : fill);
  p.setFont(QFont("Tahoma", 7, QFont::Bold));
  p.drawText(pm.rect(), Qt::AlignCenter, letter);
  return pm;
}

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

TLineIconStrip::TLineIconStrip(TfraGLineare& Frame) : frame_(Frame) {
  CreateStyleIcons();
  CreateHelpButtons();
  CreateToolIcons();
}

bool TLineIconStrip::StyleIconClick(QObject* watched) {
  bool mine = true;
  guarded("TfraGLineare.ImageClick", [&] {
    if (watched == ImgAccNormal || watched == ImgAccBold || watched == ImgAccSingleColor ||
        watched == ImgAccSingleColorBold)
      ImgAccBoldClick(watched);
    else if (watched == ImgAccNormal_Giu || watched == ImgAccBold_Giu || watched == ImgAccSingleColor_Giu ||
             watched == ImgAccSingleColorBold_Giu)
      ImgAccSingleColorBold_GiuClick(watched);
    else if (watched == ImgAccGIU || watched == ImgAccSU)
      ImgAccGIUClick(watched);
    else if (watched == PriceGreen || watched == PriceColor)
      PriceGreenClick();
    else if (watched == BVP)
      frame_.ToggleBVP();
    else if (watched == ImgVolume)
      frame_.ImgVolumeClick();
    else if (watched == ImgSomma30Off || watched == ImgSomma30On)
      ImgSomma30OffClick(watched);
    else if (watched == st3000)
      frame_.st3000Click();
    else if (watched->parent() && watched->parent()->property("Tag").toInt() == TfraGLineare::HelpPanelTag)
      frame_.Image1Click(watched);
    else
      mine = false;
  });
  return mine;
}

// A load starts with the price and the acceleration lines in the engine's colours.
void TLineIconStrip::ResetColours() {
  accSingleColour_ = acc10SingleColour_ = priceSingleColour_ = false;
  frame_.plots_.PriceLine->SetSingleColour(false);
  PriceGreen->setVisible(false);
  PriceColor->setVisible(true);
}

void TLineIconStrip::CreateStyleIcons() {
  const QColor yellow(0xFF, 0xFF, 0x80);
  struct IconDef {
    QLabel*& field;
    const char* name;
    QColor colour;
    const char* letter;
    bool visible;
    QPoint at;
  };
  const IconDef icons[] = {
      {ImgAccNormal, "ImgAccNormal", yellow, "A", true, {2, 20}},
      {ImgAccBold, "ImgAccBold", yellow, "B", false, {2, 20}},
      {ImgAccSingleColor, "ImgAccSingleColor", yellow, "S", false, {2, 20}},
      {ImgAccSingleColorBold, "ImgAccSingleColorBold", yellow, "SB", false, {2, 20}},
      {ImgAccNormal_Giu, "ImgAccNormal_Giu", yellow, "A", true, {2, 380}},
      {ImgAccBold_Giu, "ImgAccBold_Giu", yellow, "B", false, {2, 380}},
      {ImgAccSingleColor_Giu, "ImgAccSingleColor_Giu", yellow, "S", false, {2, 380}},
      {ImgAccSingleColorBold_Giu, "ImgAccSingleColorBold_Giu", yellow, "SB", false, {2, 380}},
      {PriceGreen, "PriceGreen", QColor(0, 0xFF, 0), "P", false, {2, 100}},
      {PriceColor, "PriceColor", QColor(0xFF, 0x80, 0), "P", true, {2, 100}},
      {BVP, "BVP", QColor(0xFF, 0, 0xFF), "V", true, {2, 118}},
      {ImgVolume, "ImgVolume", QColor(0x80, 0x80, 0xFF), "Vo", true, {2, 136}},
      {ImgSomma30Off, "ImgSomma30Off", QColor(0xFF, 0x80, 0), "30", false, {2, 154}},
      {ImgSomma30On, "ImgSomma30On", QColor(0xFF, 0x80, 0), "30", true, {2, 154}},
  };
  for (const IconDef& d : icons)
    d.field = LineImageLabel(frame_.G, d.name, LineIcon(d.colour, d.letter, d.visible), d.visible, d.at);
  pnlAccSuGiu = new QWidget(frame_.G);
  pnlAccSuGiu->setObjectName("pnlAccSuGiu");
  pnlAccSuGiu->setGeometry(2, 40, 16, 15);
  ImgAccGIU = LineImageLabel(pnlAccSuGiu, "ImgAccGIU", LineIcon(yellow, "v", true), true, {0, 0});
  ImgAccSU = LineImageLabel(pnlAccSuGiu, "ImgAccSU", LineIcon(yellow, "^", true), false, {0, 0});
  Panel16 = new QWidget(frame_.G);
  Panel16->setObjectName("Panel16");
  Panel16->setGeometry(20, 60, 90, 20);
  edtDynamicOS = new QLineEdit(Panel16);
  edtDynamicOS->setObjectName("edtDynamicOS");
  edtDynamicOS->setGeometry(0, 0, 50, 20);
  edtDynamicOS->installEventFilter(&frame_);
  st3000 = new QLabel("3000", Panel16);
  st3000->setObjectName("st3000");
  st3000->setStyleSheet("color: white");
  st3000->setCursor(Qt::PointingHandCursor);
  st3000->setGeometry(55, 0, 35, 20);
  for (QLabel* l : {ImgAccNormal, ImgAccBold, ImgAccSingleColor, ImgAccSingleColorBold, ImgAccNormal_Giu,
                    ImgAccBold_Giu, ImgAccSingleColor_Giu, ImgAccSingleColorBold_Giu, PriceGreen, PriceColor, BVP,
                    ImgVolume, ImgSomma30Off, ImgSomma30On, ImgAccGIU, ImgAccSU, st3000})
    l->installEventFilter(&frame_);
}

// One hidden panel per help picture; the picture's Tag is its help topic.
void TLineIconStrip::CreateHelpButtons() {
  struct HelpDef {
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
    auto* panel = new QWidget(frame_.G);
    panel->setObjectName(d.panel);
    panel->setProperty("Tag", TfraGLineare::HelpPanelTag);
    panel->setGeometry(QRect(d.at, QSize(16, 16)));
    auto* picture = new QLabel("?", panel);
    picture->setObjectName(QString(d.panel) + "Image");
    picture->setProperty("Tag", d.topic);
    picture->setAlignment(Qt::AlignCenter);
    picture->setStyleSheet("color: black; background: yellow");
    picture->setGeometry(0, 0, 16, 16);
    picture->setCursor(Qt::PointingHandCursor);
    picture->installEventFilter(&frame_);
    panel->hide();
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
    int tag;
  };
  const QColor red(0xFF, 0, 0), lime(0, 0xFF, 0), white(Qt::white), violet(0xFF, 0, 0xFF);
  const QColor yellow(0xFF, 0xFF, 0), third(0, 0xBF, 0xBF), aqua(0, 0xFF, 0xFF);
  const IconDef icons[] = {
      {BvpRTOff, "BvpRTOff", red, "R1", true, {20, 20}, 0},
      {BvpRTOn, "BvpRTOn", red, "R1", false, {20, 20}, 0},
      {BvpRt2Off, "BvpRt2Off", lime, "R2", true, {38, 20}, 0},
      {BvpRT2On, "BvpRT2On", lime, "R2", false, {38, 20}, 0},
      {ImgAccOFF, "ImgAccOFF", white, "-", true, {56, 20}, 0},
      {ImgAccON, "ImgAccON", white, "-", false, {56, 20}, 0},
      {ImgOrizViolaOff, "ImgOrizViolaOff", violet, "=", true, {74, 20}, 0},
      {ImgOrizViolaAttivo, "ImgOrizViolaAttivo", violet, "=", false, {74, 20}, 1},
      {ImgCancOrizz, "ImgCancOrizz", white, "x", true, {92, 20}, 0},
      {ImgPM_Off, "ImgPM_Off", aqua, "PM", true, {110, 20}, 0},
      {ImgPM_On, "ImgPM_On", aqua, "PM", false, {110, 20}, 0},
      {Image17, "Image17", aqua, "xP", true, {128, 20}, 0},
      {ImtTrendLines, "ImtTrendLines", aqua, "L", true, {146, 20}, 0},
      {LoadTrades, "LoadTrades", yellow, "T", true, {164, 20}, 0},
      {ImgRotateBuySell, "ImgRotateBuySell", yellow, "BS", true, {182, 20}, 0},
      {M30Off, "M30Off", yellow, "M", true, {200, 20}, 0},
      {M30On, "M30On", yellow, "M", false, {200, 20}, 0},
  };
  for (const IconDef& d : icons) {
    d.field = LineImageLabel(frame_.G, d.name, LineIcon(d.colour, d.letter, !d.visible || d.tag == 1), d.visible, d.at);
    d.field->setProperty("Tag", d.tag);
    d.field->installEventFilter(&frame_);
  }
  pnlTrendLines = new QWidget(frame_.G);
  pnlTrendLines->setObjectName("pnlTrendLines");
  pnlTrendLines->setGeometry(218, 20, 72, 15);
  // The header's lines stand right of this row of pictures, never under it.
  frame_.G->SetTitleLeftInset(pnlTrendLines->geometry().right() + 6);
  PopTrends = new QMenu(&frame_);
  PopTrends->setObjectName("PopTrends");
  QObject::connect(PopTrends->addAction("Delete Last"), &QAction::triggered, &frame_,
                   [this] { guarded("TfraGLineare.DeleteLast1Click", [&] { frame_.mouse_->DeleteLast1Click(); }); });
  QObject::connect(PopTrends->addAction("Delete All"), &QAction::triggered, &frame_,
                   [this] { guarded("TfraGLineare.DeleteAll1Click", [&] { frame_.mouse_->DeleteAll1Click(); }); });
  const IconDef colours[] = {
      {ImgBiancoOFF, "ImgBiancoOFF", white, "", false, {0, 0}, 1},
      {ImgBiancoON, "ImgBiancoON", white, "", true, {0, 0}, 1},
      {ImgGialloOFF, "ImgGialloOFF", yellow, "", true, {18, 0}, 10},
      {ImgGialloON, "ImgGialloON", yellow, "", false, {18, 0}, 10},
      {ImgOrangeOFF, "ImgOrangeOFF", third, "", true, {36, 0}, 11},
      {ImgOrangeON, "ImgOrangeON", third, "", false, {36, 0}, 11},
      {ImgViolaOFF, "ImgViolaOFF", violet, "", true, {54, 0}, 12},
      {ImgViolaON, "ImgViolaON", violet, "", false, {54, 0}, 12},
  };
  for (const IconDef& d : colours) {
    const bool isOn = QByteArray(d.name).endsWith("ON");
    d.field = LineImageLabel(pnlTrendLines, d.name, LineIcon(d.colour, isOn ? "o" : "", isOn), d.visible, d.at);
    d.field->setProperty("Tag", d.tag);
    d.field->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(d.field, &QWidget::customContextMenuRequested, &frame_,
                     [this, l = d.field](const QPoint& p) { PopTrends->popup(l->mapToGlobal(p)); });
    d.field->installEventFilter(&frame_);
  }
}

bool TLineIconStrip::ToolIconEvent(QObject* watched, QEvent* event) {
  const bool press = event->type() == QEvent::MouseButtonPress;
  if (!press && event->type() != QEvent::MouseButtonRelease) return false;
  auto* label = qobject_cast<QLabel*>(watched);
  if (!label) return false;
  if (label->parentWidget() == pnlTrendLines) {
    if (press) {
      guarded("TfraGLineare.ImgViolaONMouseDown",
              [&] { frame_.mouse_->ImgViolaONMouseDown(label->property("Tag").toInt()); });
    } else if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
      QLabel* const off[] = {ImgBiancoOFF, ImgGialloOFF, ImgOrangeOFF, ImgViolaOFF};
      const auto* chosen = std::find(std::begin(off), std::end(off), label);
      if (chosen != std::end(off))
        guarded("TfraGLineare.ImgTrendColorsClick",
                [&] { frame_.mouse_->ImgTrendColorsClick(static_cast<int>(chosen - std::begin(off))); });
    }
    return true;
  }
  if (press) return false;
  struct Handler {
    std::vector<QLabel*> labels;
    std::function<void()> run;
  };
  const Handler handlers[] = {
      {{BvpRTOff, BvpRTOn}, [&] { frame_.bvp_->Switch(0, label == BvpRTOff); }},
      {{BvpRt2Off, BvpRT2On}, [&] { frame_.bvp_->Switch(1, label == BvpRt2Off); }},
      {{ImgAccOFF, ImgAccON}, [&] { frame_.mouse_->ImgAccOFFClick(label == ImgAccOFF); }},
      {{ImgOrizViolaOff, ImgOrizViolaAttivo}, [&] { frame_.mouse_->ImgOrizViolaOffClick(label == ImgOrizViolaOff); }},
      {{ImgCancOrizz}, [&] { frame_.mouse_->ImgCancOrizzClick(); }},
      {{ImgPM_Off, ImgPM_On}, [&] { frame_.peaks_->ImgPM_OffClick(label == ImgPM_Off); }},
      {{Image17}, [&] { frame_.peaks_->Image17Click(); }},
      {{ImtTrendLines}, [&] { frame_.peaks_->ImtTrendLinesClick(); }},
      {{LoadTrades},
       [&] {
         LoadTrades->setEnabled(false);
         frame_.trades_->ReadTradesFile();
         LoadTrades->setEnabled(true);
       }},
      {{ImgRotateBuySell}, [&] { frame_.trades_->ImgRotateBuySellClick(); }},
      {{M30Off, M30On}, [&] { M30OffClick(label); }},
  };
  for (const Handler& h : handlers)
    for (QLabel* l : h.labels)
      if (l == label) {
        guarded("TfraGLineare." + label->objectName().toStdString() + "Click", h.run);
        return true;
      }
  return false;
}

void TLineIconStrip::ShowBvpRT(std::size_t Slot, bool On) {
  (Slot == 0 ? BvpRTOn : BvpRT2On)->setVisible(On);
  (Slot == 0 ? BvpRTOff : BvpRt2Off)->setVisible(!On);
}

void TLineIconStrip::ShowLevelLines(bool On) {
  ImgAccON->setVisible(On);
  ImgAccOFF->setVisible(!On);
}

void TLineIconStrip::ShowAccPeakLines(bool On) {
  ImgOrizViolaAttivo->setVisible(On);
  ImgOrizViolaOff->setVisible(!On);
}

void TLineIconStrip::ShowTrendColour(int Colour) {
  QLabel* const on[] = {ImgBiancoON, ImgGialloON, ImgOrangeON, ImgViolaON};
  QLabel* const off[] = {ImgBiancoOFF, ImgGialloOFF, ImgOrangeOFF, ImgViolaOFF};
  for (int i = 0; i < 4; ++i) {
    on[i]->setVisible(i == Colour);
    off[i]->setVisible(i != Colour);
  }
}

void TLineIconStrip::ShowPeakMonitor(bool On) {
  ImgPM_On->setVisible(On);
  ImgPM_Off->setVisible(!On);
}

void TLineIconStrip::SetAccStyle(TAccStyle s) {
  accStyle_ = s;
  const TAccStyleRow& row = AccStyleRow(s);
  QLabel* icons[] = {ImgAccNormal, ImgAccBold, ImgAccSingleColor, ImgAccSingleColorBold};
  for (int i = 0; i < 4; ++i) icons[i]->setVisible(i == static_cast<int>(s));
  accSingleColour_ = row.SingleColour;
  QPen pen = frame_.plots_.AccLine->pen();
  pen.setWidthF(row.PenWidth);
  frame_.plots_.AccLine->setPen(pen);
  QPen press = frame_.plots_.PressBookLine->pen();
  press.setStyle(row.PressBookDotted ? Qt::DotLine : Qt::SolidLine);
  frame_.plots_.PressBookLine->setPen(press);
  // Single colour: yellow over every point, else the engine's colour of each point.
  pen.setColor(accSingleColour_ ? QColor(0xFF, 0xFF, 0) : BgrColour(clAccLineBgr));
  frame_.plots_.AccLine->setPen(pen);
  frame_.plots_.AccLine->SetSingleColour(accSingleColour_);
}

void TLineIconStrip::SetAcc10Style(TAccStyle s) {
  acc10Style_ = s;
  const TAccStyleRow& row = AccStyleRow(s);
  QLabel* icons[] = {ImgAccNormal_Giu, ImgAccBold_Giu, ImgAccSingleColor_Giu, ImgAccSingleColorBold_Giu};
  for (int i = 0; i < 4; ++i) icons[i]->setVisible(i == static_cast<int>(s));
  acc10SingleColour_ = row.SingleColour;
  QPen pen = frame_.plots_.Vol10Line->pen();
  pen.setWidthF(row.PenWidth);
  pen.setColor(acc10SingleColour_ ? QColor(0xFF, 0xFF, 0) : BgrColour(clAccLineBgr));
  frame_.plots_.Vol10Line->setPen(pen);
  frame_.plots_.Vol10Line->SetSingleColour(acc10SingleColour_);
}

void TLineIconStrip::ImgAccBoldClick(QObject*) {
  SetAccStyle(NextAccStyle(accStyle_));
  frame_.G->Repaint();
}

void TLineIconStrip::ImgAccSingleColorBold_GiuClick(QObject*) {
  SetAcc10Style(NextAccStyle(acc10Style_));
  frame_.G->Repaint();
}

void TLineIconStrip::ImgAccGIUClick(QObject* Sender) {
  const bool down = Sender == ImgAccGIU;
  ImgAccGIU->setVisible(!down);
  ImgAccSU->setVisible(down);
  QPen pen = frame_.plots_.AccLine->pen();
  pen.setStyle(down ? Qt::DotLine : Qt::SolidLine);
  frame_.plots_.AccLine->setPen(pen);
  frame_.plots_.AccLine->setKeyAxis(down ? frame_.panes_.AxBottom : frame_.panes_.AccRect->axis(QCPAxis::atBottom));
  frame_.plots_.AccLine->setValueAxis(down ? frame_.panes_.Custom[8] : frame_.panes_.Custom[1]);
  frame_.panes_.Custom[8]->setVisible(down);
  frame_.AutoscaleVisible();
  frame_.G->Repaint();
}

void TLineIconStrip::PriceGreenClick() {
  const bool green = !PriceGreen->isVisible();
  PriceGreen->setVisible(green);
  PriceColor->setVisible(!green);
  priceSingleColour_ = green;
  frame_.plots_.PriceLine->SetSingleColour(green);
  frame_.G->Repaint();
}

void TLineIconStrip::ImgSomma30OffClick(QObject* Sender) {
  const bool on = Sender != ImgSomma30On;
  frame_.SetSeriesActive(22, on);
  frame_.SetSeriesActive(24, on);
  ImgSomma30On->setVisible(on);
  ImgSomma30Off->setVisible(!on);
  frame_.acc30Export_ = on;
  frame_.G->Repaint();
}

void TLineIconStrip::M30OffClick(QObject* Sender) {
  const bool on = Sender == M30Off;
  M30On->setVisible(on);
  M30Off->setVisible(!on);
  frame_.mm30Export_ = on;
  frame_.Calc->ExportMM30 = on;
  if (on) frame_.Calc->EsportaMM30();
}

}  // namespace qv
