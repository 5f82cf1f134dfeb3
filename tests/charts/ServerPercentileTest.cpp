// The percentile chart against the scripted analysis server: the file's lines as a table
// (used, skipped, stopping the reading: such a file is refused, its reader keeps what
// came before), the MIN/GAP study, the value panels, the view window with and without
// the lock, the panes' split, the study boxes' keys, and the answers that bring nothing
// (drawing kept, the window answering, the next run one period later).

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QLocale>
#include <QScrollBar>
#include <QSlider>
#include <QTimer>
#include <qcustomplot.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>

#include "ServerTestKit.h"
#include "support/TestFiles.h"
#include "TestFrameContext.h"
#include "TChart.h"
#include "TColouredLine.h"
#include "TFrameStatusBar.h"
#include "THorizontalLineTool.h"
#include "TTrendLineTool.h"
#include "TfraGPercentili.h"
#include "dispatch/SelectedGraph.h"
#include "util/DateTimeSerial.h"
#include "support/TestFiles.h"
#include "support/TimeBudget.h"

namespace {

using qv::TColouredLine;
using qv::TfraGPercentili;
using qvtest::HttpRoute;
using Fault = HttpRoute::Fault;

// A line of minute m (10:00 + m) on 12/12/2026.
std::string Line(int m, const std::string& price, int p80 = 50, int acc = 20) {
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "12/12/2026|%02d:%02d", 10 + m / 60, m % 60);
  return std::string(stamp) + "|" + price + "|40|45|" + std::to_string(p80) + "|55|" + std::to_string(acc) + "\r\n";
}

// n lines, prices 5000 + i, "80 Sessioni" flat (no study mark).
std::string FileOf(int n) {
  std::string t;
  for (int i = 0; i < n; ++i) t += Line(i, std::to_string(5000 + i), 50, i % 30);
  return t;
}

class Percentile : public qvtest::ServerTest {
 protected:
  qvtest::DotDecimalLocale locale_;

  TfraGPercentili* Open(const std::string& code = "FDAX") {
    frame_.reset(qv::CreateFrame<TfraGPercentili>(nullptr, qv::PERCENTILI, qvtest::TestContext()));
    qv::TSelectedGraph request;
    request.Style = qv::PERCENTILI;
    frame_->SetSelectedGraph(request);
    qv::TRecSymbol s;
    s.CodDB = code;
    qvtest::AwaitRun(*frame_->Download(), [&] { frame_->LoadHistory(s); });
    return frame_.get();
  }
  void Reload(TfraGPercentili& f) { qvtest::AwaitRun(*f.Download(), [&] { f.BitBtn1Click(); }); }
  void Serve(const std::string& body) { http_.Serve(Path, {.body = body}); }

  static std::vector<double> Keys(const TColouredLine& s) {
    std::vector<double> k;
    for (int p = 0; p < s.Count(); ++p) k.push_back(s.KeyAt(p));
    return k;
  }
  static std::vector<int> Counts(const TfraGPercentili& f) {
    std::vector<int> n;
    for (auto* s : f.Series) n.push_back(s->Count());
    return n;
  }
  static void SaysUnreadable(const TfraGPercentili& f) { qvtest::ExpectUnreadableSince(f, *f.stStale); }
  // What the frame's reader makes of body as a copy on disk.
  static qv::TPercentReading ReadingOf(const std::string& body) {
    WriteLocal("lettura_acc30.txt", body);
    const std::atomic<bool> cancelled{false};
    return qv::ReadPercentFile(Local("lettura_acc30.txt"), qv::TPercentSettings(), "T", cancelled);
  }
  static std::vector<int> Counts(const qv::TPercentReading& r) {
    std::vector<int> n;
    for (const auto& k : r.Keys) n.push_back(static_cast<int>(k.size()));
    return n;
  }
  static std::vector<QString> Captions(const TfraGPercentili& f) {
    std::vector<QString> c;
    for (auto* p : f.ValuePanels) c.push_back(p->text());
    return c;
  }
  // Positions of s that carry a colour of their own.
  static std::vector<int> Coloured(const TColouredLine& s) {
    std::vector<int> p;
    for (int i = 0; i < s.Count(); ++i)
      if (s.PointColour(i) != TColouredLine::NoColour) p.push_back(i);
    return p;
  }

  static constexpr const char* Path = "/Analisi1minuto/FDAX_acc30.txt";
  std::unique_ptr<TfraGPercentili> frame_;
};

// Line 1 of a three-line file in each form: used (a point in every series and a label at
// X 1), skipped (no point, no label), or the reading stops there.
TEST_F(Percentile, ReadingTheFileLineByLine) {
  struct Case {
    const char* name;
    std::string line;
    double price;               // the price read; 0: the line is skipped
    std::vector<int> counts;    // points per series when the reading stops
    std::string message;        // the error when it stops
    std::vector<double> fields = {40, 45, 50, 55, 20};
  };
  const std::vector<Case> cases = {
      {"DecimalComma", Line(1, "5000,5"), 5000.5, {}, ""},
      {"DecimalPoint", Line(1, "5000.5"), 5000.5, {}, ""},
      {"HeaderLine", "Data|Ora|Prezzo|Acc30\r\n", 0, {}, ""},
      {"SevenFields", "12/12/2026|10:01|5001|40|45|50|55\r\n", 0, {}, ""},
      // A blank splits a value: eight fields, the later ones moved up by one.
      {"BlankInsideAField", "12/12/2026|10:01|5001|40|45|5 0|55\r\n", 5001, {}, "", {40, 45, 5, 0, 55}},
      {"PriceZero", Line(1, "0"), 0, {}, ""},
      {"PriceNegative", Line(1, "-3"), 0, {}, ""},
      {"PriceEmpty", Line(1, ""), 0, {}, ""},
      {"Letters", Line(1, "abc"), 0, {1, 1, 1, 1, 1, 1}, "'abc' is not a valid floating point value"},
      {"BadDate", "32/12/2026|10:01|5001|40|45|50|55|20\r\n", 0, {2, 1, 1, 1, 1, 1},
       "'32/12/2026 10:01' is not a valid date and time"},
      {"NotAWholeNumber", "12/12/2026|10:01|5001|40|45|5.5|55|20\r\n", 0, {2, 2, 2, 1, 1, 1},
       "'5.5' is not a valid integer value"},
  };
  for (const QLocale& locale : {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::Italian, QLocale::Italy)}) {
    QLocale::setDefault(locale);
    Serve(FileOf(3));
    auto* f = Open();
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " " + locale.name().toStdString());
      const std::string body = Line(0, "5000") + c.line + Line(2, "5002");
      if (!c.message.empty()) {
        // Refused: the drawing before stays; the reader keeps what came before the failure.
        Serve(FileOf(4));
        Reload(*f);
        Serve(body);
        Reload(*f);
        EXPECT_EQ(Counts(*f), (std::vector<int>{4, 4, 4, 4, 4, 4}));
        SaysUnreadable(*f);
        const qv::TPercentReading read = ReadingOf(body);
        EXPECT_EQ(read.Error, c.message);
        EXPECT_EQ(Counts(read), c.counts) << "what came before the failure stays";
        continue;
      }
      Serve(body);
      Reload(*f);
      EXPECT_EQ(f->StatusBar()->Text(1), TfraGPercentili::DataOkText);
      EXPECT_EQ(f->PointLabel(0), "12/12 10.00");
      EXPECT_EQ(f->PointLabel(2), "12/12 10.02");
      if (c.price == 0) {
        EXPECT_EQ(Keys(*f->Series1), (std::vector<double>{0, 2}));
        EXPECT_EQ(f->PointLabel(1), "");
        continue;
      }
      ASSERT_EQ(Keys(*f->Series1), (std::vector<double>{0, 1, 2}));
      EXPECT_DOUBLE_EQ(f->Series1->ValueAt(1), c.price);
      EXPECT_EQ(f->PointLabel(1), "12/12 10.01");
      for (int k = 1; k < TfraGPercentili::SeriesCount; ++k) {
        ASSERT_EQ(Keys(*f->Series[static_cast<std::size_t>(k)]), (std::vector<double>{0, 1, 2})) << k;
        EXPECT_DOUBLE_EQ(f->Series[static_cast<std::size_t>(k)]->ValueAt(1), c.fields[static_cast<std::size_t>(k - 1)]) << k;
      }
    }
  }
}

TEST_F(Percentile, StudyMarksAsATable) {
  struct Case {
    const char* name;
    std::vector<double> values;
    int min, gap;
    std::vector<int> marks;
  };
  const std::vector<Case> cases = {
      {"RiseOf11MarksTheNextPoint", {50, 50, 50, 61, 50}, 3, 10, {4}},
      {"RiseOfExactly10", {50, 50, 50, 60, 50}, 3, 10, {}},
      {"TheLastPointHasNoNext", {50, 50, 50, 50, 61}, 3, 10, {}},
      {"EachPointAgainstTheLowestOfItsWindow", {10, 50, 50, 50, 61, 50}, 3, 10, {4, 5}},
      {"TheWindowSlides", {10, 60, 60, 60, 65, 60}, 3, 10, {4}},
      {"Min0", {0, 50, 100, 0}, 0, 10, {}},
      {"MinBeyondTheSeries", {50, 61, 90}, 5, 10, {}},
      {"EveryRise", {0, 20, 40, 60, 0}, 1, 10, {2, 3, 4}},
  };
  for (const Case& c : cases) EXPECT_EQ(qv::StudyMarks(c.values, c.min, c.gap), c.marks) << c.name;
}

TEST_F(Percentile, TheStudyColoursTheThreeSeriesAndTheBoxesTakeEffectOnTheNextLoad) {
  std::string body;
  const int p80[] = {50, 50, 50, 61, 50, 50};
  for (int i = 0; i < 6; ++i) body += Line(i, std::to_string(5000 + i), p80[i]);
  Serve(body);
  auto* f = Open();
  f->edtMinute->setText("3");
  Reload(*f);
  EXPECT_EQ(Coloured(*f->Series1), (std::vector<int>{4}));
  EXPECT_EQ(Coloured(*f->SpezzataGialla), (std::vector<int>{4}));
  EXPECT_EQ(Coloured(*f->Series3), (std::vector<int>{4}));
  EXPECT_EQ(Coloured(*f->SpezzataRossa), (std::vector<int>{}));
  EXPECT_EQ(f->Series1->PointColour(4), 0x00FFFFu);
  EXPECT_EQ(f->SpezzataGialla->PointColour(4), 0xFFFF00u);
  EXPECT_EQ(f->Series3->PointColour(4), 0x00FFFFu);
  // GAP 11: the rise is no longer above it; each load starts from a cleared chart.
  f->edtValue->setText("11");
  Reload(*f);
  EXPECT_EQ(Coloured(*f->Series1), (std::vector<int>{}));
  f->edtValue->setText("10");
  f->chkEnableStudies->setChecked(false);
  Reload(*f);
  EXPECT_EQ(Coloured(*f->Series1), (std::vector<int>{}));
  f->chkEnableStudies->setChecked(true);
  Reload(*f);
  ASSERT_EQ(Coloured(*f->Series1), (std::vector<int>{4}));
  // A box cleared: the error status, nothing fetched or changed, the reload goes on.
  const int hits = http_.Hits(Path);
  f->edtMinute->setText("");
  Reload(*f);
  EXPECT_EQ(f->StatusBar()->Text(1), std::string(TfraGPercentili::ReadErrorText) + "'' is not a valid integer value");
  EXPECT_EQ(http_.Hits(Path), hits);
  EXPECT_EQ(Coloured(*f->Series1), (std::vector<int>{4}));
  EXPECT_EQ(f->Series1->Count(), 6);
  EXPECT_TRUE(f->TmrReloadChart->isActive());
  EXPECT_EQ(f->TmrReloadChart->interval(), TfraGPercentili::PeriodMs);
  EXPECT_TRUE(f->Chart()->AutoRepaint());
}

TEST_F(Percentile, ValuePanelsFromTheLastPointAndTheLastLine) {
  Serve("");
  auto* f = Open();
  EXPECT_EQ(Captions(*f), (std::vector<QString>{"0", "1", "2", "3", "4", "5", "6"})) << "each panel its number";
  EXPECT_EQ(f->ValuePanels[5]->palette().color(QPalette::WindowText), QColor(Qt::white));
  // The last line is skipped (too few fields) but still gives the time.
  Serve(Line(0, "5000") + Line(1, "5000,25", 61, -7) + "12/12/2026|10:02\r\n");
  Reload(*f);
  EXPECT_EQ(f->StatusBar()->Text(1), TfraGPercentili::DataOkText);
  EXPECT_EQ(Captions(*f), (std::vector<QString>{"5000.25", "40", "45", "61", "55", "-7", "10:02"}));
  EXPECT_EQ(f->ValuePanels[5]->palette().color(QPalette::WindowText), QColor(255, 0, 0));
  EXPECT_EQ(f->ValuePanels[6]->palette().color(QPalette::WindowText), QColor(Qt::white));
  EXPECT_EQ(f->ValuePanels[0]->palette().color(QPalette::WindowText), QColor(0, 255, 0));
  EXPECT_EQ(f->ValuePanels[3]->palette().color(QPalette::WindowText), QColor(0xFF, 0x80, 0xFF));
  // A price wider than its panel's 50 pixels is read whole: the panel grows.
  Serve(Line(0, "14780.25") + "12/12/2026|10:02\r\n");
  Reload(*f);
  f->resize(700, 400);
  f->show();
  qvtest::Pump(std::chrono::milliseconds(50));
  QLabel* price = f->ValuePanels[0];
  EXPECT_EQ(price->text(), "14780.25");
  EXPECT_GE(price->contentsRect().width(), price->fontMetrics().horizontalAdvance(price->text()));
  EXPECT_EQ(f->ValuePanels[1]->width(), 30) << "short values keep the panel's own width";
  // A last line of one field: its reader writes pnl0 .. pnl5, then stops; refused, the
  // panels stay.
  const std::vector<QString> before = Captions(*f);
  Serve(Line(0, "4999") + "fine\r\n");
  Reload(*f);
  EXPECT_EQ(Captions(*f), before);
  SaysUnreadable(*f);
  const qv::TPercentReading read = ReadingOf(Line(0, "4999") + "fine\r\n");
  EXPECT_EQ(read.Error, "List index out of bounds (1)");
  EXPECT_EQ(read.PanelsSet, 6);
  EXPECT_EQ(read.Panels[0], "4999");
  // No used line at all: refused, the drawing and the panels stay.
  Serve("Data|Ora\r\n" + Line(1, "0"));
  Reload(*f);
  EXPECT_EQ(Captions(*f), before);
  EXPECT_EQ(f->Series1->Count(), 1);
  SaysUnreadable(*f);
  EXPECT_EQ(f->pnlPercentili->findChildren<QLabel*>().size(), 7u) << "panels are built once";
}

TEST_F(Percentile, TheViewFollowsTheFileUnlessLocked) {
  Serve(FileOf(300));
  auto* f = Open();
  ASSERT_EQ(f->VisibleCount(), 200);
  EXPECT_EQ(f->AxBottom->range(), QCPRange(99, 300)) << "ends one beyond the last line";
  EXPECT_EQ(f->ScrollBar()->value(), 300);
  EXPECT_EQ(f->ScrollBar()->minimum(), 200);
  // The price axis holds the prices shown (positions 100 .. 299) and a margin.
  EXPECT_LT(f->AxRight->range().lower, 5100);
  EXPECT_GT(f->AxRight->range().lower, 5090);
  EXPECT_GT(f->AxRight->range().upper, 5299);
  EXPECT_LT(f->AxRight->range().upper, 5310);
  EXPECT_EQ(f->PercentileAxis->range(), QCPRange(0, 100));
  // The scroll bar moves the window.
  f->ScrollBar()->setValue(250);
  EXPECT_EQ(f->AxBottom->range(), QCPRange(49, 250));
  // Locked: a longer file keeps the user's window.
  f->ImgUnlockClick();
  ASSERT_TRUE(f->Locked());
  Serve(FileOf(320));
  Reload(*f);
  EXPECT_EQ(f->AxBottom->range(), QCPRange(49, 250));
  EXPECT_EQ(f->ScrollBar()->maximum(), 300);
  // Unlocked again: the next load goes to the end.
  f->ImgUnlockClick();
  ASSERT_FALSE(f->Locked());
  Reload(*f);
  EXPECT_EQ(f->AxBottom->range(), QCPRange(119, 320));
  EXPECT_EQ(f->ScrollBar()->maximum(), 320);
  // A short file (another day's: the beginning of the copy shown would be a cut one): the
  // window starts before the first line.
  std::string other;
  for (int i = 0; i < 20; ++i) other += Line(i, std::to_string(6000 + i));
  Serve(other);
  Reload(*f);
  EXPECT_EQ(f->AxBottom->range(), QCPRange(-1, 20));
}

TEST_F(Percentile, SetVisiblePointsShowsTheLastPointsOfTheChartsCount) {
  Serve(FileOf(300));
  auto* f = Open();
  f->Chart()->Tag = 50;
  f->Rescale();
  EXPECT_EQ(f->AxBottom->range(), QCPRange(249, 298));
  EXPECT_GT(f->AxRight->range().lower, 5240);
  EXPECT_LT(f->AxRight->range().lower, 5249);
  EXPECT_GT(f->AxRight->range().upper, 5298);
  // One point: the axes stay sound and hold it.
  Serve(Line(0, "5000"));
  Reload(*f);
  ASSERT_EQ(f->Series1->Count(), 1);
  f->Rescale();
  EXPECT_LT(f->AxBottom->range().lower, f->AxBottom->range().upper);
  EXPECT_LT(f->AxRight->range().lower, 5000);
  EXPECT_GT(f->AxRight->range().upper, 5000);
  // A file whose reading stops at its first line is refused: nothing moves.
  const QCPRange before = f->AxBottom->range();
  Serve(Line(0, "abc"));
  Reload(*f);
  ASSERT_EQ(f->Series1->Count(), 1);
  f->Rescale();
  EXPECT_EQ(f->AxBottom->range(), before);
}

TEST_F(Percentile, TheTrackBarSplitsThePanes) {
  Serve(FileOf(10));
  auto* f = Open();
  f->resize(600, 900);
  f->show();
  qvtest::Pump(std::chrono::milliseconds(50));
  struct Case {
    int position, priceEnd, lowerStart;
  };
  for (const Case c : {Case{50, 48, 52}, Case{70, 68, 72}, Case{20, 18, 22}}) {
    SCOPED_TRACE(c.position);
    f->TrackGraph->setValue(c.position);
    EXPECT_EQ(f->PriceEndPercent(), c.priceEnd);
    EXPECT_EQ(f->LowerStartPercent(), c.lowerStart);
    f->Chart()->replot();
    const double height = f->LowerRect->outerRect().bottom() - f->PriceRect->outerRect().top();
    EXPECT_NEAR(100.0 * (f->PriceRect->outerRect().bottom() - f->PriceRect->outerRect().top()) / height, c.priceEnd, 1.5);
    EXPECT_NEAR(100.0 * (f->LowerRect->outerRect().top() - f->PriceRect->outerRect().top()) / height, c.lowerStart, 1.5);
  }
  EXPECT_EQ(f->PercentileAxis->axisRect(), f->LowerRect);
  EXPECT_EQ(f->AxLeft->axisRect(), f->LowerRect);
  EXPECT_EQ(f->AxRight->axisRect(), f->PriceRect);
  EXPECT_EQ(f->ChartTool18->Value(), 27);
  for (auto* t : {f->ChartTool19, f->ChartTool20, f->ChartTool21, f->ChartTool22, f->ChartTool23}) {
    EXPECT_EQ(t->Value(), 100);
    EXPECT_EQ(t->Item()->positions().front()->valueAxis(), f->PercentileAxis);
  }
  EXPECT_FALSE(f->Series2->visible()) << "filled but not drawn";
  EXPECT_EQ(f->Series2->Count(), 10);
}

TEST_F(Percentile, TheStudyBoxesTakeDigitsAndBackspaceOnly) {
  Serve(FileOf(3));
  auto* f = Open();
  struct Key {
    Qt::Key key;
    const char* text;
    const char* after;
  };
  const std::vector<Key> keys = {
      {Qt::Key_5, "5", "105"}, {Qt::Key_A, "a", "105"},         {Qt::Key_Minus, "-", "105"},
      {Qt::Key_Comma, ",", "105"}, {Qt::Key_Space, " ", "105"}, {Qt::Key_Backspace, "\b", "10"},
      {Qt::Key_0, "0", "100"},
  };
  for (QLineEdit* edit : {f->edtMinute, f->edtValue}) {
    edit->setText("10");
    edit->setFocus();
    edit->end(false);
    for (const Key& k : keys) {
      QKeyEvent press(QEvent::KeyPress, k.key, Qt::NoModifier, QString::fromLatin1(k.text));
      QApplication::sendEvent(edit, &press);
      EXPECT_EQ(edit->text().toStdString(), k.after) << edit->objectName().toStdString() << " " << k.text;
    }
  }
  char c = 'x';
  f->edtMinuteKeyPress(f->edtMinute, c);
  EXPECT_EQ(c, 0);
  c = '7';
  f->edtMinuteKeyPress(f->edtMinute, c);
  EXPECT_EQ(c, '7');
}

// Answers that bring no reading: the chart and the panels stay, the status keeps the
// loading text, the next run comes one period after this one.
TEST_F(Percentile, BadAnswersKeepTheDrawingAndTheSchedule) {
  struct Case {
    const char* name;
    HttpRoute route;
    bool refused = false;  // came whole, its reader refused it
  };
  const std::vector<Case> cases = {
      {"NotFound", {.status = 404}},
      {"EmptyBody", {.body = ""}, true},
      {"Dropped", {.fault = Fault::Drop}},
      {"Truncated", {.body = FileOf(30), .fault = Fault::ShortBody}},
      {"Huge", {.generatedBytes = 4 << 20}},
      {"TimeOut", {.body = FileOf(3), .fault = Fault::StallInBody}},
      {"ErrorPage", {.body = "<html><body>Errore interno</body></html>\r\n"}, true},
      {"Binary", {.body = std::string("GIF89a\0\x01|\xff\r\x00|||", 16)}, true},
  };
  Serve(FileOf(5));
  auto* f = Open();
  const std::vector<QString> shown = Captions(*f);
  ASSERT_EQ(shown.back(), "10:04");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    http_.Serve(Path, c.route);
    qvtest::LongestPause pause;
    Reload(*f);
    EXPECT_LT(pause.Ms(), qvtest::BudgetMs(300)) << "the window kept answering";
    EXPECT_EQ(Counts(*f), (std::vector<int>{5, 5, 5, 5, 5, 5}));
    EXPECT_EQ(Captions(*f), shown);
    EXPECT_EQ(f->StatusBar()->Text(1), TfraGPercentili::ServerLoadingText);
    if (c.refused) SaysUnreadable(*f);
    EXPECT_TRUE(f->TmrReloadChart->isActive());
    EXPECT_EQ(f->TmrReloadChart->interval(), TfraGPercentili::PeriodMs);
    EXPECT_TRUE(f->Chart()->AutoRepaint()) << "every run ends with the chart repainting";
  }
  // The server down, on a shortened period: the next run comes one period after the end
  // of a timed one, and again nothing changes.
  qv::CurProfile.BaseUrl = "http://127.0.0.1:1/";
  f->Download()->PeriodMs = 400;
  qvtest::AwaitRun(*f->Download(), [&] { f->TmrReloadChartTimer(); });
  const auto ended = std::chrono::steady_clock::now();
  int runs = 0;
  auto c = QObject::connect(f->Download(), &qv::TServerDownload::RunFinished, [&](bool) { ++runs; });
  ASSERT_TRUE(qvtest::WaitFor([&] { return runs == 1; }, 5000));
  QObject::disconnect(c);
  EXPECT_GE(std::chrono::steady_clock::now() - ended, std::chrono::milliseconds(380));
  EXPECT_EQ(Counts(*f), (std::vector<int>{5, 5, 5, 5, 5, 5}));
  EXPECT_EQ(Captions(*f), shown);
  EXPECT_EQ(f->StatusBar()->Text(1), TfraGPercentili::ServerLoadingText);
}

// The copy read stays: a later answer that is its beginning (the file cut on the server at a
// line end) is refused, one that grew is taken.
TEST_F(Percentile, AnEmptyAnswerIsRefusedAndTheReadCopyStaysToJudgeTheNext) {
  Serve("");
  auto* f = Open();
  EXPECT_FALSE(std::filesystem::exists(Local("FDAX_acc30.txt")));
  EXPECT_EQ(f->stStale->text().toStdString(), "Nessun dato dal server (file non leggibile)");
  EXPECT_EQ(f->StatusBar()->Text(1), TfraGPercentili::ServerLoadingText);
  EXPECT_TRUE(f->TmrReloadChart->isActive());
  Serve(FileOf(4));
  Reload(*f);
  EXPECT_EQ(qvtest::ReadFile(Local("FDAX_acc30.txt").string()), FileOf(4)) << "the local copy stays once read";
  EXPECT_EQ(f->Series1->Count(), 4);
  Serve(FileOf(2));
  Reload(*f);
  EXPECT_EQ(f->Series1->Count(), 4) << "the beginning of the copy shown is a cut file";
  SaysUnreadable(*f);
  EXPECT_EQ(qvtest::ReadFile(Local("FDAX_acc30.txt").string()), FileOf(4));
  Serve(FileOf(5));
  Reload(*f);
  EXPECT_EQ(f->Series1->Count(), 5);
  EXPECT_FALSE(f->Download()->Stale());
}

TEST_F(Percentile, TheSymbolCodeLosesItsDotsAndIsEncodedInTheAddressAndMadeSafeOnDisk) {
  http_.Serve("/Analisi1minuto/FDAX%2F%2Fx%20y_acc30.txt", {.body = FileOf(2)});
  auto* f = Open("FD.AX/../x y");
  EXPECT_EQ(f->SymbolCode(), "FDAX//x y");
  EXPECT_EQ(f->PercentLocalName(), "FDAX__x_y_acc30.txt");
  EXPECT_EQ(http_.Requests(), (std::vector<std::string>{"GET /Analisi1minuto/FDAX%2F%2Fx%20y_acc30.txt"}));
}

TEST_F(Percentile, TrendLinesAreDatedByTheirStartPointsLabel) {
  Serve(FileOf(5));
  auto* f = Open();
  const int year = qv::DecodeDateTime(qv::Now()).year;
  f->TrendLineTool()->AddLine(f->AxBottom, f->AxRight, {1.7, 5001}, {3.7, 5011});
  f->TrendLineTool()->AddLine(f->AxBottom, f->AxRight, {-2, 5003}, {3, 5010});   // no label there
  f->TrendLineTool()->AddLine(f->AxBottom, f->AxRight, {2, 5004}, {2, 5010});    // vertical: no slope, not kept
  f->SaveTrendLines();
  ASSERT_EQ(f->TrendLines().size(), 2u);
  EXPECT_DOUBLE_EQ(f->TrendLines()[0].date, qv::EncodeDateTime(year, 12, 12, 10, 1, 0, 0));
  EXPECT_DOUBLE_EQ(f->TrendLines()[0].y0, 5001);
  EXPECT_DOUBLE_EQ(f->TrendLines()[0].incli, 5);
  EXPECT_EQ(f->TrendLines()[1].date, 0);
  EXPECT_EQ(f->TrendLines()[1].incli, 0);
  EXPECT_DOUBLE_EQ(f->TrendLines()[1].y0, 5003);
  // The read-out: the label of X and the value in the frame's price format.
  f->SetPriceFormat("0.00");
  EXPECT_EQ(f->CursorReadout(3.9, 55.5), "12/12 10.03 - 55.50");
  EXPECT_EQ(f->MouseSeries(), f->SpezzataGialla);
  f->SetCursorMode(5);  // the cursor off
  EXPECT_EQ(f->CursorReadout(3.9, 55.5), "") << "the read-out switched off";
}

// A level click reads the price of the point under the mouse and draws its line in the
// price pane; lines skipped in the file leave gaps the redraw does not end at.
TEST_F(Percentile, LevelClicksStandAtThePriceInThePricePane) {
  std::string body = FileOf(20) + "Data|Ora\r\n";
  Serve(body);
  auto* f = Open();
  EXPECT_EQ(f->LastPointIndex(), 19);
  f->resize(800, 600);
  f->show();
  qvtest::Pump(std::chrono::milliseconds(50));
  f->Chart()->replot();
  f->ImgAccOFFClick(true);
  const QPointF at(f->AxBottom->coordToPixel(12.7), f->PriceRect->center().y());
  QMouseEvent release(QEvent::MouseButtonRelease, at, f->Chart()->mapToGlobal(at), Qt::RightButton, Qt::NoButton,
                      Qt::NoModifier);
  f->GMouseUp(&release);
  qv::TTrendLineTool* tool = f->DrawingTool(f->LevelToolIndex());
  ASSERT_EQ(tool->Count(), 1);
  EXPECT_EQ(tool->Start(0), QPointF(12, 5012));
  EXPECT_EQ(tool->End(0), QPointF(612, 5012));
  EXPECT_EQ(tool->Line(0)->start->valueAxis(), f->AxRight);
}

// What a user sees: the marked point's segment in the study's yellow in the price pane.
TEST_F(Percentile, TheStudyMarkShowsInThePricePane) {
  std::string body;
  const int p80[] = {50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 80, 50, 50};
  for (int i = 0; i < 14; ++i) body += Line(i, std::to_string(5000 + (i % 2) * 10), p80[i], 10);
  Serve(body);
  auto* f = Open();
  ASSERT_EQ(Coloured(*f->Series1), (std::vector<int>{12}));
  f->Chart()->resize(600, 500);
  f->Chart()->replot();
  const QImage shown = f->Chart()->toPixmap(600, 500).toImage();
  int yellow = 0;
  for (int y = 0; y < shown.height() / 2; ++y)
    for (int x = 0; x < shown.width(); ++x) yellow += shown.pixelColor(x, y) == QColor(255, 255, 0) ? 1 : 0;
  EXPECT_GT(yellow, 20);
  f->chkEnableStudies->setChecked(false);
  Reload(*f);
  f->Chart()->replot();
  const QImage plain = f->Chart()->toPixmap(600, 500).toImage();
  yellow = 0;
  for (int y = 0; y < plain.height() / 2; ++y)
    for (int x = 0; x < plain.width(); ++x) yellow += plain.pixelColor(x, y) == QColor(255, 255, 0) ? 1 : 0;
  EXPECT_EQ(yellow, 0);
}

}  // namespace
