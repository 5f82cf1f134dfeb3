/*
 * Tests how TBadLines collects the rejected lines of one reading and writes them to the trace as a
 * single summary line. The fixture points the trace at a temporary app folder before each test,
 * and TraceLines reads it back without its "Start Trace" header, so each test counts only what its
 * own TBadLines wrote. The tests cover the bound on one summary's length, how Shown cleans and
 * cuts each line, how a caller-held last summary stops a repeated reading from being traced twice,
 * and the silence of a reading with no bad lines.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "TempAppPath.h"
#include "app/Globals.h"
#include "util/BadLines.h"
#include "util/Trace.h"

using qvtest::TempAppPath;

namespace {

class BadLinesTest : public ::testing::Test {
 protected:
  // The trace must point at the temporary folder before any TBadLines in the test writes, or
  // TraceLines would read a different file.
  void SetUp() override { dir_.TraceHere(); }
  // The trace's lines after "Start Trace".
  static std::vector<std::string> TraceLines() {
    std::vector<std::string> lines = TempAppPath::TraceLinesWith("");
    // With the header line gone, a test that wrote nothing sees an empty list and one that wrote a
    // summary sees exactly one line.
    std::erase_if(lines, [](const std::string& l) { return l.find("Start Trace") != std::string::npos; });
    return lines;
  }
  TempAppPath dir_;
};

TEST_F(BadLinesTest, ManyBadLinesGiveOneBoundedSummaryLine) {
  qv::TBadLines bad("TReader.Read", "f.txt");
  const std::string longLine(1'000'000, 'x');
  for (std::size_t i = 1; i <= 100'000; ++i) bad.Add(i, i == 2 ? std::string_view(longLine) : "a|b");
  // The number over the limit joins the same summary line, as "98000 livelli oltre il limite",
  // instead of writing a line of its own.
  bad.Limit("livelli", 98000);
  bad.Trace();
  bad.Trace();  // once per reading
  const auto lines = TraceLines();
  // One line in all: 100000 bad lines and a second Trace still give a single summary.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("TReader.Read : f.txt : 100000 righe scartate: [1] \"a|b\" [2] \"xxx"), std::string::npos)
      << lines[0];
  EXPECT_NE(lines[0].find("...\" [3] \"a|b\", 98000 livelli oltre il limite"), std::string::npos) << lines[0];
  // Only the first three bad lines are quoted, so no "[4]" appears.
  EXPECT_EQ(lines[0].find("[4]"), std::string::npos);
  // Three lines of at most MaxLineChars each plus some fixed text: the summary's length is bounded
  // by the lines it quotes, not by the million-character line or the count.
  EXPECT_LT(lines[0].size(), 3 * qv::TBadLines::MaxLineChars + 200);
}

// Control characters such as CR, LF, tab, DEL and NUL each become "?"; lines up to 200 bytes are
// kept whole, and a 201-byte line is cut to 200 bytes followed by "...".
TEST(BadLinesShown, CutsAndCleansEachLine) {
  struct Case {
    std::string line, shown;
  } cases[] = {
      {"1.5|2", "1.5|2"},
      {"a\rb\nc\td\x7f" "e", "a?b?c?d?e"},
      {std::string("nul\0in", 6), "nul?in"},
      {std::string(200, 'y'), std::string(200, 'y')},
      {std::string(201, 'y'), std::string(200, 'y') + "..."},
      // "è" is two bytes at 199-200: the cut backs off to leave no half character.
      {std::string(199, 'z') + "\xC3\xA8" + "tail", std::string(199, 'z') + "..."},
  };
  // Only the first 20 characters of the input go into a failure message, since some inputs are
  // hundreds of bytes long.
  for (const Case& c : cases) EXPECT_EQ(qv::TBadLines::Shown(c.line), c.shown) << c.line.substr(0, 20);
}

// Each call to read builds a new TBadLines, but all share last, which holds the summary that was
// traced before.
TEST_F(BadLinesTest, AFileReadAgainWithTheSameFaultsIsTracedOnce) {
  std::string last;
  auto read = [&](int badCount) {
    qv::TBadLines bad("TReader.Read", "LastServerUpdate.txt");
    for (int i = 0; i < badCount; ++i) bad.Add(i + 1, "nan");
    bad.Trace(&last);
  };
  read(4);
  read(4);  // the same faults ten seconds later: nothing new to say
  read(0);  // a good reading
  read(4);  // the faults again: said again
  read(5);
  const auto lines = TraceLines();
  // Of five readings only three are traced: the repeated 4, then the empty reading, add nothing;
  // the 4 after the good reading is traced again, so that good reading must have changed what last
  // holds.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[0].find(" 4 righe scartate"), std::string::npos);
  EXPECT_NE(lines[1].find(" 4 righe scartate"), std::string::npos);
  EXPECT_NE(lines[2].find(" 5 righe scartate"), std::string::npos);
}

TEST_F(BadLinesTest, AGoodReadingWritesNothing) {
  qv::TBadLines bad("TReader.Read", "f.txt");
  EXPECT_TRUE(bad.Empty());
  EXPECT_EQ(bad.Summary(), "");
  // A limit passed with 0 over it adds nothing, so the reading stays empty and Trace writes
  // nothing.
  bad.Limit("etichette", 0);
  bad.Trace();
  EXPECT_TRUE(TraceLines().empty());
}

}  // namespace
