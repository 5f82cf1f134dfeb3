/*
 * Tests the shell's report widgets, all on one process-wide QApplication. It covers the status
 * panel message that fades from its kind's colour to the button face, the rich log's stamped and
 * coloured lines with the log window's line bound, and the main window's status panels. It also
 * checks how status text reaches the trace before and after that window exists, how it arrives
 * from a worker thread, the open-form lookup by class name, and the single box that reports a
 * failed trace write. Each test's SetUp makes sure the application exists, then applies the
 * temporary app path's defaults, and Trace() reads the file that qv::TraceFilePath names.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>

#include <filesystem>
#include <memory>
#include <regex>
#include <thread>

#include "ColorRef.h"
#include "Forms.h"
#include "RichLog.h"
#include "TReportTargets.h"
#include "TStatusMessage.h"
#include "TraceFailureBox.h"
#include "TfrmLogs.h"
#include "TfrmMain.h"
#include "core/TempAppPath.h"
#include "util/Reports.h"
#include "util/Trace.h"
#include "support/TimeBudget.h"

using qvtest::TempAppPath;

namespace {

// Creates the application on the first call only; argc and argv are static because QApplication
// keeps referring to them for as long as it lives.
QApplication& App() {
  static int argc = 1;
  static char name[] = "report_widgets_test";
  static char* argv[] = {name, nullptr};
  // Never destroyed: Qt's own globals may be gone by the time statics are torn down.
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// Turns the label's Window palette colour back into the colour reference the qv constants use, so
// panel grounds compare directly with clLime, clRed and the rest.
std::uint32_t PanelColor(const QLabel* label) { return qv::RefFromColor(label->palette().color(QPalette::Window)); }

class Widgets : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    dir_.SetDefaults();
  }
  // Reads the whole trace file, so tests can search it for lines written by ShowStatusMessage and
  // WriteTrace; those lines carry a leading space and end in a newline.
  std::string Trace() const { return TempAppPath::ReadFile(qv::TraceFilePath()); }
  TempAppPath dir_;
};

using StatusFade = Widgets;

// Show with kind 2 paints lime at step 0. Each step i from 1 to StatusFadeSteps-1 paints
// BlendColors(lime, button face, i, 0, StatusFadeSteps). The final step clears instead: if
// StatusFadeSteps were 20, steps 1 to 19 blend and the 20th puts the button face back, empties the
// text and returns the step to 0.
TEST_F(StatusFade, FadesInTwentyStepsThenClears) {
  QLabel panel;
  qv::TStatusMessage msg(&panel);
  msg.Show(2, "Profilo salvato");
  EXPECT_EQ(panel.text(), "Profilo salvato");
  EXPECT_EQ(PanelColor(&panel), qv::clLime);
  EXPECT_TRUE(msg.Fading());
  std::uint32_t previous = PanelColor(&panel);
  // Starts at 1 because Show leaves the step at 0; the last step is checked after the loop, since
  // it clears rather than blends.
  for (int i = 1; i < qv::StatusFadeSteps; ++i) {
    msg.FadeStep();
    EXPECT_EQ(msg.Step(), i);
    EXPECT_EQ(PanelColor(&panel), qv::BlendColors(qv::clLime, qv::clBtnFace, i, 0, qv::StatusFadeSteps));
    // Every blended shade must differ from the one before, so a fade stuck on one colour fails
    // here.
    EXPECT_NE(PanelColor(&panel), previous);
    previous = PanelColor(&panel);
    EXPECT_EQ(panel.text(), "Profilo salvato");
  }
  msg.FadeStep();
  EXPECT_EQ(PanelColor(&panel), qv::ResolveColor(qv::clBtnFace));
  EXPECT_EQ(panel.text(), "");
  EXPECT_EQ(msg.Step(), 0);
  EXPECT_FALSE(msg.Fading());
}

// Once a lime fade is ten steps in, a kind-0 message starts over at red and step 0. The next step
// blends from red, not from where the lime fade had got to. A kind-1 message then paints yellow at
// once.
TEST_F(StatusFade, ANewMessageRestartsFromItsOwnColour) {
  QLabel panel;
  qv::TStatusMessage msg(&panel);
  msg.Show(2, "ok");
  for (int i = 0; i < 10; ++i) msg.FadeStep();  // 1.5 s later
  msg.Show(0, "errore");
  EXPECT_EQ(PanelColor(&panel), qv::clRed);
  EXPECT_EQ(panel.text(), "errore");
  EXPECT_EQ(msg.Step(), 0);
  EXPECT_EQ(msg.MessageColor(), qv::clRed);
  msg.FadeStep();
  EXPECT_EQ(PanelColor(&panel), qv::BlendColors(qv::clRed, qv::clBtnFace, 1, 0, qv::StatusFadeSteps));
  msg.Show(1, "attenzione");
  EXPECT_EQ(PanelColor(&panel), qv::clYellow);
}

// Kind 5 carries no colour of its own, so Show keeps the text, the panel colour and the message
// colour. It does not reset the step either, so the fade continues from 5.
TEST_F(StatusFade, AnOtherKindOnlyRestartsTheTimer) {
  QLabel panel;
  qv::TStatusMessage msg(&panel);
  msg.Show(2, "ok");
  for (int i = 0; i < 5; ++i) msg.FadeStep();
  const std::uint32_t colour = PanelColor(&panel);
  msg.Show(5, "ignored");
  EXPECT_EQ(panel.text(), "ok");
  EXPECT_EQ(msg.MessageColor(), qv::clLime);
  EXPECT_EQ(PanelColor(&panel), colour);
  EXPECT_EQ(msg.Step(), 5);
  EXPECT_TRUE(msg.Fading());
  msg.FadeStep();
  EXPECT_EQ(msg.Step(), 6);  // the fade goes on from its current step
}

// Runs on the real timer with a shown panel. The clear may come no sooner than StatusFadeSteps
// times FadeIntervalMs, less 50 ms of slack, and must come within the 5.5 s budget.
TEST_F(StatusFade, TheTimerClearsTheMessageAfterThreeSeconds) {
  QLabel panel;
  panel.show();
  qv::TStatusMessage msg(&panel);
  QElapsedTimer clock;
  clock.start();
  msg.Show(0, "Errore");
  ASSERT_TRUE(QTest::qWaitFor([&] { return panel.text().isEmpty(); }, static_cast<int>(qvtest::BudgetMs(6000))));
  const qint64 ms = clock.elapsed();
  EXPECT_GE(ms, qv::StatusFadeSteps * qv::TStatusMessage::FadeIntervalMs - 50);
  EXPECT_LT(ms, qvtest::BudgetMs(5500));
  EXPECT_FALSE(msg.Fading());
  EXPECT_EQ(PanelColor(&panel), qv::ResolveColor(qv::clBtnFace));
}

// The panel is destroyed during the fade. The remaining steps must still run to the end and reset
// the step, and a later Show must start a fresh fade in the new kind's colour.
TEST_F(StatusFade, APanelThatIsGoneIsSkipped) {
  auto panel = std::make_unique<QLabel>();
  qv::TStatusMessage msg(panel.get());
  msg.Show(0, "x");
  panel.reset();
  for (int i = 0; i < qv::StatusFadeSteps; ++i) msg.FadeStep();
  EXPECT_FALSE(msg.Fading()) << "the fade ended";
  EXPECT_EQ(msg.Step(), 0);
  msg.Show(1, "y");
  EXPECT_EQ(msg.MessageColor(), qv::clYellow);
  EXPECT_TRUE(msg.Fading());
}

using RichLogTest = Widgets;

TEST_F(RichLogTest, LinesAreStampedColouredAndScrolled) {
  QTextEdit edit;
  edit.resize(300, 80);
  edit.show();
  struct Case {
    int kind;
    std::uint32_t colour;
    bool bold;
  };
  // Kinds 0 to 3 map to red bold, lime, white and yellow. Four stamped lines, thirty more and one
  // plain line give the 35 blocks asserted below.
  const Case cases[] = {{0, qv::clRed, true}, {1, qv::clLime, false}, {2, qv::clWhite, false}, {3, qv::clYellow, false}};
  for (const auto& c : cases) qv::AddRich(c.kind, &edit, "riga " + std::to_string(c.kind));
  // Thirty extra lines are more than the 80-pixel-high edit can show, so its scroll bar gets a
  // range.
  for (int i = 0; i < 30; ++i) qv::AddRich(1, &edit, "altra");
  // The newest stamped line is in view: the bar sits at its end.
  QApplication::processEvents();
  QScrollBar* bar = edit.verticalScrollBar();
  EXPECT_GT(bar->maximum(), 0);
  EXPECT_EQ(bar->value(), bar->maximum());
  // The scroll position before the plain line, which the plain line must leave as it is.
  const int before = bar->value();
  qv::AddRichPlain(2, &edit, "senza ora", false);
  QApplication::processEvents();
  EXPECT_EQ(bar->value(), before);  // a plain line without scroll leaves the view alone
  EXPECT_GT(bar->maximum(), before);
  QTextDocument* doc = edit.document();
  ASSERT_EQ(doc->blockCount(), 35);
  // The stamp is three dot-separated pairs of digits, a dot, three digits, then a bar in front of
  // the text.
  const std::regex stamped(R"(\d\d\.\d\d\.\d\d\.\d{3}\|riga \d)");
  for (int i = 0; i < 4; ++i) {
    const QTextBlock block = doc->findBlockByNumber(i);
    EXPECT_TRUE(std::regex_match(block.text().toStdString(), stamped)) << block.text().toStdString();
    // The first fragment of the block carries the colour and weight chosen for its kind.
    const QTextCharFormat fmt = block.begin().fragment().charFormat();
    EXPECT_EQ(qv::RefFromColor(fmt.foreground().color()), cases[i].colour) << i;
    EXPECT_EQ(fmt.fontWeight() == QFont::Bold, cases[i].bold) << i;
  }
  EXPECT_EQ(doc->findBlockByNumber(34).text(), "senza ora");
  qv::AddRich(0, nullptr, "nessun controllo");  // no control: nothing happens
}

// Kind 7 has no look of its own, so the line sets no foreground property and is not bold.
TEST_F(RichLogTest, AnotherKindKeepsTheDefaultLook) {
  QTextEdit edit;
  qv::AddRichPlain(7, &edit, "neutra", true);
  const QTextCharFormat fmt = edit.document()->firstBlock().begin().fragment().charFormat();
  EXPECT_FALSE(fmt.hasProperty(QTextFormat::ForegroundBrush));
  EXPECT_NE(fmt.fontWeight(), QFont::Bold);
}

// The log window drops its oldest lines past its bound, many at a time.
TEST_F(RichLogTest, TheLogWindowKeepsTheNewestLines) {
  // Writes MaxLines+1500 lines and runs the event loop every 100 lines. Because trimming removes
  // up to TrimLines lines at a time, the kept count may fall anywhere between MaxLines-TrimLines
  // and MaxLines.
  qv::TfrmLogs logs;
  constexpr int kLines = qv::TfrmLogs::MaxLines + 1500;
  for (int i = 0; i < kLines; ++i) {
    qv::AddRich(i % 4, logs.RichEdit(), "riga " + std::to_string(i));
    // The window's own event loop runs between bursts of lines.
    if (i % 100 == 99) QApplication::processEvents();
  }
  QApplication::processEvents();
  QTextDocument* doc = logs.RichEdit()->document();
  EXPECT_LE(doc->blockCount(), qv::TfrmLogs::MaxLines);
  EXPECT_GE(doc->blockCount(), qv::TfrmLogs::MaxLines - qv::TfrmLogs::TrimLines);
  // Lines are numbered from 0, so the first kept line's number is lines written minus lines kept.
  // For example, with 6500 written and 4800 kept, the first kept line is "riga 1700".
  EXPECT_TRUE(doc->firstBlock().text().endsWith("|riga " + QString::number(kLines - doc->blockCount())));
  EXPECT_TRUE(doc->lastBlock().text().endsWith("|riga " + QString::number(kLines - 1)));
  // The first line kept still has its own colour.
  const int firstKind = (kLines - doc->blockCount()) % 4;
  const std::uint32_t colours[] = {qv::clRed, qv::clLime, qv::clWhite, qv::clYellow};
  EXPECT_EQ(qv::RefFromColor(doc->firstBlock().begin().fragment().charFormat().foreground().color()),
            colours[firstKind]);
}

using MainWindow = Widgets;

// frmLogs points at the local log window, so AddRich without a control appends to it. Before show,
// a status message reaches only the trace and the panel stays empty; after show it goes to the
// panels; after the window is destroyed it goes to the trace again.
TEST_F(MainWindow, RegistersItsPanelsAndTheLogWhenFirstShown) {
  qv::TfrmLogs logs;
  qv::frmLogs = &logs;
  auto main = std::make_unique<qv::TfrmMain>();
  // The test reads panels 1 and 3, so it needs at least four.
  ASSERT_GE(qv::TfrmMain::StatusPanelCount, 4);
  ASSERT_NE(main->MdiArea(), nullptr);
  qv::ShowStatusMessage(0, "prima della finestra");
  EXPECT_EQ(main->StatusPanel(1)->text(), "");
  EXPECT_NE(Trace().find(" prima della finestra\n"), std::string::npos);

  main->show();
  qv::ShowStatusMessage(0, "Errore eliminazione directory: x");
  EXPECT_EQ(main->StatusPanel(qv::TfrmMain::MessagePanelIndex)->text(), "Errore eliminazione directory: x");
  EXPECT_EQ(PanelColor(main->StatusPanel(1)), qv::clRed);
  qv::SetConnectionState(qv::clLime, "IB Connesso");
  EXPECT_EQ(main->StatusPanel(qv::TfrmMain::ConnectionPanelIndex)->text(), "IB Connesso");
  EXPECT_EQ(PanelColor(main->StatusPanel(3)), qv::clLime);
  qv::AddRich(1, " [OK] Apertura Database...");
  EXPECT_TRUE(logs.RichEdit()->toPlainText().endsWith("| [OK] Apertura Database..."));

  // From a worker thread the call waits for the GUI thread.
  std::thread([] { qv::ShowStatusMessage(1, "dal thread"); }).join();
  // Right after join the panel still holds the old text; the worker's message lands only once
  // qWaitFor runs the GUI loop.
  EXPECT_NE(main->StatusPanel(1)->text(), "dal thread");
  ASSERT_TRUE(QTest::qWaitFor([&] { return main->StatusPanel(1)->text() == "dal thread"; }, static_cast<int>(qvtest::BudgetMs(3000))));
  EXPECT_EQ(PanelColor(main->StatusPanel(1)), qv::clYellow);

  // Once the window is gone, the text goes back to the trace.
  main.reset();
  qv::ShowStatusMessage(0, "dopo la finestra");
  EXPECT_NE(Trace().find(" dopo la finestra\n"), std::string::npos);
  // Cleared so later tests cannot reach this test's destroyed log window through the global.
  qv::frmLogs = nullptr;
}

// The class name must match exactly, including case. A widget placed in the MDI area counts, and
// so does its QMdiSubWindow. Deleting the sub-window also deletes the child it owns, so the lookup
// for TfrmLogs fails afterwards.
TEST_F(MainWindow, IsFormOpenFindsTopLevelAndMdiWindowsByExactClass) {
  EXPECT_FALSE(qv::IsFormOpen("TfrmMain"));
  auto main = std::make_unique<qv::TfrmMain>();
  EXPECT_TRUE(qv::IsFormOpen("TfrmMain"));
  EXPECT_FALSE(qv::IsFormOpen("tfrmmain"));
  EXPECT_FALSE(qv::IsFormOpen("TfrmLogs"));
  auto* child = new qv::TfrmLogs();  // any class will do inside the MDI area
  QMdiSubWindow* sub = main->MdiArea()->addSubWindow(child);
  EXPECT_TRUE(qv::IsFormOpen("TfrmLogs"));
  EXPECT_TRUE(qv::IsFormOpen("QMdiSubWindow"));
  delete sub;
  EXPECT_FALSE(qv::IsFormOpen("TfrmLogs"));
  main.reset();
  EXPECT_FALSE(qv::IsFormOpen("TfrmMain"));
}

// Replacing the trace file with a directory makes writes fail. Two failures, one of them from a
// worker thread, must show exactly one visible non-modal box naming the file. Once the directory
// is removed, the next line is written again. Stderr is captured and thrown away so the failure
// output stays out of the test log.
TEST_F(Widgets, FailedTraceWritesShowOneMessageBoxAndTheNextLineIsWritten) {
  qv::InstallTraceFailureBox();
  const std::string file = qv::TraceFilePath();
  std::filesystem::remove(file);
  std::filesystem::create_directory(file);
  testing::internal::CaptureStderr();
  qv::WriteTrace("lost line");
  std::thread([] { qv::WriteTrace("lost from a worker"); }).join();
  testing::internal::GetCapturedStderr();
  std::filesystem::remove(file);
  qv::WriteTrace("next line");
  QCoreApplication::processEvents();
  std::vector<QMessageBox*> boxes;
  // Counts only message boxes that are top-level and visible.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) boxes.push_back(box);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_FALSE(boxes[0]->isModal());
  EXPECT_TRUE(boxes[0]->text().contains(QString::fromStdString(file)));
  // What failed and what it means, not only the system's words.
  EXPECT_TRUE(boxes[0]->text().startsWith("Il file di traccia non può essere scritto:\n")) << boxes[0]->text().toStdString();
  EXPECT_TRUE(boxes[0]->text().contains("vanno perse")) << boxes[0]->text().toStdString();
  // After the box is removed and the loop runs, no message box of any kind may remain at top
  // level.
  qv::RemoveTraceFailureBox();
  QCoreApplication::processEvents();
  for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_EQ(qobject_cast<QMessageBox*>(w), nullptr);
  EXPECT_NE(Trace().find(" next line\n"), std::string::npos);
}

}  // namespace
