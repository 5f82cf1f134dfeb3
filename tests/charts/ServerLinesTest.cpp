// The rules of the analysis server's text files: fields, lines, and the start-up lists.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ServerLines.h"
#include "ServerListFiles.h"
#include "util/DateTimeSerial.h"

namespace {

using Fields = std::vector<std::string>;

// One table row: the case name becomes the test's name, the raw line goes in, and the whole list
// of fields is expected out.
struct SplitCase {
  const char* name;
  std::string line;
  Fields fields;
};

class SplitServerLineTest : public testing::TestWithParam<SplitCase> {};

// The whole vector is compared, so a field too many, too few or out of order fails alike.
TEST_P(SplitServerLineTest, Fields) { EXPECT_EQ(qv::SplitServerLine(GetParam().line), GetParam().fields); }

// The last argument names each instance after its case, so every name must be unique and made of
// letters only. The cases show that a final bar keeps an empty last field, while a blank after
// that bar drops it. A blank outside quotes splits a field, and text after a closing quote starts
// a new field. NulEndsText builds its string with length 6, so the NUL sits inside it and the
// fields stop there.
INSTANTIATE_TEST_SUITE_P(
    Lines, SplitServerLineTest,
    testing::Values(SplitCase{"Plain", "4500|x|120|L|Pivot", {"4500", "x", "120", "L", "Pivot"}},
                    SplitCase{"EmptyBetween", "a||c", {"a", "", "c"}},
                    SplitCase{"EmptyFirst", "|a", {"", "a"}},
                    SplitCase{"FinalBar", "a|b|", {"a", "b", ""}},
                    SplitCase{"FinalBarThenBlank", "a|b| ", {"a", "b"}},
                    SplitCase{"BlanksAround", "  a | b\t", {"a", "b"}},
                    SplitCase{"BlankSplitsValue", "Last Update Server", {"Last", "Update", "Server"}},
                    SplitCase{"BlankShiftsFields", "4500|a b|120", {"4500", "a", "b", "120"}},
                    SplitCase{"Quoted", "\"a b\"|c", {"a b", "c"}},
                    SplitCase{"QuotedQuote", "\"a\"\"b\"|c", {"a\"b", "c"}},
                    SplitCase{"QuotedBar", "\"a|b\"|c", {"a|b", "c"}},
                    SplitCase{"UnclosedQuote", "\"abc|d", {"abc|d"}},
                    SplitCase{"TextAfterQuote", "\"ab\"cd|e", {"ab", "cd", "e"}},
                    SplitCase{"Empty", "", {}},
                    SplitCase{"OnlyBlanks", " \t ", {}},
                    SplitCase{"CarriageReturnLeft", "a|b\r", {"a", "b"}},
                    SplitCase{"NulEndsText", std::string("a|b\0|c", 6), {"a", "b"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Blanks around a comma are trimmed, and blanks inside quotes stay.
TEST(SplitDelimited, CommaListKeepsQuotedBlanks) {
  EXPECT_EQ(qv::SplitDelimited("\"FTSE MIB\",4", ','), (Fields{"FTSE MIB", "4"}));
  EXPECT_EQ(qv::SplitDelimited("FDAX , 3", ','), (Fields{"FDAX", "3"}));
}

// Each of \r\n, \n and \r ends a line. A final break adds no empty line, yet a lone "\n" gives one
// empty line.
TEST(SplitTextLines, EveryLineBreak) {
  EXPECT_EQ(qv::SplitTextLines("a\r\nb\nc\rd"), (Fields{"a", "b", "c", "d"}));
  EXPECT_EQ(qv::SplitTextLines("a\r\n"), (Fields{"a"}));
  EXPECT_EQ(qv::SplitTextLines("a\n\nb"), (Fields{"a", "", "b"}));
  EXPECT_EQ(qv::SplitTextLines(""), (Fields{}));
  EXPECT_EQ(qv::SplitTextLines("\n"), (Fields{""}));
}

// ---- the start-up lists ----

TEST(StartupLists, ImagesFolder) {
  // Only the first line counts, and a slash is added to it. The scheme check ignores case, and an
  // empty first line gives nullopt even when the next line holds a good address.
  EXPECT_EQ(qv::ReadImagesFolder({"http://img.example/acc", "x"}, "T"), "http://img.example/acc/");
  EXPECT_EQ(qv::ReadImagesFolder({"HTTPS://img.example/acc"}, "T"), "HTTPS://img.example/acc/");
  EXPECT_EQ(qv::ReadImagesFolder({"", "http://other/"}, "T"), std::nullopt);  // the default stays
  EXPECT_EQ(qv::ReadImagesFolder({}, "T"), std::nullopt);
  EXPECT_EQ(qv::ReadImagesFolder({"file:///etc"}, "T"), std::nullopt);
  EXPECT_EQ(qv::ReadImagesFolder({"ftp://host/x"}, "T"), std::nullopt);
}

// Lines with no bar and empty lines are skipped. The title keeps its blanks and any later bars.
TEST(StartupLists, AccumulateListSplitsAtFirstBar) {
  const auto list = qv::ReadAccumulateList({"ACC8|Accelerazione 8 gg|bis", "no bar here", "", "B| Title "});
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].FileStem, "ACC8");
  EXPECT_EQ(list[0].Title, "Accelerazione 8 gg|bis");
  EXPECT_EQ(list[1].FileStem, "B");
  EXPECT_EQ(list[1].Title, " Title ");
}

// The first line replaces the kinds, and the products are replaced too. A line with no id or a
// non-numeric id is dropped, while fields after the id are ignored.
TEST(StartupLists, ProductFile) {
  std::vector<std::string> kinds{"old"};
  std::vector<qv::TNamedId> products{{"old", 9}};
  qv::ReadProductFile({"K1|K2|K3", "ESZ5|1", "", "\"FTSE MIB\"|2", "NQ", "GBL|x", "DAX|3|extra"}, kinds, products, "T");
  EXPECT_EQ(kinds, (Fields{"K1", "K2", "K3"}));
  ASSERT_EQ(products.size(), 3u);
  EXPECT_EQ(products[0].Name, "ESZ5");
  EXPECT_EQ(products[0].Id, 1);
  EXPECT_EQ(products[1].Name, "FTSE MIB");
  EXPECT_EQ(products[1].Id, 2);
  EXPECT_EQ(products[2].Name, "DAX");
  EXPECT_EQ(products[2].Id, 3);
}

// The heading line is skipped. A name alone takes its line's index counted from 0, so FESX on the
// third line gets 2, and "NQ,x" is dropped.
TEST(StartupLists, FutureListTabs) {
  const auto list = qv::ReadFutureList({"Heading,9", "FDAX,3", "FESX", "", "ES , 4", "NQ,x"}, "T");
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].Name, "FDAX");
  EXPECT_EQ(list[0].Id, 3);
  EXPECT_EQ(list[1].Name, "FESX");  // only a name, third line: its index
  EXPECT_EQ(list[1].Id, 2);
  EXPECT_EQ(list[2].Name, "ES");
  EXPECT_EQ(list[2].Id, 4);
}

// The first line is the period. Windows accept '.' or ':' and blanks around the bar, the window at
// hour 25 is dropped, and NextInterval returns to 0.
TEST(StartupLists, Intervals) {
  qv::TAcc30UpdateInfo info;
  info.Period = 5;
  info.NextInterval = 3;
  qv::ReadIntervals({"60", "09.00.00|10.30.00", "no window", "14:00:00 | 14.30.00", "25.00.00|26.00.00"}, info, "T");
  EXPECT_EQ(info.Period, 60);
  EXPECT_EQ(info.NextInterval, 0);
  ASSERT_EQ(info.Intervals.size(), 2u);
  EXPECT_DOUBLE_EQ(info.Intervals[0].StartTime, qv::EncodeTime(9, 0, 0, 0));
  EXPECT_DOUBLE_EQ(info.Intervals[0].EndTime, qv::EncodeTime(10, 30, 0, 0));
  EXPECT_DOUBLE_EQ(info.Intervals[1].StartTime, qv::EncodeTime(14, 0, 0, 0));

  // The intervals are replaced, not appended to.
  qv::ReadIntervals({"", "08.00.00|08.10.00"}, info, "T");  // an empty first line keeps the period
  EXPECT_EQ(info.Period, 60);
  ASSERT_EQ(info.Intervals.size(), 1u);
  // A period that does not read keeps 60 and still clears the intervals.
  qv::ReadIntervals({"abc"}, info, "T");
  EXPECT_EQ(info.Period, 60);
  EXPECT_TRUE(info.Intervals.empty());
}

}  // namespace
