#pragma once
// What the two daily comparison charts share: their settings record, the load chain that
// reads the daily bars of one instrument after the other (the benchmark last) into the
// engine's comparison store and aligns them, the symbol picker, the period buttons, the
// legend marks, the live subscription of every listed code, the user trend lines that
// survive a change of period, and the ranking, statistic and data windows.
//
// One chain runs per frame: a new choice of instruments or a new load cancels the
// running reader and empties the store before the next chain starts.

#include <QPointer>
#include <qcustomplot.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "TMarkTexts.h"
#include "TfraGBase.h"

class QLabel;
class QMouseEvent;
class QProgressBar;
class QScrollBar;

namespace qv {

class TTrendColourIcons;
struct TPercDailySin;

// One saved user trend line: the day under its start, its start price and its change per
// day slot; Placed: put back on the chart (pending lines only).
struct TTrendLineInfo {
  DateTime date = 0;
  double y0 = 0;
  double incli = 0;
  bool Placed = false;
};

// The texts beside one plottable's points (the chart component's "marks"), in its pen's
// colour; the user may drag them.
class TPointMarks {
 public:
  void Add(QCPAbstractPlottable* owner, QCPAxis* keyAxis, QCPAxis* valueAxis, double x, double y,
           const std::string& text);
  void SetVisible(bool on) { texts_.SetVisible(on); }
  bool Visible() const { return texts_.Visible(); }
  void Clear() { texts_.Clear(); }
  int Count() const { return texts_.Count(); }
  std::string Text(int i) const;
  // The last mark follows a changed value.
  void MoveLast(double y);
  TMarkTexts& Texts() { return texts_; }

 private:
  TMarkTexts texts_;
};

// Day labels of the bottom axis: the label of slot i at whole keys, by the axis' own step.
class TDayLabelTicker;

class TfraGDailyComparison : public TfraGBase {
  Q_OBJECT

 public:
  static constexpr const char* LoadingSymbolText = "Lettura storico in corso titolo : ";
  static constexpr const char* LoadingBenchmarkText = "Lettura storico in corso Benchmark : ";
  static constexpr const char* BenchmarkSuffix = "@B";
  static constexpr std::uint8_t FirstColourToolIndex = 7;  // 7..10 white, red, light blue, violet
  static constexpr TColor TrendWhite = 0xFFFFFF, TrendRed = 0x0000FF, TrendBlue = 0xF0CAA6, TrendViolet = 0xFF00FF;

  explicit TfraGDailyComparison(QWidget* owner, GStyle style, const TFrameContext& context);
  ~TfraGDailyComparison() override;

  // ================= components =================
  QScrollBar* SBG;
  QProgressBar* ProgBar;
  QLabel* lstTitoli;
  QLabel* ImgLegOff;
  QLabel* ImgLegOn;
  // The period pictures by Tag: Image4, Image5, Image6, Image7, Image9, Image10, Image11
  // and, in the synoptic, Image13.
  std::vector<QLabel*> PeriodImages;
  QLabel* Image12;
  QLabel* ImgUnlock;
  QLabel* ImgLock;
  QLabel* Image8;
  QLabel* Image3;
  QLabel* Image1;
  QLabel* Image2;
  TColorLineTool* ChartTool6;  // 5
  TCursorTool* ChartTool7;     // 6
  std::array<TTrendLineTool*, 4> ColourTools{};  // 7..10

  // ================= fields =================
  std::string LoadCode;
  TColor TrendLineColour = TrendWhite;
  TDailyPercInfo DailyInfo;
  std::int32_t SymbolIndex = 0;
  bool LoadingBenchmark = false;
  bool Busy = false;
  std::string DateFormat = "dd/mm";
  bool PeriodChanged = false;
  std::vector<TTrendLineInfo> SavedTrendLines;
  std::vector<TTrendLineInfo> PendingTrendLines;
  std::string SymbolListText;
  TChart* MouseChart = nullptr;  // the chart under a right or middle press
  bool CursorOnDemand = false;
  std::string DataWindowNames;

  // ================= load chain =================
  void LoadHistory(const TRecSymbol& Symbol) override;
  void StartLoad();
  void LoadNextSymbol();
  void BuildSymbolList();
  void SendData(const TBlockRT& Row) override;
  void SendDataDone() override;
  void SendDataError(const std::string& Text) override;
  void DispatchBidAsk(TBlockBA) override {}
  void DispatchOfflineData(TBlockRT) override {}
  void SubscribeRealtime() override;
  void SaveSettings() override;
  void UnsubscribeRealtime() override;

  // ================= header buttons =================
  void lstTitoliClick();
  void CommonPeriodImagesClick(QObject* Sender);
  void ImgLegOffClick(QObject* Sender);
  // The colour pictures' row, "pnlTrendLines", and a colour chosen by its picture (0
  // white, 1 red, 2 light blue, 3 violet; -1 the chosen one's own picture).
  QWidget* TrendColourPanel() const;
  void ImgTrendColorsClick(int Colour);
  void ImgUnlockClick();
  void Image8Click(QObject* Sender);
  // The new start of a period button's Tag from the end date.
  static DateTime PeriodStart(std::int32_t Tag, DateTime DateTo);
  // The month-wise step of the calendar (as IncMonth: the day clamped to the month's end).
  static DateTime IncMonth(DateTime t, int Months);

  // ================= engine store =================
  const std::vector<TPercDailySin>& Entries() const;
  // The last aligned index of entry 0; -1 without entries or days.
  int LastAligned() const;
  void GetVisibleRange(TVisibleRange& R) override;

  // ================= trend lines =================
  void TrendLineCommand(std::int32_t Tag) override;
  void RedrawTrendLines() override;
  void SaveTrendLines() override;
  void RestoreTrendLines() override;
  void SavePeriodTrendLines();
  void PlacePeriodTrendLines();
  // The slot of day `date` among entry 0's aligned days, searched from the last one down;
  // -1 when none matches.
  int FindDaySlot(DateTime date) const;
  // The saved form of the drawing tool's lines (X0 <> X1, start on an aligned day).
  std::vector<TTrendLineInfo> CollectTrendLines() const;

  // ================= windows =================
  // The ranking ("Sort data"): left and right texts over every entry, by the change at
  // the last aligned day, highest first (Descending) or lowest first.
  static std::pair<std::string, std::string> RankingTexts(const std::vector<TPercDailySin>& Entries,
                                                          bool Descending, const std::string& PriceFormat);
  void ShowRanking(bool Descending, int ExtraLines);
  void ShowStatisticTable();
  // The data window's values text of aligned day p.
  std::string DayValuesText(int p) const;

  // ================= mouse =================
  void GMouseDown(QMouseEvent* Event);
  void GMouseMove(QMouseEvent* Event);
  void GMouseUp(QMouseEvent* Event);

 protected:
  // The start of a request; tests record it.
  virtual void StartSymbolRead(const HistoryRequest& Request);
  // The symbol picker of the frame's style.
  void PickSymbols(std::function<void(bool)> Done);
  // What each chart does differently.
  virtual bool RecomputeStartAfterPick() const = 0;
  virtual void PrepareSeries() {}
  virtual void ClearSeriesForLoad() = 0;
  virtual void CompleteLoad() = 0;
  virtual void AfterLoadStep() {}
  virtual bool SavesPeriodTrendLines() const = 0;
  // New lines of the drawing tool move to the tool of their colour.
  virtual bool MovesNewLines() const = 0;
  virtual int DataWindowLines() const = 0;
  // The marks the legend button shows or hides.
  virtual void SetLegendMarks(bool On) = 0;
  // The axis the user lines and the mouse read values on.
  virtual QCPAxis* ValueAxis() const = 0;
  // Shows the picker's window caption.
  void ShowCaption();
  void SetProgress(int Position, bool Visible);
  // Cancels a running chain and empties the store.
  void ResetChain();
  void AddTrendLine(TTrendLineTool& Tool, int Slot, double Y0, double Incli);
  bool eventFilter(QObject* watched, QEvent* event) override;
  QLabel* HeaderImage(const char* Name, const QString& Letter, const QColor& Fill, bool Visible, int Tag = 0);
  // The bottom axis over the slots First..Last, ending at 98 % of the plot so that the
  // last candle stands whole; Twin (the marks' axis) gets the same range.
  void SetDayAxis(double First, double Last, QCPAxis* Twin = nullptr);
  TDayLabelTicker* Ticker = nullptr;

 private:
  // The last slot SetDayAxis put at the axis' end; none while the axis ends where it was set.
  std::optional<double> dayAxisLast_;
  void CreateHeader();
  int headerX_ = 100;
  std::unique_ptr<TTrendColourIcons> trendColours_;
};

// The day label format of a drawing over `days` aligned days.
std::string DayLabelFormat(int lastIndex);

// A day label ticker for the bottom axis: labels[i] under slot i.
class TDayLabelTicker : public QCPAxisTicker {
 public:
  void SetLabels(std::vector<QString> Labels) { labels_ = std::move(Labels); }

 protected:
  QString getTickLabel(double tick, const QLocale& locale, QChar formatChar, int precision) override;
  double getTickStep(const QCPRange& range) override;

 private:
  std::vector<QString> labels_;
};

}  // namespace qv
