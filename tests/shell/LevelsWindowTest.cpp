// The shared price levels: the level and administrators files as tables of cases, then
// the window on the offscreen platform against a real FTP server (pyftpdlib) on
// 127.0.0.1: list, download, edit, sort, save, read back, upload, and every fault of the
// server ending in "Errore Connessione server FTP: ..." in a usable window.

#include <gtest/gtest.h>

#include <algorithm>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QImage>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableWidget>

#include <chrono>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <thread>

#include "Forms.h"
#include "FtpSettings.h"
#include "LevelFile.h"
#include "TAppServices.h"
#include "TfrmLivelli.h"
#include "TfrmMain.h"
#include "app/Globals.h"
#include "core/TempAppPath.h"
#include "peers/ftp/FtpTestServer.h"
#include "support/EventLoop.h"
#include "support/GuiApp.h"
#include "support/TestFiles.h"
#include "support/TimeBudget.h"
#include "util/Ini.h"
#include "util/Trace.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using qv::TfrmLivelli;
using qvtest::FtpTestServer;

// ---- files ----

TEST(LevelFile, FieldsNumbersAndPercent) {
  // Empty fields survive the split, a trailing '|' included, so "a||b|" gives four fields and an
  // empty line still gives one empty field.
  EXPECT_EQ(qv::SplitLevelFields("a||b|"), (QStringList{"a", "", "b", ""}));
  EXPECT_EQ(qv::SplitLevelFields(""), (QStringList{""}));
  // Each '|', '\r' and '\n' becomes one space, so the CR LF pair turns into two spaces ("b  c").
  EXPECT_EQ(qv::CleanLevelCell("a|b\r\nc"), "a b  c");

  // One case: a level, the header's reference value, and the percent text expected for them.
  struct PercentCase {
    double level, reference;
    const char* text;
  };
  // The text is (level - reference) / reference * 100 with two decimals and at least two integer
  // digits: 101.5 against 100 gives "01.50", 99 gives "-01.00" with the sign before the padding,
  // 250 gives "150.00", and 18123.5 against 18000 gives 123.5 / 18000 * 100 = 0.686 which is
  // "00.69".
  for (const PercentCase& c : {PercentCase{101.5, 100, "01.50"}, PercentCase{99, 100, "-01.00"},
                               PercentCase{100, 100, "00.00"}, PercentCase{250, 100, "150.00"},
                               PercentCase{18123.5, 18000, "00.69"}})
    EXPECT_EQ(qv::LevelPercent(c.level, c.reference).toStdString(), c.text) << c.level << " " << c.reference;

  // A comma is read as the decimal point and surrounding blanks are ignored.
  EXPECT_DOUBLE_EQ(qv::LevelNumber("101,5"), 101.5);
  EXPECT_DOUBLE_EQ(qv::LevelNumber(" 99 "), 99);
  // Runs f and returns the text of the exception it throws, or "no error" if it returns normally.
  auto message = [](const std::function<void()>& f) {
    try {
      f();
    } catch (const std::exception& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  // These exact texts are what the window later shows after "Errore Connessione server FTP: ", so
  // they are part of what the user sees.
  EXPECT_EQ(message([] { qv::LevelNumber("abc"); }), "'abc' is not a valid floating point value");
  EXPECT_EQ(message([] { qv::LevelNumber(""); }), "'' is not a valid floating point value");
  // A reference of zero is reported as an error instead of yielding an infinite percent.
  EXPECT_EQ(message([] { qv::LevelPercent(5, 0); }), "Floating point division by zero");
  // A quotient beyond the double range is an error too, not an infinity.
  EXPECT_EQ(message([] { qv::LevelPercent(1e308, 1e-308); }), "Floating point overflow");
}

// Row 0 is a header and never moves; the sort keys on one column read as numbers.
TEST(LevelFile, SortKeepsTheHeaderRowAndLeavesRowsAloneOnABadNumber) {
  // "5,5" uses the comma form, so the sort must read it as 5.5, not as text.
  const std::vector<QStringList> start = {{"R", "LIV"}, {"1", "20"}, {"2", "5,5"}, {"3", "20"}, {"4", "7"}};
  std::vector<QStringList> rows = start;
  // Ascending gives 5.5, 7, 20, 20, and the two 20s keep their order (rank 1 before rank 3).
  qv::SortLevelRows(rows, 1, false);
  EXPECT_EQ(rows, (std::vector<QStringList>{{"R", "LIV"}, {"2", "5,5"}, {"4", "7"}, {"1", "20"}, {"3", "20"}}));
  // Descending keeps ranks 1 and 3 in their original order for the equal 20s, so it is not the
  // ascending result reversed.
  qv::SortLevelRows(rows, 1, true);
  EXPECT_EQ(rows, (std::vector<QStringList>{{"R", "LIV"}, {"1", "20"}, {"3", "20"}, {"4", "7"}, {"2", "5,5"}}));
  rows = start;
  // Row 3 gets a level that is no number.
  rows[3][1] = "x";
  // The sort throws on it, and row 1 still holds what it held before the call, so the rows are
  // left as they were.
  EXPECT_THROW(qv::SortLevelRows(rows, 1, false), std::runtime_error);
  EXPECT_EQ(rows[1], start[1]);
}

TEST(LevelFile, LinesReadAndWritten) {
  qvtest::TempAppPath dir;
  const fs::path p = dir.Root() / "l.txt";
  struct Case {
    std::string bytes;
    QStringList lines;
  };
  // Line ends: CR LF and a bare LF both end a line, an empty file has no lines, a lone CR LF is
  // one empty line, and a bare CR inside a line stays in it. Bytes that are not valid UTF-8 are
  // read as Latin-1.
  const Case cases[] = {
      {"a|b\r\nc\r\n", {"a|b", "c"}},
      {"a\nb", {"a", "b"}},
      {"", {}},
      {"\r\n", {""}},
      {"x\rmid\r\n", {"x\rmid"}},
      {"caf\xe9|\xe8\r\n", {QString::fromUtf8("café|è")}},      // Latin-1
      {"caf\xc3\xa9\r\n", {QString::fromUtf8("café")}},         // UTF-8
  };
  // One scratch file is overwritten for each case in turn.
  for (const Case& c : cases) {
    qvtest::TempAppPath::WriteFile(p, c.bytes);
    EXPECT_EQ(qv::ReadLevelLines(p), c.lines) << c.bytes;
  }
  // Writing ends every line with CR LF and writes "è" as its single Latin-1 byte.
  EXPECT_EQ(qv::LevelFileBytes({"a|b", QString::fromUtf8("è")}), QByteArray("a|b\r\n\xe8\r\n"));
  // "€" has no Latin-1 byte, so it comes out as its three UTF-8 bytes.
  EXPECT_EQ(qv::LevelFileBytes({QString::fromUtf8("€")}), QByteArray("\xe2\x82\xac\r\n"));
  // A missing file is an exception, not an empty list.
  EXPECT_THROW(qv::ReadLevelLines(dir.Root() / "none.txt"), std::runtime_error);
}

// A level file from outside is read to a bound: the first lines, each cut, whatever its size.
TEST(LevelFile, AFileOfAnySizeGivesABoundedReading) {
  qvtest::TempAppPath dir;
  const fs::path p = dir.Root() / "l.txt";
  // A header line, then one line of 1 MiB of '9's.
  std::string levels = "100|titolo|||||\r\n" + std::string(1 << 20, '9') + "|lungo\r\n";
  // Far more lines follow than the reader keeps.
  for (std::size_t i = 0; i < qv::MaxLevelLines + 500; ++i) levels += std::to_string(i) + "|101|||||\r\n";
  qvtest::TempAppPath::WriteFile(p, levels);
  const QStringList lines = qv::ReadLevelLines(p);
  // The reading stops after MaxLevelLines lines.
  ASSERT_EQ(static_cast<std::size_t>(lines.size()), qv::MaxLevelLines);
  EXPECT_EQ(lines[0], "100|titolo|||||");
  // The long line is cut to MaxLevelLineBytes instead of being dropped, so the line count is
  // unchanged.
  EXPECT_EQ(static_cast<std::size_t>(lines[1].size()), qv::MaxLevelLineBytes) << "the 1 MB line cut";
  EXPECT_EQ(lines[2], "0|101|||||") << "the line after it is whole";
  // Two lines come before the loop's lines, so the last kept line, at index MaxLevelLines - 1, is
  // the one the loop numbered MaxLevelLines - 3.
  EXPECT_EQ(lines.back(), QString::number(qv::MaxLevelLines - 3) + "|101|||||");
}

TEST(LevelFile, AdministratorsMatchAsATable) {
  // Each line is a name, one space, then the user; the split is at the first space. "senzaspazio"
  // has no space and "" is empty, so both are dropped and five administrators remain. "Anna
  // doppio" gets the user " doppio" with its leading blank.
  const std::vector<qv::TAdminInfo> admins = qv::ParseAdministrators(
      {"Mario mario.rossi@x.it", "Luigi Luigi Verdi", "senzaspazio", "Anna  doppio", "Primo dup", "Secondo DUP", ""});
  ASSERT_EQ(admins.size(), 5u);
  struct Case {
    const char* user;
    const char* name;  // nullptr: no administrator
  };
  // Matching ignores case but is otherwise exact. "Luigi" does not match "Luigi Verdi", a trailing
  // blank breaks a match, " doppio" needs its blank, and of the users "dup" and "DUP" the first
  // one listed ("Primo") wins.
  const Case cases[] = {
      {"mario.rossi@x.it", "Mario"}, {"MARIO.Rossi@X.IT", "Mario"}, {"luigi verdi", "Luigi"},
      {"Luigi", nullptr},            {"senzaspazio", nullptr},      {"", nullptr},
      {" doppio", "Anna"},           {"doppio", nullptr},           {"DUP", "Primo"},
      {"mario.rossi@x.it ", nullptr},
  };
  for (const Case& c : cases) {
    const auto found = qv::FindAdministrator(admins, c.user);
    if (!c.name) {
      EXPECT_FALSE(found.has_value()) << c.user;
    } else {
      ASSERT_TRUE(found.has_value()) << c.user;
      EXPECT_EQ(found->Name.toStdString(), c.name) << c.user;
    }
  }
}

TEST(FtpSettings, ReadWithDefaultsAndMissingKeysWrittenOwnerOnly) {
  qvtest::TempAppPath dir;
  // The account is read with the application's default paths and settings.
  dir.SetDefaults();
  struct Case {
    const char* file;  // nullptr: no file
    const char* host;
    int port;
    const char* user;
    const char* password;
  };
  // No file gives an empty host, port 21, an empty user and the default password. Host is trimmed.
  // A port that is no number, or is out of range like 70000, falls back to 21. An empty Password
  // stays empty instead of taking the default.
  const Case cases[] = {
      {nullptr, "", 21, "", "t5hb2cyx"},
      {"[FTP]\r\nHost= ftp.example.org \r\nPort=2121\r\nUser=a@b.it\r\nPassword=pw\r\n", "ftp.example.org", 2121,
       "a@b.it", "pw"},
      {"[IB]\r\nIP=1.2.3.4\r\n[FTP]\r\nPort=porta\r\n", "", 21, "", "t5hb2cyx"},
      {"[FTP]\r\nPort=70000\r\nPassword=\r\n", "", 21, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file ? c.file : "no file");
    // Each case starts from no file, since reading the account may write one.
    fs::remove(qv::SvrSettingsIni);
    if (c.file) qvtest::TempAppPath::WriteFile(qv::SvrSettingsIni, c.file);
    const qv::net::FtpAccount a = qv::ReadFtpAccount();
    EXPECT_EQ(a.host, c.host);
    EXPECT_EQ(a.port, c.port);
    EXPECT_EQ(a.user, c.user);
    EXPECT_EQ(a.password, c.password);
    qv::IniFile ini;
    ASSERT_TRUE(ini.Load(qv::SvrSettingsIni));
    // After any read the file holds all four FTP keys: the missing ones are written back.
    for (const char* key : {"Host", "Port", "User", "Password"}) EXPECT_TRUE(ini.HasKey("FTP", key)) << key;
    // A file the read created itself must be readable and writable by its owner only.
    if (!c.file) {
      struct stat st {};
      ASSERT_EQ(::stat(qv::SvrSettingsIni.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0600u);
    } else {
      // Sections other than [FTP] survive the write-back.
      EXPECT_EQ(ini.HasKey("IB", "IP"), std::string(c.file).find("[IB]") != std::string::npos) << "the rest stays";
      // An unreadable Port keeps its text in the file; only the value used falls back to 21.
      if (std::string(c.file).find("Port=porta") != std::string::npos) { EXPECT_EQ(ini.Get("FTP", "Port", ""), "porta"); }
    }
  }
  // The default password never reaches the trace file.
  EXPECT_EQ(qvtest::ReadFile(qv::TraceFilePath()).find("t5hb2cyx"), std::string::npos);
}

// ---- the window ----

constexpr const char* Site = "www.example.org";

class Levels : public testing::Test {
 protected:
  // Each test gets the GUI application, fresh default paths, and an FTP server of its own.
  void SetUp() override {
    qvtest::GuiApp();
    app_.SetDefaults();
    qv::CurProfile.BaseHttp = std::string("/") + Site + "/";
    qv::CurProfile.SingleDocument = true;
    // Points the FTP settings at the test server with its port and credentials.
    qvtest::TempAppPath::WriteFile(qv::SvrSettingsIni, "[FTP]\r\nHost=127.0.0.1\r\nPort=" +
                                                           std::to_string(server_.Port()) + "\r\nUser=" +
                                                           FtpTestServer::User + "\r\nPassword=" +
                                                           FtpTestServer::Password + "\r\n");
    // Short connect and low-speed limits make the stall faults end in a few seconds instead of
    // waiting the normal limits.
    qv::net::NetLimits limits = TfrmLivelli::FtpLimits();
    limits.connectTimeout = 2s;
    limits.lowSpeedTime = 1s;
    TfrmLivelli::SetFtpLimits(limits);
    qv::FirstParam = "MARIO.Rossi@X.IT";
    // Mario and Luigi are administrators unless a test replaces or removes this file.
    Admins("Mario mario.rossi@x.it\r\nLuigi luigi\r\n");
  }
  void TearDown() override {
    // Guarded pointers are gathered first, so a window already destroyed while another was deleted
    // reads as null, and deleting null does nothing.
    std::vector<QPointer<TfrmLivelli>> open;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = qobject_cast<TfrmLivelli*>(w)) open.emplace_back(f);
    for (const auto& f : open) delete f.data();
  }

  void Level(const std::string& name, const std::string& content) {
    server_.WriteFile(fs::path(Site) / "livelli/txt" / name, content);
  }
  void Admins(const std::string& content) {
    server_.WriteFile(fs::path(Site) / "livelli/admin" / TfrmLivelli::AdminFileName, content);
  }
  fs::path Served(const std::string& name) const { return server_.Root() / Site / "livelli/txt" / name; }

  // Waits up to 15000 ms for the window's current operation to finish.
  static bool Idle(TfrmLivelli* w) { return qvtest::WaitFor([w] { return !w->Busy(); }, 15000); }
  TfrmLivelli* Open() {
    auto* w = new TfrmLivelli();
    w->show();
    EXPECT_TRUE(Idle(w));
    return w;
  }
  // The ASSERT returns only from this helper, so a disabled button is reported and never clicked.
  static void Click(TfrmLivelli* w, QPushButton* b) {
    ASSERT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    b->click();
    EXPECT_TRUE(Idle(w));
  }
  // Finds the action by object name; a missing name leaves a null pointer here.
  static void Trigger(QMenu* menu, const char* name) { menu->findChild<QAction*>(name)->trigger(); }
  // "Scarica Lista", every entry checked, "Scarica Livelli".
  static void DownloadAll(TfrmLivelli* w) {
    Click(w, w->cmdDownloadList);
    Trigger(w->PopList, "mnuListSelectAll");
    Click(w, w->cmdScaricaLivelli);
  }
  // A cell without an item reads as an empty string.
  static std::string Cell(const QTableWidget* g, int r, int c) {
    const QTableWidgetItem* item = g->item(r, c);
    return item ? item->text().toStdString() : std::string();
  }
  static std::string Row(const QTableWidget* g, int r) {
    std::string s;
    // Joins the first EditColumnCount cells with '|', the same form the level file uses.
    for (int c = 0; c < qv::EditColumnCount; ++c) s += (c ? "|" : "") + Cell(g, r, c);
    return s;
  }
  static void SetCell(QTableWidget* g, int r, int c, const char* text) { g->item(r, c)->setText(text); }
  // As the grid reports a double click (through the window's handler guard).
  static void DoubleClick(TfrmLivelli*, QTableWidget* g, int r, int c) {
    // The current cell is set first, like a real click would set it, before the signal reaches the
    // window's handlers.
    g->setCurrentCell(r, c);
    emit g->cellDoubleClicked(r, c);
  }
  static std::string Saved(const std::string& name) { return qvtest::ReadFile(qv::TmpSavedFilesDir + name); }
  std::string Error(const TfrmLivelli* w) const { return w->stErrore->text().toStdString(); }
  void ExpectNoSecretTraced() const {
    const std::string trace = qvtest::ReadFile(qv::TraceFilePath());
    EXPECT_EQ(trace.find(FtpTestServer::Password), std::string::npos);
  }

  qvtest::TempAppPath app_;
  FtpTestServer server_;
};

TEST_F(Levels, AnAdministratorListsDownloadsEditsSavesReadsBackAndUploads) {
  Level("FDAX.txt",
        "100|DAX futures|||||\r\n"
        "1|99|||G2||\r\n"
        "2|101.5|x|Resistenza|G1|Anna|0203 10.15\r\n"
        "|97|||||\r\n"
        "3|98|||||\r\n");
  Level("FESX.txt", "200|Euro Stoxx|||||\r\n");
  // A directory and a symbolic link sit next to the files; neither may show in the list.
  fs::create_directories(Served("old"));
  fs::create_symlink("FDAX.txt", Served("link.txt"));

  TfrmLivelli* w = Open();
  EXPECT_EQ(Error(w), "");
  EXPECT_TRUE(w->IsAdmin);
  EXPECT_EQ(w->UserName, "Mario");
  EXPECT_TRUE(w->pnlUser->isVisible());
  EXPECT_EQ(w->pnlUser->text().toStdString(), "Mario");
  // The administrators file is fetched to decide IsAdmin, and no local copy is kept.
  EXPECT_FALSE(fs::exists(fs::path(qv::DownloadDir) / TfrmLivelli::AdminFileName)) << "the local copy goes";
  EXPECT_TRUE(w->cmdDownloadList->isEnabled());
  // Saving, reading back, downloading and uploading wait until a list or a download exists.
  for (QWidget* b : {static_cast<QWidget*>(w->btnSave), static_cast<QWidget*>(w->btnLeggi),
                     static_cast<QWidget*>(w->cmdScaricaLivelli), static_cast<QWidget*>(w->cmdUploadLivelli)})
    EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
  EXPECT_EQ(w->windowTitle().toStdString(), "LIVELLI");

  // The list: files only, sorted, each with its time.
  Click(w, w->cmdDownloadList);
  ASSERT_EQ(w->ListaLivelli->count(), 2);
  // rfind(prefix, 0) == 0 checks that the text starts with the prefix; the time after it varies.
  EXPECT_EQ(w->ListaLivelli->item(0)->text().toStdString().rfind("FDAX.txt Ultima modifica: ", 0), 0u);
  EXPECT_EQ(w->ListaLivelli->item(1)->text().toStdString().rfind("FESX.txt Ultima modifica: ", 0), 0u);
  // An administrator can upload once the list is in.
  EXPECT_TRUE(w->cmdUploadLivelli->isEnabled());
  EXPECT_FALSE(w->cmdScaricaLivelli->isEnabled());
  // "Scarica Livelli" is enabled exactly while at least one entry is checked, whether the checks
  // change one by one or through the menu.
  w->ListaLivelli->item(1)->setCheckState(Qt::Checked);
  EXPECT_TRUE(w->cmdScaricaLivelli->isEnabled());
  w->ListaLivelli->item(1)->setCheckState(Qt::Unchecked);
  EXPECT_FALSE(w->cmdScaricaLivelli->isEnabled());
  Trigger(w->PopList, "mnuListSelectAll");
  EXPECT_TRUE(w->cmdScaricaLivelli->isEnabled());
  Trigger(w->PopList, "mnuListDeselectAll");
  EXPECT_FALSE(w->cmdScaricaLivelli->isEnabled());
  Trigger(w->PopList, "mnuListSelectAll");

  // Two files into two tabs.
  Click(w, w->cmdScaricaLivelli);
  EXPECT_EQ(Error(w), "");
  ASSERT_EQ(w->PGLivelli->count(), 2);
  EXPECT_EQ(w->PGLivelli->tabText(0).toStdString(), "FDAX.txt");
  EXPECT_EQ(w->PGLivelli->tabText(1).toStdString(), "FESX.txt");
  EXPECT_EQ(w->PGLivelli->currentIndex(), 0);
  // The bar counts downloaded files: 2 of 2.
  EXPECT_EQ(w->ProgressBar->value(), 2);
  EXPECT_EQ(w->ProgressBar->maximum(), 2);
  // The list stays locked once its files are in tabs.
  EXPECT_FALSE(w->ListaLivelli->isEnabled());
  EXPECT_TRUE(w->btnSave->isEnabled());
  EXPECT_TRUE(w->btnLeggi->isEnabled());
  QTableWidget* g = w->LevelGrids.at(0);
  QTableWidget* h = w->HeadGrids.at(0);
  ASSERT_TRUE(g && h);
  // The first file line goes to the head grid, so the level grid has the column header row plus
  // the four data lines.
  EXPECT_EQ(g->rowCount(), 5);
  EXPECT_EQ(Cell(g, 0, 1), "LIV");
  EXPECT_EQ(Cell(g, 0, 8), "DEL.");
  EXPECT_EQ(Cell(h, 0, 0), "100");
  EXPECT_EQ(Cell(h, 0, 1), "DAX futures");
  // A line that lacks its last field gets the default DATA "0101 00.00"; the "%" column stays
  // empty until a save.
  EXPECT_EQ(Row(g, 1), "1|99|||G2||0101 00.00") << "an empty last field";
  EXPECT_EQ(Row(g, 2), "2|101.5|x|Resistenza|G1|Anna|0203 10.15");
  EXPECT_EQ(w->HeadGrids.at(1)->item(0, 0)->text().toStdString(), "200");
  EXPECT_EQ(w->LevelGrids.at(1)->rowCount(), 1);

  // Edit the level of 99: "MOD." opens the edit panel and locks the rest.
  DoubleClick(w, g, 1, 7);
  EXPECT_TRUE(w->pnlModify->isVisible());
  EXPECT_FALSE(w->cmdDownloadList->isEnabled());
  EXPECT_FALSE(w->PGLivelli->isEnabled());
  EXPECT_EQ(Cell(w->GridEdit, 0, 1), "Livello");
  EXPECT_EQ(Cell(w->GridEdit, 1, 1), "99");
  // The edit row's date has the same 10-character form as "0203 10.15", with a space at index 4.
  const std::string date = Cell(w->GridEdit, 1, 6);
  EXPECT_EQ(date.size(), 10u);
  EXPECT_EQ(date[4], ' ');
  // The edit panel accepts a note that holds '|' and CR LF; it stays raw in the grid and is
  // cleaned only when written.
  SetCell(w->GridEdit, 1, 3, "Supporto|forte\r\n");
  w->BtnOK->click();
  EXPECT_FALSE(w->pnlModify->isVisible());
  EXPECT_TRUE(w->PGLivelli->isEnabled());
  // OK copies the edit row into the grid, with the administrator's name as author and the edit's
  // date.
  EXPECT_EQ(Row(g, 1), "1|99||Supporto|forte\r\n|G2|Mario|" + date) << "the author is the administrator";

  // Save: sorted by "LIV" descending, "%" computed, cells cleaned.
  const std::string expected =
      "100|DAX futures|||||\r\n"
      "2|101.5|01.50|Resistenza|G1|Anna|0203 10.15\r\n"
      "1|99|-01.00|Supporto forte  |G2|Mario|" + date + "\r\n"
      "3|98|-02.00||||0101 00.00\r\n"
      "|97|-03.00||||0101 00.00\r\n";
  Click(w, w->btnSave);
  EXPECT_EQ(Error(w), "");
  EXPECT_EQ(Saved("FDAX.txt"), expected);
  // The grid itself is left sorted and recomputed, not only the file.
  EXPECT_EQ(Cell(g, 1, 1), "101.5");
  EXPECT_EQ(Cell(g, 1, 2), "01.50");
  // A double click on the "LIV" header cell sorts that column again; after the save's descending
  // sort the next one is ascending.
  DoubleClick(w, g, 0, 1);
  EXPECT_EQ(Cell(g, 1, 1), "97") << "after a save the next sort is ascending";
  DoubleClick(w, g, 0, 1);
  EXPECT_EQ(Cell(g, 1, 1), "101.5");

  // Read back over a changed grid.
  SetCell(g, 2, 3, "cambiato");
  Click(w, w->btnLeggi);
  EXPECT_EQ(Row(g, 2), "1|99|-01.00|Supporto forte  |G2|Mario|" + date);

  // Upload, and read it back from the served folder.
  Click(w, w->cmdUploadLivelli);
  EXPECT_EQ(Error(w), "");
  EXPECT_EQ(qvtest::ReadFile(Served("FDAX.txt").string()), expected);
  EXPECT_TRUE(w->cmdUploadLivelli->isEnabled());
  const auto commands = server_.Commands();
  EXPECT_NE(std::find(commands.begin(), commands.end(), "STOR FDAX.txt"), commands.end());
  ExpectNoSecretTraced();
}

TEST_F(Levels, AUserWhoIsNoAdministratorEditsAndSavesButCannotUpload) {
  qv::FirstParam = "mario";
  Level("FDAX.txt", "100|t|||||\r\n1|101|||||\r\n");
  TfrmLivelli* w = Open();
  EXPECT_FALSE(w->IsAdmin);
  EXPECT_FALSE(w->pnlUser->isVisible());
  DownloadAll(w);
  EXPECT_FALSE(w->cmdUploadLivelli->isEnabled());
  QTableWidget* g = w->LevelGrids.at(0);
  // Puts an author in the row by hand, then confirms the row unchanged through the edit panel.
  SetCell(g, 1, 5, "Anna");
  DoubleClick(w, g, 1, 7);
  w->BtnOK->click();
  // For a user who is not an administrator, OK clears the author instead of writing a name.
  EXPECT_EQ(Cell(g, 1, 5), "") << "no author for a user who is no administrator";
  Click(w, w->btnSave);
  // The save still works: 101 against 100 gives "01.00".
  EXPECT_EQ(Saved("FDAX.txt").rfind("100|t|||||\r\n1|101|01.00||||", 0), 0u) << Saved("FDAX.txt");
  EXPECT_FALSE(w->cmdUploadLivelli->isEnabled());
  // The handler itself refuses without administrator rights, not only the disabled button.
  w->cmdUploadLivelliClick();  // not even when called directly
  EXPECT_TRUE(Idle(w));
  const auto commands = server_.Commands();
  EXPECT_EQ(std::find(commands.begin(), commands.end(), "STOR FDAX.txt"), commands.end());
  // The served file is the one written at the start.
  EXPECT_EQ(qvtest::ReadFile(Served("FDAX.txt").string()), "100|t|||||\r\n1|101|||||\r\n");
}

TEST_F(Levels, ActiveModeAndAServerThatClosedFirst) {
  Level("A.txt", "1|t|||||\r\n");
  TfrmLivelli* w = Open();
  // Unchecking passive mode makes the client open the data connection actively, so the server sees
  // EPRT or PORT.
  w->checkPassivo->setChecked(false);
  Click(w, w->cmdDownloadList);
  EXPECT_EQ(w->ListaLivelli->count(), 1);
  // True if any command the server logged starts with prefix.
  auto any = [&](const char* prefix) {
    for (const std::string& c : server_.Commands())
      if (c.rfind(prefix, 0) == 0) return true;
    return false;
  };
  EXPECT_TRUE(any("EPRT") || any("PORT"));

  // A connection the server closed by itself is reported by the next operation's
  // disconnect step, and the operation goes on.
  server_.SetFault("close-after-login");
  w->cmdScaricaLivelliClick();  // nothing checked: connects and stays connected
  EXPECT_TRUE(Idle(w));
  // Waits until the server has logged that it closed the connection.
  ASSERT_TRUE(qvtest::WaitFor([&] {
    const auto commands = server_.Commands();
    return std::find(commands.begin(), commands.end(), qvtest::FtpTestServer::Closed) != commands.end();
  }));
  server_.SetFault("none");
  // The tabs are cleared so the next list starts from an empty page.
  w->PGLivelli->clear();
  Click(w, w->cmdDownloadList);
  // The dropped connection is reported through the error label, yet the list still arrives with
  // its one file.
  EXPECT_EQ(Error(w), "Intercettato Connection Closed Gracefully");
  EXPECT_EQ(w->ListaLivelli->count(), 1);
}

TEST_F(Levels, NoAdministratorsFileMeansNoRights) {
  // Without the administrators file nobody gets rights, and the failed fetch is reported as an FTP
  // error.
  fs::remove(server_.Root() / Site / "livelli/admin" / TfrmLivelli::AdminFileName);
  TfrmLivelli* w = Open();
  EXPECT_FALSE(w->IsAdmin);
  EXPECT_EQ(Error(w).rfind("Errore Connessione server FTP: ", 0), 0u) << Error(w);
  // The window stays usable for listing.
  EXPECT_TRUE(w->cmdDownloadList->isEnabled());
}

TEST_F(Levels, EditingCasesOnOneTab) {
  Level("L.txt", "100|t|||||\r\n1|11|||||\r\n2|12|||||\r\n3|13|||||\r\n4|14|||||\r\n5|15|||||\r\n6|16|||||\r\n");
  Level("EMPTY.txt", "");
  TfrmLivelli* w = Open();
  DownloadAll(w);
  ASSERT_EQ(w->PGLivelli->count(), 2);
  // Even an empty file gets a tab, a header row and four empty rows, and an empty head cell.
  QTableWidget* empty = w->LevelGrids.at(0);  // "EMPTY.txt" sorts first
  EXPECT_EQ(empty->rowCount(), 5) << "the header row and four empty rows";
  EXPECT_EQ(Cell(w->HeadGrids.at(0), 0, 0), "");
  QTableWidget* g = w->LevelGrids.at(1);
  // Header row plus six levels.
  ASSERT_EQ(g->rowCount(), 7);

  // Row 0 is drawn bold on the grey of grey text.
  g->resize(400, 200);
  // Compares pixels of the grid's rendered viewport.
  const QImage shot = g->viewport()->grab().toImage();
  const QRect header = g->visualItemRect(g->item(0, 2));
  // A point just inside the bottom of row 0 has the header's grey, and a point 4 pixels below it,
  // in row 1, does not.
  EXPECT_EQ(shot.pixelColor(header.left() + 2, header.bottom() - 1), QColor(0x6D, 0x6D, 0x6D));
  EXPECT_NE(shot.pixelColor(header.left() + 2, header.bottom() + 4), QColor(0x6D, 0x6D, 0x6D));

  // A rank that is no number: the sort reports it and leaves the rows.
  SetCell(g, 4, 0, "x");
  // A double click on the "R" header cell sorts by rank: here it fails, every row stays put, and
  // the conversion message goes to the trace.
  DoubleClick(w, g, 0, 0);
  EXPECT_EQ(Cell(g, 1, 0), "1");
  EXPECT_EQ(Cell(g, 4, 0), "x");
  EXPECT_NE(qvtest::ReadFile(qv::TraceFilePath()).find("'x' is not a valid floating point value"), std::string::npos);
  SetCell(g, 4, 0, "4");

  // Sort toggle on "R": ascending, then descending.
  DoubleClick(w, g, 0, 0);
  EXPECT_EQ(Cell(g, 1, 0), "1");
  DoubleClick(w, g, 0, 0);
  EXPECT_EQ(Cell(g, 1, 0), "6");
  DoubleClick(w, g, 0, 0);
  EXPECT_EQ(Cell(g, 1, 0), "1");

  // "NEW" with row 3 current puts the new level at row 3.
  g->setCurrentCell(3, 0);
  // Called as a mouse press on g would call it, before the popup menu is used.
  w->CommonGridMouseDown(g);
  Trigger(w->popGrid, "mnuNew");
  EXPECT_TRUE(w->pnlModify->isVisible());
  SetCell(w->GridEdit, 1, 0, "9");
  SetCell(w->GridEdit, 1, 1, "12.5");
  // "NEW" inserts at the current row, 3, pushing rank 3 down to row 4; the grid grows from 7 to 8
  // rows and row 3 stays current.
  w->btnNew->click();
  EXPECT_FALSE(w->pnlModify->isVisible());
  ASSERT_EQ(g->rowCount(), 8);
  EXPECT_EQ(Cell(g, 3, 0), "9");
  EXPECT_EQ(Cell(g, 4, 0), "3");
  EXPECT_EQ(g->currentRow(), 3);

  // Deleting row 5 makes row 4 current; deleting row 1 makes row 0 current.
  DoubleClick(w, g, 5, 8);
  EXPECT_EQ(g->rowCount(), 7);
  EXPECT_EQ(g->currentRow(), 4);
  EXPECT_EQ(Cell(g, 5, 0), "5");
  // Deleting row 1 leaves the header row current, with rank 2 moved into row 1.
  DoubleClick(w, g, 1, 8);
  EXPECT_EQ(g->currentRow(), 0);
  EXPECT_EQ(Cell(g, 1, 0), "2");
  g->setCurrentCell(0, 3);
  // With row 0 current the delete removes nothing, so the header row cannot be deleted.
  Trigger(w->popGrid, "mnuDelete");
  EXPECT_EQ(g->rowCount(), 6) << "the header row stays";
  EXPECT_EQ(Cell(g, 0, 0), "R");

  // Reading a shorter file shrinks the grid; cells a shorter line does not reach stay.
  qvtest::TempAppPath::WriteFile(qv::TmpSavedFilesDir + "L.txt", "200|u\r\n7|70\r\n");
  w->PGLivelli->setCurrentIndex(1);
  Click(w, w->btnLeggi);
  // Reading it back cuts the grid to header plus one row, and the head grid takes "200".
  EXPECT_EQ(g->rowCount(), 2);
  EXPECT_EQ(Cell(w->HeadGrids.at(1), 0, 0), "200");
  EXPECT_EQ(Cell(g, 1, 0), "7");
  EXPECT_EQ(Cell(g, 1, 1), "70");
  // The short line fills only columns 0 and 1, so the other cells of the row keep what they held
  // before.
  EXPECT_EQ(Cell(g, 1, 6), "0101 00.00") << "the row's old DATA stays";

  // A missing local file is said so.
  w->PGLivelli->setCurrentIndex(0);
  // "EMPTY.txt" was never saved, so there is nothing to read back.
  Click(w, w->btnLeggi);
  // The message box is found by object name once the click returns, so it is open without blocking
  // the test.
  auto* box = w->findChild<QMessageBox*>("msgNonEsiste");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->text().toStdString(), "Attenzione il file EMPTY.txt non esiste!");
  box->close();
}

TEST_F(Levels, ANumberThatIsNoneOrAReferenceOfZeroEndsTheSave) {
  struct Case {
    const char* content;
    const char* error;
  };
  // A header that is no number, a header of 0 that makes the percent a division by zero, and a
  // level that is no number: each ends the save with its message after the FTP prefix.
  const Case cases[] = {
      {"abc|t|||||\r\n1|10|||||\r\n", "Errore Connessione server FTP: 'abc' is not a valid floating point value"},
      {"0|t|||||\r\n1|10|||||\r\n", "Errore Connessione server FTP: Floating point division by zero"},
      {"100|t|||||\r\n1|dieci|||||\r\n", "Errore Connessione server FTP: 'dieci' is not a valid floating point value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    Level("X.txt", c.content);
    TfrmLivelli* w = Open();
    // Each pass uses a new window and a new copy of "X.txt".
    DownloadAll(w);
    Click(w, w->btnSave);
    EXPECT_EQ(Error(w), c.error);
    // The failed save leaves no local file.
    EXPECT_FALSE(fs::exists(qv::TmpSavedFilesDir + "X.txt"));
    // The upload stops at the same error, so nothing reaches the server.
    Click(w, w->cmdUploadLivelli);
    EXPECT_EQ(Error(w), c.error);
    EXPECT_EQ(qvtest::ReadFile(Served("X.txt").string()), c.content) << "nothing uploaded";
    EXPECT_TRUE(w->cmdDownloadList->isEnabled());
    // Deleted here because the next case opens a window of its own.
    delete w;
  }
}

// A fault of the server at one stage of an operation.
struct FaultCase {
  const char* name;
  const char* fault;
  bool atDownload;  // else at "Scarica Lista"
  const char* errorStart;
};

// Tells the test output the case's name instead of its raw bytes.
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class LevelsFaults : public Levels, public testing::WithParamInterface<FaultCase> {};

TEST_P(LevelsFaults, EndWithTheErrorInAUsableWindow) {
  const FaultCase& c = GetParam();
  // BIG.txt is large enough to be cut mid-transfer, and it sorts before SMALL.txt.
  Level("BIG.txt", "100|t|||||\r\n" + std::string(100 * 1024, '1') + "\r\n");
  Level("SMALL.txt", "100|t|||||\r\n");
  TfrmLivelli* w = Open();
  // The fault is set only after the list is in, so it hits the download; otherwise it hits the
  // listing.
  if (c.atDownload) {
    Click(w, w->cmdDownloadList);
    Trigger(w->PopList, "mnuListSelectAll");
    server_.SetFault(c.fault);
    Click(w, w->cmdScaricaLivelli);
    // Both tabs are made before the transfers, and the fault leaves both without grids.
    ASSERT_EQ(w->PGLivelli->count(), 2);
    EXPECT_EQ(w->LevelGrids.at(0), nullptr) << "the cut file's tab stays empty";
    EXPECT_EQ(w->LevelGrids.at(1), nullptr) << "the later files are not asked for";
    // A file cut during its transfer leaves no partial local copy.
    EXPECT_FALSE(fs::exists(fs::path(qv::DownloadDir) / "BIG.txt"));
    EXPECT_TRUE(w->btnSave->isEnabled());
    // Saving with no grids writes nothing, so nothing exists under the saved files directory.
    Click(w, w->btnSave);  // a tab without grids: nothing
    EXPECT_FALSE(fs::exists(qv::TmpSavedFilesDir + "BIG.txt"));
  } else {
    server_.SetFault(c.fault);
    Click(w, w->cmdDownloadList);
    EXPECT_EQ(w->ListaLivelli->count(), 0);
  }
  // Each fault ends with the FTP prefix, and the message does not include the account's password
  // or user.
  EXPECT_EQ(Error(w).rfind(c.errorStart, 0), 0u) << Error(w);
  EXPECT_EQ(Error(w).find(FtpTestServer::Password), std::string::npos);
  EXPECT_EQ(Error(w).find(FtpTestServer::User), std::string::npos);
  EXPECT_TRUE(w->cmdDownloadList->isEnabled());
  // The top panel is enabled again, so the window can be used.
  EXPECT_TRUE(w->pnlTop()->isEnabled());

  // Usable again once the server behaves.
  server_.SetFault("none");
  // The same window lists both files once the fault is cleared.
  Click(w, w->cmdDownloadList);
  EXPECT_EQ(w->ListaLivelli->count(), 2);
  ExpectNoSecretTraced();
}

// Four faults hit at login, listing or reply time during "Scarica Lista", and two hit during a
// file transfer. Each case is named after its name field.
INSTANTIATE_TEST_SUITE_P(
    Server, LevelsFaults,
    testing::Values(FaultCase{"DropAtLogin", "drop-login", false, "Errore Connessione server FTP: "},
                    FaultCase{"StallAtLogin", "stall-login", false, "Errore Connessione server FTP: "},
                    FaultCase{"DropDuringListing", "drop-list", false, "Errore Connessione server FTP: "},
                    FaultCase{"NoReply", "stall-reply", false, "Errore Connessione server FTP: "},
                    FaultCase{"DropDuringTransfer", "drop-transfer", true, "Errore Connessione server FTP: "},
                    FaultCase{"StallDuringTransfer", "stall-transfer", true, "Errore Connessione server FTP: "}),
    [](const testing::TestParamInfo<FaultCase>& i) { return std::string(i.param.name); });

TEST_F(Levels, AHugeOrBinaryFileAndOddNames) {
  // 300 KiB is more than the 262144 bytes a download may take.
  Level("A_HUGE.txt", std::string(300 * 1024, 'x'));
  std::string binary;
  // 4096 bytes stepping by 7 modulo 256, so every byte value appears.
  for (int i = 0; i < 4096; ++i) binary.push_back(static_cast<char>(i * 7 % 256));
  Level("BIN.txt", binary);
  Level("good.txt", "1|t|||||\r\n");
  // Names with a control character or a backslash are refused from the list and traced.
  Level("bad\x01name.txt", "1|t|||||\r\n");
  Level("back\\slash.txt", "1|t|||||\r\n");
  // A name that would smuggle a listing line for ".." in.
  Level("z\r\n-rw-r--r--   1 owner    group           5 Mar  5 14:07 ..", "1|t|||||\r\n");
  TfrmLivelli* w = Open();
  Click(w, w->cmdDownloadList);
  QStringList names;
  // The file names are held in the items' UserRole data, apart from the visible text with its
  // time.
  for (int i = 0; i < w->ListaLivelli->count(); ++i) names << w->ListaLivelli->item(i)->data(Qt::UserRole).toString();
  names.removeAll("z");  // what is left of the smuggling name: plain, and no such file
  // Only the three acceptable files remain, sorted by name; neither ".." nor the refused names
  // appear.
  EXPECT_EQ(names, (QStringList{"A_HUGE.txt", "BIN.txt", "good.txt"}));
  const std::string trace = qvtest::ReadFile(qv::TraceFilePath());
  // The control character shows as '?' in the trace.
  EXPECT_NE(trace.find("name refused --> bad?name.txt"), std::string::npos);
  EXPECT_NE(trace.find("name refused --> back\\slash.txt"), std::string::npos);

  // The binary file alone: shown, and its header is no number.
  w->ListaLivelli->item(1)->setCheckState(Qt::Checked);
  Click(w, w->cmdScaricaLivelli);
  EXPECT_EQ(Error(w), "");
  ASSERT_NE(w->LevelGrids.at(0), nullptr);
  // Binary content does not stretch the window past the screen's available width.
  EXPECT_LE(w->width(), w->screen()->availableGeometry().width());
  Click(w, w->btnSave);
  // BIN.txt's header is no number, so the save fails with a quoted value after the prefix.
  EXPECT_EQ(Error(w).rfind("Errore Connessione server FTP: '", 0), 0u);

  // The huge file is an FTP error and leaves no local copy.
  Click(w, w->cmdDownloadList);
  w->ListaLivelli->item(0)->setCheckState(Qt::Checked);
  // Row 0 is A_HUGE.txt; its download stops at the size limit.
  Click(w, w->cmdScaricaLivelli);
  EXPECT_EQ(Error(w), "Errore Connessione server FTP: more than 262144 bytes");
  EXPECT_EQ(w->LevelGrids.at(0), nullptr);
  EXPECT_FALSE(fs::exists(fs::path(qv::DownloadDir) / "A_HUGE.txt"));
}

TEST_F(Levels, AWindowClosedMidTransferGetsNothing) {
  Level("BIG.txt", std::string(100 * 1024, '1'));
  qv::net::NetLimits slow = TfrmLivelli::FtpLimits();
  // Fifteen seconds of low speed is allowed here.
  slow.lowSpeedTime = 15s;  // only the close ends this transfer soon
  TfrmLivelli::SetFtpLimits(slow);
  TfrmLivelli* w = Open();
  Click(w, w->cmdDownloadList);
  Trigger(w->PopList, "mnuListSelectAll");
  server_.SetFault("stall-transfer");
  // A plain click with no wait for idle, so the transfer is still running when the window is
  // closed.
  w->cmdScaricaLivelli->click();
  // Waits until BIG.txt is being fetched.
  ASSERT_TRUE(qvtest::WaitFor([&] {
    const auto c = server_.Commands();
    return std::find(c.begin(), c.end(), "RETR BIG.txt") != c.end();
  }));
  // Turns null once the window is destroyed, which is how the close is seen to finish.
  QPointer<TfrmLivelli> watch = w;
  const auto start = std::chrono::steady_clock::now();
  w->close();
  ASSERT_TRUE(qvtest::WaitFor([&] { return watch.isNull(); }));
  // The deadline comes from BudgetBelow with 3 s and the 15 s low-speed time.
  EXPECT_LT(std::chrono::steady_clock::now() - start, qvtest::BudgetBelow(3s, slow.lowSpeedTime));
  // Gives any late work from the broken transfer time to run before the check.
  qvtest::Pump(300ms);
  // Nothing from the transfer is written for a window that is gone.
  EXPECT_FALSE(fs::exists(fs::path(qv::DownloadDir) / "BIG.txt"));
}

// In either window layout: a top-level window, or a child of the main window's MDI area.
TEST_F(Levels, TheMenuItemOpensOneWindowOnly) {
  for (bool single : {true, false}) {
    SCOPED_TRACE(single ? "single document" : "multi document");
    qv::CurProfile.SingleDocument = single;
    // A new main window for each layout, published through the frmMain global.
    auto main = std::make_unique<qv::TfrmMain>();
    qv::frmMain = main.get();
    main->show();
    // The profile timer is stopped so it does not fire during the test.
    main->Services()->tmrShowProfile().stop();
    QAction* item = main->findChild<QAction*>("mnuVisualizzaLivelli");
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isEnabled());
    item->trigger();
    QPointer<TfrmLivelli> w = qobject_cast<TfrmLivelli*>(main->LevelsWindow());
    ASSERT_FALSE(w.isNull());
    EXPECT_TRUE(Idle(w));
    EXPECT_TRUE(w->IsAdmin);
    EXPECT_TRUE(qv::IsFormOpen("TfrmLivelli"));
    // The window is top-level only in the single-document layout.
    EXPECT_EQ(w->isWindow(), single);
    // A second trigger returns the open window instead of making another.
    item->trigger();
    EXPECT_EQ(main->LevelsWindow(), w.data());
    // One window either way: a child of the main window in the MDI layout, or one top-level
    // window.
    EXPECT_EQ(main->findChildren<TfrmLivelli*>().size() + (w->isWindow() ? 1 : 0), 1);
    // Only the first menu of the window's own menu bar shows.
    int shown = 0;
    for (QAction* a : w->menuBar()->actions()) shown += a->isVisible() ? 1 : 0;
    // Only one of the window's menu bar entries is visible.
    EXPECT_EQ(shown, 1);
    w->close();
    ASSERT_TRUE(qvtest::WaitFor([&] {
      QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // closed from outside any event
      return w.isNull();
    }));
    // After the close the window is no longer registered as open.
    EXPECT_FALSE(qv::IsFormOpen("TfrmLivelli"));
    // The main window goes, the global is cleared, and pending deletions run before the next
    // layout.
    main.reset();
    qv::frmMain = nullptr;
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

}  // namespace
