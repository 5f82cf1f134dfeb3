// The leak check of the sanitizer build still sees a leak made in a timer's lambda or a
// queued slot (whose stacks pass through Qt), and stays quiet for a Qt program that leaks
// nothing: the suppressions name Qt's own allocations, not Qt as a whole.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>

#include <string>

namespace {

struct ProbeRun {
  int exitCode = -1;
  std::string errors;
};

ProbeRun RunProbe(const char* mode) {
  QProcess probe;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("ASAN_OPTIONS", "detect_leaks=1:abort_on_error=0");
  env.insert("LSAN_OPTIONS", QString("suppressions=") + QV_SOURCE_DIR + "/tests/lsan.supp:print_suppressions=0");
  env.insert("QT_QPA_PLATFORM", "offscreen");
  probe.setProcessEnvironment(env);
  probe.start(QV_LEAK_PROBE, {mode});
  ProbeRun r;
  if (!probe.waitForFinished(120000)) return r;
  r.exitCode = probe.exitCode();
  r.errors = probe.readAllStandardError().toStdString();
  return r;
}

TEST(LeakCheck, LeaksInQtCallbacksAreReportedAndQtsOwnAreNot) {
  int argc = 0;
  QCoreApplication app(argc, nullptr);
  const struct Case {
    const char* mode;
    const char* leakingFunction;  // nullptr: no leak may be reported
  } cases[] = {
      {"timer", "LeakFromTimer"},
      {"slot", "LeakFromSlot"},
      {"none", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    const ProbeRun r = RunProbe(c.mode);
    if (c.leakingFunction) {
      EXPECT_NE(r.exitCode, 0);
      EXPECT_NE(r.errors.find("LeakSanitizer: detected memory leaks"), std::string::npos) << r.errors;
      EXPECT_NE(r.errors.find("400 byte(s)"), std::string::npos) << r.errors;
      EXPECT_NE(r.errors.find(c.leakingFunction), std::string::npos) << r.errors;
    } else {
      EXPECT_EQ(r.exitCode, 0) << r.errors;
      EXPECT_EQ(r.errors.find("LeakSanitizer"), std::string::npos) << r.errors;
    }
  }
}

}  // namespace
