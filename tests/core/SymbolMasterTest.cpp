// Filling the instrument master from Anagrafica rows, and looking codes up.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>

#include "dispatch/SymbolMaster.h"
#include "TextCat.h"
#include "util/Text.h"

namespace qv {
namespace {

// A result row held as texts, read by column name without regard to case, converting
// as the store's rows do.
class MapRow : public db::ColumnReader {
 public:
  std::map<std::string, std::string> cols;

  // find scans every column with SameText, so "tick" answers a request for "Tick". When two keys
  // match, the first in std::map order wins.
  bool HasColumn(std::string_view name) const override { return find(name) != nullptr; }
  std::string AsString(std::string_view name) const override { return need(name); }
  std::int64_t AsInt(std::string_view name) const override {
    const std::string& v = need(name);
    // An empty text stands for a NULL cell and reads as 0. Text that does not parse throws, and
    // the message names the column; RowTable relies on that name.
    if (v.empty()) return 0;
    auto n = TextToInt(v);
    if (!n) throw std::runtime_error("column " + std::string(name) + ": not an integer");
    return *n;
  }
  double AsFloat(std::string_view name) const override {
    const std::string& v = need(name);
    if (v.empty()) return 0;
    auto d = TextToFloat(v);
    if (!d) throw std::runtime_error("column " + std::string(name) + ": not a number");
    return *d;
  }

 private:
  const std::string* find(std::string_view name) const {
    for (const auto& [k, v] : cols)
      if (SameText(k, name)) return &v;
    return nullptr;
  }
  const std::string& need(std::string_view name) const {
    const std::string* v = find(name);
    if (!v) throw std::runtime_error("column " + std::string(name) + " missing");
    return *v;
  }
};

MapRow GoodRow(const std::string& code) {
  MapRow r;
  // BarreB exceeds 32 bits to check 64-bit volumes. OraOpen2 uses points ("15.30") and OraClose2
  // has no seconds, so both time formats are covered by one good row.
  r.cols = {{"CodDB", code},          {"Descr", "Dax future"},  {"LinkIB", "DAX"},
            {"ReqToIB", "1"},         {"MercIB", "EUREX"},      {"SecIB", "2"},
            {"CurIB", "EUR"},         {"ScadIB", "202612"},     {"BarreTT", "100"},
            {"BarreA", "500"},        {"BarreB", "3000000000"},  // volumes beyond 32 bits
            {"BlockTrade", "50"},     {"Overshooting", "12.5"}, {"OvershootingB", "20"},
            {"DecayMM", "0.9"},       {"DecayPress", "0.5"},    {"BarreMM", "14"},
            {"SecIndVolumi", "60"},   {"NumDecimali", "1"},     {"LinkVisualTrader", "VTDAX"},
            {"LinkWeBank", "WDAX"},   {"PressBook", "40"},      {"Multiplier", "25"},
            {"Tick", "0.5"},          {"OraOpen1", "08:00:00"}, {"OraOpen2", "15.30"},
            {"OraClose1", "17:30:00"}, {"OraClose2", "22:00"}};
  return r;
}

// Times of day are stored as fractions of a day, so 8 * Hour is one third.
constexpr double Hour = 1.0 / 24;

class Master : public ::testing::Test {
 protected:
  // SymbolMaster is a global, so it is cleared on both sides of each test to keep entries from
  // leaking between tests.
  void SetUp() override { ClearSymbolMaster(); }
  void TearDown() override { ClearSymbolMaster(); }
};

TEST_F(Master, AGoodRowFillsEveryField) {
  FillSymbols(GoodRow("FDAX"));
  ASSERT_EQ(SymbolMaster.size(), 1u);
  const TRecSymbol& s = SymbolMaster[0];
  EXPECT_EQ(s.CodDB, "FDAX");
  EXPECT_EQ(s.Descr, "Dax future");
  EXPECT_EQ(s.LinkIB, "DAX");
  EXPECT_EQ(s.ReqToIB, 1);
  EXPECT_EQ(s.MercIB, "EUREX");
  EXPECT_EQ(s.SecIB, 2);
  EXPECT_EQ(s.CurIB, "EUR");
  EXPECT_EQ(s.ScadIB, "202612");
  EXPECT_EQ(s.BarreTT, 100);
  EXPECT_EQ(s.BarreA, 500);
  EXPECT_EQ(s.BarreB, 3000000000LL);
  EXPECT_EQ(s.BlockTrade, 50);
  EXPECT_DOUBLE_EQ(s.Overshooting, 12.5);
  EXPECT_DOUBLE_EQ(s.OvershootingB, 20);
  EXPECT_DOUBLE_EQ(s.DecayMM, 0.9);
  EXPECT_DOUBLE_EQ(s.DecayPress, 0.5);
  EXPECT_EQ(s.BarreMM, 14);
  EXPECT_EQ(s.SecIndVolumi, 60);
  EXPECT_EQ(s.NumDecimali, 1);
  EXPECT_EQ(s.LinkVisualTrader, "VTDAX");
  EXPECT_EQ(s.LinkWeBank, "WDAX");
  EXPECT_EQ(s.PressBook, 40);
  EXPECT_EQ(s.Multiplier, "25");
  EXPECT_DOUBLE_EQ(s.Tick, 0.5);
  EXPECT_NEAR(s.OraOpen1, 8 * Hour, 1e-9);
  EXPECT_NEAR(s.OraOpen2, 15.5 * Hour, 1e-9);
  EXPECT_NEAR(s.OraClose1, 17.5 * Hour, 1e-9);
  EXPECT_NEAR(s.OraClose2, 22 * Hour, 1e-9);
  // SessionOpen takes the earlier opening (8:00 against 15:30), and SessionClose takes the later
  // closing (22:00 against 17:30).
  EXPECT_NEAR(s.SessionOpen, 8 * Hour, 1e-9);
  EXPECT_NEAR(s.SessionClose, 22 * Hour, 1e-9);
  EXPECT_EQ(s.Subscribed, 0);
}

struct RowCase {
  const char* what;
  std::map<std::string, std::optional<std::string>> change;  // nullopt removes the column
  bool appended;
  double tick;
};

class RowTable : public Master, public ::testing::WithParamInterface<RowCase> {};

// FDAX goes in first, then the altered FESX row. Only Tick problems are tolerated, and they leave
// Tick at 0. Any other bad or missing column must throw without appending anything, so FDAX keeps
// index 0 and FESX stays unknown.
TEST_P(RowTable, OnlyTickMayFail) {
  MapRow row = GoodRow("FESX");
  for (const auto& [k, v] : GetParam().change) {
    if (v)
      row.cols[k] = *v;
    else
      row.cols.erase(k);
  }
  FillSymbols(GoodRow("FDAX"));
  if (GetParam().appended) {
    EXPECT_NO_THROW(FillSymbols(row)) << GetParam().what;
    ASSERT_EQ(SymbolMaster.size(), 2u);
    EXPECT_DOUBLE_EQ(SymbolMaster[1].Tick, GetParam().tick);
    EXPECT_EQ(FindSymbolIndex("FESX"), 1);
  } else {
    try {
      FillSymbols(row);
      ADD_FAILURE() << GetParam().what << ": no error";
    } catch (const std::runtime_error& e) {
      // Each failing case changes exactly one column, so the first key of change is the column the
      // error must name.
      EXPECT_NE(std::string(e.what()).find(GetParam().change.begin()->first), std::string::npos) << e.what();
    }
    EXPECT_EQ(SymbolMaster.size(), 1u) << GetParam().what;
    EXPECT_EQ(FindSymbolIndex("FESX"), -1);
  }
  EXPECT_EQ(FindSymbolIndex("FDAX"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RowTable,
    ::testing::Values(RowCase{"no Tick column", {{"Tick", std::nullopt}}, true, 0},
                      RowCase{"Tick not a number", {{"Tick", "n/a"}}, true, 0},
                      RowCase{"Tick NULL", {{"Tick", ""}}, true, 0},
                      RowCase{"column names in other case", {{"tick", "0.25"}, {"Tick", std::nullopt}}, true, 0.25},
                      RowCase{"BarreA not a number", {{"BarreA", "abc"}}, false, 0},
                      RowCase{"no Multiplier column", {{"Multiplier", std::nullopt}}, false, 0},
                      RowCase{"Overshooting not a number", {{"Overshooting", "x1"}}, false, 0},
                      RowCase{"BarreMM beyond 32 bits", {{"BarreMM", "4294967296"}}, false, 0},
                      RowCase{"ReqToIB beyond a byte", {{"ReqToIB", "256"}}, false, 0},
                      RowCase{"no OraClose2 column", {{"OraClose2", std::nullopt}}, false, 0}),
    [](const auto& info) {
      // Turns the description into a valid gtest name by replacing every character that is not
      // alphanumeric with '_'.
      std::string n = info.param.what;
      for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return n;
    });

struct TimeCase {
  const char* text;
  double hours;  // expected time of day in hours; 0 when it does not parse
};

class OraOpenTable : public Master, public ::testing::WithParamInterface<TimeCase> {};

TEST_P(OraOpenTable, ParsesWithColonsOrPoints) {
  MapRow row = GoodRow("FDAX");
  row.cols["OraOpen1"] = GetParam().text;
  row.cols["OraOpen2"] = "23:00:00";
  FillSymbols(row);
  const TRecSymbol& s = SymbolMaster.back();
  EXPECT_NEAR(s.OraOpen1, GetParam().hours * Hour, 1e-9) << GetParam().text;
  // OraOpen2 is fixed at 23:00, so SessionOpen is the earlier opening. For "17.45" that is 17.75
  // hours. For a text that does not parse, OraOpen1 is 0 and so is SessionOpen.
  EXPECT_NEAR(s.SessionOpen, std::min(GetParam().hours, 23.0) * Hour, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Cases, OraOpenTable,
                         ::testing::Values(TimeCase{"09:00:00", 9}, TimeCase{"09.00.00", 9}, TimeCase{"9:30", 9.5},
                                           TimeCase{"17.45", 17.75}, TimeCase{"00:00:00", 0},
                                           TimeCase{"", 0}, TimeCase{"nove", 0}, TimeCase{"25:00:00", 0},
                                           TimeCase{"09-00-00", 0}));

TEST_F(Master, AnUnreadableSecondOpeningMakesTheSessionStartAtMidnight) {
  MapRow row = GoodRow("FDAX");
  row.cols["OraOpen2"] = "--";
  FillSymbols(row);
  // An unparsable opening counts as midnight, and since the earlier opening wins, the session then
  // starts at 0.
  EXPECT_EQ(SymbolMaster[0].OraOpen2, 0);
  EXPECT_EQ(SymbolMaster[0].SessionOpen, 0);
}

TEST_F(Master, FindSymbolIndexIsExactAndFindsTheFirst) {
  // FDAX appears twice, so the lookup must return the first index, 0. The cases below also show
  // matching is exact: case, trailing spaces and the empty code all give -1.
  for (const char* code : {"FDAX", "FESX", "ENI", "FDAX"}) FillSymbols(GoodRow(code));
  struct Case {
    const char* code;
    int index;
  };
  for (const Case& c : {Case{"FDAX", 0}, Case{"FESX", 1}, Case{"ENI", 2}, Case{"fdax", -1}, Case{"FDAX ", -1},
                        Case{"", -1}, Case{"XYZ", -1}})
    EXPECT_EQ(FindSymbolIndex(c.code), c.index) << c.code;
}

TEST_F(Master, EntriesAppendedDirectlyAreFoundToo) {
  FillSymbols(GoodRow("FDAX"));
  TRecSymbol extra;
  extra.CodDB = "EXTRA";
  // Pushed straight onto the vector, bypassing FillSymbols. The lookups below require that such
  // entries are found, that later fills keep counting from the true size, and that codes from
  // before a clear are no longer found.
  SymbolMaster.push_back(extra);
  EXPECT_EQ(FindSymbolIndex("EXTRA"), 1);
  FillSymbols(GoodRow("FESX"));
  EXPECT_EQ(FindSymbolIndex("FESX"), 2);
  EXPECT_EQ(FindSymbolIndex("EXTRA"), 1);
  ClearSymbolMaster();
  EXPECT_EQ(FindSymbolIndex("FDAX"), -1);
  FillSymbols(GoodRow("ENI"));
  EXPECT_EQ(FindSymbolIndex("ENI"), 0);
  EXPECT_EQ(FindSymbolIndex("FESX"), -1);
}

TEST_F(Master, ManySymbolsAreFoundByTheirIndex) {
  // Fills 2000 codes S0 to S1999 and checks every 37th, so each code's index equals its number.
  for (int i = 0; i < 2000; ++i) FillSymbols(GoodRow(Cat("S", std::to_string(i))));
  for (int i = 0; i < 2000; i += 37) EXPECT_EQ(FindSymbolIndex(Cat("S", std::to_string(i))), i);
}

}  // namespace
}  // namespace qv
