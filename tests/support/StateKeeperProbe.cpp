// The state keepers checked (never part of the project's own test run; the checker runs
// these suites in order, in one process). ProbeStateKept: the first test changes every
// kept piece of program state, by name, as a test would, and fails before it could put
// anything back; the second finds each piece as the first found it. KeptStateList: every
// global, hook setter and program-wide reset that src's headers declare has a keeper of its name.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "support/GuiApp.h"
#include "support/TestState.h"
#include "util/Trace.h"

namespace {

namespace fs = std::filesystem;

fs::path ProbeFolder() { return fs::temp_directory_path() / ("qvprobe_" + std::to_string(::getpid())); }

// A folder of its own, deleted when the test ends, as a test's temporary program folder.
class TTempFolder {
 public:
  TTempFolder() : path_(ProbeFolder()) { fs::create_directories(path_); }
  ~TTempFolder() { fs::remove_all(path_); }
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

// Each piece's mark, taken before the first test changed anything.
std::map<std::string, qvtest::TUnchanged> marks;

TEST(ProbeStateKept, AChangesEveryKeptStateAndFails) {
  qvtest::GuiApp();
  TTempFolder folder;
  for (const qvtest::TKeptState& state : qvtest::KeptStates()) marks[state.Name] = state.Mark();
  for (const qvtest::TKeptState& state : qvtest::KeptStates()) state.Change(folder.Path());
  for (const auto& [name, unchanged] : marks) EXPECT_FALSE(unchanged()) << name << " was not changed";
  FAIL() << "this test fails on purpose, leaving every change behind (" << marks.size() << " kept states)";
}

TEST(ProbeStateKept, BFindsEveryKeptStateBack) {
  ASSERT_FALSE(marks.empty()) << "the test that changes the state did not run first";
  for (const auto& [name, unchanged] : marks) EXPECT_TRUE(unchanged()) << name << " was not put back";
  // The trace's folder is gone with its test and a trace line does not make it again.
  qv::WriteTrace("StateKeeperProbe: after the test");
  EXPECT_FALSE(fs::exists(ProbeFolder()));
}

// ---- the list check ----

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The text without comments, preprocessor lines and literals (a brace or "extern" in them
// is no code); the lines stay where they were.
std::string Code(const std::string& text) {
  std::string out;
  bool lineStart = true;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // 10'000: the quote separates a number's groups.
    const bool digitSeparator = i > 0 && std::isalnum(static_cast<unsigned char>(text[i - 1]));
    std::size_t end = i;
    if (text.compare(i, 2, "//") == 0 || (lineStart && c == '#')) {
      while (end < text.size() && text[end] != '\n') end += text[end] == '\\' ? 2 : 1;
    } else if (text.compare(i, 2, "/*") == 0) {
      end = std::min(text.find("*/", i + 2), text.size() - 2) + 2;
    } else if (c == '"' || (c == '\'' && !digitSeparator)) {
      for (end = i + 1; end < text.size() && text[end] != c; ++end)
        if (text[end] == '\\') ++end;
      ++end;
      out += std::string(2, c);
    } else {
      out += c;
      if (c == '\n') lineStart = true;
      else if (c != ' ' && c != '\t') lineStart = false;
      continue;
    }
    end = std::min(end, text.size());
    out.append(static_cast<std::size_t>(std::count(text.begin() + i, text.begin() + end, '\n')), '\n');
    i = end - 1;
  }
  return out;
}

// The parameters of a declaration's list, split at the commas outside brackets.
std::vector<std::string> Parameters(const std::string& list) {
  std::vector<std::string> out;
  std::string current;
  int depth = 0;
  for (char c : list) {
    if (c == '<' || c == '(') ++depth;
    if (c == '>' || c == ')') --depth;
    if (c == ',' && depth == 0) {
      out.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  if (current.find_first_not_of(" \t\n") != std::string::npos) out.push_back(current);
  return out;
}

// A parameter that hands the program a hook: a function, a shared object, an interface, a
// window, or the program's limits, services, target, request or handler.
bool HookParameter(const std::string& parameter) {
  static const std::regex hook(
      R"(std::function\s*<|std::shared_ptr\s*<|\bI[A-Z]\w*\s*\*|\bQWidget\s*\*|\w*(Limits|Services|Target|Request|Hook|Handler)\b)");
  return std::regex_search(parameter, hook);
}

enum class TKind { Global, HookSetter, Reset };

struct TDeclared {
  std::string name;
  std::string where;
  TKind kind;
};

// Every global (extern), every setter of a hook and every reset of program-wide state
// (Reset<State>() without parameters), free or static, that a header declares: their names
// as the keepers give them ("AppPath", "SetReportSink", "TfrmCliMax::SetClock", "RTItems").
std::vector<TDeclared> DeclaredState(const fs::path& header, const std::string& shown) {
  const std::string code = Code(ReadFile(header));
  std::vector<TDeclared> found;
  // The scopes open at each point: a class's name, "" for a namespace, "{" for a body.
  std::vector<std::string> scopes;
  static const std::regex opener(R"((class|struct)\s+(\w+)[^;{}()]*$|namespace\s*\w*\s*$)");
  static const std::regex externVar(R"re(^\s*extern\s+[^;()"]*?(\w+)\s*;)re");
  static const std::regex setter(R"(^[\w:<>\s*&]*?\b(Set|Install|Reset)([A-Z]\w*)\s*\($)");
  static const std::regex isStatic(R"(\bstatic\b)");
  std::string statement;  // the text since the last ; { or }
  int line = 1;
  for (std::size_t i = 0; i < code.size(); ++i) {
    const char c = code[i];
    if (c == '\n') ++line;
    if (c == '{') {
      std::smatch m;
      if (std::regex_search(statement, m, opener))
        scopes.push_back(m[2].matched ? m[2].str() : "");
      else
        scopes.push_back("{");
      statement.clear();
      continue;
    }
    if (c == '}') {
      if (!scopes.empty()) scopes.pop_back();
      statement.clear();
      continue;
    }
    const bool inBody = std::find(scopes.begin(), scopes.end(), "{") != scopes.end();
    if (c == '(' && !inBody) {
      std::smatch m;
      const std::string head = statement + '(';
      const std::string owner = scopes.empty() ? "" : scopes.back();
      if (std::regex_search(head, m, setter) && (owner.empty() || std::regex_search(head, isStatic))) {
        int depth = 1;
        std::size_t end = i + 1;
        for (; end < code.size() && depth > 0; ++end) depth += code[end] == '(' ? 1 : code[end] == ')' ? -1 : 0;
        const std::vector<std::string> params = Parameters(code.substr(i + 1, end - i - 2));
        const std::string scope = owner.empty() ? "" : owner + "::";
        const std::string where = shown + ":" + std::to_string(line);
        if (m[1] == "Reset" && params.empty())
          found.push_back({scope + m[2].str(), where, TKind::Reset});
        else if (m[1] != "Reset" && !params.empty() && std::all_of(params.begin(), params.end(), HookParameter))
          found.push_back({scope + m[1].str() + m[2].str(), where, TKind::HookSetter});
      }
    }
    if (c == ';') {
      std::smatch m;
      const std::string whole = statement + ';';
      if (!inBody && std::regex_search(whole, m, externVar))
        found.push_back({m[1].str(), shown + ":" + std::to_string(line), TKind::Global});
      statement.clear();
      continue;
    }
    statement += c;
  }
  return found;
}

std::vector<TDeclared> DeclaredStateOfSrc() {
  const fs::path src = fs::path(QV_SOURCE_DIR) / "src";
  std::vector<TDeclared> all;
  for (const auto& entry : fs::recursive_directory_iterator(src)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".h") continue;
    std::vector<TDeclared> found =
        DeclaredState(entry.path(), fs::relative(entry.path(), fs::path(QV_SOURCE_DIR)).generic_string());
    all.insert(all.end(), found.begin(), found.end());
  }
  return all;
}

TEST(KeptStateList, EveryGlobalHookAndResetOfSrcHasAKeeper) {
  const std::vector<std::string> kept = qvtest::KeptNames();
  const std::set<std::string> names(kept.begin(), kept.end());
  EXPECT_EQ(names.size(), kept.size()) << "two keepers of one name";
  const std::vector<TDeclared> declared = DeclaredStateOfSrc();
  std::map<TKind, std::size_t> count;
  for (const TDeclared& d : declared) {
    ++count[d.kind];
    EXPECT_TRUE(names.count(d.name)) << d.where << ": " << d.name << " has no keeper (tests/support/*StateKeeper.cpp)";
  }
  std::printf("%zu globals, %zu hook setters and %zu resets declared, %zu states kept\n", count[TKind::Global],
              count[TKind::HookSetter], count[TKind::Reset], names.size());
  // The reading itself: it finds what it must.
  for (const char* name : {"AppPath", "SelectedGraph", "frmShowData", "SetReportSink", "SetDesktopWindows",
                           "TfrmCliMax::SetClock", "InstallFrameShell", "SetTraceTarget", "TradeIntakeTraces"})
    EXPECT_TRUE(std::any_of(declared.begin(), declared.end(), [&](const TDeclared& d) { return d.name == name; }))
        << name << " not found in the headers";
}

// The reading on small headers: what counts as a global, a hook setter or a reset and what does not.
TEST(KeptStateList, TheReadingFindsGlobalsHookSettersAndResetsOnly) {
  const fs::path dir = ProbeFolder();
  fs::create_directories(dir);
  const fs::path header = dir / "Probe.h";
  std::ofstream(header) << R"(#pragma once
// extern int Commented;
namespace qv {
extern std::string NewPath;
extern std::vector<std::pair<int, int>> NewBands;  // "extern int InText;"
extern "C" int CFunction(int);
void SetNewHook(std::function<void(const std::string&)> hook);
void InstallNewShell(INewShell* shell);
void SetNewLimits(const net::NetLimits& limits);
void SetOwner(QWidget* main);
void SetCaption(QLabel* label, const QString& text);
void SetDay(QDateEdit* edit, DateTime day);
void InstallNothing();
void ResetNewLimits();
void ResetWith(int n);
inline void SetInline(std::function<void()> f) { static int x; extern int InBody; }
class TWindow : public QWidget {
 public:
  static void SetClock(std::function<DateTime()> clock);
  void SetHook(std::function<void()> hook);
  void ResetMine();
  struct TInner { static void SetDeep(IDeep* d); };
};
}  // namespace qv
)";
  std::vector<std::string> names;
  for (const TDeclared& d : DeclaredState(header, "Probe.h")) names.push_back(d.name);
  fs::remove_all(dir);
  const std::vector<std::string> expected = {"NewPath",   "NewBands",  "SetNewHook",        "InstallNewShell",
                                             "SetNewLimits", "SetOwner", "NewLimits", "SetInline",
                                             "TWindow::SetClock", "TInner::SetDeep"};
  EXPECT_EQ(names, expected);
}

}  // namespace
