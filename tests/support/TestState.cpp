/*
 * Keeps the registry of kept state and the listener that uses it: KeepState appends to one vector,
 * and the listener snapshots every piece not dropped at each suite and test start, stacking the
 * restorers as a level. Each end event pops the newest level and runs it, so nested suite and test
 * levels unwind in order.
 */
#include "support/TestState.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace qvtest {

namespace {

// A function-local static is built on first call, so KeepState from another file's static
// initializer never meets an unbuilt vector.
std::vector<TKeptState>& States() {
  static std::vector<TKeptState> states;
  return states;
}

class TStateKeeper final : public testing::EmptyTestEventListener {
 public:
  void OnTestSuiteStart(const testing::TestSuite&) override { Save(); }
  void OnTestSuiteEnd(const testing::TestSuite&) override { Restore(); }
  void OnTestStart(const testing::TestInfo&) override { Save(); }
  void OnTestEnd(const testing::TestInfo&) override { Restore(); }

 private:
  void Save() {
    std::vector<TRestore> level;
    for (const TKeptState& state : States())
      if (!Dropped(state.Name)) level.push_back(state.Snapshot());
    levels_.push_back(std::move(level));
  }
  void Restore() {
    // An end event with no saved level does nothing.
    if (levels_.empty()) return;
    std::vector<TRestore> level = std::move(levels_.back());
    levels_.pop_back();
    // Runs restorers in reverse, so pieces registered later are put back first.
    for (auto it = level.rbegin(); it != level.rend(); ++it) (*it)();
  }

  std::vector<std::vector<TRestore>> levels_;
};

}  // namespace

void KeepState(std::string name, TSnapshot snapshot, TChange change, TMark mark) {
  States().push_back({std::move(name), std::move(snapshot), std::move(change), std::move(mark)});
}

const std::vector<TKeptState>& KeptStates() { return States(); }

std::vector<std::string> KeptNames() {
  std::vector<std::string> names;
  for (const TKeptState& state : States())
    if (!Dropped(state.Name)) names.push_back(state.Name);
  return names;
}

// Both list and key are wrapped in commas, so only whole names match: with "A,BC", the key ",B,"
// is not found.
bool Dropped(std::string_view name) {
  // Names separated by commas.
  static const std::string dropped = [] {
    const char* v = std::getenv("QV_TEST_DROP_KEEPER");
    std::string list = ",";
    list += v ? v : "";
    list += ',';
    return list;
  }();
  std::string key = ",";
  key += name;
  key += ',';
  return dropped.find(key) != std::string::npos;
}

void InstallStateKeeper() {
  testing::UnitTest::GetInstance()->listeners().Append(new TStateKeeper);
}

namespace detail {

// Only the last "::" counts, and a name without one comes back whole.
std::string Unqualified(std::string_view name) {
  const std::size_t at = name.rfind("::");
  return std::string(at == std::string_view::npos ? name : name.substr(at + 2));
}

}  // namespace detail

}  // namespace qvtest
