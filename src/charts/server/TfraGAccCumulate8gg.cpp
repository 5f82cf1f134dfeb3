#include "TfraGAccCumulate8gg.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QVBoxLayout>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <optional>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <set>

#include "ServerLines.h"
#include "EngineFormat.h"
#include "TCalcClass.h"
#include "TChart.h"
#include "TFittedText.h"
#include "TFrameStatusBar.h"
#include "TServerDownload.h"
#include "TextCat.h"
#include "util/DateTimeSerial.h"
#include "util/Text.h"
#include "util/Trace.h"

namespace qv {

namespace {

constexpr const char* AccCumulate8ggTrace = "TfraGAccCumulate8gg.DownloadAndReadFromHTTP";
const QColor ProfileColour(0x00, 0x80, 0xFF);  // $FF8000
const QColor MarkerColour(0xFF, 0x00, 0x00);   // 255
const QString MarkerLabelName = QStringLiteral("LastPriceLabel");
const QString LeftOutNoteName = QStringLiteral("LeftOutNote");
const QColor NoteColour(0x50, 0x50, 0x50);
const QMargins BoxPadding(3, 1, 3, 1);  // round a last price in its box
// A level's height in a column at the window's least size: the smallest marks of levels two
// rows apart stand one above the other, each on its own row.
constexpr double LeastLevelPixels = TFittedText::ReadablePixels / 2.0;
// Before a last price beyond every level of its profile, at the profile's edge.
constexpr QChar AboveProfile(0x25B2);  // ▲
constexpr QChar BelowProfile(0x25BC);  // ▼
// The texts beside the bars, over the bars and under the axes; in paint order, each keeps
// off those of its column painted before it.
const QString TextLayer = QStringLiteral("levelTexts");

std::string FolderUrl(const TProfileRec& profile) { return profile.BaseUrl + "ita/AccCum/"; }

int TitleIndex(const std::vector<std::string>& titles, const std::string& title) {
  for (std::size_t i = 0; i < titles.size(); ++i)
    if (SameText(titles[i], title)) return static_cast<int>(i);
  return -1;
}

double SmallestGap(const std::vector<TAccLevel>& levels) {
  double gap = 0;
  for (std::size_t i = 1; i < levels.size(); ++i) {
    const double d = levels[i].Price - levels[i - 1].Price;
    if (d > 0 && (gap == 0 || d < gap)) gap = d;
  }
  return gap > 0 ? gap : 1;
}

// A bar text that is the level's price rather than a mark ("Pivot").
bool PriceText(const std::string& text) { return !text.empty() && !AccMarkText(text); }

// The marks a column shows whatever its height: the profile's own levels (the first of each
// name) and the file's first marks.
std::vector<bool> MarksAlwaysShown(const TAccProfile& profile) {
  static const char* const ownLevels[] = {"Pivot", "POC", "VAH", "VAL", "R1", "R2", "S1", "S2"};
  const std::vector<TAccLevel>& levels = profile.Levels;
  std::vector<bool> always(levels.size(), false);
  std::vector<std::size_t> marks;
  for (std::size_t k = 0; k < levels.size(); ++k)
    if (AccMarkText(levels[k].Text)) marks.push_back(k);
  const std::size_t first = std::min(marks.size(), FirstAccMarks);
  std::partial_sort(marks.begin(), marks.begin() + static_cast<std::ptrdiff_t>(first), marks.end(),
                    [&](std::size_t a, std::size_t b) { return levels[a].Line < levels[b].Line; });
  for (std::size_t m = 0; m < first; ++m) always[marks[m]] = true;
  for (const char* name : ownLevels) {
    std::optional<std::size_t> earliest;
    for (std::size_t k : marks)
      if (SameText(levels[k].Text, name) && (!earliest || levels[k].Line < levels[*earliest].Line)) earliest = k;
    if (earliest) always[*earliest] = true;
  }
  return always;
}

// The widest texts a last price of the profile shows in its box: on a level, half-way between
// two (a decimal more), beyond the profile behind its arrow; by their count of characters.
std::vector<QString> WidestPrices(const TAccProfile& profile) {
  if (profile.Levels.empty()) return {};
  const double gap = SmallestGap(profile.Levels);
  std::string longest;
  for (const TAccLevel& l : profile.Levels)
    for (const double at : {l.Price, l.Price + gap / 2})
      if (std::string text = calcfmt::FloatToStr(at); text.size() > longest.size()) longest = std::move(text);
  return {QString::fromStdString(longest),
          QString(AboveProfile) + QString::fromStdString(calcfmt::FloatToStr(profile.Levels.back().Price + gap)),
          QString(BelowProfile) + QString::fromStdString(calcfmt::FloatToStr(profile.Levels.front().Price - gap))};
}

// What a column says of the marks it has no room for.
QString LeftOutText(std::size_t count) {
  return count == 1 ? QStringLiteral("1 livello non mostrato") : QStringLiteral("%1 livelli non mostrati").arg(count);
}

}  // namespace

TfraGAccCumulate8gg::TfraGAccCumulate8gg(QWidget* owner, GStyle style, const TFrameContext& context)
    : TfraGServerFileFrame(owner, style, context),
      download_(new TServerDownload(this, AccCumulate8ggTrace, Context().DownloadDir)),
      lastPrice_(new TServerDownload(this, "TfraGAccCumulate8gg.ReadLastServerUpdate", Context().DownloadDir)),
      notice_(std::make_unique<TStaleNotice>(
          [this] {
            // The last prices are drawn on the columns: with none, they are no file it draws.
            std::vector<TNoticeFile> files{{"profili", download_}};
            if (ShownProfiles() > 0) files.push_back({"ultimi prezzi", lastPrice_});
            return files;
          },
          [this](const std::string& t) { SB->SetText(1, t); })) {
  PanTest = new QWidget(this);
  PanTest->setObjectName("PanTest");
  auto* buttons = new QHBoxLayout(PanTest);
  buttons->setContentsMargins(2, 2, 2, 2);
  BitBtn1 = new QPushButton("Refresh", PanTest);
  BitBtn1->setObjectName("BitBtn1");
  BitBtn2 = new QPushButton("Last Price", PanTest);
  BitBtn2->setObjectName("BitBtn2");
  buttons->addWidget(BitBtn1);
  buttons->addWidget(BitBtn2);
  buttons->addStretch(1);
  // A small panel at the chart's bottom-left corner; the chart takes the rest.
  PanTest->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  if (auto* area = qobject_cast<QBoxLayout*>(G->parentWidget()->layout())) {
    PanTest->setParent(G->parentWidget());
    area->addWidget(PanTest, 0, Qt::AlignLeft | Qt::AlignBottom);
    area->setStretchFactor(G, 1);
  }
  connect(BitBtn1, &QPushButton::clicked, this,
          [this] { guarded("TfraGAccCumulate8gg.BitBtn1Click", [&] { BitBtn1Click(); }); });
  connect(BitBtn2, &QPushButton::clicked, this,
          [this] { guarded("TfraGAccCumulate8gg.BitBtn2Click", [&] { BitBtn2Click(); }); });

  // A failed run no longer stops the refresh: the step re-arms after every run.
  download_->PeriodMs = PeriodMs;
  download_->ClearStatusAtEnd = false;  // the reader writes the last-update text
  // The first file that does not come ends the list; the profiles are still read from
  // the last good copies, and the stale text says since when.
  download_->Guard = TServerDownload::ListGuard::EndListThenRead;
  download_->Files = [this] {
    // The lists name the files: those the server did not give are asked again, and the
    // names follow the lists as they are now.
    Context().ServerLists.AskAgain();
    NameFiles();
    namedFiles_ = FileNames();
    return ProfileFiles();
  };
  download_->Parser = [this] { return ProfileParser(); };
  download_->ShowStatus = [this](const std::string& t) { notice_->Show(t); };
  download_->ShowStaleStatus = false;  // the notice speaks of the last prices too
  download_->Blocked = [this] { return Closed(); };
  download_->RetryWhenBlocked = false;
  connect(download_, &TServerDownload::RunFinished, this, [this] {
    if (Closed()) return;
    notice_->Update();
    if (!lastPrice_->Timer()->isActive() && !lastPrice_->Busy()) lastPrice_->Start();
  });

  lastPrice_->PeriodMs = LastPricePeriodMs;
  lastPrice_->StatusText.clear();
  lastPrice_->Timer()->setInterval(LastPricePeriodMs);
  lastPrice_->Files = [this] {
    return std::vector<TServerFile>{{ServerFileUrl(FolderUrl(Profile()), LastPriceFile), LastPriceFile, LastPricesVerdict}};
  };
  lastPrice_->Parser = [this] { return LastPriceParser(); };
  // A window opened while the server fails marks the prices of the last good copy.
  lastPrice_->ReadCopiesUntilShown = true;
  // Never beside a profile run: the tick waits for the next interval.
  lastPrice_->Blocked = [this] { return Closed() || download_->Busy(); };
  lastPrice_->RetryWhenBlocked = true;
  // A file that does not come leaves the marks shown (the prices of its last good copy),
  // and the status says since when.
  connect(lastPrice_, &TServerDownload::RunFinished, this, [this] {
    if (!Closed()) notice_->Update();
  });
  Context().ServerLists.Watch(this, [this] { guarded(AccCumulate8ggTrace, [&] { ListsChanged(); }); });
  BuildChart();
  BuildRangePanels();
  // The columns as laid out for this paint: the last prices' boxes take their one size.
  connect(G, &QCustomPlot::afterLayout, this,
          [this] { guarded("TfraGAccCumulate8gg.SizeBoxesAlike", [&] { SizeBoxesAlike(); }); });
  relabel_ = new QTimer(this);
  relabel_->setSingleShot(true);
  relabel_->setInterval(150);
  connect(relabel_, &QTimer::timeout, this, [this] {
    guarded("TfraGAccCumulate8gg.FrameResize", [&] {
      WrapColumns();
      for (int p = 0; p < ProfileCount; ++p) ShowLabels(p);
      G->Repaint();
    });
  });
}

void TfraGAccCumulate8gg::BuildRangePanels() {
  static const char* const checkNames[] = {"Check1",    "Check2",    "Check3",    "Check4",   "Check5",
                                           "CheckBox1", "CheckBox2", "CheckBox3", "CheckBox4"};
  for (std::size_t i = 0; i < RangePanels.size(); ++i) {
    auto* panel = new QFrame(G);
    panel->setObjectName(QString("Pnl%1").arg(i + 1, 2, 10, QChar('0')));
    panel->setFrameShape(QFrame::Box);
    panel->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    auto* check = new QCheckBox("Enabled", panel);
    check->setObjectName(checkNames[i]);
    auto* text = new QLabel(panel);
    text->setObjectName(i == 0 ? "ST1" : QString("St%1").arg(i + 1));
    text->setAutoFillBackground(true);
    // Dark text on cream, the panel too: on the chart's black ground its check's caption
    // would not read.
    QPalette cream = panel->palette();
    cream.setColor(QPalette::Window, QColor(0xFF, 0xFB, 0xF0));
    cream.setColor(QPalette::WindowText, Qt::black);
    cream.setColor(QPalette::Text, Qt::black);
    panel->setPalette(cream);
    text->setPalette(cream);
    layout->addWidget(check);
    layout->addWidget(text, 1);
    panel->hide();
    connect(check, &QCheckBox::clicked, this,
            [this, check] { guarded("TfraGAccCumulate8gg.Check1Click", [&] { Check1Click(check); }); });
    RangePanels[i] = panel;
    RangeChecks[i] = check;
    RangeTexts[i] = text;
    SizePanel(i);
  }
}

void TfraGAccCumulate8gg::SizePanel(std::size_t i) {
  // Closed, its check box whole and nothing more; opened, its text below it.
  const bool open = RangeChecks[i]->isChecked();
  RangeTexts[i]->setVisible(open);
  RangePanels[i]->setFixedHeight(open ? OpenPanelHeight : RangePanels[i]->minimumSizeHint().height());
}

int TfraGAccCumulate8gg::ToolsBottom() const {
  // The drawing tools stand in a strip at the chart's top left: the panels stand below it.
  int bottom = 0;
  const std::initializer_list<const QWidget*> tools = {ImgHideToolB, ImgShowToolB, Panel14, ImgTrendNO, ImgTrendSI};
  for (const QWidget* tool : tools)
    if (!tool->isHidden()) bottom = std::max(bottom, tool->geometry().bottom() + 1);
  return bottom > 0 ? bottom + 1 : 0;
}

void TfraGAccCumulate8gg::LayoutColumns() {
  const int width = G->width();
  const bool wrapped = perRow_ < used_;
  const int below = ToolsBottom();
  for (std::size_t i = 0; i < RangePanels.size(); ++i) {
    QWidget* panel = RangePanels[i];
    if (!wrapped) {
      const int x1 = width * ColumnPercent(static_cast<int>(i)) / 100;
      const int x2 = width * (ColumnPercent(static_cast<int>(i)) + 7) / 100;
      // Never narrower than its check's caption (the panels stand 9 % apart).
      panel->setGeometry(x1, below, std::max(x2 - x1, panel->sizeHint().width()), panel->height());
      panel->setVisible(panelsShown_);
      continue;
    }
    // Columns on several rows: the percent places would fall over other columns, so each
    // panel sits over its own column's bar area, at the top of its row.
    QCPAxisRect* rect = rects_[i];
    const bool placed = static_cast<int>(i) < used_ && rect->layout() != nullptr;
    panel->setVisible(panelsShown_ && placed);
    if (!placed) continue;
    const QRect bars = rect->rect();
    // At least as wide as its check's caption: the next column's scale leaves the room.
    const int wide = std::max(bars.width(), panel->sizeHint().width());
    panel->setGeometry(bars.left(), rect->outerRect().top() + below, wide, panel->height());
  }
}

void TfraGAccCumulate8gg::SetLegendMode(std::int32_t Mode) {
  TfraGBase::SetLegendMode(Mode);
  const bool show = Mode == 1;
  panelsShown_ = show;
  for (std::size_t i = 0; i < RangePanels.size(); ++i) {
    RangePanels[i]->setVisible(show);
    if (show) continue;
    RangeTexts[i]->clear();
    if (RangeChecks[i]->isChecked()) {
      RangeChecks[i]->setChecked(false);
      Check1Click(RangeChecks[i]);  // as a click: the panel closes again
    }
  }
  if (show) LayoutColumns();
  KeepPanelsClear();
}

void TfraGAccCumulate8gg::Check1Click(QObject* Sender) {
  for (std::size_t i = 0; i < RangePanels.size(); ++i)
    if (Sender && Sender->parent() == RangePanels[i]) SizePanel(i);
  KeepPanelsClear();
}

void TfraGAccCumulate8gg::KeepPanelsClear() {
  // The panels sit at the top of the columns, below the drawing tools: the columns start
  // below the tallest, so that no panel covers a last price's box or a level.
  int top = 0;
  if (panelsShown_)
    for (const QWidget* panel : RangePanels) top = std::max(top, panel->height() + 2);
  if (top > 0) top += ToolsBottom();
  bool changed = false;
  for (QCPAxisRect* rect : rects_) {
    QMargins m = rect->minimumMargins();
    if (m.top() == top) continue;
    m.setTop(top);
    rect->setMinimumMargins(m);
    changed = true;
  }
  if (!changed || relabel_ == nullptr) return;
  G->replot(QCustomPlot::rpImmediateRefresh);  // the columns' new tops, for the labels' places
  relabel_->start();
}

void TfraGAccCumulate8gg::resizeEvent(QResizeEvent* event) {
  TfraGBase::resizeEvent(event);
  LayoutColumns();
  relabel_->start();
}

TfraGAccCumulate8gg::~TfraGAccCumulate8gg() = default;

void TfraGAccCumulate8gg::BuildChart() {
  QCPLayoutGrid* layout = G->plotLayout();
  // Profile 0 keeps the chart's own axis rect: its axes stay the chart's bottom and left
  // axes, which the base frame's title colour, automatic axes and tools work on.
  QCPAxisRect* first = G->axisRect();
  layout->take(first);
  layout->clear();
  layout->simplify();
  layout->setColumnSpacing(4);
  G->addLayer(TextLayer, G->layer("main"), QCustomPlot::limAbove);
  first->axis(QCPAxis::atTop)->setVisible(false);
  first->axis(QCPAxis::atRight)->setVisible(false);
  for (int p = 0; p < ProfileCount; ++p) {
    auto* rect = p == 0 ? first : new QCPAxisRect(G);
    layout->addElement(0, p, rect);
    rect->axis(QCPAxis::atLeft)->grid()->setVisible(false);
    rect->axis(QCPAxis::atBottom)->grid()->setVisible(false);
    rect->axis(QCPAxis::atBottom)->setTickLabels(false);
    QFont bold = rect->axis(QCPAxis::atBottom)->labelFont();
    bold.setBold(true);
    rect->axis(QCPAxis::atBottom)->setLabelFont(bold);
    rect->axis(QCPAxis::atBottom)->setLabelColor(ProfileColour);
    rect->axis(QCPAxis::atLeft)->setTicker(QSharedPointer<QCPAxisTickerText>(new QCPAxisTickerText));
    auto* bars = new QCPBars(rect->axis(QCPAxis::atLeft), rect->axis(QCPAxis::atBottom));
    bars->setPen(Qt::NoPen);
    bars->setBrush(ProfileColour);
    bars->setName(QString("%1Giorno").arg(p + 1));
    auto* marker = new QCPBars(rect->axis(QCPAxis::atLeft), rect->axis(QCPAxis::atBottom));
    marker->setPen(Qt::NoPen);
    marker->setBrush(MarkerColour);
    marker->setName(QString("%1GiornoLast").arg(p + 1));
    rects_[static_cast<std::size_t>(p)] = rect;
    bars_[static_cast<std::size_t>(p)] = bars;
    markers_[static_cast<std::size_t>(p)] = marker;
  }
}

void TfraGAccCumulate8gg::ApplyViewSettings() {
  TfraGBase::ApplyViewSettings();
  SetTitleColor(ProfileColour);
}

void TfraGAccCumulate8gg::LoadHistory(const TRecSymbol& Symbol) {
  PrepareLoad(Symbol);
  if (SidePanel()) {
    // One profile fills the panel: a hidden column still takes its share of the layout, so
    // the other eight get neither margins nor width.
    QCPLayoutGrid* layout = G->plotLayout();
    for (int p = 1; p < ProfileCount; ++p) {
      QCPAxisRect* rect = rects_[static_cast<std::size_t>(p)];
      rect->setVisible(false);
      rect->setAutoMargins(QCP::msNone);
      rect->setMargins(QMargins());
      rect->setMinimumSize(0, 0);
      layout->setColumnStretchFactor(p, 0.0001);
    }
    layout->setColumnSpacing(0);
  }
  KindIndex = GraphRec.Info.AccCumulatID;
  ProfileTitles.clear();
  NameFiles();
  if (SidePanel() && FileStem.empty()) notice_->Show("No Isto Data Found for item: " + Symbol.CodDB);
  // Without its names yet (lists not read) the runs still come: the lists may.
  ScheduleDownloads();
}

void TfraGAccCumulate8gg::NameFiles() {
  if (SidePanel()) {
    const std::vector<TNamedId>& products = *Context().ServerLists.AccProducts;
    const int product = FindAccProduct(products, LoadedSymbol().CodDB);
    FileStem = product < 0 ? std::string()
                           : std::to_string(products[static_cast<std::size_t>(product)].Id) + "_barreA";
    return;
  }
  const std::int32_t id = GraphRec.Info.AccCumulatID;
  const std::vector<TAccumulateDynamic>& configurations = *Context().ServerLists.Accumulate;
  if (id >= 0 && static_cast<std::size_t>(id) < configurations.size())
    FileStem = configurations[static_cast<std::size_t>(id)].FileStem;
  else
    FileStem.clear();  // no kind: nothing is fetched
}

std::string TfraGAccCumulate8gg::FileNames() const {
  std::string names = FileStem;
  for (const TServerFile& f : ProfileFiles()) names += Cat("|", f.LocalName);
  for (int p = 0; p < ProfileCount; ++p) names += Cat("|", ProfileFileName(p));
  return names;
}

void TfraGAccCumulate8gg::ListsChanged() {
  if (Closed() || !scheduled_) return;
  // The lists are new already: compared with the names the last run asked for.
  NameFiles();
  if (FileNames() == namedFiles_) return;
  // Other files: every column is read again, now.
  ProfileStamps = {};
  LastServerStamp.clear();
  download_->Refresh();
}

void TfraGAccCumulate8gg::PrepareLoad(const TRecSymbol& Symbol) {
  TfraGBase::LoadHistory(Symbol);
  SetColorScheme(1);
  SetTitleColor(ProfileColour);  // the scheme recolours every axis title
  ProfileStamps = {};
  LastServerStamp.clear();
  scheduled_ = false;
}

void TfraGAccCumulate8gg::ScheduleDownloads() {
  scheduled_ = true;
  download_->Start();
}

std::vector<TServerFile> TfraGAccCumulate8gg::ProfileFiles() const {
  std::vector<TServerFile> files;
  if (!scheduled_ || !NamesFiles()) return files;
  if (SidePanel()) {
    files.push_back({ServerFileUrl(FolderUrl(Profile()), FileStem + ".txt"), FileStem + ".txt", AccProfileVerdict});
    return files;
  }
  // Asked for by number: the entries of a group carry those numbers as ids, in order.
  const std::size_t products = Context().ServerLists.AccProducts->size();
  for (std::size_t n = FirstProduct() + 1; n <= FirstProduct() + ProfileCount && n <= products; ++n) {
    const std::string name = std::to_string(n) + "_" + FileStem + ".txt";
    files.push_back({ServerFileUrl(FolderUrl(Profile()), name), name, AccProfileVerdict});
  }
  return files;
}

std::string TfraGAccCumulate8gg::ProfileFileName(int p) const {
  const std::size_t entry = FirstProduct() + static_cast<std::size_t>(p);
  const std::vector<TNamedId>& products = *Context().ServerLists.AccProducts;
  if (entry >= products.size()) return {};
  return std::to_string(products[entry].Id) + "_" + FileStem + ".txt";
}

std::string TfraGAccCumulate8gg::ProfileTitle(int, const TAccProfile& profile) const { return profile.Title; }

bool TfraGAccCumulate8gg::TPriceMatch::Concerns(const std::string& product) const {
  if (Text.empty()) return false;
  return Prefix ? product.compare(0, Text.size(), Text) == 0 : SameText(Text, product);
}

TfraGAccCumulate8gg::TPriceMatch TfraGAccCumulate8gg::PriceMatch(int p) const {
  const auto& shown = shown_[static_cast<std::size_t>(p)];
  return {shown ? shown->Title : std::string(), false};
}

const std::vector<TAccLevel>& TfraGAccCumulate8gg::Levels(int profile) const {
  static const std::vector<TAccLevel> none;
  const auto& shown = shown_[static_cast<std::size_t>(profile)];
  return shown ? shown->Levels : none;
}

void TfraGAccCumulate8gg::DownloadAndReadFromHTTP() { download_->Refresh(); }

void TfraGAccCumulate8gg::BitBtn1Click() {
  Context().ServerLists.Refresh();  // the lists name the files: a list taken shorter may be whole again
  ProfileStamps = {};  // every profile is drawn again; the side panel keeps its stamp
  DownloadAndReadFromHTTP();
}

void TfraGAccCumulate8gg::BitBtn2Click() {
  if (lastPrice_->Timer()->isActive()) return;
  notice_->Show(NoLastPriceText);
  lastPrice_->Timer()->setInterval(LastPricePeriodMs);
  lastPrice_->Start();
}

void TfraGAccCumulate8gg::ReadLastServerUpdate() { lastPrice_->Refresh(); }

bool TfraGAccCumulate8gg::DownloadBusy() const { return download_->Busy() || lastPrice_->Busy(); }

// What the reading found for one column.
struct TfraGAccCumulate8gg::TProfileRead {
  // Unusable: the file holds no level, only bad lines; the column keeps what it showed.
  enum class Kind { Hide, Same, Draw, Unusable };
  int P = 0;
  Kind What = Kind::Same;
  std::shared_ptr<TAccProfile> Profile;
  std::string File;
};

TServerParse TfraGAccCumulate8gg::ProfileParser() {
  // The names, stamps and kind of the run, taken now; the reading needs nothing else.
  struct Column {
    int P;
    std::filesystem::path Path;
    std::string Stamp;
  };
  std::vector<Column> columns;
  const bool side = SidePanel();
  if (!Closed() && NamesFiles()) {
    if (side) {
      columns.push_back({0, DownloadPath(FileStem + ".txt"), LastServerStamp});
    } else {
      for (int p = 0; p < ProfileCount; ++p) {
        const std::string name = ProfileFileName(p);
        if (name.empty()) {
          columns.push_back({p, {}, {}});  // past the list (taken shorter): no longer drawn
          continue;
        }
        if (!PlainServerName(name)) continue;
        columns.push_back({p, DownloadPath(name), ProfileStamps[static_cast<std::size_t>(p)]});
      }
    }
  }
  return [this, columns, side](const std::vector<TServerFileResult>&, const std::atomic<bool>& cancelled) {
    auto reads = std::make_shared<std::vector<TProfileRead>>();
    for (const Column& c : columns) {
      if (cancelled) break;
      if (c.Path.empty() || !std::filesystem::exists(c.Path)) {
        reads->push_back({c.P, TProfileRead::Kind::Hide, nullptr, {}});
        continue;
      }
      std::optional<TAccProfile> profile = ReadAccProfileFile(c.Path, side, AccCumulate8ggTrace, &cancelled);
      if (!profile) {
        WriteTrace(std::string(AccCumulate8ggTrace) + " : file incompleto --> " + c.Path.filename().string());
        continue;
      }
      if (profile->Stamp == c.Stamp) continue;  // drawn already
      if (profile->Levels.empty()) {
        // Its last line would become the title of an empty column.
        reads->push_back({c.P, TProfileRead::Kind::Unusable, std::make_shared<TAccProfile>(std::move(*profile)),
                          c.Path.filename().string()});
        continue;
      }
      if (side) {
        // Price labels by steps, then the highest price.
        profile->Labels.clear();
        for (std::size_t k : SideLabelPoints(profile->Levels.size()))
          profile->Labels.emplace_back(profile->Levels[k].Price, FloatToText(profile->Levels[k].Price));
        if (!profile->Levels.empty())
          profile->Labels.emplace_back(profile->Levels.back().Price, FloatToText(profile->Levels.back().Price));
      }
      reads->push_back({c.P, TProfileRead::Kind::Draw, std::make_shared<TAccProfile>(std::move(*profile)), {}});
    }
    return TServerShow([this, reads] { ShowProfiles(*reads); });
  };
}

void TfraGAccCumulate8gg::ShowProfiles(std::vector<TProfileRead>& reads) {
  if (Closed()) return;
  if (!NamesFiles()) {
    // The lists name none of its files (yet, or no longer): nothing of an older list is
    // drawn as if it were current. Not "Updating" for good: the window waits for the lists.
    for (int p = 0; p < ProfileCount; ++p)
      if (shown_[static_cast<std::size_t>(p)]) HideProfile(p);
    G->Repaint();
    const TFrameServerLists& lists = Context().ServerLists;
    if (SidePanel())
      notice_->Show("No Isto Data Found for item: " + LoadedSymbol().CodDB);
    else
      notice_->Show(lists.Accumulate->empty() || lists.AccProducts->empty() ? NoListText : NotListedText);
    return;
  }
  G->SetAutoRepaint(false);
  std::vector<int> drawn;
  try {
    for (TProfileRead& r : reads) {
      if (r.What == TProfileRead::Kind::Hide) {
        HideProfile(r.P);
        continue;
      }
      if (r.What == TProfileRead::Kind::Unusable) {
        // Said once per version of the file: its stamp counts as seen.
        std::string said = AccCumulate8ggTrace;  // appended, not summed: GCC 12 warns falsely on the sum
        said += " : nessuna riga utilizzabile --> ";
        said += r.File;
        WriteTrace(said);
        if (SidePanel())
          LastServerStamp = r.Profile->Stamp;
        else
          ProfileStamps[static_cast<std::size_t>(r.P)] = r.Profile->Stamp;
        continue;
      }
      if (!SidePanel()) {
        r.Profile->Title = ProfileTitle(r.P, *r.Profile);
        ProfileStamps[static_cast<std::size_t>(r.P)] = r.Profile->Stamp;
      }
      LastServerStamp = r.Profile->Stamp;
      if (TitleIndex(ProfileTitles, r.Profile->Title) < 0) ProfileTitles.push_back(r.Profile->Title);
      DrawProfile(r.P, std::move(r.Profile));
      drawn.push_back(r.P);
    }
    MarkAgain(drawn);
  } catch (...) {
    ShowLastUpdate();
    throw;
  }
  ShowLastUpdate();
  relabel_->start();  // new titles and texts may need other rows
}

void TfraGAccCumulate8gg::ShowLastUpdate() {
  G->Repaint();
  notice_->Show("Last Update Server : " + LastServerStamp + " Local Time Last Update : " +
                FormatDateTime("dd-mm-yyyy hh.nn.ss.zzz", Now()));
}

void TfraGAccCumulate8gg::DrawProfile(int p, std::shared_ptr<TAccProfile> profile) {
  const auto i = static_cast<std::size_t>(p);
  QCPAxisRect* rect = rects_[i];
  QCPAxis* price = rect->axis(QCPAxis::atLeft);
  QCPAxis* length = rect->axis(QCPAxis::atBottom);
  length->setLabel(QString::fromStdString(profile->Title));
  RemoveTexts(p, true);  // the previous drawing's marker goes with it
  QVector<double> keys, values;
  keys.reserve(static_cast<qsizetype>(profile->Levels.size()));
  values.reserve(static_cast<qsizetype>(profile->Levels.size()));
  double longest = 0;
  for (const TAccLevel& l : profile->Levels) {
    keys.push_back(l.Price);
    values.push_back(l.Value);
    longest = std::max(longest, l.Value);
  }
  bars_[i]->setData(keys, values, true);
  bars_[i]->setWidth(SmallestGap(profile->Levels) * 0.5);
  bars_[i]->setVisible(true);
  rect->setVisible(true);
  markers_[i]->data()->clear();
  // A profile without bars leaves its axes as they were.
  if (!profile->Levels.empty()) {
    const double gap = SmallestGap(profile->Levels);
    price->setRange(profile->Levels.front().Price - gap, profile->Levels.back().Price + gap);
    length->setRange(0, longest > 0 ? longest * 1.15 : 1);
  }
  widestPrices_[i] = WidestPrices(*profile);
  shown_[i] = std::move(profile);
  ShowLabels(p);
}

void TfraGAccCumulate8gg::ShowLabels(int p) {
  const auto i = static_cast<std::size_t>(p);
  QCPAxisRect* rect = rects_[i];
  QCPAxis* price = rect->axis(QCPAxis::atLeft);
  QCPAxis* length = rect->axis(QCPAxis::atBottom);
  RemoveTexts(p, false);  // the bar texts drawn before
  auto ticker = qSharedPointerCast<QCPAxisTickerText>(price->ticker());
  ticker->clear();
  const auto& profile = shown_[i];
  if (!profile) return;
  // More labels than the column has rows for: one a row, a label closer than a row's
  // height to the one kept before it waits for a taller window.
  const double span = price->range().size();
  const int height = rect->height() > 40 ? rect->height() : std::max(G->height() - 60, 200);
  const int rowPixels = QFontMetrics(price->tickLabelFont()).height() + 2;
  const std::size_t rows = static_cast<std::size_t>(height / rowPixels);
  std::size_t texts = 0, markCount = 0;
  for (const TAccLevel& l : profile->Levels) {
    texts += l.Text.empty() ? 0 : 1;
    markCount += AccMarkText(l.Text) ? 1 : 0;
  }
  // The side panel's labels come by steps, a dozen at most: all of them show.
  auto spacing = [&](std::size_t count) {
    return !SidePanel() && count > rows && span > 0 ? span * rowPixels / height : 0.0;
  };
  auto roomy = [](double row, double at, std::optional<double>& last) {
    if (last && at - *last < row) return false;
    last = at;
    return true;
  };
  const double labelRow = spacing(profile->Labels.size());
  std::optional<double> lastLabel;
  for (const auto& [at, text] : profile->Labels)
    if (roomy(labelRow, at, lastLabel)) ticker->addTick(at, QString::fromStdString(text));
  // The marks ("Pivot") take their places before the prices, which the axis gives too:
  // first the profile's own levels and the file's first marks, every one of them, over
  // another where the column is short; then the file's further marks where they have a row
  // to themselves, so that a file of many marks paints a bounded number of them.
  const std::vector<bool> always = MarksAlwaysShown(*profile);
  const double markRow = spacing(markCount);
  const double textRow = spacing(texts);
  const double halfStep = SmallestGap(profile->Levels) / 2;
  std::set<double> kept;
  std::size_t leftOut = profile->MarksDropped;
  enum class Pass { Always, FurtherMarks, Prices };
  for (const Pass pass : {Pass::Always, Pass::FurtherMarks, Pass::Prices})
    for (std::size_t k = 0; k < profile->Levels.size(); ++k) {
      const TAccLevel& l = profile->Levels[k];
      const bool mark = AccMarkText(l.Text);
      if (l.Text.empty() || mark != (pass != Pass::Prices) || always[k] != (pass == Pass::Always)) continue;
      // Prices give way to any text kept (the axis shows them too); a further mark to any
      // mark kept.
      const auto next = kept.lower_bound(l.Price);
      const double row = pass == Pass::Always ? 0.0 : pass == Pass::FurtherMarks ? markRow : textRow;
      if (row > 0 && ((next != kept.end() && *next - l.Price < row) ||
                      (next != kept.begin() && l.Price - *std::prev(next) < row))) {
        leftOut += mark ? 1 : 0;
        continue;
      }
      kept.insert(l.Price);
      auto* text = new TFittedText(G);
      text->setLayer(TextLayer);
      text->setClipAxisRect(rect);
      text->position->setAxes(length, price);
      text->position->setCoords(l.Value, l.Price);
      text->setPositionAlignment(Qt::AlignLeft | Qt::AlignVCenter);
      text->setText(QString::fromStdString(l.Text));
      text->setColor(Qt::black);
      text->KeepNear(halfStep);  // beside its own level or not at all
      if (mark) text->NeverLeftOut();
    }
  if (leftOut > 0) {
    // Said on the column, at its top left, off the texts painted before it.
    auto* note = new TFittedText(G);
    note->setObjectName(LeftOutNoteName);
    note->setLayer(TextLayer);
    note->setClipAxisRect(rect);
    note->position->setType(QCPItemPosition::ptAxisRectRatio);
    note->position->setAxisRect(rect);
    note->position->setCoords(0, 0);
    note->setPositionAlignment(Qt::AlignLeft | Qt::AlignTop);
    note->setText(LeftOutText(leftOut));
    note->setColor(NoteColour);
    note->setBrush(QBrush(Qt::white));
    note->setPadding(QMargins(2, 0, 2, 0));
  }
  ChainTexts(p);
}

void TfraGAccCumulate8gg::ChainTexts(int p) {
  // In paint order: each text keeps off those of its column painted before it, and the
  // last price's box is painted first (a level's text on its row keeps off it).
  QCPAxisRect* rect = rects_[static_cast<std::size_t>(p)];
  const QCPBarsDataContainer& marker = *markers_[static_cast<std::size_t>(p)]->data();
  // A flag beside a plain value: GCC 12 takes an optional's payload read under its flag for
  // an uninitialised one (a false -Wmaybe-uninitialized at -O2, GCC bug 80635).
  const bool hasLast = !marker.isEmpty();
  const double lastAt = hasLast ? marker.constBegin()->key : 0;
  TFittedText* earlier = nullptr;
  TFittedText* box = nullptr;
  TFittedText* markOnBox = nullptr;
  for (QCPLayerable* child : G->layer(TextLayer)->children()) {
    auto* t = qobject_cast<TFittedText*>(child);
    if (!t || t->clipAxisRect() != rect) continue;
    t->FollowAfter(earlier);
    earlier = t;
    if (t->objectName() == MarkerLabelName) box = t;
    // A mark reads on a plain ground of its own: shortened or moved beside a last price's
    // box it may stand over the bars, on the last price's level over its red bar.
    if (t->objectName() != MarkerLabelName && t->objectName() != LeftOutNoteName &&
        !PriceText(t->text().toStdString())) {
      t->setBrush(QBrush(Qt::white));
      if (hasLast && (!markOnBox || std::abs(t->position->value() - lastAt) <
                                        std::abs(markOnBox->position->value() - lastAt)))
        markOnBox = t;
    }
  }
  // The mark nearest the last price: without room beside the box it stands on the box's
  // ground rather than over the price.
  if (box) box->ShareGround(markOnBox);
}

void TfraGAccCumulate8gg::WrapColumns() {
  if (SidePanel()) return;
  // Other rows give the columns other heights, and the marks beside the last prices other
  // needs: laid out again until they hold (a few times at most; fewer a row only add need).
  for (int pass = 0; pass < 3 && WrapOnce(); ++pass) {
  }
  LayoutColumns();
  KeepLeastSize();
}

void TfraGAccCumulate8gg::KeepLeastSize() {
  QSize least;
  int levels = 0;
  for (const auto& shown : shown_)
    if (shown && !shown->Levels.empty()) {
      const double gap = SmallestGap(shown->Levels);
      // Its levels' rows and the row beyond each end; bounded, as a file's levels are.
      const double rows = (shown->Levels.back().Price - shown->Levels.front().Price) / gap + 3;
      levels = std::max(levels, static_cast<int>(std::min(rows, static_cast<double>(MaxAccLevels) + 3)));
    }
  if (columnWidth_ > 0 && levels > 0) {
    // Two rows of columns, each level a row of LeastLevelPixels: every mark on its own level's
    // row, none over another, at the least size as at the opening one.
    const int rows = std::min(2, used_);
    const int perRow = (used_ + rows - 1) / rows;
    int margins = 0;
    for (int p = 0; p < used_; ++p) {
      const QMargins m = rects_[static_cast<std::size_t>(p)]->margins();
      margins = std::max(margins, m.top() + m.bottom());
    }
    const double bars = std::ceil(levels * LeastLevelPixels);
    const double tall = rows * (bars + margins) + (rows - 1) * G->plotLayout()->rowSpacing();
    least = QSize(perRow * columnWidth_ + 2, static_cast<int>(std::min(tall, 1e6))) + (size() - G->size());
    // Never more than the room the window has: a profile of very many levels shows what it can.
    QSize room = screen() ? screen()->availableSize() : least;
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
      if (auto* sub = qobject_cast<QMdiSubWindow*>(w); sub && sub->mdiArea()) {
        room = sub->mdiArea()->viewport()->size() - (sub->size() - size());
        break;
      }
    least = least.boundedTo(room.expandedTo(QSize(0, 0)));
  }
  if (least == least_) return;
  least_ = least;
  updateGeometry();
}

QSize TfraGAccCumulate8gg::minimumSizeHint() const {
  return TfraGServerFileFrame::minimumSizeHint().expandedTo(least_);
}

bool TfraGAccCumulate8gg::WrapOnce() {
  int used = 0;
  for (int p = 0; p < ProfileCount; ++p)
    if (shown_[static_cast<std::size_t>(p)]) used = p + 1;
  if (used == 0) used = ProfileCount;  // nothing drawn yet: every column keeps its place
  // A column's width: its axes' margins (as last painted) and its widest text; the last
  // prices' boxes as wide as any price of the column would make them, so that the rows stay
  // as the prices move.
  G->replot(QCustomPlot::rpImmediateRefresh);
  int widest = 0;
  for (int k = 0; k < G->itemCount(); ++k) {
    auto* t = qobject_cast<QCPItemText*>(G->item(k));
    if (!t || !t->visible() || t->objectName() == MarkerLabelName || t->objectName() == LeftOutNoteName) continue;
    const int w = QFontMetrics(t->font()).horizontalAdvance(t->text()) + t->padding().left() + t->padding().right();
    widest = std::max(widest, w);
  }
  // At the least size every row is short: each box keeps the room beside it, and each axis
  // the width of its widest label, shown or not.
  int leastWidest = widest;
  for (int p = 0; p < used; ++p)
    if (const QCPItemText* note = LeftOutNote(p)) {
      // The note of what is left out at the smallest size that reads.
      QFont font = note->font();
      font.setPixelSize(TFittedText::ReadablePixels);
      leastWidest = std::max(leastWidest, QFontMetrics(font).horizontalAdvance(note->text()) + note->padding().left() +
                                              note->padding().right() + 2);
    }
  const QFontMetrics boxMetrics(G->font());
  for (int p = 0; p < used; ++p) {
    int box = 0;
    for (const QString& price : widestPrices_[static_cast<std::size_t>(p)])
      box = std::max(box, boxMetrics.horizontalAdvance(price) + BoxPadding.left() + BoxPadding.right());
    if (box == 0) continue;
    widest = std::max(widest, box + RoomBesideBox(p, false));
    leastWidest = std::max(leastWidest, box + RoomBesideBox(p, true));
  }
  int margins = 0, leastMargins = 0;
  for (int p = 0; p < used; ++p) {
    const QCPAxisRect* rect = rects_[static_cast<std::size_t>(p)];
    const QMargins m = rect->margins();
    margins = std::max(margins, m.left() + m.right());
    const QCPAxis* price = rect->axis(QCPAxis::atLeft);
    const QFontMetrics labels(price->tickLabelFont());
    int shown = 0, all = 0;
    for (const QString& label : qSharedPointerCast<QCPAxisTickerText>(price->ticker())->ticks())
      shown = std::max(shown, labels.horizontalAdvance(label));
    if (const auto& profile = shown_[static_cast<std::size_t>(p)])
      for (const auto& label : profile->Labels)
        all = std::max(all, labels.horizontalAdvance(QString::fromStdString(label.second)));
    leastMargins = std::max(leastMargins, m.left() + m.right() + std::max(0, all - shown));
  }
  QCPLayoutGrid* layout = G->plotLayout();
  const int column = margins + widest + 4 + layout->columnSpacing();
  columnWidth_ = widest > 0 ? leastMargins + leastWidest + 4 + layout->columnSpacing() : 0;
  const int perRow = widest > 0 ? std::clamp(G->width() / column, 1, used) : used;
  if (perRow == perRow_ && used == used_) return false;  // the same rows, other sizes
  perRow_ = perRow;
  used_ = used;
  for (QCPAxisRect* rect : rects_) layout->take(rect);
  layout->simplify();
  for (int p = 0; p < ProfileCount; ++p) {
    QCPAxisRect* rect = rects_[static_cast<std::size_t>(p)];
    // A column out of use is out of the layout: it would take its share of the width.
    rect->setVisible(p < used);
    if (p < used) layout->addElement(p / perRow, p % perRow, rect);
  }
  layout->setRowSpacing(4);
  G->replot(QCustomPlot::rpImmediateRefresh);  // the new heights for the labels' rows
  return true;
}

int TfraGAccCumulate8gg::RoomBesideBox(int p, bool anyRow) const {
  const auto i = static_cast<std::size_t>(p);
  if (!shown_[i] || shown_[i]->Levels.empty()) return 0;
  const QCPAxis* price = rects_[i]->axis(QCPAxis::atLeft);
  const double row = std::abs(price->coordToPixel(SmallestGap(shown_[i]->Levels)) - price->coordToPixel(0));
  const double boxHalf = (QFontMetricsF(G->font()).height() + BoxPadding.top() + BoxPadding.bottom()) / 2;
  int room = 0;
  for (int k = 0; k < G->itemCount(); ++k) {
    auto* t = qobject_cast<TFittedText*>(G->item(k));
    if (!t || t->clipAxisRect() != rects_[i] || t->objectName() == MarkerLabelName ||
        t->objectName() == LeftOutNoteName || PriceText(t->text().toStdString()))
      continue;
    QFont font = t->font();
    font.setPixelSize(TFittedText::ReadablePixels);
    const QFontMetricsF metrics(font);
    const double half = (metrics.height() + t->padding().top() + t->padding().bottom()) / 2;
    // A box on the mark's own level: moved just off it (a pixel clear of its frame), the
    // mark would stand farther than half a row from its level, nearer another's.
    if (!anyRow && half + boxHalf + 2 < row / 2 - 0.5) continue;
    const QString first = t->text().left(TFittedText::ShortestPart);
    room = std::max(room, static_cast<int>(std::ceil(metrics.horizontalAdvance(first))) + t->padding().left() +
                              t->padding().right() + 4);
  }
  return room;
}

void TfraGAccCumulate8gg::HideProfile(int p) {
  const auto i = static_cast<std::size_t>(p);
  bars_[i]->data()->clear();
  bars_[i]->setVisible(false);
  markers_[i]->data()->clear();
  RemoveTexts(p, true);
  RemoveTexts(p, false);
  shown_[i].reset();
  marked_[i].reset();
  widestPrices_[i].clear();
}

void TfraGAccCumulate8gg::RemoveTexts(int p, bool marker) {
  QCPAxisRect* rect = rects_[static_cast<std::size_t>(p)];
  for (int k = G->itemCount() - 1; k >= 0; --k) {
    auto* t = qobject_cast<QCPItemText*>(G->item(k));
    // The tools' prompt is no column's text, though it names the first column as its rect.
    if (!t || !t->clipToAxisRect() || t->clipAxisRect() != rect) continue;
    if ((t->objectName() == MarkerLabelName) == marker) G->removeItem(t);
  }
}

QCPItemText* TfraGAccCumulate8gg::ColumnText(int profile, const QString& name) const {
  QCPAxisRect* rect = rects_[static_cast<std::size_t>(profile)];
  for (int k = 0; k < G->itemCount(); ++k)
    if (auto* t = qobject_cast<QCPItemText*>(G->item(k)); t && t->clipAxisRect() == rect && t->objectName() == name)
      return t;
  return nullptr;
}

QCPItemText* TfraGAccCumulate8gg::LeftOutNote(int profile) const { return ColumnText(profile, LeftOutNoteName); }

QCPItemText* TfraGAccCumulate8gg::MarkerLabel(int profile) const { return ColumnText(profile, MarkerLabelName); }

// A last price of one column: on one of its levels, or off every level.
struct TfraGAccCumulate8gg::TMark {
  int P = 0;
  double Level = 0;  // the marked level's price; off every level, the price read
  double Longest = 0;
  double Price = 0;  // the price read, scaled
  bool OnLevel = true;
};

TServerParse TfraGAccCumulate8gg::LastPriceParser() {
  struct Column {
    int P;
    std::shared_ptr<const TAccProfile> Profile;
    TPriceMatch Match;
  };
  std::vector<Column> columns;
  if (!Closed())
    for (int p = 0; p < ProfileCount; ++p)
      if (shown_[static_cast<std::size_t>(p)] && !shown_[static_cast<std::size_t>(p)]->Levels.empty())
        columns.push_back({p, shown_[static_cast<std::size_t>(p)], PriceMatch(p)});
  const std::string prefix = lastPrice_->TracePrefix;
  return [this, columns, prefix, faults = lastPriceFaults_](const std::vector<TServerFileResult>& files,
                                                            const std::atomic<bool>& cancelled) mutable {
    // A file that did not come is read here only from its last good copy, before any
    // price was marked (the step's ReadCopiesUntilShown).
    std::error_code ec;
    if (files.empty() || !std::filesystem::is_regular_file(files.front().LocalPath, ec)) return TServerShow();
    auto prices = std::make_shared<const std::vector<TLastPrice>>(
        ReadLastPricesFile(files.front().LocalPath, prefix, &faults, &cancelled));
    std::vector<TMark> marks;
    for (const Column& c : columns)
      if (std::optional<TMark> mark = MarkOf(c.P, *c.Profile, c.Match, *prices, std::nullopt)) marks.push_back(*mark);
    return TServerShow([this, marks = std::move(marks), prices, faults] {
      lastPriceFaults_ = faults;
      prices_ = prices;
      ShowMarks(marks);
    });
  };
}

std::optional<TfraGAccCumulate8gg::TMark> TfraGAccCumulate8gg::MarkOf(int p, const TAccProfile& profile,
                                                                       const TPriceMatch& match,
                                                                       const std::vector<TLastPrice>& prices,
                                                                       std::optional<double> before) {
  const TLevelMatcher matcher(profile.Levels);
  auto at = [&](double price) {
    const std::optional<std::size_t> level = matcher.Match(price);
    return TMark{p, level ? profile.Levels[*level].Price : price, matcher.Longest(), price, level.has_value()};
  };
  // The last line of the column's product on one of its levels decides (a code that begins
  // other products' names finds theirs too); with none there, its last line, off the levels.
  std::optional<TMark> onLevel, offLevels;
  for (const TLastPrice& last : prices)
    if (match.Concerns(last.Product)) (matcher.Match(last.Price) ? onLevel : offLevels) = at(last.Price);
  if (onLevel) return onLevel;
  if (offLevels) return offLevels;
  if (before) return at(*before);
  return std::nullopt;
}

void TfraGAccCumulate8gg::MarkAgain(const std::vector<int>& columns) {
  const std::vector<TLastPrice> none;
  std::vector<TMark> marks;
  for (int p : columns) {
    const auto& shown = shown_[static_cast<std::size_t>(p)];
    if (!shown || shown->Levels.empty()) continue;
    if (std::optional<TMark> m = MarkOf(p, *shown, PriceMatch(p), prices_ ? *prices_ : none, marked_[static_cast<std::size_t>(p)]))
      marks.push_back(*m);
  }
  ShowMarks(marks);
}

void TfraGAccCumulate8gg::ShowMarks(const std::vector<TMark>& marks) {
  if (Closed()) return;
  for (const TMark& m : marks) {
    const auto i = static_cast<std::size_t>(m.P);
    marked_[i] = m.Price;
    QCPBars* marker = markers_[i];
    marker->data()->clear();
    // The red bar marks a level; a price off every level has none to mark.
    if (m.OnLevel) marker->addData(m.Level, m.Longest);
    marker->setWidth(bars_[i]->width());
    // The price read, in red in a frame at the marker's end.
    RemoveTexts(m.P, true);
    QCPAxisRect* rect = rects_[i];
    auto* label = new TFittedText(G);
    label->setObjectName(MarkerLabelName);
    label->setLayer(TextLayer);
    label->PaintFirst();
    label->NeverCovered();  // the number the column exists to show: marks give way to it
    // Never left out: first of its column, pushed inside at the column's edge. Beyond the
    // profile at its edge, pointing the way out; between two levels where it trades.
    QString text = QString::fromStdString(calcfmt::FloatToStr(m.Price));
    double at = m.Level;
    if (const auto& shown = shown_[i]; !m.OnLevel && shown && !shown->Levels.empty()) {
      const double gap = SmallestGap(shown->Levels);
      if (m.Price > shown->Levels.back().Price) {
        text.prepend(AboveProfile);
        at = shown->Levels.back().Price + gap;
      } else if (m.Price < shown->Levels.front().Price) {
        text.prepend(BelowProfile);
        at = shown->Levels.front().Price - gap;
      }
    }
    label->setClipAxisRect(rect);
    label->position->setAxes(rect->axis(QCPAxis::atBottom), rect->axis(QCPAxis::atLeft));
    label->position->setCoords(m.Longest, at);
    label->setPositionAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setText(text);
    label->setColor(MarkerColour);
    label->setPen(QPen(MarkerColour));
    label->setBrush(QBrush(Qt::white));
    label->setFont(G->font());
    label->setPadding(BoxPadding);
    ChainTexts(m.P);
  }
  if (!marks.empty()) {
    G->Repaint();
    relabel_->start();
  }
}

void TfraGAccCumulate8gg::SizeBoxesAlike() {
  // Read side by side, the last prices are one size: the largest at which each box fits
  // its column whole.
  std::vector<TFittedText*> boxes;
  int px = 0;
  for (int p = 0; p < ProfileCount; ++p) {
    QCPAxisRect* rect = rects_[static_cast<std::size_t>(p)];
    auto* box = qobject_cast<TFittedText*>(MarkerLabel(p));
    if (!box || !box->visible() || !rect->visible() || rect->layout() == nullptr || rect->width() <= 0) continue;
    const int fits = box->PixelsToFit();
    px = boxes.empty() ? fits : std::min(px, fits);
    boxes.push_back(box);
  }
  for (TFittedText* box : boxes) box->FixPixels(px);
}

int TfraGAccCumulate8gg::ShownProfiles() const {
  int n = 0;
  for (int p = 0; p < ProfileCount; ++p) n += ProfileVisible(p) ? 1 : 0;
  return n;
}

bool TfraGAccCumulate8gg::ProfileVisible(int profile) const {
  const auto i = static_cast<std::size_t>(profile);
  return bars_[i]->visible() && !bars_[i]->data()->isEmpty();
}

void TfraGAccCumulate8gg::SaveSettings() {
  TfraGBase::SaveSettings();
  info_.AccCumulatID = KindIndex;
}

void TfraGAccCumulate8gg::SubscribeRealtime() { AddSubscription(*this); }

void TfraGAccCumulate8gg::DispatchData(TBlockRT& PBlockRT) {
  try {
    Calc->AddLiveTickG10(PBlockRT);
  } catch (const std::exception& e) {
    WriteTrace(std::string("TfraGAccCumulate8gg.DispatchData(var PBlockRT: TBlockRT) : ") + e.what());
  }
}

}  // namespace qv
