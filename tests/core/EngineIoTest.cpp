// What core reads and writes for the engine: a window's alarm rows from WindowsInfo.txt,
// and the export files written inside their folder under a safe name.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "TempAppPath.h"
#include "engineio/ChartAlarmsFile.h"
#include "engineio/TEngineFileExport.h"
#include "util/Ini.h"
#include "util/Reports.h"

using qvtest::TempAppPath;
namespace fs = std::filesystem;

namespace {

// Builds a QCoreApplication once and keeps it for the whole run; argc and argv are static because
// Qt keeps referring to them while the application object lives.
QCoreApplication& App() {
  static int argc = 1;
  static char name[] = "engine_io_test";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* app = new QCoreApplication(argc, argv);
  return *app;
}

// Parses ini text straight from memory, so the alarm reader is tested without a file.
qv::IniFile Ini(const std::string& text) {
  qv::IniFile ini;
  ini.Parse(text);
  return ini;
}

TEST(ChartAlarmsFileTest, ReadsEveryKeyOfEachRowWithItsDefault) {
  const qv::IniFile ini = Ini(
      "[Altro]\r\nAlarmsCount=1\r\nAlarmSerie0=1\r\n"
      "[Grafico_FIB_1]\r\nLeft=10\r\nAlarmsCount=3\r\n"
      "AlarmSerie0=0\r\nAlarmType0=1\r\nAlarmValue0=150.5\r\nAlarmSound0=C:\\Suoni\\acc.wav\r\n"
      "AlarmReloadSound0=20\r\nAlarmEnable0=1\r\n"
      "AlarmSerie1=1\r\nAlarmType1=0\r\nAlarmValue1=0,3\r\n"  // a comma decimal from another locale
      "alarmserie2=x\r\nALARMTYPE2=2\r\nAlarmValue2=abc\r\nAlarmReloadSound2=\r\nAlarmEnable2=0\r\n");
  // The section is found whatever its case, "grafico_fib_1" reading [Grafico_FIB_1], and the keys
  // of row 2 match in lower and upper case alike; the [Altro] rows are not read.
  const auto rows = qv::ReadChartAlarms(ini, "grafico_fib_1");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].Serie, 0);
  EXPECT_EQ(rows[0].AlarmType, 1);
  EXPECT_EQ(rows[0].Value, 150.5);
  EXPECT_EQ(rows[0].Sound, "C:\\Suoni\\acc.wav");
  EXPECT_EQ(rows[0].ReloadPercent, 20);
  EXPECT_TRUE(rows[0].Enabled);

  EXPECT_EQ(rows[1].Serie, 1);
  EXPECT_EQ(rows[1].AlarmType, 0);
  EXPECT_DOUBLE_EQ(rows[1].Value, 0.3);
  EXPECT_EQ(rows[1].Sound, "");
  EXPECT_EQ(rows[1].ReloadPercent, 10);  // defaults of the missing keys
  EXPECT_FALSE(rows[1].Enabled);

  EXPECT_EQ(rows[2].Serie, 4);  // no number: the default, a row that is skipped
  EXPECT_EQ(rows[2].AlarmType, 2);
  // "abc" is no number, so the value falls to 0, and an empty AlarmReloadSound2 falls to 10 like a
  // missing key.
  EXPECT_EQ(rows[2].Value, 0);
  EXPECT_EQ(rows[2].ReloadPercent, 10);
}

TEST(ChartAlarmsFileTest, NoKeyNoSectionOrNoCountGiveNoAlarms) {
  // A has rows but no count, B a negative count, C a count that is no number; an empty window name
  // and an absent section Z are the other two ways to get nothing.
  const qv::IniFile ini = Ini("[A]\r\nAlarmSerie0=1\r\n[B]\r\nAlarmsCount=-4\r\n[C]\r\nAlarmsCount=due\r\n");
  EXPECT_TRUE(qv::ReadChartAlarms(ini, "").empty());
  EXPECT_TRUE(qv::ReadChartAlarms(ini, "Z").empty());
  EXPECT_TRUE(qv::ReadChartAlarms(ini, "A").empty());
  EXPECT_TRUE(qv::ReadChartAlarms(ini, "B").empty());
  EXPECT_TRUE(qv::ReadChartAlarms(ini, "C").empty());
}

TEST(ChartAlarmsFileTest, ADamagedCountIsBounded) {
  // Two billion rows are asked for; the reader stops at 1000, each row filled with its defaults.
  const auto rows = qv::ReadChartAlarms(Ini("[W]\r\nAlarmsCount=2000000000\r\n"), "W");
  EXPECT_EQ(rows.size(), 1000u);
}

TEST(ChartAlarmsFileTest, AMissingFileGivesNoAlarms) {
  TempAppPath dir;
  // The folder itself does not exist, which still gives an empty list rather than an error.
  EXPECT_TRUE(qv::ReadChartAlarms((dir.Root() / "none" / "WindowsInfo.txt").string(), "W").empty());
  TempAppPath::WriteFile(dir.Root() / "WindowsInfo.txt", "[W]\r\nAlarmsCount=1\r\nAlarmSerie0=3\r\n");
  const auto rows = qv::ReadChartAlarms((dir.Root() / "WindowsInfo.txt").string(), "W");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].Serie, 3);
}

// Alarms are written only into a file that a read then takes whole: a new window's section
// in a file of as many sections as a read takes is refused, the file left as it was.
TEST(ChartAlarmsFileTest, AWriteThatAReadWouldRefuseIsNotMade) {
  TempAppPath dir;
  const std::string file = (dir.Root() / "WindowsInfo.txt").string();
  std::string text;
  for (std::size_t i = 0; i < qv::MaxLayoutSections; ++i) text += "[W" + std::to_string(i) + "]\r\nType=0\r\n";
  TempAppPath::WriteFile(file, text);
  qv::TAlarmSetting a;
  a.Serie = 0;
  a.AlarmType = 1;
  // Rewriting the rows of W0 adds no section, so it is allowed and reads back as one row.
  EXPECT_NO_THROW(qv::WriteChartAlarms(file, "W0", {a}));
  EXPECT_EQ(qv::ReadChartAlarms(file, "W0").size(), 1u);
  const std::string full = TempAppPath::ReadFile(file);
  try {
    qv::WriteChartAlarms(file, "Nuova", {a});
    ADD_FAILURE() << "written";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), file + ": più di 400 sezioni, non scritto");
  }
  EXPECT_EQ(TempAppPath::ReadFile(file), full);
}

// Report sink that keeps each status message with its kind and drops log lines and connection
// states.
class StatusSink : public qv::IReportSink {
 public:
  void StatusMessage(int kind, const std::string& text) override { Status.push_back({kind, text}); }
  void LogLine(int, const std::string&, bool, bool) override {}
  void ConnectionState(std::uint32_t, const std::string&) override {}
  std::vector<std::pair<int, std::string>> Status;
};

// Lists the names directly inside a folder in the order the directory iterator gives them, which
// is why callers compare a single name or a count.
std::vector<std::string> FilesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  return names;
}

TEST(EngineFileExportTest, RewritesTheWholeFileInsideItsFolder) {
  TempAppPath dir;
  const fs::path folder = dir.Root() / "QVDownload";
  fs::create_directories(folder);
  qv::TEngineFileExport files(folder);
  files.RewriteFile("MMFIB.txt", "09.05.07|1|2|3|4|5\r\n");
  // Written again by its full path, the same file is replaced, so the second content wins.
  files.RewriteFile((folder / "MMFIB.txt").string(), "09.05.08|1|2|3|4|5\r\n");  // the frame's full path
  EXPECT_EQ(TempAppPath::ReadFile(folder / "MMFIB.txt"), "09.05.08|1|2|3|4|5\r\n");
  EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"MMFIB.txt"});  // no temporary left behind
}

TEST(EngineFileExportTest, NamesFromOutsideStayInTheFolder) {
  TempAppPath dir;
  const fs::path folder = dir.Root() / "QVDownload";
  fs::create_directories(folder);
  qv::TEngineFileExport files(folder);
  struct Case {
    std::string Name;
    std::string Written;  // empty: refused
  };
  // A blank, * and ? in a name, and a leading dot, become underscores; a name with a separator, a
  // path into a sub-folder or out of the folder, and an empty name are refused.
  const Case cases[] = {
      {"MMES Z6.txt", "MMES_Z6.txt"},
      {"MM*FIB?.txt", "MM_FIB_.txt"},
      {".hidden", "_hidden"},
      {"../MMFIB.txt", ""},
      {"..\\..\\MMFIB.txt", ""},
      {(dir.Root() / "MMFIB.txt").string(), ""},
      {(folder / "sub" / "MMFIB.txt").string(), ""},
      {(folder / ".." / "MMFIB.txt").string(), ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    if (c.Written.empty()) {
      EXPECT_THROW(files.RewriteFile(c.Name, "x"), std::runtime_error);
    } else {
      files.RewriteFile(c.Name, "x");
      EXPECT_TRUE(fs::exists(folder / c.Written));
    }
  }
  EXPECT_FALSE(fs::exists(dir.Root() / "MMFIB.txt"));
  // Three cases are written, each under its own name, and no refused case left a file in the
  // folder or beside it.
  EXPECT_EQ(FilesIn(folder).size(), 3u);
}

TEST(EngineFileExportTest, AWriteThatFailsIsAnErrorAndShownInRed) {
  App();
  TempAppPath dir;
  // The folder is never created, so the write fails and throws.
  qv::TEngineFileExport files(dir.Root() / "missing-folder");
  EXPECT_THROW(files.RewriteFile("MMFIB.txt", "x"), std::runtime_error);
  StatusSink sink;
  // The sink is global: ShowError reaches the test only through it, and the test expects kind 0
  // with the text unchanged.
  qv::SetReportSink(&sink);
  files.ShowError("EsportaMM30 cannot write");
  ASSERT_EQ(sink.Status.size(), 1u);
  EXPECT_EQ(sink.Status[0].first, 0);
  EXPECT_EQ(sink.Status[0].second, "EsportaMM30 cannot write");
}

}  // namespace
