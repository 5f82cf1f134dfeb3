/*
 * Checks the program's global start-up state: how the command line sets its flags, how SetDefVar
 * derives each folder from the program path and resets the other globals, how the trace goes on in
 * a new file, how block-trade bands are read and tested, and which folders DeleteFolder may
 * remove. The globals are shared across tests, so tests give them stale values first or restore
 * what they change, and each test works in a fresh temporary program folder from TempAppPath. The
 * fixtures call SetDefaults in SetUp so the paths and the trace exist before any call.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "TempAppPath.h"
#include "support/TempTrash.h"
#include "app/Globals.h"
#include "app/ProgramFolders.h"
#include "util/DateTimeSerial.h"
#include "util/Trace.h"

using qvtest::TempAppPath;
namespace fs = std::filesystem;

namespace {

// Keeps the text after the time stamp of each trace line: the first blank found from index 11 on
// ends the stamp.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l.substr(l.find(' ', 11) + 1));  // drop the time
  return lines;
}

TEST(ReadCommandLine, TableOfParameters) {
  struct Case {
    std::vector<std::string> params;
    std::string first;
    bool hideBrand, eccomi;
    std::string defaultProfile;
    bool logout;
    int logoutMinutes;
  };
  // The third parameter is a time with hours in its first two characters and minutes in its last
  // two: "1745" gives 17 * 60 + 45 = 1065 minutes; hour 24, minute 60, non-digits, a sign, three
  // characters or a fourth parameter leave the logout off.
  const Case cases[] = {
      {{}, "", false, false, "", false, 0},
      {{"NascondiVesk"}, "NascondiVesk", true, false, "", false, 0},
      {{"nascondivesk"}, "nascondivesk", false, false, "", false, 0},  // exact, case-sensitive
      {{"Eccomi"}, "Eccomi", false, true, "", false, 0},
      {{"_defaultprofile", "Demo"}, "_defaultprofile", false, false, "Demo", false, 0},
      {{"_defaultprofile"}, "_defaultprofile", false, false, "", false, 0},
      {{"x", "Demo"}, "x", false, false, "", false, 0},
      {{"_defaultprofile", "Demo", "1745"}, "_defaultprofile", false, false, "Demo", true, 17 * 60 + 45},
      {{"x", "y", "0930"}, "x", false, false, "", true, 9 * 60 + 30},
      {{"x", "y", "0000"}, "x", false, false, "", true, 0},
      {{"x", "y", "2359"}, "x", false, false, "", true, 23 * 60 + 59},
      {{"x", "y", "09:30"}, "x", false, false, "", true, 9 * 60 + 30},  // hours first two, minutes last two
      {{"x", "y", "2400"}, "x", false, false, "", false, 0},
      {{"x", "y", "0960"}, "x", false, false, "", false, 0},
      {{"x", "y", "9:30"}, "x", false, false, "", false, 0},
      {{"x", "y", "ab30"}, "x", false, false, "", false, 0},
      {{"x", "y", "093a"}, "x", false, false, "", false, 0},
      {{"x", "y", "-130"}, "x", false, false, "", false, 0},
      {{"x", "y", "930"}, "x", false, false, "", false, 0},
      {{"x", "y", ""}, "x", false, false, "", false, 0},
      {{"x", "y", "0930", "z"}, "x", false, false, "", false, 0},  // only with exactly three
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const auto& p : c.params) shown += "[" + p + "]";
    SCOPED_TRACE(shown);
    // Stale values from a previous run must not survive.
    qv::HideBrand = qv::EccomiMode = qv::CmdLogoutEnabled = true;
    qv::DefaultProfileParam = "stale";
    qv::ReadCommandLine(c.params);
    EXPECT_EQ(qv::FirstParam, c.first);
    EXPECT_EQ(qv::HideBrand, c.hideBrand);
    EXPECT_EQ(qv::EccomiMode, c.eccomi);
    EXPECT_EQ(qv::DefaultProfileParam, c.defaultProfile);
    EXPECT_EQ(qv::CmdLogoutEnabled, c.logout);
    if (c.logout) {
      const auto p = qv::DecodeDateTime(qv::CmdLogoutTime);
      EXPECT_EQ(p.hour * 60 + p.minute, c.logoutMinutes);
      EXPECT_EQ(p.second, 0);
      EXPECT_EQ(p.msec, 0);
      // CmdLogoutTime holds only a time of day, a fraction below one day.
      EXPECT_LT(qv::CmdLogoutTime, 1.0);
    }
  }
}

TEST(SetDefVar, BuildsEveryPathFromAppPath) {
  TempAppPath dir;
  dir.SetDefaults();
  const std::string a = dir.Path();
  EXPECT_EQ(qv::AppPath, a);
  EXPECT_EQ(qv::SvrSettingsIni, a + "QVSettings/QVSvrSettings.ini");
  EXPECT_EQ(qv::CliProfilesIni, a + "QVSettings/QVCliProfiles.ini");
  EXPECT_EQ(qv::DbxConnectionsIni, a + "QVSettings/dbxconnections.ini");
  EXPECT_EQ(qv::BlockTradesIni, a + "QVSettings/QVBlockTrades.ini");
  EXPECT_EQ(qv::FusoIni, a + "QVSettings/QVFuso.ini");
  EXPECT_EQ(qv::LanguageDir, a + "QVLanguage/");
  EXPECT_EQ(qv::DownloadDir, a + "QVDownload/");
  EXPECT_EQ(qv::UploadDir, a + "QVUpload/");
  EXPECT_EQ(qv::TmpSavedFilesDir, a + "QVTmpSavedFiles/");
  EXPECT_EQ(qv::FTPDir, a + "QVFTP/");
  EXPECT_EQ(qv::KeysDir, a + "QVKeys/");
  EXPECT_EQ(qv::ImportKeysDir, a + "QVImportKeys/");
  // Of the paths checked here, TraceDir is the only one without a trailing slash.
  EXPECT_EQ(qv::TraceDir, a + "QVTrace");
  EXPECT_EQ(qv::OverShootingWav, a + "QVSounds/OverShooting.wav");
  EXPECT_EQ(qv::ImgDefDir, a + "QVImgDef/");
  EXPECT_EQ(qv::ProfilesDir, a + "QVProfiles/");
  EXPECT_EQ(qv::HelpDir, a + "QVHelp/");
  EXPECT_EQ(qv::ServerLogsDir, a + "QVServerLogs/");
  EXPECT_FALSE(qv::DefMySQLDataDir.empty());
  ASSERT_GE(qv::WebBasePath.size(), 3u);
  EXPECT_EQ(qv::WebBasePath.front(), '/');
  EXPECT_EQ(qv::WebBasePath.back(), '/');
  // A profile left at the default asks no host of anybody's: the name is reserved.
  EXPECT_NE(qv::WebBasePath.find(".invalid/"), std::string::npos);
  // Only the temporary-files folder and the trace folder are created.
  EXPECT_TRUE(fs::is_directory(qv::TmpSavedFilesDir));
  EXPECT_TRUE(fs::is_directory(qv::TraceDir));
  EXPECT_FALSE(fs::exists(qv::ProfilesDir));
  EXPECT_FALSE(fs::exists(qv::DownloadDir));
}

TEST(SetDefVar, SetsTheDefaults) {
  TempAppPath dir;
  // Each global is first given a value other than its default, so the test shows SetDefVar resets
  // it.
  qv::ActiveSource = qv::TActiveSource::IWT3Open;
  qv::LanguageCode = 1;
  qv::SoundsEnabled = false;
  qv::ClosingDown = true;
  qv::SDIMode = true;
  qv::VisualTraderAvailable = true;
  qv::SubscribedCount = 9;
  qv::LastChosenSymbolIndex = 4;
  qv::FirstIBConnection = false;
  qv::CurProfile.Nome = "Old";
  qv::CurProfile.IB_Port = 7496;
  qv::SetDefVar(qv::TProgramMode::HistoryDownload, dir.Path());
  EXPECT_EQ(qv::ProgramMode, qv::TProgramMode::HistoryDownload);
  EXPECT_EQ(qv::DefaultLanguage, 0);
  EXPECT_EQ(qv::LanguageCode, 4);
  EXPECT_EQ(qv::ActiveSource, qv::TActiveSource::None);
  EXPECT_FALSE(qv::UseWriteQueue);
  EXPECT_TRUE(qv::SoundsEnabled);
  EXPECT_FALSE(qv::ClosingDown);
  EXPECT_FALSE(qv::SDIMode);
  EXPECT_FALSE(qv::VisualTraderAvailable);
  EXPECT_EQ(qv::SubscribedCount, 0);
  EXPECT_EQ(qv::LastChosenSymbolIndex, -1);
  EXPECT_TRUE(qv::FirstIBConnection);
  EXPECT_EQ(qv::CurProfile.Nome, "");
  EXPECT_EQ(qv::CurProfile.IB_Port, 0);
  // LastDate is the day before today, from the date part of Now.
  EXPECT_EQ(qv::LastDate, qv::DateOf(qv::Now()) - 1);
  const auto eod = qv::DecodeDateTime(qv::EndOfDay);
  // 23 * 3600000 + 59 * 60000 + 59 * 1000 + 999 = 86399999 ms: EndOfDay is the last millisecond of
  // the day.
  EXPECT_EQ(eod.hour * 3600000 + eod.minute * 60000 + eod.second * 1000 + eod.msec, 86399999);
  EXPECT_LT(qv::EndOfDay, 1.0);
  // ProgramMode is global; it goes back to Client for the tests after this one.
  qv::ProgramMode = qv::TProgramMode::Client;
}

TEST(SetDefVar, TraceContinuesInASecondFile) {
  TempAppPath dir;
  dir.TraceHere();
  const std::string first = qv::TraceFilePath();
  qv::WriteTrace("SetDefVar To Do");
  // SetDefaults opens a new trace file, which starts again with Start Trace; the first file keeps
  // only the steps before it.
  dir.SetDefaults();
  qv::WriteTrace("SetDefVar Done");
  const std::string second = qv::TraceFilePath();
  const std::vector<std::string> head = {"Start Trace", "SetDefVar To Do", "ExtractFilePath To Do",
                                         "ExtractFilePath Done", "ZeroMemory To Do", "ZeroMemory Done"};
  const std::vector<std::string> tail = {"Start Trace", "FillArrBlockTrade To Do", "File Block Trades non trovato",
                                         "FillArrBlockTrade Done", "SetDefVar Done"};
  if (first == second) {  // both names fell in the same millisecond
    auto all = head;
    all.insert(all.end(), tail.begin(), tail.end());
    EXPECT_EQ(Lines(TempAppPath::ReadFile(first)), all);
  } else {
    EXPECT_EQ(Lines(TempAppPath::ReadFile(first)), head);
    EXPECT_EQ(Lines(TempAppPath::ReadFile(second)), tail);
  }
}

TEST(SetDefVar, AnExceptionIsTracedAndStartUpGoesOn) {
  TempAppPath dir;
  // A plain file where the temporary-files folder goes makes creating that folder fail.
  TempAppPath::WriteFile(dir.Root() / "QVTmpSavedFiles", "a file where the folder should be");
  qv::TraceDir = dir.Path() + "QVTrace";
  qv::OpenTrace();
  dir.SetDefaults();  // must not throw
  EXPECT_EQ(qv::AppPath, dir.Path());
  // The failure is traced with the Eccezione prefix, and AppPath is already set by the time it
  // happens.
  EXPECT_NE(TempAppPath::ReadFile(qv::TraceFilePath()).find("Eccezione su SetDefVar: "), std::string::npos);
}

class BlockTradeBands : public ::testing::Test {
 protected:
  void SetUp() override { dir_.SetDefaults(); }
  // Writes the ini, empties the global bands and reads them again, so each case starts from
  // nothing.
  void Bands(const std::string& content) {
    TempAppPath::WriteFile(qv::BlockTradesIni, content);
    qv::BlockTradeBands.clear();
    qv::FillArrBlockTrade();
  }
  std::string Trace() const { return TempAppPath::ReadFile(qv::TraceFilePath()); }
  // A time of day as a fraction of a day, with no date part.
  static double T(int h, int m, int s = 0) { return qv::EncodeTime(h, m, s, 0); }
  TempAppPath dir_;
};

TEST_F(BlockTradeBands, TableOfFiles) {
  struct Case {
    const char* name;
    const char* content;
    std::vector<double> expected;
    std::vector<std::string> messages;
  };
  // Each band gives two values, start then end, and the list has two per counted band: a missing
  // or unreadable band leaves zeros at the end while good bands move to the front, so NumFasce=3
  // with one good band gives 10:00, 10:30 and four zeros. Dots as separators, blanks around times
  // and hh:nn without seconds are read; section and key names ignore case.
  const Case cases[] = {
      {"two good bands", "[BlockTrades]\r\nNumFasce=2\r\nFascia1=09:00:00/09:05:00\r\nFascia2=17:25:00/17:30:00\r\n",
       {T(9, 0), T(9, 5), T(17, 25), T(17, 30)}, {}},
      {"second band missing", "[BlockTrades]\nNumFasce=2\nFascia1=09:00:00/09:05:00\n",
       {T(9, 0), T(9, 5), 0, 0}, {"Errore parametri fascia BlockTrades nr° 2"}},
      {"bad first band keeps good ones in front", "[BlockTrades]\nNumFasce=3\nFascia1=9/10/11\nFascia2=aa:bb/09:00\nFascia3=10.00.00/10.30.00\n",
       {T(10, 0), T(10, 30), 0, 0, 0, 0},
       {"Errore parametri fascia BlockTrades nr° 1", "Errore conversione parametri fascia BlockTrades nr° 2"}},
      {"no count", "[BlockTrades]\nFascia1=09:00:00/09:05:00\n", {}, {}},
      {"zero count", "[blocktrades]\nnumfasce=0\n", {}, {}},
      {"negative count", "[BlockTrades]\nNumFasce=-3\n", {}, {}},
      {"count not a number", "[BlockTrades]\nNumFasce=tre\n", {}, {}},
      {"section and key case", "[BLOCKTRADES]\nnumfasce=1\nFASCIA1= 08:00 / 08:30 \n", {T(8, 0), T(8, 30)}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bands(c.content);
    ASSERT_EQ(qv::BlockTradeBands.size(), c.expected.size());
    for (size_t i = 0; i < c.expected.size(); ++i) EXPECT_NEAR(qv::BlockTradeBands[i], c.expected[i], 1e-12) << i;
    // Each message is looked for as a whole trace line after its time stamp.
    for (const auto& m : c.messages) EXPECT_NE(Trace().find(" " + m + "\n"), std::string::npos) << m;
  }
}

TEST_F(BlockTradeBands, MissingFileKeepsTheBandsAndSaysSo) {
  qv::BlockTradeBands = {T(9, 0), T(9, 5)};
  fs::remove(qv::BlockTradesIni);
  qv::FillArrBlockTrade();
  EXPECT_EQ(qv::BlockTradeBands.size(), 2u);
  EXPECT_NE(Trace().find(" File Block Trades non trovato\n"), std::string::npos);
}

TEST_F(BlockTradeBands, AHugeCountIsCapped) {
  Bands("[BlockTrades]\nNumFasce=2000000000\nFascia1=09:00/09:05\n");
  // The count is capped at 1000 bands, 2000 values; only the first band is filled.
  EXPECT_EQ(qv::BlockTradeBands.size(), 2000u);
  EXPECT_NEAR(qv::BlockTradeBands[1], T(9, 5), 1e-12);
}

TEST_F(BlockTradeBands, EndsAreInclusive) {
  Bands("[BlockTrades]\nNumFasce=2\nFascia1=09:00:00/09:05:00\nFascia2=17:25:00/17:30:00\n");
  // InBlockTradeBand looks at the time of day alone: the same time with a date or without one
  // gives the same answer, and both ends are inside.
  const double day = qv::EncodeDate(2024, 3, 7);
  struct Case {
    double t;
    bool inside;
  };
  const Case cases[] = {
      {day + T(9, 0), true},           {day + T(9, 5), true},   {day + T(9, 2, 30), true},
      {day + T(8, 59, 59), false},     {day + T(9, 5, 1), false}, {day + T(17, 30), true},
      {day + T(12, 0), false},         {T(17, 26), true},
  };
  for (const auto& c : cases) EXPECT_EQ(qv::InBlockTradeBand(c.t), c.inside) << qv::FormatDateTime("hh:nn:ss", c.t);
  qv::BlockTradeBands.clear();
  // An empty band list contains no time.
  EXPECT_FALSE(qv::InBlockTradeBand(day + T(9, 0)));
}

class DeleteFolderTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_.SetDefaults(); }
  std::string Trace() const { return TempAppPath::ReadFile(qv::TraceFilePath()); }
  // The profile folder "Demo" with a file and a sub-folder.
  static std::string DemoProfile() {
    const std::string profile = qv::ProfilesDir + "Demo";
    TempAppPath::WriteFile(profile + "/WindowsInfo.txt", "[w]\n");
    TempAppPath::WriteFile(profile + "/sub/x.txt", "x");
    return profile;
  }
  TempAppPath dir_;
  // The trash is placed in a home folder under the temporary root.
  qvtest::TempTrash trash_{dir_.Root() / "home"};
};

TEST_F(DeleteFolderTest, DeletesAProfileFolderWithItsContent) {
  const std::string profile = DemoProfile();
  EXPECT_TRUE(qv::DeleteFolder(profile));
  EXPECT_FALSE(fs::exists(profile));
  EXPECT_TRUE(fs::exists(qv::ProfilesDir));
}

TEST_F(DeleteFolderTest, ADeletedFolderIsInTheTrashWithItsContent) {
  const std::string profile = DemoProfile();
  ASSERT_TRUE(qv::DeleteFolder(profile));
  EXPECT_FALSE(fs::exists(profile));
  EXPECT_EQ(TempAppPath::ReadFile(trash_.File("Demo") / "WindowsInfo.txt"), "[w]\n");
  EXPECT_EQ(TempAppPath::ReadFile(trash_.File("Demo") / "sub" / "x.txt"), "x");
  // The trash knows where it came from, so the desktop can put it back.
  const std::string info = TempAppPath::ReadFile(trash_.Info("Demo"));
  EXPECT_NE(info.find("[Trash Info]"), std::string::npos);
  EXPECT_NE(info.find("Path=" + fs::weakly_canonical(profile).string()), std::string::npos) << info;
  EXPECT_EQ(Trace().find("nessun cestino"), std::string::npos);
  EXPECT_FALSE(fs::exists(fs::current_path() / "files" / "Demo")) << "never below the working folder";
}

TEST_F(DeleteFolderTest, WithoutATrashTheFolderIsRemovedAndTraced) {
  // With the trash broken, DeleteFolder removes the folder outright and traces that it did.
  trash_.Break();
  const std::string profile = DemoProfile();
  EXPECT_TRUE(qv::DeleteFolder(profile));
  EXPECT_FALSE(fs::exists(profile));
  EXPECT_FALSE(fs::exists(fs::current_path() / "files" / "Demo"));
  EXPECT_NE(Trace().find(" DeleteFolder: nessun cestino per " + profile + ", la cartella viene eliminata\n"),
            std::string::npos)
      << Trace();
}

TEST_F(DeleteFolderTest, RefusesPathsOutsideTheProgramFolders) {
  fs::create_directories(qv::ProfilesDir + "Demo");
  TempAppPath::WriteFile(dir_.Root() / "QVSettings" / "QVCliProfiles.ini", "[Profiles]\n");
  TempAppPath outside;
  TempAppPath::WriteFile(outside.Root() / "keep.txt", "x");
  fs::create_symlink(outside.Root(), qv::ProfilesDir + "link");
  // The profiles folder itself, paths that climb out with .., the program folder, its settings
  // folder, an unrelated folder, a link out of the profiles folder and the root are each refused
  // and traced.
  const std::string refused[] = {
      "",
      qv::ProfilesDir,                      // the folder itself, not below it
      qv::ProfilesDir + "..",               // a profile named ".."
      qv::ProfilesDir + "../",
      qv::ProfilesDir + "Demo/../..",
      qv::AppPath,
      dir_.Path() + "QVSettings",
      outside.Path(),
      qv::ProfilesDir + "link",             // a link that leads out of the folder
      "/",
  };
  for (const auto& path : refused) {
    EXPECT_FALSE(qv::DeleteFolder(path)) << path;
    EXPECT_NE(Trace().find(" Errore eliminazione directory: " + path + "\n"), std::string::npos) << path;
  }
  EXPECT_TRUE(fs::exists(qv::ProfilesDir + "Demo"));
  EXPECT_TRUE(fs::exists(dir_.Root() / "QVSettings" / "QVCliProfiles.ini"));
  // Nothing was removed: the Demo folder, the settings file and the file behind the link remain.
  EXPECT_TRUE(fs::exists(outside.Root() / "keep.txt"));
}

TEST_F(DeleteFolderTest, AMissingFolderOrAFileFails) {
  // A folder that does not exist fails, and so does a path naming a file, which stays where it is.
  EXPECT_FALSE(qv::DeleteFolder(qv::ProfilesDir + "Nessuno"));
  TempAppPath::WriteFile(qv::DownloadDir + "file.txt", "x");
  EXPECT_FALSE(qv::DeleteFolder(qv::DownloadDir + "file.txt"));
  EXPECT_TRUE(fs::exists(qv::DownloadDir + "file.txt"));
}

TEST_F(DeleteFolderTest, NothingIsAllowedBeforeThePathsAreSet) {
  const std::string saved = qv::AppPath;
  // With AppPath cleared, ProfilesDir still names the same folder, yet the delete is refused: the
  // check needs the program path set.
  qv::AppPath.clear();
  fs::create_directories(qv::ProfilesDir + "Demo");
  EXPECT_FALSE(qv::DeleteFolder(qv::ProfilesDir + "Demo"));
  qv::AppPath = saved;
  EXPECT_TRUE(fs::exists(qv::ProfilesDir + "Demo"));
}

}  // namespace
