// The state keepers checked (never part of the project's own test run; the checker runs
// these suites in order, in one process). ProbeStateKept: the first test changes every
// kept piece of program state, by name, as a test would, and fails before it could put
// anything back; the second finds each piece as the first found it. KeptStateList: every
// global, setter and program-wide reset that src's headers declare, and every writable
// static the compiler made of any source (globals, static members, a function's statics,
// a thread's, inline variables, templates' statics, Q_GLOBAL_STATICs), in any build, has a
// keeper or a reason (support/KeptStateTable.h). With
// QV_TEST_STATE_PLANTS set the lists also read support/StatePlants.{h,cpp}, whose every
// piece they must report.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/TempAppPath.h"
#include "support/GuiApp.h"
#include "support/KeptStateTable.h"
#include "support/TestState.h"
#include "util/Trace.h"

namespace {

namespace fs = std::filesystem;

// This process's own, named once: a folder named by the pid may be an earlier run's.
fs::path ProbeFolder() {
  static const fs::path folder = qvtest::OwnFolder();
  return folder;
}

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

// The object a setter acts on, given as its first parameter (an axis, a grid, a form): the
// setter then keeps nothing of its own.
bool ActsOnItsFirstParameter(const std::vector<std::string>& params) {
  static const std::regex object(R"(^\s*(?!const\b)[\w:<>]+\s*[&*]\s*\w*\s*$)");
  return !params.empty() && std::regex_search(params.front(), object) && !HookParameter(params.front());
}

enum class TKind { Global, HookSetter, PlainSetter, Reset, Static };

struct TDeclared {
  std::string name;
  std::string where;
  TKind kind;
};

// Every global (extern), every setter (of a hook, or of a plain value, or with none) and
// every reset of program-wide state (Reset<State>() without parameters), free or static,
// that a header declares: their names as the keepers give them ("AppPath", "SetReportSink",
// "TfrmCliMax::SetClock", "RTItems"). A setter whose first parameter is the object it acts
// on (an axis, a form) keeps nothing and is left out.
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
        else if (m[1] != "Reset" && !ActsOnItsFirstParameter(params))
          found.push_back({scope + m[1].str() + m[2].str(), where, TKind::PlainSetter});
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

// The lists read the planted state too (the checker's check of them).
bool Planted() {
  const char* v = std::getenv("QV_TEST_STATE_PLANTS");
  return v && *v;
}

std::vector<TDeclared> DeclaredStateOfSrc() {
  const fs::path root(QV_SOURCE_DIR);
  std::vector<fs::path> headers;
  for (const auto& entry : fs::recursive_directory_iterator(root / "src"))
    if (entry.is_regular_file() && entry.path().extension() == ".h") headers.push_back(entry.path());
  if (Planted()) headers.push_back(root / "tests/support/StatePlants.h");
  std::vector<TDeclared> all;
  for (const fs::path& header : headers) {
    std::vector<TDeclared> found = DeclaredState(header, fs::relative(header, root).generic_string());
    all.insert(all.end(), found.begin(), found.end());
  }
  return all;
}

// Where a piece of state is accounted for: "" when a keeper of its name, or the keeper or
// the reason the table gives, holds it; otherwise what is missing. binary: the target that
// holds a static.
std::string Unaccounted(const std::string& name, const std::set<std::string>& kept, const std::string& binary = {}) {
  if (kept.count(name)) return {};
  for (const qvtest::TStateEntry& e : qvtest::ProgramState) {
    if (name != e.Name || (e.Binary && binary != e.Binary)) continue;
    if (e.Keeper && !kept.count(e.Keeper)) return std::string("its keeper ") + e.Keeper + " is missing";
    return {};
  }
  return "has no keeper";
}

TEST(KeptStateList, EveryGlobalHookAndResetOfSrcHasAKeeper) {
  const std::vector<std::string> kept = qvtest::KeptNames();
  const std::set<std::string> names(kept.begin(), kept.end());
  EXPECT_EQ(names.size(), kept.size()) << "two keepers of one name";
  const std::vector<TDeclared> declared = DeclaredStateOfSrc();
  std::map<TKind, std::size_t> count;
  for (const TDeclared& d : declared) {
    ++count[d.kind];
    const std::string missing = Unaccounted(d.name, names);
    EXPECT_TRUE(missing.empty()) << d.where << ": " << d.name << " " << missing
                                 << " (tests/support/*StateKeeper.cpp, or a reason in support/KeptStateTable.h)";
  }
  std::printf("%zu globals, %zu hook setters, %zu other setters and %zu resets declared, %zu states kept\n",
              count[TKind::Global], count[TKind::HookSetter], count[TKind::PlainSetter], count[TKind::Reset],
              names.size());
  for (const qvtest::TStateEntry& e : qvtest::ProgramState) {
    if (std::string(e.Name).rfind("qv::", 0) == 0) continue;
    EXPECT_TRUE(std::any_of(declared.begin(), declared.end(), [&](const TDeclared& d) { return d.name == e.Name; }))
        << e.Name << " is in support/KeptStateTable.h but no header declares it";
  }
  // The reading itself: it finds what it must.
  for (const char* name : {"AppPath", "SelectedGraph", "frmShowData", "SetReportSink", "SetDesktopWindows",
                           "TfrmCliMax::SetClock", "InstallFrameShell", "SetTraceTarget", "TradeStepTraces"})
    EXPECT_TRUE(std::any_of(declared.begin(), declared.end(), [&](const TDeclared& d) { return d.name == name; }))
        << name << " not found in the headers";
}

// ---- the program's writable statics, as the compiler made them ----

// "guard variable for qv::Foo<int>(int)::x [abi:cxx11]" -> "qv::Foo<>()::x": the template
// arguments, the parameter lists and the ABI tags dropped (one static of every instance of a
// template), a function's guard read as its static. A Q_GLOBAL_STATIC is read under the name
// it was given ("qv::Registry"): its handle (which only an unoptimised build keeps), the
// storage Qt's holder template makes for it and the holder's guards.
std::string StaticName(std::string name) {
  static const std::string guard = "guard variable for ";
  if (name.rfind(guard, 0) == 0) name.erase(0, guard.size());
  static const std::regex globalStatic(R"(QtGlobalStatic::Holder<(.*?)\(anonymous namespace\)::Q_QGS_(\w+)>)");
  if (std::smatch m; std::regex_search(name, m, globalStatic)) return m[1].str() + m[2].str();
  static const std::string anonymous = "(anonymous namespace)";
  std::string out;
  int parens = 0, angles = 0;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if (name.compare(i, anonymous.size(), anonymous) == 0) {
      if (parens == 0 && angles == 0) out += anonymous;
      i += anonymous.size() - 1;
      continue;
    }
    const bool outside = parens == 0 && angles == 0;
    if (c == '(' && angles == 0) {
      if (parens++ == 0) out += c;
    } else if (c == ')' && angles == 0) {
      if (--parens == 0) out += c;
    } else if (c == '<' && parens == 0) {
      if (angles++ == 0) out += c;
    } else if (c == '>' && parens == 0) {
      if (--angles == 0) out += c;
    } else if (outside) {
      out += c;
    }
  }
  for (const std::string tag : {"[abi:cxx11]", " const::"}) {
    for (std::size_t at; (at = out.find(tag)) != std::string::npos;) out.replace(at, tag.size(), tag[0] == ' ' ? "::" : "");
  }
  return out;
}

// A section of writable data: .data, .bss, .tdata, .tbss and the sections named after them
// (".data.rel.local", what an object file puts in .data; ".bss._ZZ...", the section of one
// symbol, where an object or an archive keeps an inline variable, a static of an inline
// function or of a template, and every static when built with -fdata-sections). Not
// .data.rel.ro: read-only once relocated.
bool WritableSection(const std::string& section) {
  if (section == ".data.rel.ro" || section.rfind(".data.rel.ro.", 0) == 0) return false;
  for (const std::string kind : {".data", ".bss", ".tdata", ".tbss"})
    if (section == kind || section.rfind(kind + ".", 0) == 0) return true;
  return false;
}

// The writable statics of a library, a program or an object file: what lies in its data,
// zeroed or thread-local sections under a name of the project's own code (not the C++
// library's, Qt's, the sanitizers' or the toolchain's). nullopt when it cannot be read.
std::optional<std::set<std::string>> WritableStatics(const fs::path& binary) {
  const std::string command = std::string(QV_OBJDUMP) + " -t -C '" + binary.string() + "' 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return std::nullopt;
  std::set<std::string> names;
  bool table = false;
  static const std::regex foreign(
      R"(^(std::|__|\.|_GLOBAL_|DW\.ref\.|completed\.|Q[A-Za-z]|data_start$|_edata$|_end$|_IO_stdin_used$))");
  char buffer[8192];
  while (std::fgets(buffer, sizeof buffer, pipe)) {
    std::string text(buffer);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    if (text == "SYMBOL TABLE:") table = true;
    // "<16 address> <7 flags> <section>\t<size> <name>"
    const std::size_t tab = text.find('\t');
    if (!table || tab == std::string::npos || tab < 26) continue;
    const std::string section = text.substr(25, tab - 25);
    if (!WritableSection(section)) continue;
    const std::size_t space = text.find(' ', tab + 1);
    if (space == std::string::npos) continue;
    std::string name = text.substr(space + 1);
    name.erase(0, name.find_first_not_of(' '));
    name = StaticName(name);
    if (!name.empty() && !std::regex_search(name, foreign)) names.insert(name);
  }
  if (::pclose(pipe) != 0 || !table) return std::nullopt;
  return names;
}

std::vector<fs::path> ProgramBinaries() {
  std::vector<fs::path> binaries;
  std::stringstream list(QV_PROGRAM_BINARIES);
  for (std::string item; std::getline(list, item, '|');)
    if (!item.empty()) binaries.emplace_back(item);
  if (Planted()) binaries.emplace_back(QV_STATE_PLANTS_OBJECT);
  return binaries;
}

// The writable statics of one library, program or object file.
struct TBinaryStatics {
  std::string file;    // "libqvcore.so", "QVClient"
  std::string target;  // "qvcore", "QVClient"
  std::set<std::string> statics;
};

// A program (not a library, not an object file) linked with the project's static libraries
// holds copies of their statics: each is judged once, at the library, as when the program
// links them shared.
void JudgeAtTheirLibrary(std::vector<TBinaryStatics>& binaries) {
  auto program = [](const std::string& file) { return file.rfind("lib", 0) != 0 && !file.ends_with(".o"); };
  std::set<std::string> held;
  for (const TBinaryStatics& b : binaries)
    if (!program(b.file)) held.insert(b.statics.begin(), b.statics.end());
  for (TBinaryStatics& b : binaries)
    if (program(b.file)) std::erase_if(b.statics, [&](const std::string& name) { return held.count(name) > 0; });
}

TEST(KeptStateList, EveryWritableStaticOfTheProgramHasAKeeperOrAReason) {
  const std::vector<std::string> kept = qvtest::KeptNames();
  const std::set<std::string> names(kept.begin(), kept.end());
  std::vector<TBinaryStatics> binaries;
  for (const fs::path& binary : ProgramBinaries()) {
    ASSERT_TRUE(fs::exists(binary)) << binary << " is not built";
    // "libqvcore.so" -> "qvcore".
    std::string target = binary.filename().string();
    target = target.substr(target.rfind("lib", 0) == 0 ? 3 : 0);
    target = target.substr(0, target.find('.'));
    std::optional<std::set<std::string>> statics = WritableStatics(binary);
    ASSERT_TRUE(statics) << binary << " could not be read with " << QV_OBJDUMP;
    binaries.push_back({binary.filename().string(), target, std::move(*statics)});
  }
  JudgeAtTheirLibrary(binaries);
  std::set<std::string> all;
  std::set<std::pair<std::string, std::string>> seen;  // (target, name)
  for (const TBinaryStatics& binary : binaries) {
    for (const std::string& name : binary.statics) {
      all.insert(name);
      seen.emplace(binary.target, name);
      // A global of the program's namespace is kept under its own name ("qv::AppPath").
      static const std::regex global(R"(^qv::(\w+)$)");
      std::smatch own;
      if (std::regex_match(name, own, global) && names.count(own[1].str())) continue;
      const std::string missing = Unaccounted(name, names, binary.target);
      if (!missing.empty())
        ADD_FAILURE() << binary.file << ": " << name << " " << missing
                      << " (a keeper in tests/support/*StateKeeper.cpp, or a reason in support/KeptStateTable.h)";
    }
  }
  std::printf("%zu writable statics in %zu binaries\n", all.size(), binaries.size());
  // The table names what is there: the entry of a static that is gone goes with it.
  for (const qvtest::TStateEntry& e : qvtest::ProgramState) {
    if (std::string(e.Name).rfind("qv::", 0) != 0) continue;
    EXPECT_TRUE(e.Binary ? seen.count({e.Binary, e.Name}) > 0 : all.count(e.Name) > 0)
        << e.Name << " is in support/KeptStateTable.h but no longer in " << (e.Binary ? e.Binary : "the program");
  }
}

// The reading of the compiler's names, on the names of every kind.
TEST(KeptStateList, TheStaticsAreReadByTheirNames) {
  const struct {
    const char* symbol;
    const char* name;
  } cases[] = {
      {"qv::AppPath[abi:cxx11]", "qv::AppPath"},
      {"guard variable for qv::net::Redacted(std::__cxx11::basic_string<char>, std::initializer_list<int>)::userInfo",
       "qv::net::Redacted()::userInfo"},
      {"qv::(anonymous namespace)::TSystemSourceClock::Now() const::cachedSecs",
       "qv::(anonymous namespace)::TSystemSourceClock::Now()::cachedSecs"},
      {"qv::(anonymous namespace)::Desktop()::desktop", "qv::(anonymous namespace)::Desktop()::desktop"},
      {"qv::TfrmCliMax::clock_", "qv::TfrmCliMax::clock_"},
      {"qv::frame_context::Empty<std::vector<qv::TNamedId, std::allocator<qv::TNamedId> > >()::empty",
       "qv::frame_context::Empty<>()::empty"},
      {"qv::TPlant<int>::Count", "qv::TPlant<>::Count"},
      // A Q_GLOBAL_STATIC: its handle, its storage, the storage's guard, the holder's guard.
      {"qv::Registry", "qv::Registry"},
      {"QGlobalStatic<QtGlobalStatic::Holder<qv::(anonymous namespace)::Q_QGS_Registry> >::instance()::holder",
       "qv::Registry"},
      {"guard variable for QGlobalStatic<QtGlobalStatic::Holder<qv::(anonymous namespace)::Q_QGS_Registry> "
       ">::instance()::holder",
       "qv::Registry"},
      {"QtGlobalStatic::Holder<qv::(anonymous namespace)::Q_QGS_Registry>::guard", "qv::Registry"},
      {"QtGlobalStatic::Holder<qv::(anonymous namespace)::(anonymous namespace)::Q_QGS_Registry>::guard",
       "qv::(anonymous namespace)::Registry"},
  };
  for (const auto& c : cases) EXPECT_EQ(StaticName(c.symbol), c.name) << c.symbol;
  // The sections of writable data, by their names in a library, an object or an archive.
  for (const char* section : {".data", ".bss", ".tdata", ".tbss", ".data.rel", ".data.rel.local",
                              ".bss._ZZN2qv9PlantSeenIiEEiT_E4seen", ".data._ZN2qv11PlantInlineE",
                              ".tbss._ZN2qv14PlantPerThreadE", ".data.rel.local._ZN2qv11PlantGlobalE"})
    EXPECT_TRUE(WritableSection(section)) << section;
  for (const char* section : {".data.rel.ro", ".data.rel.ro.local", ".data.rel.ro._ZTVN2qv6TPlantE", ".rodata",
                              ".rodata._ZN2qv5LimitE", ".text", ".databank", ".bssx"})
    EXPECT_FALSE(WritableSection(section)) << section;
}

// A program linked with the static libraries holds copies of their statics: judged at the
// library only; the program's own are judged at the program.
TEST(KeptStateList, AProgramsCopiesOfItsLibrariesStaticsAreJudgedAtTheLibrary) {
  std::vector<TBinaryStatics> binaries = {{"libqvcore.a", "qvcore", {"qv::AppPath", "qv::(anonymous namespace)::gSink"}},
                                          {"QVClient", "QVClient", {"qv::AppPath", "qv::MainOwn"}},
                                          {"StatePlants.cpp.o", "StatePlants", {"qv::PlantGlobal"}},
                                          {"libqvshell.so", "qvshell", {"qv::PlantGlobal", "qv::AppPath"}}};
  JudgeAtTheirLibrary(binaries);
  EXPECT_EQ(binaries[0].statics.size(), 2u);
  EXPECT_EQ(binaries[1].statics, std::set<std::string>{"qv::MainOwn"});
  EXPECT_EQ(binaries[2].statics.size(), 1u);
  EXPECT_EQ(binaries[3].statics.size(), 2u) << "a library keeps what another library holds too";
}

// The reading on small headers: what counts as a global, a setter or a reset and what does
// not (a setter of an object it is given, a member, a body's own).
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
void SetAxisRange(QCPAxis* axis, double lower);
void SetTraceLines(int lines);
void SetMode(const std::string& mode);
void InstallNothing();
void ResetNewLimits();
void ResetWith(int n);
inline void SetInline(std::function<void()> f) { static int x; extern int InBody; }
class TWindow : public QWidget {
 public:
  static void SetClock(std::function<DateTime()> clock);
  static void SetStyleText(const std::string& text);
  void SetHook(std::function<void()> hook);
  void SetWidth(int w);
  void ResetMine();
  struct TInner { static void SetDeep(IDeep* d); };
};
}  // namespace qv
)";
  std::vector<std::string> names;
  for (const TDeclared& d : DeclaredState(header, "Probe.h")) names.push_back(d.name);
  fs::remove_all(dir);
  const std::vector<std::string> expected = {"NewPath",       "NewBands",          "SetNewHook",
                                             "InstallNewShell", "SetNewLimits",    "SetOwner",
                                             "SetTraceLines", "SetMode",           "InstallNothing",
                                             "NewLimits",     "SetInline",         "TWindow::SetClock",
                                             "TWindow::SetStyleText", "TInner::SetDeep"};
  EXPECT_EQ(names, expected);
}

}  // namespace
