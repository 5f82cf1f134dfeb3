#pragma once
// What the server-analysis tests share: a program folder of their own, the scripted HTTP
// server as the analysis server (BaseUrl and AccImagesUrl point at it), short transfer
// limits, and GIF pictures made in the test.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <QLabel>
#include <QLocale>
#include <QWidget>

#include "ChartWindow.h"
#include "support/TimeBudget.h"
#include "TestFrameContext.h"
#include "TServerDownload.h"
#include "TfraGBase.h"
#include "dispatch/SelectedGraph.h"
#include "app/Globals.h"
#include "app/ServerLists.h"
#include "util/DateTimeSerial.h"
#include "core/TempAppPath.h"
#include "peers/http/HttpTestServer.h"
#include "support/EventLoop.h"
#include "support/PaintedPixels.h"
#include "support/GuiApp.h"

namespace qvtest {

inline qv::net::NetLimits ShortServerLimits() {
  using namespace std::chrono_literals;
  qv::net::NetLimits l;
  // Short, so that a stalled answer ends soon; stretched like every bound, so that a busy
  // machine's slow transfer is not taken for a stall.
  l.connectTimeout = qvtest::Budget(2s);
  l.lowSpeedBytesPerSecond = 1024;
  l.lowSpeedTime = qvtest::Budget(1s);
  l.maxBytes = 1 << 20;
  return l;
}

// A GIF of w x h pixels in a few colours, drawn in bands so that a test can tell the
// picture's parts apart. Written with 8-bit LZW codes and a clear code often enough that
// the code width never grows (every decoder reads it; no compression needed here).
inline std::string MakeGif(int w, int h, std::uint8_t first = 1) {
  std::string g = "GIF89a";
  auto u16 = [&](int v) {
    g += static_cast<char>(v & 0xFF);
    g += static_cast<char>((v >> 8) & 0xFF);
  };
  u16(w);
  u16(h);
  g += static_cast<char>(0xF6);  // global table of 128 colours
  g += '\0';
  g += '\0';
  for (int i = 0; i < 128; ++i) {  // a few plain colours, then grey
    const int r = i == 1 ? 255 : i == 2 ? 0 : i == 3 ? 0 : i;
    const int gr = i == 1 ? 0 : i == 2 ? 255 : i == 3 ? 0 : i;
    const int b = i == 1 ? 0 : i == 2 ? 0 : i == 3 ? 255 : i;
    g += static_cast<char>(r);
    g += static_cast<char>(gr);
    g += static_cast<char>(b);
  }
  g += ',';
  u16(0);
  u16(0);
  u16(w);
  u16(h);
  g += '\0';
  g += static_cast<char>(7);  // minimum code size: codes of 8 bits
  std::string codes;
  const char clear = static_cast<char>(128), end = static_cast<char>(129);
  int sinceClear = 0;
  codes += clear;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (sinceClear == 100) {
        codes += clear;
        sinceClear = 0;
      }
      codes += static_cast<char>(first + (y * 3 / std::max(1, h)) % 3);
      ++sinceClear;
    }
  codes += end;
  for (std::size_t at = 0; at < codes.size(); at += 255) {
    const std::size_t n = std::min<std::size_t>(255, codes.size() - at);
    g += static_cast<char>(n);
    g += codes.substr(at, n);
  }
  g += '\0';
  g += ';';
  return g;
}

// The beginnings of text shorter than it that which picks, longest first, each as the file
// at path and followed by judge(its length): the text is written once and cut shorter, so
// that a table of every cut costs one truncation per cut, not a write.
inline void ForEachCut(const std::filesystem::path& path, const std::string& text,
                       const std::function<bool(std::size_t)>& which, const std::function<void(std::size_t)>& judge) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  for (std::size_t cut = text.size(); cut-- > 0;) {
    if (!which(cut)) continue;
    std::filesystem::resize_file(path, cut);
    judge(cut);
  }
}

// The strip of a server chart after a refused answer: since when its drawing is old, and
// why.
inline void ExpectUnreadableSince(const QWidget& frame, const QLabel& stale) {
  EXPECT_TRUE(stale.isVisibleTo(&frame));
  const std::string text = stale.text().toStdString();
  EXPECT_EQ(text.rfind("Dati non aggiornati dalle ", 0), 0u) << text;
  EXPECT_NE(text.find(" (file non leggibile)"), std::string::npos) << text;
}

// A status panel's text as the frame paints it, in a frame of width pixels: the panel
// inside the frame, and as many pixels of its text as the text paints on one line (it wraps
// where one line has no room, never cut at the panel's end).
inline void ExpectStatusPaintedWhole(QWidget& frame, QLabel& panel, int width) {
  SCOPED_TRACE(width);
  frame.resize(width, frame.height());
  Pump(std::chrono::milliseconds(50));
  QLabel line(panel.text());
  line.setFont(panel.font());
  line.setPalette(panel.palette());
  line.setAutoFillBackground(true);
  line.setContentsMargins(panel.contentsMargins());
  line.adjustSize();
  const QImage lineShot = line.grab().toImage();
  const int whole = PixelsUnlike(lineShot, lineShot.rect(), DominantColour(lineShot, lineShot.rect()), kReadableDistance);
  ASSERT_GT(whole, 0);
  const QImage shot = Grabbed(frame);
  const QRect at(panel.mapTo(&frame, QPoint(0, 0)), panel.size());
  EXPECT_TRUE(frame.rect().contains(at)) << at.x() << "," << at.y() << " " << at.width() << "x" << at.height();
  const int seen = PixelsUnlike(shot, at & frame.rect(), DominantColour(shot, at & frame.rect()), kReadableDistance);
  EXPECT_GE(seen * 100, whole * 95) << "painted " << seen << " of " << whole << " pixels of \""
                                    << panel.text().toStdString() << "\" in " << at.width() << "x" << at.height();
}

// A time of writing in whole seconds, `ago` before now.
inline std::chrono::system_clock::time_point WrittenAgo(std::chrono::seconds ago) {
  return std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now() - ago);
}
// Sets the time a local copy was written.
inline void SetWritten(const std::filesystem::path& file, std::chrono::system_clock::time_point written) {
  std::filesystem::last_write_time(file, std::chrono::file_clock::from_sys(written));
}
// That time as a stale text gives it: the time of day, the date too when not today.
inline std::string SinceText(std::chrono::system_clock::time_point written) {
  const qv::DateTime t = qv::FromTimePoint(written);
  return qv::FormatDateTime(qv::DateOf(t) == qv::DateOf(qv::Now()) ? "hh:nn:ss" : "dd/mm hh:nn:ss", t);
}

// How often part stands in text.
inline int Occurrences(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Runs start and waits for the end of the download run it sets off on step.
inline void AwaitRun(qv::TServerDownload& step, const std::function<void()>& start) {
  bool ended = false;
  auto c = QObject::connect(&step, &qv::TServerDownload::RunFinished, [&](bool) { ended = true; });
  start();
  EXPECT_TRUE(WaitFor([&] { return ended; }));
  QObject::disconnect(c);
}

// Makes the application before the widgets of a test's members.
struct GuiAppFirst {
  GuiAppFirst() { GuiApp(); }
};

// A chart window as the frame sees it: a plain top-level widget.
class HostWindow : private GuiAppFirst, public QWidget, public qv::IChartWindow {
 public:
  HostWindow() { resize(400, 300); }
  QWidget* Window() override { return this; }
  const std::string& ChartWindowKey() const override { return key_; }
  void SetChartWindowKey(const std::string& Key) override { key_ = Key; }
  void SetOfflinePanelEnabled(bool) override {}
  void SetToolBarVisible(bool visible) override { toolBar_ = visible; }
  bool ToolBarVisible() const override { return toolBar_; }

 private:
  std::string key_;
  bool toolBar_ = true;
};

// A server chart frame of style in host, its own request naming code (and kind), made as
// the chart window makes it. The caller owns it.
template <class T>
T* NewServerFrame(HostWindow& host, qv::GStyle style, const std::string& code = "", std::int32_t kind = 0) {
  T* f = qv::CreateFrame<T>(&host, style, qvtest::TestContext());
  f->SetChartWindow(&host);
  qv::TSelectedGraph request;
  request.Style = style;
  request.Symbol.CodDB = code;
  request.Info.AccCumulatID = kind;
  request.DateTo = qv::Now();
  f->SetSelectedGraph(request);
  return f;
}

// "." as the system's decimal separator while it lives; then the C locale again.
struct DotDecimalLocale {
  DotDecimalLocale() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
  ~DotDecimalLocale() { QLocale::setDefault(QLocale::c()); }
  DotDecimalLocale(const DotDecimalLocale&) = delete;
  DotDecimalLocale& operator=(const DotDecimalLocale&) = delete;
};

// A program folder, the analysis server and the server lists, fresh for each test.
class ServerTest : public testing::Test {
 protected:
  void SetUp() override {
    GuiApp();
    app_.SetDefaults();
    std::filesystem::create_directories(qv::DownloadDir);
    qv::SetServerDownloadLimits(ShortServerLimits());
    qv::CurProfile.BaseUrl = http_.Url("/");
    qv::AccImagesUrl = qv::CurProfile.BaseUrl + "ita/AccCum/";
    qv::AccumulateList.clear();
    qv::AccKindList.clear();
    qv::AccProductList.clear();
    qv::TbTFutureList.clear();
  }

  static std::filesystem::path Local(const std::string& name) { return std::filesystem::path(qv::DownloadDir) / name; }
  static void WriteLocal(const std::string& name, const std::string& content) {
    std::ofstream(Local(name), std::ios::binary) << content;
  }
  // Files in the download folder: no temporary copy is left behind.
  static std::size_t DownloadFileCount() {
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator(qv::DownloadDir), std::filesystem::directory_iterator()));
  }

  TempAppPath app_;
  HttpTestServer http_;
};

}  // namespace qvtest
