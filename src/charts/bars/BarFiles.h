#pragma once
// The bar chart's files read into finished, bounded results, off the GUI thread: the
// analysis server's bar file, the acceleration overlays, the broken lines and the bar
// colours, and the trade and event files another program writes into the download
// folder. Nothing here touches a frame: a read gets what it needs (the file, the bar
// times, the time gap) copied in and gives back what the chart will show.
//
// Every number is checked at the door: a time that is no market date, a price outside
// the market range, a pen no chart draws are bad, never data. A limit per file keeps
// what the chart can show (the newest marks, lines and bars); what it leaves out is said
// in the file's one summary trace line.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Colors.h"
#include "MarketRecords.h"
#include "util/BadLines.h"

namespace qv {

// What the chart shows of one file.
// The newest bars of a server bar file: weeks of the server's bars, and a rebuild the GUI
// thread does in one go (the engine's average over every close costs bars x bars).
inline constexpr std::size_t MaxServerBars = 10000;
inline constexpr std::size_t MaxFileMarks = 1000;    // points, bars and texts of one overlay or mark file
inline constexpr std::size_t MaxLevelLines = 100;    // level lines of one overlay
inline constexpr std::size_t MaxLinePoints = 30250;  // vertices of one broken line
inline constexpr std::size_t MaxLineBytes = 4096;    // no line of these files is longer
inline constexpr std::int32_t MaxPenWidth = 20;      // pixels of a level line

// The text of a file, at most `limit` bytes of it (cut says so); none when it is missing
// or is no regular file (a FIFO, a device: traced once). Throws when it cannot be read.
std::optional<std::string> ReadFileHead(const std::filesystem::path& file, std::size_t limit, bool& cut);

// A number of the server's files: "." or "," as decimal separator, whatever the locale;
// an empty text is 0; none for a text that is no finite number.
std::optional<double> ServerNumber(std::string_view text);

// The red status of a read that found no file ("<head> non trovato!") or no line
// ("<head> vuoto!"), head being "File : <name>" or the file's own words; false then.
bool HasLinesToShow(const std::string& Head, bool Found, bool Empty);

// Calls f(lineNo, line) for each line of text (CR LF, LF and CR end a line; lineNo from
// 1); stops when f returns false or cancelled turns true.
template <class F>
void ForEachTextLine(std::string_view text, const std::atomic<bool>& cancelled, F&& f) {
  std::size_t start = 0, lineNo = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    const bool end = i == text.size();
    if (!end && text[i] != '\r' && text[i] != '\n') continue;
    if (end && start == text.size()) break;
    if (cancelled.load(std::memory_order_relaxed)) return;
    if (!f(++lineNo, text.substr(start, i - start))) return;
    if (!end && text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
}

// Where each time of a file lands: the chart's bar times when the read began, and the
// hours added to every time of an overlay file.
struct TBarTimes {
  std::vector<double> Times;
  double GapHours = 0;
  // Without a gap a time stays what the file says, to the last bit.
  double Shifted(double t) const { return GapHours == 0 ? t : t + GapHours / 24; }
};

// ---- the server's bar file (styles 36/39) ----

struct TServerBar {
  double Open = 0, High = 0, Low = 0, Close = 0, Time = 0, VSI = 0;
};
struct TServerBarsRead {
  bool Found = false;
  std::vector<TServerBar> Bars;  // in time order, the newest MaxServerBars
};
// Lines split by the server's rule, fields 1..5 numbers with "." or ",", field 6 a whole
// number. A line that is not a bar, whose prices no market quotes, whose time is no market
// date or comes before the bar above it is a bad line.
TServerBarsRead ReadServerBars(const std::filesystem::path& file, TBadLines& bad, const std::atomic<bool>& cancelled);

// ---- the acceleration overlays ----

struct TOverlayMark {
  std::int32_t Bar = 0;
  double Price = 0;
  TColor Colour = 0;
  std::int32_t LineType = 0;
  std::int32_t Width = 0;
  std::int32_t Number = 0;
  std::string Label;
};
struct TOverlayRead {
  bool Found = false;
  bool Empty = false;               // a file without a line
  std::vector<TOverlayMark> Marks;  // the newest MaxFileMarks placed on a bar
  std::vector<TOverlayMark> Levels; // of those with a line type, the newest MaxLevelLines
  std::string Error;                // why reading stopped at a line; empty when it did not
};
// colourOf: the overlay's colour codes.
TOverlayRead ReadOverlay(const std::filesystem::path& file, const TBarTimes& bars, TColor (*colourOf)(const std::string&),
                         TBadLines& bad, const std::atomic<bool>& cancelled);

// ---- the broken lines ----

struct TLinePoint {
  std::int32_t Bar = 0;
  double Price = 0;
};
struct TBrokenLineRead {
  bool Found = false;
  bool Empty = false;
  std::vector<TLinePoint> Points;  // the newest MaxLinePoints
  std::string Error;
};
TBrokenLineRead ReadBrokenLine(const std::filesystem::path& file, const TBarTimes& bars, TBadLines& bad,
                               const std::atomic<bool>& cancelled);

// ---- the bar colours ----

struct TBarColoursRead {
  bool Found = false;
  bool Empty = false;
  std::vector<std::int32_t> Candles;  // the candles to colour, each once, ascending
  // The ranges in rising order, kept for the bars that live trades add later.
  std::vector<std::pair<double, double>> Ranges;
  static constexpr std::size_t MaxRanges = 100000;
  std::string Error;
};
TBarColoursRead ReadBarColours(const std::filesystem::path& file, const TBarTimes& bars, TBadLines& bad,
                               const std::atomic<bool>& cancelled);

// ---- what each reader says of a new copy from the server (ServerFileVerdicts.h) ----
// Each refuses an empty copy and one whose last line was cut (LineEndVerdict). The bar
// file needs a bar (its reader skips bad lines); the overlays, broken lines and bar
// colours no line that stops their reading. Nothing tells a cut at a line end from a
// shorter file: the download step refuses the beginning of the last good copy.
std::string ServerBarsVerdict(const std::filesystem::path& copy, const std::atomic<bool>& cancelled);
std::string OverlayVerdict(const std::filesystem::path& copy, const std::atomic<bool>& cancelled);
std::string BrokenLineVerdict(const std::filesystem::path& copy, const std::atomic<bool>& cancelled);
std::string BarColoursVerdict(const std::filesystem::path& copy, const std::atomic<bool>& cancelled);

// ---- the trade and event marks ----

struct TFileMark {
  std::int32_t Bar = 0;
  double Price = 0;  // trades: the file's price; events: none (the bar's high)
  bool Long = false;
  std::string Label;
};
struct TMarksRead {
  bool Found = false;
  bool Empty = false;
  std::vector<TFileMark> Marks;  // the newest MaxFileMarks placed on a bar
  std::string FirstBad;          // the first bad line, shown cut
};
// The lines of code in "TRADES.txt", placed without the step back.
TMarksRead ReadTradeMarks(const std::filesystem::path& file, const std::string& code, const TBarTimes& bars,
                          TBadLines& bad, const std::atomic<bool>& cancelled);
// "EVENTI.txt" / "EVENTI2.txt", placed with the step back.
TMarksRead ReadEventMarks(const std::filesystem::path& file, const TBarTimes& bars, TBadLines& bad,
                          const std::atomic<bool>& cancelled);

// ---- the event files of the day charts ----

struct TDayEvent {
  std::int32_t Slot = 0;
  std::string Text;  // "#" made a line break
};
struct TDayEventsRead {
  bool Found = false;
  bool Empty = false;
  std::vector<TDayEvent> Events;  // the newest MaxFileMarks placed on a day
  std::string Error;              // why reading stopped at a line; the events before it stay
};
// Lines "time|text" of "EVENTI.txt" / "EVENTI2.txt" (empty lines skipped), each on its day
// of `days` (PlaceOnDay), until one whose time is no number or no market date.
TDayEventsRead ReadDayEvents(const std::filesystem::path& file, const std::vector<double>& days, TBadLines& bad,
                             const std::atomic<bool>& cancelled);

}  // namespace qv
