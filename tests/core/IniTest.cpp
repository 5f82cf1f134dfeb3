#include <gtest/gtest.h>

#include <ctime>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "TempAppPath.h"
#include "TextCat.h"
#include "app/Globals.h"
#include "app/ProfileSections.h"
#include "util/Ini.h"
#include "util/Text.h"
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

long long ThreadCpuMs() {
  timespec ts{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

// Sections are found through an index: a damaged file of tens of thousands of sections
// reads in time linear in its size (a search per section header made it quadratic).
TEST(IniFile, ManySectionsAreReadInLinearTime) {
  for (const int n : {2000, 10000, 30200}) {
    SCOPED_TRACE(n);
    const std::string text = ManySections(n);
    qv::IniFile ini;
    // The parse's own processor time: a busy machine stretches the wall clock, not this.
    const long long start = ThreadCpuMs();
    ini.Parse(text);
    const long long ms = ThreadCpuMs() - start;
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
  EXPECT_NO_THROW(ini.Parse("[A]\nk=1\n[B]\n[a]\nj=2\n[b]\n", {.Sections = 2}));
  EXPECT_EQ(ini.Get("A", "j"), "2");
  try {
    ini.Parse("[A]\n[B]\n[C]\nk=1\n", {.Sections = 2});
    ADD_FAILURE() << "three sections taken";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "più di 2 sezioni, non letto");
  }
  EXPECT_TRUE(ini.Sections().empty());
  EXPECT_FALSE(ini.HasSection("A"));

  TempAppPath dir;
  const std::string file = (dir.Root() / "t.ini").string();
  TempAppPath::WriteFile(file, ManySections(30));
  EXPECT_TRUE(ini.LoadExisting(file, {.Sections = 30}));
  try {
    ini.LoadExisting(file, {.Sections = 29});
    ADD_FAILURE() << "30 sections taken";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), file + ": più di 29 sezioni, non letto");
  }
}

// A seed for the random cases: QV_TEST_RANDOM_SEED replays one, printed with each run.
std::uint64_t RandomSeed(const char* test) {
  const char* fixed = std::getenv("QV_TEST_RANDOM_SEED");
  const std::uint64_t seed = fixed ? std::strtoull(fixed, nullptr, 10) : std::random_device{}();
  std::printf("[ seed ] %s: QV_TEST_RANDOM_SEED=%llu\n", test, static_cast<unsigned long long>(seed));
  return seed;
}

// Random INI text over a few names in mixed case: repeated keys and sections, comments,
// lines without "=", blank lines and lines before the first section.
std::string RandomIniText(std::mt19937_64& rng, int lines) {
  static const char* const names[] = {"k", "K", "Key1", "kEY1", "AlarmSerie10", "alarmserie10", "x\xC3\xA9", "X\xC3\xA9"};
  static const char* const sections[] = {"A", "a", "Beta", "BETA", "c_T"};
  auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
  std::string text;
  for (int i = 0; i < lines; ++i) {
    switch (pick(10)) {
      case 0: text += std::string("[") + sections[pick(std::size(sections))] + "]"; break;
      case 1: text += "; nota"; break;
      case 2: text += "testo senza uguale"; break;
      case 3: break;
      default: text += std::string(" ") + names[pick(std::size(names))] + " = v" + std::to_string(i); break;
    }
    text += pick(2) ? "\r\n" : "\n";
  }
  return text;
}

// The value a walk of the section's key=value pairs in file order finds first.
std::optional<std::string> Walked(const qv::IniFile& ini, const std::string& section, const std::string& key) {
  for (const auto& [k, v] : ini.Items(section))
    if (qv::SameText(k, key)) return v;
  return std::nullopt;
}

// Keys are found through an index of each section: every look-up, after every change,
// finds what a walk of the section finds, over random files and changes.
TEST(IniFile, KeysAreFoundAsAWalkOfTheSectionFindsThem) {
  std::mt19937_64 rng(RandomSeed("KeysAreFoundAsAWalkOfTheSectionFindsThem"));
  const std::vector<std::string> sections = {"A", "beta", "C_t", "Nuova"};
  const std::vector<std::string> keys = {"k", "KEY1", "alarmSERIE10", "x\xC3\xA9", "X\xC3\xA9", "nuova", "v"};
  auto pick = [&](const std::vector<std::string>& v) { return v[rng() % v.size()]; };
  for (int round = 0; round < 300; ++round) {
    qv::IniFile ini;
    ini.Parse(RandomIniText(rng, static_cast<int>(rng() % 60)));
    for (int step = 0; step < 40; ++step) {
      const std::string s = pick(sections), k = pick(keys);
      const auto items = ini.Items(s);
      switch (rng() % 6) {
        case 0: {
          ini.Set(s, k, "w" + std::to_string(step));
          auto expected = items;
          const auto first = std::find_if(expected.begin(), expected.end(), [&](const auto& i) { return qv::SameText(i.first, k); });
          if (first != expected.end())
            first->second = "w" + std::to_string(step);
          else
            expected.emplace_back(k, "w" + std::to_string(step));
          ASSERT_EQ(ini.Items(s), expected) << "Set " << s << " " << k;
          break;
        }
        case 1: {
          ini.Remove(s, k);
          auto expected = items;
          std::erase_if(expected, [&](const auto& i) { return qv::SameText(i.first, k); });
          ASSERT_EQ(ini.Items(s), expected) << "Remove " << s << " " << k;
          break;
        }
        case 2: ini.RemoveSection(s); break;
        case 3: ini = qv::IniFile(ini); break;
        case 4: {
          qv::IniFile again;
          again.Parse(ini.Text());
          ini = again;
          break;
        }
        default: break;
      }
      for (const std::string& section : sections)
        for (const std::string& key : keys) ASSERT_EQ(ini.Get(section, key), Walked(ini, section, key)) << section << " " << key;
    }
  }
}

// A look-up costs the same in a section of tens of thousands of keys as in a small one:
// as many look-ups as keys, which a walk per look-up makes quadratic.
TEST(IniFile, ALookUpDoesNotWalkTheSection) {
  constexpr int n = 50000;
  std::string text = "[W]\r\n";
  for (int i = 0; i < n; ++i) text += "AlarmValue" + std::to_string(i) + "=" + std::to_string(i) + "\r\n";
  qv::IniFile ini;
  ini.Parse(text);
  const auto start = std::chrono::steady_clock::now();
  int found = 0;
  for (int i = n - 1; i >= 0; --i) found += ini.Get("w", "alarmvalue" + std::to_string(i)) == std::to_string(i);
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  std::printf("[ look-ups ] %d keys of one section: %lld ms\n", n, static_cast<long long>(ms));
  EXPECT_EQ(found, n);
  EXPECT_LT(ms, qvtest::BudgetMs(500));
}

// Each bound of a read: text at it is read whole; one line, section or byte more is refused
// whole with its cause, or, taken up to the bound, keeps the sections read whole before it
// and leaves out the one it cut.
TEST(IniFile, TextAtABoundIsReadAndBeyondItRefusedOrCutBeforeTheSectionItPasses) {
  auto lines = [](const std::string& name, int n) {
    std::string text = qv::Cat("[", name, "]\r\n");
    for (int i = 0; i < n; ++i) text += qv::Cat("k", std::to_string(i), "=1\r\n");
    return text;
  };
  const std::string two = lines("A", 2) + "\r\n" + lines("B", 2);  // as Text() writes it: 7 lines
  struct Case {
    const char* name;
    qv::TIniBounds bounds;
    std::string at, beyond, cause;
    std::vector<std::string> kept;  // the sections taken of the text beyond the bound
  } cases[] = {
      {"sections", {.Sections = 2}, two, two + "[C]\r\n", "più di 2 sezioni", {"A", "B"}},
      {"a repeated section is no new one", {.Sections = 2}, two + "[a]\r\nj=2\r\n", two + "[a]\r\n[C]\r\n",
       "più di 2 sezioni", {"A", "B"}},
      {"lines of a section", {.SectionLines = 2}, two, two + "k2=1\r\n", "più di 2 righe nella sezione [B]", {"A"}},
      {"lines of a section repeated", {.SectionLines = 2}, two, lines("A", 1) + lines("B", 2) + lines("a", 2),
       "più di 2 righe nella sezione [A]", {"B"}},
      {"lines before the first section", {.SectionLines = 2}, "x\r\ny\r\n\r\n" + two, "x\r\ny\r\nz\r\n" + two,
       "più di 2 righe prima della prima sezione", {}},
      {"lines, blank ones too", {.Lines = 9}, two + "\r\n\n", two + "\r\n\r\n\n", "più di 9 righe", {"A"}},
      {"lines ending at a section", {.Lines = 7}, two, two + "[C]\r\n", "più di 7 righe", {"A", "B"}},
      {"bytes", {.Bytes = two.size()}, two, two + "[",
       "testo troppo grande (" + std::to_string(two.size() + 1) + " byte, limite " + std::to_string(two.size()) +
           " byte)",
       {"A"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qv::IniFile ini;
    ASSERT_NO_THROW(ini.Parse(c.at, c.bounds));
    EXPECT_EQ(ini.Beyond(c.bounds), std::nullopt);
    try {
      ini.Parse(c.beyond, c.bounds);
      ADD_FAILURE() << "taken whole";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), c.cause + ", non letto");
    }
    EXPECT_TRUE(ini.Sections().empty());
    EXPECT_EQ(ini.ParseUpTo(c.beyond, c.bounds), c.cause);
    EXPECT_EQ(ini.Sections(), c.kept);
    EXPECT_EQ(ini.ParseUpTo(c.at, c.bounds), std::nullopt);
  }
}

// What Beyond says of a file in memory is what a read of its text would refuse, over random
// files and bounds about their size.
TEST(IniFile, BeyondTellsWhatAReadOfTheTextRefuses) {
  std::mt19937_64 rng(RandomSeed("BeyondTellsWhatAReadOfTheTextRefuses"));
  int refused = 0;
  for (int round = 0; round < 2000; ++round) {
    qv::IniFile ini;
    ini.Parse(RandomIniText(rng, static_cast<int>(rng() % 40)));
    if (rng() % 2) ini.Set("Nuova" + std::to_string(rng() % 3), "k", "v");
    const std::string text = ini.Text();
    auto near = [&](std::size_t n) { return n + 2 >= 4 ? n + 2 - rng() % 5 : rng() % 4; };
    qv::TIniBounds bounds;
    switch (rng() % 4) {
      case 0: bounds.Sections = near(ini.Sections().size()); break;
      case 1: bounds.SectionLines = rng() % 12; break;
      case 2: bounds.Lines = near(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'))); break;
      default: bounds.Bytes = near(text.size()); break;
    }
    const std::optional<std::string> beyond = ini.Beyond(bounds);
    std::optional<std::string> read;
    try {
      qv::IniFile().Parse(text, bounds);
    } catch (const std::runtime_error& e) {
      read = e.what();
    }
    ASSERT_EQ(beyond ? std::optional<std::string>(*beyond + ", non letto") : std::nullopt, read) << text;
    refused += read.has_value();
  }
  EXPECT_GT(refused, 200);
  EXPECT_LT(refused, 1800);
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
