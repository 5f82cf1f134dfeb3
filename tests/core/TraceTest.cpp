/*
 * Checks the trace log: its file name, built from the open time and program mode, the "Start
 * Trace" first line, and whole lines under eight writing threads. It also checks that writing goes
 * on after a failed write, with a single report to the failure handler, and that a removed folder
 * is recreated. The guarded and quietly wrappers are tested around calls that throw. The fixture
 * points TraceDir at a fresh temporary folder in client mode without opening the trace, so each
 * test calls OpenTrace itself, and the folder is removed when the fixture ends.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "TempAppPath.h"
#include "app/Globals.h"
#include "util/DateTimeSerial.h"
#include "util/Trace.h"

using qvtest::TempAppPath;

namespace {

// A trailing newline adds no empty line, and a last line without a newline still counts.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

class TraceTest : public ::testing::Test {
 protected:
  // Opening is left to each test so that one of them can first make the folder impossible to
  // create.
  void SetUp() override { dir_.TraceHere(/*open*/ false); }
  TempAppPath dir_;
};

TEST_F(TraceTest, FileIsNamedFromTheTimeAndStartsWithStartTrace) {
  qv::OpenTrace();
  const std::filesystem::path file = qv::TraceFilePath();
  EXPECT_EQ(file.parent_path(), std::filesystem::path(qv::TraceDir));
  // The name is "QVClient" followed by year, month, day, hour, minute, second and millisecond,
  // each without leading zeros.
  EXPECT_TRUE(std::regex_match(file.filename().string(),
                               std::regex(R"(QVClient\d{4}_([1-9]|1[0-2])_([1-9]|[12]\d|3[01])_(\d|1\d|2[0-3])_)"
                                          R"((\d|[1-5]\d)_(\d|[1-5]\d)_(\d|[1-9]\d{1,2})\.log)")))
      << file;
  const auto lines = Lines(TempAppPath::ReadFile(file));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d Start Trace)"))) << lines[0];

  // In Recorder mode the file is named QVServer; the mode is then put back to Client.
  qv::ProgramMode = qv::TProgramMode::Recorder;
  qv::OpenTrace();
  EXPECT_EQ(std::filesystem::path(qv::TraceFilePath()).filename().string().rfind("QVServer", 0), 0u);
  qv::ProgramMode = qv::TProgramMode::Client;
}

TEST(TraceFileName, PlainNumbersWithoutLeadingZeros) {
  const double t = qv::EncodeDateTime(2024, 3, 7, 9, 5, 2, 41);
  // The second argument picks the prefix: 0 gives QVServer, while 1 and 2 give QVClient.
  EXPECT_EQ(qv::TraceFileName(t, 1), "QVClient2024_3_7_9_5_2_41.log");
  EXPECT_EQ(qv::TraceFileName(t, 0), "QVServer2024_3_7_9_5_2_41.log");
  EXPECT_EQ(qv::TraceFileName(qv::EncodeDateTime(2025, 12, 31, 23, 59, 59, 999), 2),
            "QVClient2025_12_31_23_59_59_999.log");
}

TEST_F(TraceTest, OpenTraceThrowsWhenTheFolderCannotBeMade) {
  // A plain file named blocker stands where a folder is needed, so QVTrace cannot be created under
  // it.
  TempAppPath::WriteFile(dir_.Root() / "blocker", "x");
  qv::TraceDir = (dir_.Root() / "blocker" / "QVTrace").string();
  EXPECT_THROW(qv::OpenTrace(), std::exception);
}

TEST_F(TraceTest, LinesFromEightThreadsStayWhole) {
  qv::OpenTrace();
  // There are 8 threads of 400 lines each, so 3201 lines are expected with Start Trace. The pads
  // run from 50 to 141 letters, so any interleaving inside a line would break the pattern.
  constexpr int kThreads = 8, kLines = 400;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      const std::string pad(50 + t * 13, static_cast<char>('a' + t));
      for (int i = 0; i < kLines; ++i) qv::WriteTrace("T" + std::to_string(t) + " #" + std::to_string(i) + " " + pad);
    });
  }
  for (auto& th : threads) th.join();
  const auto lines = Lines(TempAppPath::ReadFile(qv::TraceFilePath()));
  ASSERT_EQ(lines.size(), 1u + kThreads * kLines);
  const std::regex shape(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d T(\d) #(\d+) ([a-h]+))");
  std::set<std::pair<int, int>> seen;
  std::vector<int> lastOfThread(kThreads, -1);
  // Index 0 is the Start Trace line and is skipped.
  for (size_t i = 1; i < lines.size(); ++i) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[i], m, shape)) << lines[i];
    const int t = std::stoi(m[1]);
    const int n = std::stoi(m[2]);
    EXPECT_EQ(m[3].str(), std::string(50 + t * 13, static_cast<char>('a' + t)));
    EXPECT_GT(n, lastOfThread[t]);  // each thread's lines keep their order
    lastOfThread[t] = n;
    seen.insert({t, n});
  }
  // Each thread and number pair appears exactly once, so no line was lost or doubled.
  EXPECT_EQ(seen.size(), static_cast<size_t>(kThreads * kLines));
}

TEST_F(TraceTest, AFailedWriteGoesOnWithTheNextLine) {
  qv::OpenTrace();
  const std::string file = qv::TraceFilePath();
  // A folder in place of the file makes the write fail; the call must neither throw nor stop.
  std::filesystem::remove(file);
  std::filesystem::create_directory(file);
  // The line that could not be written goes to stderr instead, which is captured here so it can be
  // checked.
  testing::internal::CaptureStderr();
  qv::WriteTrace("lost line");
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("lost line"), std::string::npos);
  std::filesystem::remove(file);
  qv::WriteTrace("next line");
  EXPECT_NE(TempAppPath::ReadFile(file).find(" next line\n"), std::string::npos);
}

TEST_F(TraceTest, AFailedWriteIsHandedToTheFailureHandlerOnce) {
  qv::OpenTrace();
  const std::string file = qv::TraceFilePath();
  std::vector<std::string> errors;
  qv::SetTraceFailureHandler([&errors](const std::string& e) { errors.push_back(e); });
  std::filesystem::remove(file);
  std::filesystem::create_directory(file);
  testing::internal::CaptureStderr();
  qv::WriteTrace("lost line");
  testing::internal::GetCapturedStderr();
  std::filesystem::remove(file);
  qv::WriteTrace("next line");
  qv::SetTraceFailureHandler(nullptr);
  // One failed write gives one call to the handler; the later successful write adds none.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find(file), std::string::npos);
  EXPECT_EQ(errors[0].find("lost line"), std::string::npos);  // the error, not the line
  EXPECT_NE(TempAppPath::ReadFile(file).find(" next line\n"), std::string::npos);
}

TEST_F(TraceTest, WriteRecreatesAMissingFolder) {
  qv::OpenTrace();
  // The whole trace folder is removed after opening, so the next write must recreate it.
  std::filesystem::remove_all(qv::TraceDir);
  qv::WriteTrace("after removal");
  EXPECT_NE(TempAppPath::ReadFile(qv::TraceFilePath()).find("after removal"), std::string::npos);
}

TEST_F(TraceTest, GuardedTracesWhereAndMessage) {
  qv::OpenTrace();
  // guarded returns false when the call throws and traces "<where> : <message>", using "unknown
  // error" for a throw that is not a std::exception. A call that returns normally leaves no trace.
  EXPECT_TRUE(qv::guarded("TClass.Ok", [] {}));
  EXPECT_FALSE(qv::guarded("TClass.Method", [] { throw std::runtime_error("boom"); }));
  EXPECT_FALSE(qv::guarded("TClass.Other", [] { throw 42; }));
  const std::string text = TempAppPath::ReadFile(qv::TraceFilePath());
  EXPECT_NE(text.find(" TClass.Method : boom\n"), std::string::npos);
  EXPECT_NE(text.find(" TClass.Other : unknown error\n"), std::string::npos);
  EXPECT_EQ(text.find("TClass.Ok"), std::string::npos);
}

TEST_F(TraceTest, QuietlyGoesOnWithoutATrace) {
  qv::OpenTrace();
  int ran = 0;
  // quietly also returns false when the call throws, but writes nothing to the trace; both calls
  // that increment ran still run.
  EXPECT_TRUE(qv::quietly([&] { ++ran; }));
  EXPECT_FALSE(qv::quietly([&] {
    ++ran;
    throw std::runtime_error("quiet boom");
  }));
  EXPECT_FALSE(qv::quietly([] { throw 42; }));
  EXPECT_EQ(ran, 2);
  EXPECT_EQ(TempAppPath::ReadFile(qv::TraceFilePath()).find("quiet boom"), std::string::npos);
}

}  // namespace
