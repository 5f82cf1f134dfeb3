#include "support/TestState.h"

#include <gtest/gtest.h>

#include <vector>

namespace qvtest {

namespace {

std::vector<TSnapshot>& Snapshots() {
  static std::vector<TSnapshot> snapshots;
  return snapshots;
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
    for (const TSnapshot& snapshot : Snapshots()) level.push_back(snapshot());
    levels_.push_back(std::move(level));
  }
  void Restore() {
    if (levels_.empty()) return;
    std::vector<TRestore> level = std::move(levels_.back());
    levels_.pop_back();
    for (auto it = level.rbegin(); it != level.rend(); ++it) (*it)();
  }

  std::vector<std::vector<TRestore>> levels_;
};

}  // namespace

void KeepState(TSnapshot snapshot) { Snapshots().push_back(std::move(snapshot)); }

void InstallStateKeeper() {
  testing::UnitTest::GetInstance()->listeners().Append(new TStateKeeper);
}

}  // namespace qvtest
