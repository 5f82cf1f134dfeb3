// The one checked reader of files that users edit and servers send: what is no regular
// file is refused at once (a FIFO never holds the reader, a link to /dev/zero is never
// read), sizes and lines are bounded, and each file's problem is traced once.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "TempAppPath.h"
#include "app/Globals.h"
#include "support/TimeBudget.h"
#include "util/CheckedFile.h"
#include "util/Ini.h"
#include "util/Trace.h"

namespace fs = std::filesystem;
using qv::TFileCheck;
using qvtest::TempAppPath;

namespace {

// Runs f on a thread of its own and says whether it returned within the bound. A reader
// stuck on a FIFO is let go by opening the FIFO's other end, so a failing test ends.
template <class F>
bool ReturnsWithin(F f, std::chrono::milliseconds bound, const fs::path& fifo = {}) {
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> finished = done->get_future();
  std::thread([f, done]() mutable {
    f();
    done->set_value();
  }).detach();
  const bool in = finished.wait_for(qvtest::Budget(bound)) == std::future_status::ready;
  if (!in && !fifo.empty()) {
    const int w = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (w >= 0) ::close(w);
  }
  finished.wait();  // f's captures must outlive it
  return in;
}

class CheckedFileTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_.TraceHere(); }
  fs::path File(const char* name) const { return dir_.Root() / name; }
  TempAppPath dir_;
};

TEST_F(CheckedFileTest, WhatIsNoRegularFileOrTooBigIsRefusedAtOnce) {
  TempAppPath::WriteFile(File("ok.txt"), "a\r\nb");
  TempAppPath::WriteFile(File("big.txt"), std::string(1001, 'x'));
  ASSERT_EQ(::mkfifo(File("fifo").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", File("zero"));
  fs::create_symlink(File("ok.txt"), File("link.txt"));
  fs::create_directory(File("dir"));
  const struct {
    const char* name;
    TFileCheck check;
    const char* text;
  } cases[] = {{"ok.txt", TFileCheck::Ok, "a\r\nb"},
               {"link.txt", TFileCheck::Ok, "a\r\nb"},  // a link to a regular file is read
               {"none.txt", TFileCheck::Missing, ""},
               {"fifo", TFileCheck::NotRegular, ""},
               {"zero", TFileCheck::NotRegular, ""},
               {"dir", TFileCheck::NotRegular, ""},
               {"big.txt", TFileCheck::TooBig, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    qv::TCheckedText got;
    ASSERT_TRUE(ReturnsWithin([&] { got = qv::ReadCheckedFile(File(c.name), 1000); }, std::chrono::milliseconds(500),
                              File("fifo")));
    EXPECT_EQ(got.Check, c.check);
    EXPECT_EQ(got.Text, c.text);
    EXPECT_EQ(got.Problem.empty(), c.check == TFileCheck::Ok || c.check == TFileCheck::Missing) << got.Problem;
  }
  // The INI reader and the line reader go through the same door.
  for (const char* name : {"fifo", "zero"}) {
    SCOPED_TRACE(name);
    qv::IniFile ini;
    bool threw = false;
    ASSERT_TRUE(ReturnsWithin(
        [&] {
          try {
            ini.LoadExisting(File(name).string());
          } catch (const std::runtime_error&) {
            threw = true;
          }
        },
        std::chrono::milliseconds(500), File("fifo")));
    EXPECT_TRUE(threw);
    TFileCheck check = TFileCheck::Ok;
    ASSERT_TRUE(ReturnsWithin(
        [&] { check = qv::ForEachCheckedLine(File(name), 1 << 20, 100, nullptr, [](auto, auto, auto) { return true; }); },
        std::chrono::milliseconds(500), File("fifo")));
    EXPECT_EQ(check, TFileCheck::NotRegular);
  }
}

TEST_F(CheckedFileTest, LinesAreSplitAndBounded) {
  TempAppPath::WriteFile(File("lines.txt"), "uno\r\ndue\rtre\n" + std::string(50, 'x') + "\nultima");
  std::vector<std::pair<std::string, bool>> lines;
  bool endsWithBreak = true;
  EXPECT_EQ(qv::ForEachCheckedLine(
                File("lines.txt"), 1000, 10, nullptr,
                [&](std::size_t, std::string_view l, bool cut) {
                  lines.emplace_back(std::string(l), cut);
                  return true;
                },
                nullptr, &endsWithBreak),
            TFileCheck::Ok);
  const std::vector<std::pair<std::string, bool>> want = {
      {"uno", false}, {"due", false}, {"tre", false}, {std::string(10, 'x'), true}, {"ultima", false}};
  EXPECT_EQ(lines, want);
  EXPECT_FALSE(endsWithBreak);
}

TEST_F(CheckedFileTest, EachFileAndCauseIsTracedOnce) {
  const fs::path a = File("a.txt"), b = File("b.txt");
  for (int i = 0; i < 5; ++i) {
    qv::TraceFileOnce("TReader.Read", a, "non è un file regolare, non letto");
    // The same cause with other figures (a file that keeps growing) is the same cause.
    qv::TraceFileOnce("TReader.Read", a, "file troppo grande (" + std::to_string(2000 + i) + " byte), non letto");
    qv::TraceFileOnce("TReader.Read", b, "non è un file regolare, non letto");
  }
  EXPECT_EQ(TempAppPath::TraceLinesWith(a.string()).size(), 2u);
  EXPECT_EQ(TempAppPath::TraceLinesWith(b.string()).size(), 1u);
}

}  // namespace
