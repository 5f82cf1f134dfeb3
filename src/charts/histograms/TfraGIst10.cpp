/*
 * Builds the ten-column profile frames over the shared profile base. Each member picks the engine
 * routines that file rows into its ten slots, the rule for when a time falls in a slot's period,
 * the column title, and which marks and candles it draws. The TForm given at construction removes
 * the series a member does not show, so drawing code only uses the lists it still holds. In server
 * mode the download object fetches the session file on a timer, and its verdict rejects empty, cut
 * or unreadable copies. ReadAndDrawFromFile parses a whole accepted copy before it clears the
 * slots and refills them through SendData.
 */
#include "TfraGIst10.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QStyle>
#include <QTimer>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <optional>
#include <stdexcept>

#include "EngineDates.h"
#include "ProfileTexts.h"
#include "ServerLines.h"
#include "TCalcClass.h"
#include "TChart.h"
#include "TFrameStatusBar.h"
#include "TPriceLineTool.h"
#include "TServerDownload.h"
#include "app/Globals.h"
#include "util/DateTimeSerial.h"
#include "util/SafeNames.h"
#include "util/Trace.h"

namespace qv {

namespace {

// Column c covers 10c to 10c+7, so column 3 spans 30 to 37 and three units separate neighbouring
// columns.
std::vector<TColumnSpan> TenSpans() {
  std::vector<TColumnSpan> s;
  for (int c = 0; c < 10; ++c) s.push_back({10 * c, 10 * c + 7});
  return s;
}

std::vector<int> TenPercents() {
  std::vector<int> p;
  for (int c = 0; c < 10; ++c) p.push_back(5 + 9 * c);
  return p;
}

// One data line of the session file, read before anything of the chart changes.
struct TServerRow {
  bool Price = false;
  DateTime Time = 0;
  double Last = 0;
  Volume Vol = 0;
  double Op1 = 0, Op2 = 0, Cl1 = 0, Cl2 = 0;
};

const std::string& Field(const std::vector<std::string>& f, std::size_t i, std::size_t line) {
  if (i >= f.size())
    throw std::runtime_error("riga " + std::to_string(line + 1) + ": campo " + std::to_string(i) + " mancante");
  return f[i];
}

// The row of one data line; none for an open/close line without a value above 0. Throws
// when a field it needs is missing or no number (the stamp and the header do).
std::optional<TServerRow> SessionRow(const std::string& line, std::size_t i) {
  // Field 1 is the time and field 2 the last price. Field 3, the volume, is read only for price
  // lines; fields 4 to 7 are open 1, open 2, close 1 and close 2.
  const std::vector<std::string> f = SplitServerLine(line);
  TServerRow r;
  r.Time = TfraGIst10::ServerStrToFloat(Field(f, 1, i));
  r.Last = TfraGIst10::ServerStrToFloat(Field(f, 2, i));
  if (r.Last > 0) {
    r.Price = true;
    r.Vol = static_cast<Volume>(std::trunc(TfraGIst10::ServerStrToFloat(Field(f, 3, i))));
    return r;
  }
  // An open/close line carries the first of its four values above 0.
  double* targets[] = {&r.Op1, &r.Op2, &r.Cl1, &r.Cl2};
  // Fields after the first positive one are never read, so a line that ends after field 5 still
  // parses when field 4 or 5 is above 0. For example, fields 4 to 7 of 0, 0, 12.5, 0 give Cl1 =
  // 12.5.
  for (std::size_t k = 0; k < 4; ++k) {
    const double v = TfraGIst10::ServerStrToFloat(Field(f, 4 + k, i));
    if (v > 0) {
      *targets[k] = v;
      return r;
    }
  }
  return std::nullopt;
}

// The data lines up to the first price line of an eleventh day; the last two lines of
// the file are never data.
std::vector<TServerRow> ParseSessionFile(const std::vector<std::string>& lines) {
  std::vector<TServerRow> rows;
  if (lines.size() < 3) return rows;
  int days = 0;
  DateTime prevDay = 0;
  // The condition i + 2 < size stops before the last two lines, whatever they hold.
  for (std::size_t i = 0; i + 2 < lines.size(); ++i) {
    const std::optional<TServerRow> r = SessionRow(lines[i], i);
    if (!r) continue;
    if (r->Price) {
      // Only price lines count days, and open/close lines are kept without changing the count. The
      // count rises whenever a day differs from the previous price line's day, so price rows dated
      // A, B, A count as three days.
      const DateTime day = std::floor(r->Time);
      if (day != prevDay) {
        prevDay = day;
        // The price line that opens the eleventh day is dropped, and so is everything after it.
        if (++days > 10) break;
      }
    }
    rows.push_back(*r);
  }
  return rows;
}

// This is also true for a line that SessionRow skips. What counts is that the fields it needs read
// as numbers, which the stamp and the header do not.
bool SessionDataLine(const std::string& line) {
  try {
    SessionRow(line, 0);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

// ---- form ----

TfraGIst10::TfraGIst10(QWidget* owner, GStyle style, const TFrameContext& context)
    : TfraGIst10(owner, style, context, TForm{.EditorOnDoubleClick = true}) {}

void TfraGIst10::GDblClick(QObject* Sender) {
  TfraGIstBase::GDblClick(Sender);
  if (form_.EditorOnDoubleClick) OpenChartEditor();
}

TfraGIst10::TfraGIst10(QWidget* owner, GStyle style, const TFrameContext& context, const TForm& form)
    : TfraGIstBase(owner, style, context, 10, TenSpans(), TenPercents()), form_(form) {
  BandPercent = 7;
  TmrReqToIB->setInterval(ReqToIBIntervalMs);
  pnl10Ist->show();
  // No last-price series in the ten-column form: the current column's close mark is it.
  G->removeGraph(LastPriceMark);
  // QCustomPlot's removeGraph deletes the graph, so the pointer is cleared rather than kept.
  LastPriceMark = nullptr;
  // Week and month forms replace the open/close marks with one hidden triangle series per column,
  // placed on that column's own axes.
  if (!form_.OpenCloseMarks) {
    for (QCPGraph* g : Marks1) G->removeGraph(g);
    for (QCPGraph* g : Marks2) G->removeGraph(g);
    Marks1.clear();
    Marks2.clear();
    for (int c = 0; c < ColumnCount(); ++c) {
      const TColumnAxes& a = Axes[static_cast<std::size_t>(c)];
      QCPGraph* g = G->addGraph(a.Key, a.Value);
      g->setName("Pos" + QString::number(c + 1) + "Giorno");
      g->setLineStyle(QCPGraph::lsNone);
      g->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssTriangle, QColor(255, 128, 0), QColor(255, 128, 0), 8));
      g->setVisible(false);
      PosSeries.push_back(g);
    }
  }
  // Without the second set, CandlesR is empty, and DrawCandles checks for that before using it.
  if (!form_.SecondCandle) {
    for (QCPFinancial* f : CandlesR) G->removePlottable(f);
    CandlesR.clear();
  }
  CreateServerParts();
}

void TfraGIst10::CreateServerParts() {
  pnlRefresh = new QWidget(G);
  pnlRefresh->setObjectName("pnlRefresh");
  auto* l = new QHBoxLayout(pnlRefresh);
  l->setContentsMargins(0, 0, 0, 0);
  BitBtn1 = new QPushButton(pnlRefresh);
  BitBtn1->setObjectName("BitBtn1");
  BitBtn1->setToolTip("Refresh");
  BitBtn1->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
  BitBtn1->setFixedSize(23, 23);
  l->addWidget(BitBtn1);
  pnlRefresh->adjustSize();
  pnlRefresh->hide();
  connect(BitBtn1, &QPushButton::clicked, this, [this] { guarded("TfraGIst10.BitBtn1Click", [&] { BitBtn1Click(); }); });

  download_ = new TServerDownload(this, "TfraGIst10.DownloadAndReadFromHTTP", Context().DownloadDir);
  download_->PeriodMs = ServerPeriodMs;
  download_->TraceTransferFailures = true;
  download_->ClearStatusAtEnd = false;  // the end of the read clears it
  // This is called on every run. It renames the file first, so a product list that has arrived
  // since the last run can change which file is fetched.
  download_->Files = [this] {
    // The product list names the file: asked again while the server has not given it.
    Context().ServerLists.AskAgain();
    NameServerFile();
    return std::vector<TServerFile>{
        {ServerFileUrl(Profile().BaseUrl + ServerFolder, ServerFileName), LocalPrefix + ServerFileName,
         SessionFileVerdict}};
  };
  download_->Read = [this](const std::vector<TServerFileResult>& results) {
    // A transfer that failed brought nothing new: the last drawing stays, or, before one,
    // the last good copy is drawn.
    if (results.empty() || (!results.front().Ok() && copyDrawn_)) return;
    ReadAndDrawFromFile();
  };
  download_->ShowStatus = [this](const std::string& t) { SB->SetText(1, t); };
  download_->Blocked = [this] { return Closed(); };
  download_->RetryWhenBlocked = false;
}

bool TfraGIst10::ServerMode() const { return GraphRec.Style == VOLUME_PROFILE_10_SESSIONS; }

const TArrIstOggiIeri& TfraGIst10::Slot(int c) const { return Calc->Isto10[static_cast<std::size_t>(c)]; }

void TfraGIst10::ClearSlots() { Calc->ClearIsto10(); }
void TfraGIst10::CloseSlots() { Calc->CloseIsto10(); }
void TfraGIst10::AddStoredRow(const TBlockRT& row) { Calc->AddIstoRowG10(row); }
void TfraGIst10::AddTickRow(const TBlockRT& row) { Calc->AddTickRowG10(row); }
void TfraGIst10::AddLiveTrade(const TBlockRT& row) { Calc->AddLiveTickG10(row); }
bool TfraGIst10::SamePeriod(DateTime slotDate, DateTime time) const { return DateOf(slotDate) == DateOf(time); }

void TfraGIst10::ApplyViewSettings() {
  TfraGBase::ApplyViewSettings();
  FollowPopupSwitch();
  SetTitleColor(QColor(0, 128, 255));
  btnCandle->setProperty("Tag", GraphRec.Info.IstCandleTag);
  ApplyCandleMode();
}

// ---- draw ----

void TfraGIst10::DrawSessionMarks(int c, const TArrIstOggiIeri& s) {
  const auto k = static_cast<std::size_t>(c);
  // Opens are plotted at a tenth of the column's largest volume and closes at the largest volume,
  // so each sits at a fixed point along the volume axis. An open of 0 adds no point.
  if (form_.OpenCloseMarks) {
    const double cl1 = form_.FillZeroClose ? ShownClose(s.CL1, s.LastPrice) : s.CL1;
    const double cl2 = form_.FillZeroClose ? ShownClose(s.CL2, s.LastPrice) : s.CL2;
    QCPGraph* m1 = Marks1[k];
    m1->data()->clear();
    if (s.OP1 != 0) m1->addData(s.MaxVolume / 10, s.OP1);
    // The column being filled shows where the last trade stands instead of a close.
    if (c == Calc->IstoCurrent)
      m1->addData(s.LastVolume, s.LastPrice);
    else if (cl1 != 0)
      m1->addData(s.MaxVolume, cl1);
    QCPGraph* m2 = Marks2[k];
    m2->data()->clear();
    if (s.OP2 != 0) m2->addData(s.MaxVolume / 10, s.OP2);
    if (cl2 != 0) m2->addData(s.MaxVolume, cl2);
  } else {
    QCPGraph* g = PosSeries[k];
    g->data()->clear();
    g->addData(s.LastVolume, s.LastPrice);
  }
  DrawCandles(c, s);
}

void TfraGIst10::SetCandle(QCPFinancial* f, double key, double open, double high, double low, double close) {
  f->addData(key, open, high, low, close);
  const QColor color = CandleColor(close, open);
  f->setBrush(color);
  f->setBrushPositive(color);
  f->setBrushNegative(color);
}

void TfraGIst10::DrawCandles(int c, const TArrIstOggiIeri& s) {
  const auto k = static_cast<std::size_t>(c);
  // Now is passed through PeriodTime before the comparison. A period still open closes its candle
  // at the last trade, not at a stored close.
  const bool current = SamePeriod(s.Data, PeriodTime(Now(), 0));
  const double cl1 = form_.FillZeroClose ? ShownClose(s.CL1, s.LastPrice) : s.CL1;
  const double cl2 = form_.FillZeroClose ? ShownClose(s.CL2, s.LastPrice) : s.CL2;
  // Prezzi is read as ascending: its last element is the high and its first the low. Without
  // levels, the slot's High and Low are used instead.
  const double high = s.Prezzi.empty() ? s.High : s.Prezzi.back();
  const double low = s.Prezzi.empty() ? s.Low : s.Prezzi.front();
  SetCandle(CandlesT[k], s.MaxVolume / 5, s.OP1, high, low, current ? s.LastPrice : cl1);
  if (k < CandlesR.size()) SetCandle(CandlesR[k], s.MaxVolume / 2, s.OP2, high, low, current ? s.LastPrice : cl2);
}

// ---- load ----

void TfraGIst10::LoadHistory(const TRecSymbol& Symbol) {
  if (!ServerMode()) {
    TfraGIstBase::LoadHistory(Symbol);
    return;
  }
  ServerLoad();
  TfraGBase::LoadHistory(Symbol);
  if (!GraphRec.Info.PeakMonitor.Confirmed) SetColorScheme(1);
  // With copyDrawn_ false, even a failed first transfer draws the local copy of the new symbol's
  // file.
  copyDrawn_ = false;
  NameServerFile();
  pnl10Ist->hide();
  pnlRefresh->show();
  BitBtn1->show();
  InitColumns();
  LayoutColumns();
  download_->Timer()->setInterval(TServerDownload::FirstRunDelayMs);
  download_->Start();
}

void TfraGIst10::PlaceRefresh() {
  if (!pnlRefresh || !PanTest) return;
  pnlRefresh->move(PanTest->x() + PanTest->width() + 2,
                   PanTest->y() + PanTest->height() - pnlRefresh->height());
  pnlRefresh->raise();
}

void TfraGIst10::LayoutColumns() {
  TfraGIstBase::LayoutColumns();
  PlaceRefresh();
}

void TfraGIst10::NameServerFile() {
  std::string code;
  const std::string name = SessionFileName(*Context().ServerLists.AccProducts, LoadedSymbol().CodDB, code);
  // copyDrawn_ belongs to one file name. A new name means the next Read must draw, even after a
  // failed transfer.
  if (name != ServerFileName) copyDrawn_ = false;  // another file: its copy is not drawn yet
  ServerFileName = name;
  SymbolCode = code;
}

void TfraGIst10::ServerLoad() {
  // A new load: a run under way is dropped before the timer starts again.
  download_->Stop();
}

std::string TfraGIst10::SessionFileName(const std::vector<TNamedId>& products, const std::string& code,
                                        std::string& productCode) {
  productCode = code;
  for (const TNamedId& e : products) {
    // The first entry whose name, minus its last two characters, equals the code wins. For
    // example, code ABC and entry ABC01 give ABC01 plus the suffix. Entries shorter than two
    // characters are skipped.
    if (e.Name.size() >= 2 && e.Name.substr(0, e.Name.size() - 2) == code) {
      productCode = e.Name;
      return SafeFileName(e.Name + ServerSuffix);
    }
  }
  // When no entry matches, every '.' is dropped, so A.B.C gives ABC, and that also becomes the
  // product code.
  std::string plain;
  for (char ch : code)
    if (ch != '.') plain += ch;
  productCode = plain;
  return SafeFileName(plain + ServerSuffix);
}

double TfraGIst10::ServerStrToFloat(const std::string& text) {
  if (text.empty()) return 0;
  std::string t = text;
  for (char& ch : t)
    if (ch == ',') ch = '.';
  double v = 0;
  const char* first = t.data();
  const char* last = t.data() + t.size();
  // from_chars does not accept a leading '+', so one is stepped over: "+2,5" reads as 2.5. A '-'
  // sign is read by from_chars itself.
  if (*first == '+') ++first;
  const auto [end, ec] = std::from_chars(first, last, v, std::chars_format::general);
  // Whole field, a finite number: "nan", "inf" and "12x" do not read.
  if (ec != std::errc() || end != last || !std::isfinite(v))
    throw std::invalid_argument("'" + text + "' non è un numero valido");
  return v;
}

std::string TfraGIst10::SessionFileVerdict(const std::filesystem::path& Copy, const std::atomic<bool>&) {
  // The checks run in order and the first non-empty verdict is returned. An empty string accepts
  // the copy.
  if (std::string empty = EmptyVerdict(Copy); !empty.empty()) return empty;
  if (std::string cut = LineEndVerdict(Copy); !cut.empty()) return cut;
  const std::vector<std::string> lines = ReadTextLines(Copy);
  try {
    if (ParseSessionFile(lines).empty()) return NoValidLine;
  } catch (const std::exception&) {
    return BadLine;
  }
  // Its last two lines are the stamp and the header; a file cut at a line end ends in data.
  const std::size_t n = lines.size();
  // lines has at least three entries here, because a non-empty parse needs three lines, so n - 2
  // is in range.
  return SessionDataLine(lines[n - 1]) || SessionDataLine(lines[n - 2]) ? std::string(CutFile) : std::string();
}

bool TfraGIst10::DownloadBusy() const { return download_->Busy(); }

void TfraGIst10::DownloadAndReadFromHTTP() { download_->Refresh(); }

void TfraGIst10::BitBtn1Click() {
  // The list is refreshed before the download so that NameServerFile, called from the Files
  // callback, names the current file.
  Context().ServerLists.Refresh();  // the product list names the file
  // The slots stay as they are until a new file has been read whole.
  download_->Refresh();
}

void TfraGIst10::ReadAndDrawFromFile() {
  LoadPhase = 1;
  const std::filesystem::path local = DownloadPath(LocalPrefix + ServerFileName);
  std::error_code ec;
  if (!std::filesystem::exists(local, ec)) return;
  const std::vector<TServerRow> rows = ParseSessionFile(ReadTextLines(local));
  // This is set before the clear, so a later failed transfer keeps this drawing instead of reading
  // the file again.
  copyDrawn_ = true;
  // Lines added since the last read come back with the saved ones.
  SaveTrendLines();
  ClearChart();
  Calc->ClearIsto10();
  Calc->IstoCurrent = -1;
  // One record is reused for every row. CumVolume is set only by price rows, so between them it
  // keeps the last price row's volume.
  TBlockRT rec;
  rec.CodDB = SymbolCode;
  for (const TServerRow& r : rows) {
    rec.Time = r.Time;
    rec.Last = r.Last;
    if (r.Price) {
      rec.CumVolume = r.Vol;
      SendData(rec);
    } else {
      Calc->SetIstoOpenClose10(r.Op1, r.Op2, r.Cl1, r.Cl2);
    }
  }
  EndOfServerRead();
}

void TfraGIst10::EndOfServerRead() {
  Calc->CloseIsto10();
  // The status text is cleared here because the download leaves it in place (ClearStatusAtEnd is
  // false).
  SB->SetText(1, "");
  DisegnaGraficoDaStorico();
  UpdateInfoLabels();
  ShowInfoLabels();
  EnableOfflinePanel(true);
  RestoreTrendLines();
}

// ---- ten weeks ----

TfraGIst10Week::TfraGIst10Week(QWidget* owner, GStyle style, const TFrameContext& context)
    : TfraGIst10(owner, style, context, TForm{false, true, false}) {}

// Saturday (7) goes back five days and Wednesday (4) goes back two. Sunday (1) subtracts -1,
// moving one day forward. The fractional time part is kept.
DateTime TfraGIst10Week::MondayOfWeek(DateTime date) {
  // Sunday 1, Monday 2: a Sunday goes forward to the Monday after it.
  return date - (SundayFirstWeekday(SerialDay(date)) - 2);
}

void TfraGIst10Week::AddStoredRow(const TBlockRT& row) { Calc->AddIstoRowW10(row); }
void TfraGIst10Week::AddTickRow(const TBlockRT& row) { Calc->AddTickRowW10(row); }
void TfraGIst10Week::AddLiveTrade(const TBlockRT& row) { Calc->AddLiveTickW10(row); }
bool TfraGIst10Week::SamePeriod(DateTime slotDate, DateTime time) const {
  return calcdate::IsoWeek(slotDate) == calcdate::IsoWeek(time);
}
std::string TfraGIst10Week::ColumnTitleOf(const TArrIstOggiIeri& s) const {
  if (s.Empty) return "-----";
  return FormatDateTime("dd-mmm", DateOf(MondayOfWeek(s.Data)));
}

// ---- ten months ----

TfraGIst10Months::TfraGIst10Months(QWidget* owner, GStyle style, const TFrameContext& context)
    : TfraGIst10(owner, style, context, TForm{false, true, false}) {}

void TfraGIst10Months::AddStoredRow(const TBlockRT& row) { Calc->AddIstoRowM10(row); }
void TfraGIst10Months::AddTickRow(const TBlockRT& row) { Calc->AddTickRowM10(row); }
void TfraGIst10Months::AddLiveTrade(const TBlockRT& row) { Calc->AddLiveTickM10(row); }
bool TfraGIst10Months::SamePeriod(DateTime slotDate, DateTime time) const {
  return DecodeDateTime(slotDate).month == DecodeDateTime(time).month;
}
std::string TfraGIst10Months::ColumnTitleOf(const TArrIstOggiIeri& s) const {
  if (s.Empty) return "-----";
  return FormatDateTime("mm-yy", s.Data);
}

// ---- ten hours ----

TfraGIst10Hours::TfraGIst10Hours(QWidget* owner, GStyle style, const TFrameContext& context)
    : TfraGIst10(owner, style, context, TForm{true, false, true}) {
  for (int c = 0; c < ColumnCount(); ++c)
    CandlesT[static_cast<std::size_t>(c)]->setName("Candle" + QString::number(c + 1) + "h Triangolo");
  btnCandle->setIcon(QIcon());
}

void TfraGIst10Hours::LoadHistory(const TRecSymbol& Symbol) {
  TfraGBase::LoadHistory(Symbol);
  ReloadPending = false;
  if (!GraphRec.Info.PeakMonitor.Confirmed) SetColorScheme(1);
  SymbolCode = Symbol.CodDB;
  ClearSlots();
  Calc->IstoCurrent = -1;
  // One phase of stored trades: every row goes through the hour intake.
  LoadPhase = 2;
  HistoryRequest r;
  try {
    r = BaseHistoryRequest(HistoryFilter::None);
    r.order = HistoryOrder::DataId;
    StartLineReader(r);
  } catch (const std::exception& e) {
    HistoryFailed(e.what());
    return;
  }
  InitColumns();
  LayoutColumns();
}

// Stored quotes are not trades; live records are all trades.
void TfraGIst10Hours::AddStoredRow(const TBlockRT& row) { AddTickRow(row); }
void TfraGIst10Hours::AddTickRow(const TBlockRT& row) {
  // Only rows of Tipo 2 are filed; all other stored rows are dropped.
  if (row.Tipo == 2) Calc->AddTickH10(row);
}
void TfraGIst10Hours::AddLiveTrade(const TBlockRT& row) { Calc->AddTickH10(row); }

bool TfraGIst10Hours::SamePeriod(DateTime slotDate, DateTime time) const {
  // DateTime counts days, so multiplying by 24 gives hours. 10:05 and 10:55 of one day share a
  // column; 10:55 and 11:00 do not.
  return std::floor(slotDate * 24) == std::floor(time * 24);
}

std::string TfraGIst10Hours::ColumnTitleOf(const TArrIstOggiIeri& s) const {
  if (s.Empty) return "-----";
  return FormatDateTime(FmtDayHour, s.Data);
}

void TfraGIst10Hours::DrawCandles(int c, const TArrIstOggiIeri& s) {
  // The key places the candle on the volume axis: 30 past the largest volume when Eccomi() holds,
  // otherwise at half of it.
  const double key = Context().Eccomi() ? s.MaxVolume + 30 : s.MaxVolume / 2;
  const double high = s.Prezzi.empty() ? s.High : s.Prezzi.back();
  const double low = s.Prezzi.empty() ? s.Low : s.Prezzi.front();
  // A closed hour closes at its own last price; the engine is not written.
  const double close = c == ColumnCount() - 1 ? s.LastPrice : ShownClose(s.CL1, s.LastPrice);
  SetCandle(CandlesT[static_cast<std::size_t>(c)], key, s.OpenPrice, high, low, close);
}

void TfraGIst10Hours::ApplyCandleMode() {
  // Each call flips the visibility, so a click shows hidden candles and hides shown ones.
  for (QCPFinancial* f : CandlesT) f->setVisible(!f->visible());
  G->Repaint();
}

void TfraGIst10Hours::btnCandleClick() { ApplyCandleMode(); }

}  // namespace qv
