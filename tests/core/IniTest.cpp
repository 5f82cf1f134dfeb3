#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "TempAppPath.h"
#include "app/Globals.h"
#include "app/ProfileSections.h"
#include "util/Ini.h"
#include "util/Trace.h"
#include "support/TimeBudget.h"

using qvtest::TempAppPath;

namespace {

struct ReadCase {
  const char* name;
  const char* content;  // nullptr: no file
  const char* section;
  const char* key;
  std::optional<std::string> expected;
};

const ReadCase kReadCases[] = {
    {"plain", "[A]\nk=v\n", "A", "k", "v"},
    {"section case", "[Profili]\nk=v\n", "PROFILI", "k", "v"},
    {"key case", "[A]\nHostName=db1\n", "a", "HOSTNAME", "db1"},
    {"equals inside value", "[A]\nT3_OpenText=OPEN=10.1 a=b\n", "A", "T3_OpenText", "OPEN=10.1 a=b"},
    {"blanks around key and value", "[A]\n  k  =  v w  \n", "A", "k", "v w"},
    {"CRLF", "[A]\r\nk=v\r\nj=w\r\n", "A", "j", "w"},
    {"LF without final newline", "[A]\nk=v\nj=w", "A", "j", "w"},
    {"UTF-8 BOM", "\xEF\xBB\xBF[A]\nk=v\n", "A", "k", "v"},
    {"empty value", "[A]\nk=\n", "A", "k", ""},
    {"missing key", "[A]\nk=v\n", "A", "x", std::nullopt},
    {"missing section", "[A]\nk=v\n", "B", "k", std::nullopt},
    {"missing file", nullptr, "A", "k", std::nullopt},
    {"same key in another section", "[A]\nk=1\n[B]\nk=2\n", "B", "k", "2"},
    {"first of a repeated key", "[A]\nk=1\nk=2\n", "A", "k", "1"},
    {"repeated section continues", "[A]\nk=1\n[B]\nx=0\n[a]\nj=2\n", "A", "j", "2"},
    {"comment is no key", "[A]\n;k=v\n", "A", ";k", std::nullopt},
    {"no escaping", "[A]\np=a\\nb\"c\"\n", "A", "p", "a\\nb\"c\""},
    {"line without equals", "[A]\njust text\nk=v\n", "A", "k", "v"},
};

class IniRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(IniRead, FindsTheValue) {
  TempAppPath dir;
  const auto& c = GetParam();
  const auto file = dir.Root() / "t.ini";
  if (c.content) TempAppPath::WriteFile(file, c.content);
  qv::IniFile ini;
  EXPECT_EQ(ini.Load(file.string()), c.content != nullptr);
  EXPECT_EQ(ini.Get(c.section, c.key), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, IniRead, ::testing::ValuesIn(kReadCases),
                         [](const auto& info) {
                           std::string n = info.param.name;
                           for (char& ch : n)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

TEST(IniFile, KeepsOrderOfSectionsAndKeysOnRewrite) {
  TempAppPath dir;
  const auto file = (dir.Root() / "t.ini").string();
  TempAppPath::WriteFile(file, "[Zeta]\nb=1\na=2\n; note\n[Alpha]\nz=3\n");
  qv::IniFile ini;
  ASSERT_TRUE(ini.Load(file));
  ini.Set("zeta", "C", "4");
  ini.Set("ALPHA", "Z", "5");  // updates z in place, keeps its spelling
  ASSERT_TRUE(ini.Save(file));
  EXPECT_EQ(TempAppPath::ReadFile(file), "[Zeta]\r\nb=1\r\na=2\r\n; note\r\nC=4\r\n\r\n[Alpha]\r\nz=5\r\n");
  EXPECT_EQ(ini.Sections(), (std::vector<std::string>{"Zeta", "Alpha"}));
  EXPECT_EQ(ini.Keys("ZETA"), (std::vector<std::string>{"b", "a", "C"}));
}

TEST(IniFile, RefusesTextThatWouldBreakTheFile) {
  qv::IniFile ini;
  EXPECT_THROW(ini.Set("A", "k", "v\r\n[Other]\nx=1"), std::invalid_argument);
  EXPECT_THROW(ini.Set("A", "a=b", "v"), std::invalid_argument);
  EXPECT_THROW(ini.Set("A]", "k", "v"), std::invalid_argument);
  EXPECT_THROW(ini.Set("A", "", "v"), std::invalid_argument);
  EXPECT_TRUE(ini.Sections().empty());
}

TEST(IniFile, SaveReplacesTheFileWholeAndLeavesNoTemporary) {
  TempAppPath dir;
  const auto file = (dir.Root() / "t.ini").string();
  qv::IniFile ini;
  ini.Set("S", "k", "v");
  ASSERT_TRUE(ini.Save(file, true));
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // A later rewrite keeps the owner-only rights of a file that holds passwords.
  ASSERT_TRUE(qv::WriteIniString(file, "S", "Password", "secret"));
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const std::string fresh = (dir.Root() / "fresh.ini").string();
  ASSERT_TRUE(qv::WriteIniString(fresh, "IB", "PasswordIB", "secret", true));
  ASSERT_EQ(stat(fresh.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::filesystem::remove(fresh);
  int files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.Root())) ++files;
  EXPECT_EQ(files, 1);
}

// n sections as a window layout holds them, each of about 540 bytes: 30,200 of them fill
// the 16 MiB a read takes at most.
std::string ManySections(int n) {
  std::string text;
  for (int i = 0; i < n; ++i) {
    text += "[" + std::to_string(600000000 + i) + "]\r\nType=0\r\nDBCode=FDAX\r\n";
    for (int k = 0; k < 24; ++k) text += "Chiave" + std::to_string(k) + "=" + std::to_string(i * k) + "\r\n";
  }
  return text;
}

// Sections are found through an index: a damaged file of tens of thousands of sections
// reads in time linear in its size (a search per section header made it quadratic).
TEST(IniFile, ManySectionsAreReadInLinearTime) {
  for (const int n : {2000, 10000, 30200}) {
    SCOPED_TRACE(n);
    const std::string text = ManySections(n);
    qv::IniFile ini;
    const auto start = std::chrono::steady_clock::now();
    ini.Parse(text);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    std::printf("[ parse ] %d sections, %zu bytes: %lld ms\n", n, text.size(), static_cast<long long>(ms));
    EXPECT_LT(ms, qvtest::BudgetMs(1000));
    EXPECT_LE(text.size(), qv::IniFile::MaxIniBytes);
    ASSERT_EQ(ini.Sections().size(), static_cast<std::size_t>(n));
    EXPECT_EQ(ini.Get("600000000", "DBCode", ""), "FDAX");
    EXPECT_EQ(ini.Get(std::to_string(600000000 + n - 1), "chiave23", ""), std::to_string((n - 1) * 23));
  }
}

TEST(IniFile, SectionsAreFoundWithoutRegardToCaseAfterEveryChange) {
  qv::IniFile ini;
  ini.Parse("[Alfa]\nk=1\n[Beta]\nk=2\n[alfa]\nj=3\n[Gamma_T]\nk=4\n[Delta]\nk=5\n");
  EXPECT_EQ(ini.Sections(), (std::vector<std::string>{"Alfa", "Beta", "Gamma_T", "Delta"}));
  EXPECT_EQ(ini.Get("ALFA", "j"), "3");
  ini.RemoveSection("beta");
  EXPECT_FALSE(ini.HasSection("Beta"));
  EXPECT_EQ(ini.Get("gamma_t", "k"), "4");
  EXPECT_EQ(ini.Get("DELTA", "k"), "5");
  ini.RemoveSectionsIf([](const std::string& s) { return s.ends_with("_T"); });
  EXPECT_EQ(ini.Sections(), (std::vector<std::string>{"Alfa", "Delta"}));
  EXPECT_EQ(ini.Get("delta", "k"), "5");
  ini.Set("BETA", "k", "6");
  ini.Set("beta", "j", "7");
  EXPECT_EQ(ini.Sections(), (std::vector<std::string>{"Alfa", "Delta", "BETA"}));
  EXPECT_EQ(ini.Get("Beta", "j"), "7");
  const qv::IniFile copy = ini;
  EXPECT_EQ(copy.Get("alfa", "k"), "1");
}

// A caller that can use only so many sections has a file with more refused whole, as soon
// as the first one too many is read; a section repeated further down counts once.
TEST(IniFile, MoreSectionsThanTheCallerTakesAreRefused) {
  qv::IniFile ini;
  EXPECT_NO_THROW(ini.Parse("[A]\nk=1\n[B]\n[a]\nj=2\n[b]\n", 2));
  EXPECT_EQ(ini.Get("A", "j"), "2");
  try {
    ini.Parse("[A]\n[B]\n[C]\nk=1\n", 2);
    ADD_FAILURE() << "three sections taken";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "più di 2 sezioni, non letto");
  }
  EXPECT_TRUE(ini.Sections().empty());
  EXPECT_FALSE(ini.HasSection("A"));

  TempAppPath dir;
  const std::string file = (dir.Root() / "t.ini").string();
  TempAppPath::WriteFile(file, ManySections(30));
  EXPECT_TRUE(ini.LoadExisting(file, 30));
  try {
    ini.LoadExisting(file, 29);
    ADD_FAILURE() << "30 sections taken";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), file + ": più di 29 sezioni, non letto");
  }
}

class IniHelpers : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.SetDefaults();
    file_ = dir_.Path() + "QVSettings/t.ini";
    std::filesystem::create_directories(dir_.Path() + "QVSettings");
  }
  std::string TraceText() const { return TempAppPath::ReadFile(qv::TraceFilePath()); }
  TempAppPath dir_;
  std::string file_;
};

TEST_F(IniHelpers, ReadIniStringResultFollowsTheValue) {
  TempAppPath::WriteFile(file_, "[A]\nempty=\nfull=x\n");
  std::string v = "old";
  EXPECT_FALSE(qv::ReadIniString(file_, "A", "empty", "d", v));
  EXPECT_EQ(v, "");
  EXPECT_TRUE(qv::ReadIniString(file_, "A", "missing", "x", v));
  EXPECT_EQ(v, "x");
  EXPECT_TRUE(qv::ReadIniString(file_, "a", "FULL", "", v));
  EXPECT_EQ(v, "x");
  EXPECT_FALSE(qv::ReadIniString(dir_.Path() + "none.ini", "A", "k", "", v));
  EXPECT_EQ(v, "");
}

TEST_F(IniHelpers, WriteCreatesFileAndSectionAndKeepsOtherKeys) {
  ASSERT_TRUE(qv::WriteIniString(file_, "MySQLCnn", "HostName", "h"));
  ASSERT_TRUE(qv::WriteIniString(file_, "mysqlcnn", "Database", "qv"));
  ASSERT_TRUE(qv::WriteIniString(file_, "APP", "Lingua", "ITA"));
  ASSERT_TRUE(qv::WriteIniString(file_, "MySQLCnn", "hostname", "h2"));
  EXPECT_EQ(TempAppPath::ReadFile(file_), "[MySQLCnn]\r\nHostName=h2\r\nDatabase=qv\r\n\r\n[APP]\r\nLingua=ITA\r\n");
}

TEST_F(IniHelpers, FailuresTraceFileSectionAndKeyButNeverTheValue) {
  const std::string missingFolder = dir_.Path() + "nofolder/t.ini";
  EXPECT_FALSE(qv::WriteIniString(missingFolder, "Cnn", "Password", "TopSecret42"));
  EXPECT_FALSE(qv::WriteIniString(file_, "Cnn", "Password", "TopSecret42\nx=1"));
  // An unreadable file (a folder in its place) fails to read.
  std::filesystem::create_directories(dir_.Path() + "dir.ini");
  std::string v;
  EXPECT_FALSE(qv::ReadIniString(dir_.Path() + "dir.ini", "Cnn", "Password", "TopSecret42", v));
  const std::string trace = TraceText();
  EXPECT_NE(trace.find("Errore scrittura file INI: " + missingFolder + " [Cnn] Password"), std::string::npos);
  EXPECT_NE(trace.find("Errore lettura file INI: " + dir_.Path() + "dir.ini [Cnn] Password"), std::string::npos);
  EXPECT_EQ(trace.find("TopSecret42"), std::string::npos);
}

TEST_F(IniHelpers, ReadSectionGivesKeyNamesInFileOrder) {
  TempAppPath::WriteFile(file_, "[P]\nb=1\na=2\n;c=3\nc=\n");
  const auto keys = qv::ReadIniSection(file_, "p");
  ASSERT_TRUE(keys);
  EXPECT_EQ(*keys, (std::vector<std::string>{"b", "a", "c"}));
  EXPECT_TRUE(qv::ReadIniSection(file_, "none")->empty());
  std::filesystem::create_directories(dir_.Path() + "dir.ini");
  EXPECT_FALSE(qv::ReadIniSection(dir_.Path() + "dir.ini", "P"));
}

TEST_F(IniHelpers, DeleteKeyRemovesOnlyThatKey) {
  TempAppPath::WriteFile(file_, "[Profiles]\nDemo=\nReal=\n[Demo]\nNome=Demo\n");
  EXPECT_TRUE(qv::DeleteIniKey(file_, "PROFILES", "demo"));
  EXPECT_TRUE(qv::DeleteIniKey(file_, "Profiles", "never"));
  qv::IniFile ini;
  ASSERT_TRUE(ini.Load(file_));
  EXPECT_EQ(ini.Keys("Profiles"), (std::vector<std::string>{"Real"}));
  EXPECT_EQ(ini.Get("Demo", "Nome", ""), "Demo");
}

TEST_F(IniHelpers, CopySectionToProfileCopiesWholeValuesThenNome) {
  TempAppPath::WriteFile(qv::CliProfilesIni,
                         "[Profiles]\nBase=\n[Base]\nNome=Base\nT3_OpenText=OPEN 10.1\nFormula=a=b+c\nSolo\n");
  ASSERT_TRUE(qv::CopySectionToProfile(qv::CliProfilesIni, "base", "Nuovo"));
  qv::IniFile ini;
  ASSERT_TRUE(ini.Load(qv::CliProfilesIni));
  EXPECT_EQ(ini.Keys("Profiles"), (std::vector<std::string>{"Base", "Nuovo"}));
  EXPECT_EQ(ini.Items("Nuovo"), (std::vector<std::pair<std::string, std::string>>{
                                    {"Nome", "Nuovo"}, {"T3_OpenText", "OPEN 10.1"}, {"Formula", "a=b+c"}, {"Solo", ""}}));
  EXPECT_EQ(ini.Get("Base", "Nome", ""), "Base");
}

TEST_F(IniHelpers, CopySectionFromAnotherFile) {
  const std::string other = dir_.Path() + "QVSettings/other.ini";
  TempAppPath::WriteFile(other, "[X]\nIB_Port=7496\n");
  ASSERT_TRUE(qv::CopySectionToProfile(other, "X", "Y"));
  std::string v;
  EXPECT_TRUE(qv::ReadIniString(qv::CliProfilesIni, "Y", "IB_Port", "", v));
  EXPECT_EQ(v, "7496");
  EXPECT_TRUE(qv::ReadIniString(qv::CliProfilesIni, "Y", "Nome", "", v));
  EXPECT_EQ(v, "Y");
}

}  // namespace
