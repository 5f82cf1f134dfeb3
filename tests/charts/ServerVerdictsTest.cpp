// An answer that came whole but does not read replaces no good copy: what each reader
// refuses (a table of bodies per reader), cut copies against where their format says
// they end (every cut of random profiles, random cuts of random pictures, the seed
// printed), and each case (an empty answer, a file cut
// on the server, an HTML page sent with 200) against the real HTTP server for a list, a
// profile and a picture: the copy on disk stays byte for byte, the window keeps what it
// showed and says "Dati non aggiornati dalle ... (file non leggibile)", the refusal is
// traced once while it lasts and once more when a good file comes again.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QTextEdit>
#include <QTimer>
#include <qcustomplot.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <utility>
#include <string>
#include <vector>

#include "AccCumFiles.h"
#include "BarFiles.h"
#include "PercentileFile.h"
#include "RadarFile.h"
#include "ServerFileVerdicts.h"
#include "ServerListFiles.h"
#include "ServerTestKit.h"
#include "ServerViewParts.h"
#include "TChart.h"
#include "TFrameStatusBar.h"
#include "TfraGAccCumulate1Prod.h"
#include "TfraGAccCumulate8gg.h"
#include "TfraGFiltri1Minuto.h"
#include "TfraGHeatMapGIF.h"
#include "TfraGIst10.h"
#include "support/TestFiles.h"
#include "util/Trace.h"

// Named: the test files of a target are compiled in batches, and these names are common.
namespace server_verdicts_test {

using qv::TServerVerdict;
using qvtest::HttpRoute;

// A profile: levels, the server's stamp line, the header whose last field is the title.
std::string ProfileText(const std::string& title, double base, int levels = 5) {
  std::string t;
  for (int i = 0; i < levels; ++i)
    t += std::to_string(static_cast<int>(base) + i * 10) + "|x|" + std::to_string(10 + i) + (i == 2 ? "|L" : "|") + "\r\n";
  return t + "agg 10:00\r\nProfilo " + title + "\r\n";
}

std::string PercentText(int lines) {
  std::string t;
  for (int i = 0; i < lines; ++i) t += "12/12/2026|10:0" + std::to_string(i) + "|500" + std::to_string(i) + "|40|45|50|55|20\r\n";
  return t;
}

const std::string HtmlPage = "<!DOCTYPE html>\r\n<html><body>Errore interno</body></html>\r\n";

// The checks every answer gets, as verdicts.
const TServerVerdict Html = [](const std::filesystem::path& copy, const std::atomic<bool>&) { return qv::HtmlVerdict(copy); };
const TServerVerdict Empty = [](const std::filesystem::path& copy, const std::atomic<bool>&) { return qv::EmptyVerdict(copy); };

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

class Verdicts : public qvtest::ServerTest {
 protected:
  qvtest::DotDecimalLocale locale_;

  static std::string Judge(const TServerVerdict& verdict, const std::string& body) {
    WriteLocal("copia.tmp", body);
    const std::atomic<bool> cancelled{false};
    return verdict(Local("copia.tmp"), cancelled);
  }
};

TEST_F(Verdicts, WhatEachReaderRefuses) {
  struct Case {
    const char* name;
    TServerVerdict verdict;
    std::string body;
    std::string expected;  // the refusal; empty: taken
  };
  qv::TPercentSettings percent;
  const std::string gif = qvtest::MakeGif(30, 20);
  std::string wideGif = qvtest::MakeGif(4, 4);
  for (std::size_t at : {6u, 8u, 6u + 7u + 384u + 5u, 6u + 7u + 384u + 7u}) {
    wideGif[at] = static_cast<char>(30000 & 0xFF);
    wideGif[at + 1] = static_cast<char>(30000 >> 8);
  }
  const std::string profile = ProfileText("FDAX", 1000);
  const std::string levels = profile.substr(0, profile.find("agg 10:00"));
  const std::string sessions =
      "o|46357.375||0|14975\r\np|46357.375|14900|2\r\np|46357.385|14905|3\r\no|46357.72||0|0|0|14990\r\n"
      "12/12/2026 10:00\r\nVolume Profile 10 sessioni\r\n";
  const std::vector<Case> cases = {
      {"HtmlPage", Html, HtmlPage, qv::HtmlAnswer},
      {"HtmlAfterBlanksAndAMark", Html, "\xEF\xBB\xBF \r\n<html>", qv::HtmlAnswer},
      {"TextWithATag", Html, "a|<b>\r\n", ""},
      {"NoByte", Empty, "", qv::EmptyAnswer},
      {"Text", qv::TextVerdict, "Statistiche\r\n", ""},
      {"TextOfBlanks", qv::TextVerdict, " \r\n\t\r\n", qv::NoValidLine},
      {"TextEmpty", qv::TextVerdict, "", qv::EmptyAnswer},

      {"Profile", qv::AccProfileVerdict, profile, ""},
      {"ProfileEmpty", qv::AccProfileVerdict, "", qv::EmptyAnswer},
      {"ProfileWithoutLevels", qv::AccProfileVerdict, "agg 10:00\r\nProfilo FDAX\r\n", qv::NoValidLine},
      {"ProfileOfBadLines", qv::AccProfileVerdict, "abc|x|1\r\n|x|\r\nagg\r\nProfilo\r\n", qv::NoValidLine},
      {"ProfileCutInItsLevels", qv::AccProfileVerdict, levels.substr(0, levels.size() - 9), qv::CutFile},
      {"ProfileCutBeforeItsHeader", qv::AccProfileVerdict, levels + "agg 10:00\r\n", qv::CutFile},
      {"LastPrices", qv::LastPricesVerdict, "rotta\r\nFDAX|x|10005\r\n", ""},
      {"LastPricesAllBad", qv::LastPricesVerdict, "rotta\r\nFDAX|x|nan\r\n", qv::NoValidLine},
      {"LastPricesCutInAPrice", qv::LastPricesVerdict, "FDAX|x|10005\r\nFESX|x|42", qv::CutFile},
      {"ProfileCutInItsHeader", qv::AccProfileVerdict, profile.substr(0, profile.size() - 4), qv::CutFile},

      {"Radar", qv::RadarVerdict(QLocale()), "x|1|y|1|2|3|4|5\r\nfine\r\n", ""},
      {"RadarWithoutDataLine", qv::RadarVerdict(QLocale()), "fine\r\n", qv::NoValidLine},
      {"RadarStopsOnALine", qv::RadarVerdict(QLocale()), "x|1|y|1|2|tre|4|5\r\nfine\r\n", qv::BadLine},
      {"RadarOtherSeparator", qv::RadarVerdict(QLocale(QLocale::Italian, QLocale::Italy)),
       "x|1|y|1.5|2|3|4|5\r\nfine\r\n", qv::BadLine},
      {"RadarEmpty", qv::RadarVerdict(QLocale()), "", qv::EmptyAnswer},
      {"RadarWithoutItsClosingLine", qv::RadarVerdict(QLocale()), "x|1|y|1|2|3|4|5\r\nx|2|y|1|2|3|4|5\r\n", qv::CutFile},
      {"RadarCutInItsClosingLine", qv::RadarVerdict(QLocale()), "x|1|y|1|2|3|4|5\r\n12/12/2026 10:2", qv::CutFile},
      {"RadarCutInALine", qv::RadarVerdict(QLocale()), "x|1|y|1|2|3|4|5\r\nx|2|y|1|2|3|4|5", qv::CutFile},
      {"Percentile", qv::PercentVerdict(percent), PercentText(3), ""},
      {"PercentileWithoutDataLine", qv::PercentVerdict(percent), "Data|Ora|Prezzo\r\n", qv::NoValidLine},
      {"PercentileStopsOnALine", qv::PercentVerdict(percent), PercentText(2) + "32/12/2026|10:09|5009|1|2|3|4|5\r\n",
       qv::BadLine},
      {"PercentileCutInItsLastLine", qv::PercentVerdict(percent), PercentText(2) + "12/12/20", qv::CutFile},
      {"PercentileCutInItsLastNumber", qv::PercentVerdict(percent), PercentText(3).substr(0, PercentText(3).size() - 3),
       qv::CutFile},
      {"PercentileEmpty", qv::PercentVerdict(percent), "", qv::EmptyAnswer},
      {"SignalList", qv::TfraGFiltri1Minuto::SignalListVerdict, "15/1210:00:00|ES|3|uno\r\n", ""},
      {"SignalListCut", qv::TfraGFiltri1Minuto::SignalListVerdict, "15/1210:00:00|ES|3|uno\r\n15/1210:00:01|NQ",
       qv::CutFile},
      {"SignalListCutInItsText", qv::TfraGFiltri1Minuto::SignalListVerdict, "15/1210:00:00|ES|3|uno\r\n15/1210:00:01|NQ|2|du",
       qv::CutFile},
      {"SignalListStopsOnALine", qv::TfraGFiltri1Minuto::SignalListVerdict, "15/1210:00:00|ES|3|uno\r\n15/1210:00:01|NQ\r\n",
       qv::BadLine},
      {"SignalListOfABlankLine", qv::TfraGFiltri1Minuto::SignalListVerdict, "\r\n", qv::BadLine},
      {"SignalListEmpty", qv::TfraGFiltri1Minuto::SignalListVerdict, "", qv::EmptyAnswer},

      {"ServerBars", qv::ServerBarsVerdict, "b|1|2|0,5|1,5|46000.5|1\r\n", ""},
      {"ServerBarsCutInTheLastField", qv::ServerBarsVerdict,
       "b|1|2|0,5|1,5|46000.5|12349\r\nb|1|2|0,5|1,5|46000.6|12", qv::CutFile},
      {"ServerBarsWithABadLine", qv::ServerBarsVerdict, "b|1|2|0,5|1,5|46000.5|1\r\nrotta\r\n", ""},
      {"ServerBarsWithoutABar", qv::ServerBarsVerdict, "rotta|x\r\n\r\n", qv::NoValidLine},
      {"ServerBarsEmpty", qv::ServerBarsVerdict, "", qv::EmptyAnswer},
      {"Overlay", qv::OverlayVerdict, "1|46000.5|100|3|1|1|8|Acc1 100\r\n", ""},
      {"OverlayCutInItsLabel", qv::OverlayVerdict, "1|46000.5|100|3|1|1|8|Acc1 100\r\n1|46000.6|101|3|1|1|8|Ac",
       qv::CutFile},
      {"OverlayStopsOnALine", qv::OverlayVerdict, "1|abc|100|3|1|1|8|L\r\n", qv::BadLine},
      {"BrokenLine", qv::BrokenLineVerdict, "s|46000.5|100\r\ns|46000.6|101\r\n", ""},
      {"BrokenLineCutInAPrice", qv::BrokenLineVerdict, "s|46000.5|100\r\ns|46000.6|10", qv::CutFile},
      {"BrokenLineStopsOnALine", qv::BrokenLineVerdict, "s|46000.5\r\n", qv::BadLine},
      {"BarColours", qv::BarColoursVerdict, "c|46000.6|46000.5\r\n", ""},
      {"BarColoursCutInATime", qv::BarColoursVerdict, "c|46000.6|46000.5\r\nc|46000.8|460", qv::CutFile},
      {"BarColoursStopsOnALine", qv::BarColoursVerdict, "c|x|46000.5\r\n", qv::BadLine},
      {"Sessions", qv::TfraGIst10::SessionFileVerdict, sessions, ""},
      {"SessionsWithoutTheirHeader", qv::TfraGIst10::SessionFileVerdict,
       sessions.substr(0, sessions.find("Volume Profile")), qv::CutFile},
      {"SessionsWithoutTheirStamp", qv::TfraGIst10::SessionFileVerdict, sessions.substr(0, sessions.find("12/12")),
       qv::CutFile},
      {"SessionsCutInTheHeader", qv::TfraGIst10::SessionFileVerdict, sessions.substr(0, sessions.size() - 5), qv::CutFile},
      {"SessionsStopOnALine", qv::TfraGIst10::SessionFileVerdict, "p|46357.375|abc|2\r\n" + sessions, qv::BadLine},
      {"SessionsWithoutData", qv::TfraGIst10::SessionFileVerdict, "12/12/2026 10:00\r\nVolume Profile\r\n",
       qv::NoValidLine},

      {"Picture", qv::ServerPictureVerdict, gif, ""},
      {"PictureCut", qv::ServerPictureVerdict, gif.substr(0, gif.size() / 2), qv::CutFile},
      {"PictureNoGif", qv::ServerPictureVerdict, "\x89PNG\r\n\x1A\n;", qv::BadPicture},
      {"PictureThatDoesNotDecode", qv::ServerPictureVerdict, "GIF89a" + std::string(40, '\x07') + std::string("\0;", 2),
       qv::BadPicture},
      {"PictureTooLarge", qv::ServerPictureVerdict, wideGif, qv::BadPicture},
      {"PictureEmpty", qv::ServerPictureVerdict, "", qv::EmptyAnswer},

      {"ProductList", qv::ListFileVerdict(qv::ProductListFile), "K1|K2\r\nFDAX|1\r\n", ""},
      {"ProductListOfKindsOnly", qv::ListFileVerdict(qv::ProductListFile), "K1|K2\r\n", qv::NoValidLine},
      {"FutureList", qv::ListFileVerdict(qv::FutureListFile), "Futures\r\nFDAX,1\r\n", ""},
      {"FutureListHeadingOnly", qv::ListFileVerdict(qv::FutureListFile), "Futures\r\n", qv::NoValidLine},
      {"KindList", qv::ListFileVerdict(qv::AccumulateListFile), "acc9|Nove\r\n", ""},
      {"KindListWithoutBar", qv::ListFileVerdict(qv::AccumulateListFile), "acc9 Nove\r\n", qv::NoValidLine},
      {"Intervals", qv::ListFileVerdict(qv::Acc30TrendIntervalsFile), "300\r\n09.00.00|17.30.00\r\n", ""},
      {"IntervalsBadPeriod", qv::ListFileVerdict(qv::Acc30TrendIntervalsFile), "abc\r\n", qv::BadLine},
      {"IntervalsCutWindow", qv::ListFileVerdict(qv::Acc30TrendIntervalsFile), "300\r\n09.00.00|17.", qv::CutFile},
      {"IntervalsBadWindow", qv::ListFileVerdict(qv::Acc30TrendIntervalsFile), "300\r\n09.00.00|17.\r\n", qv::BadLine},
      {"ProductListCutInAnId", qv::ListFileVerdict(qv::ProductListFile), "K1|K2\r\nFDAX|1\r\nFESX|1", qv::CutFile},
      {"ImagesFolderCut", qv::ListFileVerdict(qv::ImagesPathFile), "http://host/pa", qv::CutFile},
      {"InstrumentListCut", qv::ListFileVerdict(qv::AnalysisListFile), "==FUTURES==\r\nFD", qv::CutFile},
      {"TextCut", qv::TextVerdict, "Statistiche\r\nAcc30 FDA", qv::CutFile},
      {"TextEndingInACarriageReturn", qv::TextVerdict, "Statistiche\r", ""},
      {"IntervalsEmpty", qv::ListFileVerdict(qv::Acc30HistoryIntervalsFile), "", qv::EmptyAnswer},
      {"ImagesFolderEmpty", qv::ListFileVerdict(qv::ImagesPathFile), "", ""},
      {"ImagesFolderOtherScheme", qv::ListFileVerdict(qv::ImagesPathFile), "file:///etc\r\n", ""},
      {"InstrumentList", qv::ListFileVerdict(qv::AnalysisListFile), "==FUTURES==\r\nFDAX\r\n", ""},
      {"InstrumentListEmpty", qv::ListFileVerdict(qv::AnalysisListFile), "", qv::EmptyAnswer},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.verdict);
    EXPECT_EQ(Judge(c.verdict, c.body), c.expected);
  }
  EXPECT_FALSE(qv::ListFileVerdict("altro.txt")) << "a name no list has: no verdict";
}

// An answer that begins the last good copy with fewer bytes is a file cut on the server;
// a file that grew, an equal one, another one and an empty one (each reader's to judge) are
// not. Files longer than one block of the comparison included.
TEST_F(Verdicts, TheBeginningOfTheLastGoodCopyIsACut) {
  std::string big;
  for (int i = 0; big.size() < 100000; ++i) big += "FDAX|x|" + std::to_string(10000 + i) + "\r\n";
  std::string changed = big.substr(0, 60000);
  changed[40000] = changed[40000] == '7' ? '8' : '7';
  struct Case {
    const char* name;
    std::string answer;
    std::optional<std::string> good;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"FewerLines", "a\r\nb\r\n", "a\r\nb\r\nc\r\n", qv::CutFile},
      {"CutInsideALine", "a\r\nb", "a\r\nb\r\nc\r\n", qv::CutFile},
      {"MoreLines", "a\r\nb\r\nc\r\n", "a\r\nb\r\n", ""},
      {"TheSame", "a\r\nb\r\n", "a\r\nb\r\n", ""},
      {"AnotherFile", "x\r\n", "a\r\nb\r\n", ""},
      {"NoGoodCopy", "a\r\n", std::nullopt, ""},
      {"EmptyAnswer", "", "a\r\n", ""},
      {"LongFileCut", big.substr(0, big.find("\r\n", 70000) + 2), big, qv::CutFile},
      {"LongFileChangedInsideItsBeginning", changed, big, ""},
  };
  const std::atomic<bool> cancelled{false};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteLocal("copia.tmp", c.answer);
    std::filesystem::remove(Local("buona.txt"));
    if (c.good) WriteLocal("buona.txt", *c.good);
    EXPECT_EQ(qv::PrefixVerdict(Local("copia.tmp"), Local("buona.txt"), cancelled), c.expected);
  }
  // The step's judgement: an HTML page first, then the reader, then the good copy.
  WriteLocal("buona.txt", "Statistiche\r\nriga due\r\n");
  const auto judge = [&](const TServerVerdict& reader, const std::string& answer) {
    WriteLocal("copia.tmp", answer);
    return qv::JudgeServerCopy(reader, Local("copia.tmp"), Local("buona.txt"), cancelled);
  };
  EXPECT_EQ(judge(qv::TextVerdict, "Statistiche\r\n"), qv::CutFile);
  EXPECT_EQ(judge(qv::TextVerdict, "Statistiche\r\nriga"), qv::CutFile);
  EXPECT_EQ(judge(qv::TextVerdict, HtmlPage), qv::HtmlAnswer);
  EXPECT_EQ(judge({}, ""), qv::EmptyAnswer) << "without a reader, an empty answer";
  // A reader that takes an answer without text (the pictures' folder: none named) takes it
  // over no copy with text.
  const TServerVerdict folder = qv::ListFileVerdict(qv::ImagesPathFile);
  for (const std::string blank : {"", "\r", "\r\n", " \r\n\r\n"}) EXPECT_EQ(judge(folder, blank), qv::EmptyAnswer) << blank.size();
  WriteLocal("buona.txt", "\r\n");
  EXPECT_EQ(judge(folder, ""), "");
  EXPECT_EQ(judge(folder, "\n"), "");
  EXPECT_EQ(judge(qv::TextVerdict, "Statistiche\r\nriga due\r\nriga tre\r\n"), "");
}

// Of the refusals, those that say only "empty or shorter": the answers a kind whose content
// can be so takes when the server repeats them. A cut inside a line, a line break alone, an
// HTML page and a bad line never are, nor, for a start-up list, an answer without text
// (no byte, a lone "\r"); a list that lost its last entries or windows is.
TEST_F(Verdicts, WhatIsOnlyEmptyOrShorter) {
  using qv::TShrink;
  const TServerVerdict products = qv::ListFileVerdict(qv::ProductListFile);
  const TServerVerdict folder = qv::ListFileVerdict(qv::ImagesPathFile);
  const TServerVerdict intervals = qv::ListFileVerdict(qv::Acc30HistoryIntervalsFile);
  const TShrink list = qv::ListMayShrink(qv::ProductListFile);
  const std::string good = "Acc|Vol\r\nFDAX|7\r\nES|9\r\n";
  const std::string windows = "600\r\n14.00.00|15.00.00\r\n15.30.00|17.30.00\r\n";
  struct Case {
    const char* name;
    TServerVerdict reader;
    qv::TShrink shrink;
    std::string answer;
    bool shorter;
    std::string lastGood;
  };
  const std::vector<Case> cases = {
      {"NoByteOfAList", products, list, "", false, good},
      {"NoByteOfAKindThatMayBeEmpty", products, TShrink::Anything, "", true, good},
      {"WithoutItsLastEntry", products, list, "Acc|Vol\r\nFDAX|7\r\n", true, good},
      {"AKindThatNeverShrinks", products, TShrink::Never, "Acc|Vol\r\nFDAX|7\r\n", false, good},
      {"KindsWithoutProducts", products, list, "Acc|Vol\r\n", true, good},
      {"CutInsideALine", products, list, "Acc|Vol\r\nFDAX|7\r\nES|", false, good},
      {"LineBreakAlone", products, list, "\r\n", false, good},
      {"BlanksAlone", products, list, " \t\r\n\r\n", false, good},
      {"EmptyLineOverAFolder", folder, qv::ListMayShrink(qv::ImagesPathFile), "\r\n", true, good},
      {"NoByteOverAFolder", folder, qv::ListMayShrink(qv::ImagesPathFile), "", false, good},
      {"LoneCarriageReturnOverAFolder", folder, qv::ListMayShrink(qv::ImagesPathFile), "\r", false, good},
      {"HtmlPage", products, list, HtmlPage, false, good},
      {"BadInterval", intervals, qv::ListMayShrink(qv::Acc30HistoryIntervalsFile), "600\r\nxx|yy\r\n", false, windows},
      {"IntervalsWithoutTheirLastWindow", intervals, qv::ListMayShrink(qv::Acc30HistoryIntervalsFile),
       "600\r\n14.00.00|15.00.00\r\n", true, windows},
      {"NoByteOfIntervals", intervals, qv::ListMayShrink(qv::Acc30HistoryIntervalsFile), "", false, windows},
  };
  const std::atomic<bool> cancelled{false};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteLocal("buona.txt", c.lastGood);
    WriteLocal("copia.tmp", c.answer);
    const std::string refused = qv::JudgeServerCopy(c.reader, Local("copia.tmp"), Local("buona.txt"), cancelled);
    ASSERT_FALSE(refused.empty());
    EXPECT_EQ(qv::ShorterAnswer(c.shrink, refused, Local("copia.tmp"), Local("buona.txt"), cancelled), c.shorter) << refused;
  }
  WriteLocal("copia.tmp", good);
  const auto digest = qv::CopyDigest(Local("copia.tmp"), cancelled);
  WriteLocal("copia.tmp", good + "x");
  EXPECT_NE(qv::CopyDigest(Local("copia.tmp"), cancelled), digest);
  WriteLocal("copia.tmp", good);
  EXPECT_EQ(qv::CopyDigest(Local("copia.tmp"), cancelled), digest);
}

// A copy cut at any byte: a profile is refused up to and including the cut just before its
// header line (its last two lines are then no stamp and header), and inside the header (its
// last line has no line break); a cut between the header's CR and LF leaves it whole. A
// picture is refused wherever it was cut. The whole copies are taken. Profiles of random
// length, each cut at every byte; pictures of random size, cut at random bytes.
TEST_F(Verdicts, CutsAgainstWhereTheFormatEnds) {
  const auto seed = static_cast<std::uint32_t>(std::random_device{}());
  SCOPED_TRACE(testing::Message() << "seed " << seed);
  std::cout << "CutsAgainstWhereTheFormatEnds seed " << seed << "\n";
  std::mt19937 random(seed);
  const std::atomic<bool> cancelled{false};
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE(round);
    const int levels = 1 + static_cast<int>(random() % 40);
    const std::string profile = ProfileText("P" + std::to_string(round), 1000 + random() % 5000, levels);
    ASSERT_EQ(Judge(qv::AccProfileVerdict, profile), "");
    qvtest::ForEachCut(Local("copia.tmp"), profile, [](std::size_t) { return true; }, [&](std::size_t cut) {
      EXPECT_EQ(qv::AccProfileVerdict(Local("copia.tmp"), cancelled).empty(), cut + 1 == profile.size())
          << "profile cut at " << cut << " of " << profile.size();
    });
    const std::string gif = qvtest::MakeGif(1 + static_cast<int>(random() % 60), 1 + static_cast<int>(random() % 60),
                                            static_cast<std::uint8_t>(1 + random() % 3));
    ASSERT_EQ(Judge(qv::ServerPictureVerdict, gif), "");
    for (int k = 0; k < 5; ++k) {
      const std::size_t cut = random() % gif.size();
      SCOPED_TRACE(testing::Message() << "picture cut at " << cut << " of " << gif.size());
      EXPECT_FALSE(Judge(qv::ServerPictureVerdict, gif.substr(0, cut)).empty());
    }
  }
}

// A picture cut inside its data just after two bytes that read as a terminator and a
// trailer (pixels of colours 0 and 59 make them) is refused: the decoder draws a cut picture
// as far as it goes.
TEST_F(Verdicts, APictureCutWhereItsDataReadsAsItsEndIsRefused) {
  std::mt19937 random(7);
  for (int round = 0; round < 2; ++round) {
    std::string gif = qvtest::MakeGif(30 + 20 * round, 20, static_cast<std::uint8_t>(1 + round));
    // Where the codes begin (the header, the colours, the image's descriptor and code size):
    // a sub-block's length there, and every 256th byte after.
    const std::size_t data = 13 + 3 * 128 + 10 + 1;
    auto pixel = [&](std::size_t i) {
      return (i - data) % 256 != 0 && static_cast<unsigned char>(gif[i]) < 128;  // not a clear or end code
    };
    for (std::size_t i = data; i + 2 < gif.size(); ++i)  // not the terminator and trailer
      if (pixel(i)) gif[i] = static_cast<char>(random() % 128);
    ASSERT_EQ(Judge(qv::ServerPictureVerdict, gif), "") << "round " << round;
    std::size_t taken = 0, tried = 0;
    for (std::size_t at = data + 1; at + 4 < gif.size(); at += 3) {
      if (!pixel(at) || !pixel(at + 1)) continue;
      ++tried;
      if (Judge(qv::ServerPictureVerdict, gif.substr(0, at) + std::string("\0;", 2)).empty()) ++taken;
    }
    EXPECT_EQ(taken, 0u) << "round " << round << ": cuts taken of " << tried;
  }
}

// ---- the windows, against the real HTTP server ----

// One window of a server file: how it is opened and refreshed, what it shows and says.
struct Subject {
  const char* name;
  std::string path;   // on the server
  std::string local;  // its copy in the download folder
  std::string good;
  std::string cut;    // the good file as a server that stopped writing it sends it
  std::string cause;  // the refusal of the cut file
  std::function<qv::TServerDownload*(qvtest::HostWindow&, std::unique_ptr<qv::TfraGBase>&)> open;
  std::function<void(qv::TfraGBase&)> refresh;
  std::function<std::string(qv::TfraGBase&)> shown;  // what the window shows, as text
};

std::string ImageText(const QLabel& label) {
  const QImage image = label.pixmap().toImage();
  const QByteArray bits(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes());
  return std::to_string(image.width()) + "x" + std::to_string(image.height()) + " " + std::to_string(qHash(bits));
}

std::vector<Subject> Subjects() {
  const std::string signalList = "15/1210:00:00|ES|3|uno\r\n15/1210:00:01|NQ|2|due\r\n";
  const std::string profile = ProfileText("FDAX", 1000);
  const std::string gif = qvtest::MakeGif(40, 30);
  return {
      {"SignalList", "/Analisi1minuto/test_filtri_vol1minuto.txt", "test_filtri_vol1minuto.txt", signalList,
       signalList + "15/1210:00:02|GBL", qv::CutFile,
       [](qvtest::HostWindow& host, std::unique_ptr<qv::TfraGBase>& owner) {
         auto* f = qvtest::NewServerFrame<qv::TfraGFiltri1Minuto>(host, qv::FILTRI_VOL_1_MINUTO);
         owner.reset(f);
         f->LoadHistory({});
         f->TmrTuning->stop();  // runs only when the test asks
         qvtest::AwaitRun(*f->Download(), [f] { f->btnRefreshClick(); });
         return f->Download();
       },
       [](qv::TfraGBase& f) { static_cast<qv::TfraGFiltri1Minuto&>(f).btnRefreshClick(); },
       [](qv::TfraGBase& f) { return static_cast<qv::TfraGFiltri1Minuto&>(f).RC->toPlainText().toStdString(); }},
      {"Profile", "/ita/AccCum/1_acc9.txt", "1_acc9.txt", profile, profile.substr(0, profile.find("|x|13")), qv::CutFile,
       [](qvtest::HostWindow& host, std::unique_ptr<qv::TfraGBase>& owner) {
         qv::AccumulateList = {{"acc9", "Nove"}};
         qv::AccProductList = {{"FDAX", 1}};
         auto* f = qvtest::NewServerFrame<qv::TfraGAccCumulate8gg>(host, qv::ACCCUM_8GG);
         owner.reset(f);
         qvtest::AwaitRun(*f->ProfileDownload(), [f] { f->LoadHistory({}); });
         f->LastPriceDownload()->Stop();
         return f->ProfileDownload();
       },
       [](qv::TfraGBase& f) { static_cast<qv::TfraGAccCumulate8gg&>(f).BitBtn1Click(); },
       [](qv::TfraGBase& f) {
         auto& g = static_cast<qv::TfraGAccCumulate8gg&>(f);
         std::string t = g.ProfileRect(0)->axis(QCPAxis::atBottom)->label().toStdString();
         for (const qv::TAccLevel& l : g.Levels(0)) t += " " + std::to_string(l.Price) + "=" + std::to_string(l.Value);
         return t;
       }},
      {"Picture", "/ita/AccCum/heatmap.gif", "heatmap.gif", gif, gif.substr(0, gif.size() * 2 / 3), qv::CutFile,
       [](qvtest::HostWindow& host, std::unique_ptr<qv::TfraGBase>& owner) {
         auto* f = qvtest::NewServerFrame<qv::TfraGHeatMapGIF>(host, qv::HEATMAP);
         owner.reset(f);
         qvtest::AwaitRun(*f->Download(), [f] { f->LoadHistory({}); });
         return f->Download();
       },
       [](qv::TfraGBase& f) { static_cast<qv::TfraGServerPicture&>(f).BitBtn1Click(); },
       [](qv::TfraGBase& f) { return ImageText(*static_cast<qv::TfraGServerPicture&>(f).ImgHeatMap); }},
  };
}

struct Answer {
  const char* name;
  std::function<std::string(const Subject&)> body;
  std::function<std::string(const Subject&)> cause;
};

const Answer Answers[] = {
    {"Empty", [](const Subject&) { return std::string(); }, [](const Subject&) { return std::string(qv::EmptyAnswer); }},
    {"CutOnTheServer", [](const Subject& s) { return s.cut; }, [](const Subject& s) { return s.cause; }},
    {"HtmlPageWith200", [](const Subject&) { return HtmlPage; }, [](const Subject&) { return std::string(qv::HtmlAnswer); }},
};

class RefusedAnswers : public qvtest::ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    qv::OpenTrace(qv::TraceDir, 1);
  }
  static std::string Trace() { return qvtest::TempAppPath::ReadFile(qv::TraceFilePath()); }
  static std::string WindowText(qv::TfraGBase& f) { return f.StatusBar()->Text(1); }

  qvtest::HostWindow host_;
};

TEST_F(RefusedAnswers, KeepTheLastGoodCopyAndSaySinceWhen) {
  for (const Subject& s : Subjects()) {
    for (const Answer& a : Answers) {
      SCOPED_TRACE(std::string(s.name) + " " + a.name);
      http_.Serve(s.path, {.body = s.good});
      std::unique_ptr<qv::TfraGBase> frame;
      qv::TServerDownload* step = s.open(host_, frame);
      ASSERT_FALSE(step->Stale());
      const std::string copy = qvtest::ReadFile(Local(s.local).string());
      ASSERT_EQ(copy, s.good);
      const std::string shown = s.shown(*frame);
      const std::size_t files = DownloadFileCount();

      http_.Serve(s.path, {.body = a.body(s)});
      const std::size_t mark = Trace().size();
      // An empty signal list the server repeats is the server's: it is asked once here.
      const int runs = std::string(s.name) == "SignalList" && std::string(a.name) == "Empty" ? 1 : 2;
      for (int run = 0; run < runs; ++run) {
        qvtest::AwaitRun(*step, [&] { s.refresh(*frame); });
        EXPECT_EQ(qvtest::ReadFile(Local(s.local).string()), copy) << "the last good copy, byte for byte";
        EXPECT_EQ(DownloadFileCount(), files) << "no copy of the answer left beside it";
        EXPECT_EQ(s.shown(*frame), shown) << "the window keeps what it showed";
        const std::string text = WindowText(*frame);
        EXPECT_EQ(text.rfind("Dati non aggiornati dalle ", 0), 0u) << text;
        EXPECT_TRUE(EndsWith(text, "file non leggibile)")) << text;
      }
      const std::string said = "Errore Download File --> file non leggibile: " + a.cause(s);
      EXPECT_EQ(qvtest::Occurrences(Trace().substr(mark), said), 1) << "once while it lasts\n" << Trace().substr(mark);

      http_.Serve(s.path, {.body = s.good});
      qvtest::AwaitRun(*step, [&] { s.refresh(*frame); });
      EXPECT_FALSE(step->Stale());
      EXPECT_EQ(WindowText(*frame).find("Dati non aggiornati"), std::string::npos) << WindowText(*frame);
      EXPECT_EQ(qvtest::Occurrences(Trace().substr(mark), "Download di nuovo riuscito (era: file non leggibile: " +
                                                              a.cause(s) + ")"),
                1);
    }
  }
}

// A window opened while the server sends what does not read, whose reader goes on over
// the copies on disk (a picture, the one-product profiles), shows the last good copy and
// gives the time it was written.
TEST_F(RefusedAnswers, AWindowOpenedMeanwhileShowsTheLastGoodCopy) {
  const std::string gif = qvtest::MakeGif(40, 30);
  http_.Serve("/ita/AccCum/heatmap.gif", {.body = gif});
  qv::AccKindList = {"Acc"};
  qv::AccProductList = {{"FDAXZ6", 3}};
  http_.Serve("/ita/AccCum/3_Acc.txt", {.body = ProfileText("Acc", 2000)});
  // A heat map and the one-product profiles of FDAX, each after its first run.
  std::unique_ptr<qv::TfraGBase> picture, product;
  auto open = [&] {
    auto* p = qvtest::NewServerFrame<qv::TfraGHeatMapGIF>(host_, qv::HEATMAP);
    picture.reset(p);
    qvtest::AwaitRun(*p->Download(), [&] { p->LoadHistory({}); });
    auto* q = qvtest::NewServerFrame<qv::TfraGAccCumulate1Prod>(host_, qv::ACCCUM_1PR, "FDAX");
    product.reset(q);
    qv::TRecSymbol s;
    s.CodDB = "FDAX";
    qvtest::AwaitRun(*q->ProfileDownload(), [&] { q->LoadHistory(s); });
    return std::pair(p, q);
  };
  ASSERT_EQ(open().second->Levels(0).size(), 5u);
  const auto written = qvtest::WrittenAgo(std::chrono::hours(26));
  for (const char* copy : {"heatmap.gif", "3_Acc.txt"}) qvtest::SetWritten(Local(copy), written);
  const std::string stale = "Dati non aggiornati dalle " + qvtest::SinceText(written) + " (file non leggibile)";
  for (const Answer& a : Answers) {
    SCOPED_TRACE(a.name);
    http_.Serve("/ita/AccCum/heatmap.gif", {.body = a.body({.cut = gif.substr(0, 100)})});
    http_.Serve("/ita/AccCum/3_Acc.txt", {.body = a.body({.cut = "2000|x|10|\r\n2010|x|11"})});
    const auto [p, q] = open();
    EXPECT_EQ(p->ImgHeatMap->pixmap().size(), QSize(40, 30));
    EXPECT_EQ(WindowText(*p), stale);
    ASSERT_EQ(q->Levels(0).size(), 5u) << "the cut levels never show";
    EXPECT_DOUBLE_EQ(q->Levels(0).front().Price, 2000);
    EXPECT_EQ(WindowText(*q), "Dati non aggiornati dalle " + qvtest::SinceText(written) + " (profili: file non leggibile)");
  }
}

}  // namespace server_verdicts_test
