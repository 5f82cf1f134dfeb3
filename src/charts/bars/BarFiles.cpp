/*
 * Reads the bar chart's text files into bounded results. Each reader loads at most MaxFileBytes of
 * the file through ReadFileHead, walks its lines with ForEachTextLine and parses fields with
 * helpers that throw a message on anything that is not a valid number, market date or market
 * price. The server bar and mark readers count a bad line and go on; the overlay, broken line, bar
 * colour and day event readers stop at the first bad line through ReadUntilBad and keep what came
 * before. TNewest caps each list at its newest items and hands the count it let go to
 * TBadLines::Limit. The verdict functions run the same readers on a downloaded copy after the
 * empty and cut-line checks.
 */
#include "BarFiles.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <fstream>
#include <stdexcept>

#include "BarPlacement.h"
#include "MarketLimits.h"
#include "ServerFileVerdicts.h"
#include "ServerLines.h"
#include "TradesFile.h"
#include "util/CheckedFile.h"
#include "util/Reports.h"
#include "util/Text.h"

namespace qv {

namespace {

// The download's own cap: no file of these kinds is read past it.
constexpr std::size_t MaxFileBytes = 32u << 20;

// The text of a file for one read, or why there is none.
struct TFileText {
  bool Found = false;
  std::string Text;
};

// A missing or non-regular file gives Found false with no text; a file over MaxFileBytes (32 MiB)
// keeps its head and records one cut; what ReadFileHead throws reaches the caller.
TFileText LoadText(const std::filesystem::path& file, TBadLines& bad) {
  bool cut = false;
  std::optional<std::string> text = ReadFileHead(file, MaxFileBytes, cut);
  if (!text) return {};
  if (cut) bad.Limit("byte", 1);
  return {true, std::move(*text)};
}

// A field of a line that must be there.
const std::string& Field(const std::vector<std::string>& f, std::size_t i) {
  // The throw ends the line in the caller's catch, which makes it a bad line, with the missing
  // index in the message.
  if (i >= f.size()) throw std::runtime_error("campo " + std::to_string(i) + " mancante");
  return f[i];
}

std::string Quoted(std::string_view text) { return "'" + TBadLines::Shown(text) + "'"; }

double Number(const std::vector<std::string>& f, std::size_t i) {
  const std::string& text = Field(f, i);
  const auto v = TextToFloat(text);
  if (!v) throw std::runtime_error(Quoted(text) + " non è un valore numerico valido");
  return *v;
}

std::int32_t Integer(const std::vector<std::string>& f, std::size_t i) {
  const std::string& text = Field(f, i);
  const auto v = TextToInt(text);
  // A value outside int32_t, such as 3000000000, is refused rather than narrowed.
  if (!v || *v < INT32_MIN || *v > INT32_MAX) throw std::runtime_error(Quoted(text) + " non è un intero valido");
  return static_cast<std::int32_t>(*v);
}

double MarketTime(const TBarTimes& bars, double t) {
  // The gap is added before the check, so the shifted time must be a market date, and the shifted
  // time is what the caller places.
  const double shifted = bars.Shifted(t);
  if (!IsMarketDate(shifted)) throw std::runtime_error(Quoted(FloatToText(t)) + " non è una data di mercato");
  return shifted;
}

double MarketPrice(double p) {
  if (!IsMarketPrice(p)) throw std::runtime_error(Quoted(FloatToText(p)) + " non è un prezzo di mercato");
  return p;
}

// Keeps the newest `limit` items pushed, counting the ones it lets go.
template <class T>
class TNewest {
 public:
  explicit TNewest(std::size_t limit) : limit_(limit) {}
  // With limit 3, pushing a to e keeps c, d, e and counts 2 dropped; a limit of 0 drops each push.
  void Push(T item) {
    items_.push_back(std::move(item));
    if (items_.size() > limit_) {
      items_.pop_front();
      ++dropped_;
    }
  }
  // Moves the items out; each reader calls it once, after its last Push.
  std::vector<T> Take() { return {std::make_move_iterator(items_.begin()), std::make_move_iterator(items_.end())}; }
  std::uint64_t Dropped() const { return dropped_; }

 private:
  std::size_t limit_;
  std::deque<T> items_;
  std::uint64_t dropped_ = 0;
};

// The lines of an overlay-like file read in order until the first bad one, whose message
// ends the read (the marks so far stay); a line too long to be one is bad as well.
template <class F>
std::string ReadUntilBad(std::string_view text, TBadLines& bad, const std::atomic<bool>& cancelled, F&& line) {
  std::string error;
  // Returning false stops ForEachTextLine, so only the first bad line is added and its message
  // becomes the result; the result is empty when every line passed or the read was cancelled.
  ForEachTextLine(text, cancelled, [&](std::size_t lineNo, std::string_view l) {
    try {
      if (l.size() > MaxLineBytes) throw std::runtime_error("riga di " + std::to_string(l.size()) + " caratteri");
      line(l);
      return true;
    } catch (const std::exception& e) {
      bad.Add(lineNo, l);
      error = e.what();
      return false;
    }
  });
  return error;
}

// Any byte counts, so a file holding only a line break is not Empty here, unlike the mark and day
// event readers, which ignore CR and LF.
bool HasLine(std::string_view text) { return !text.empty(); }

// The text of a read's file; whether it was found and holds a line go into out.
template <class Read>
std::string TextOf(Read& out, const std::filesystem::path& file, TBadLines& bad) {
  // Fills Found and Empty of whichever read type is passed, so the overlay, broken line and bar
  // colour readers report them the same way.
  TFileText text = LoadText(file, bad);
  out.Found = text.Found;
  out.Empty = !HasLine(text.Text);
  return std::move(text.Text);
}

}  // namespace

std::optional<std::string> ReadFileHead(const std::filesystem::path& file, std::size_t limit, bool& cut) {
  // Cleared first so it is false on every early return.
  cut = false;
  TCheckedFile in;
  const TFileCheck check = in.Open(file, limit, true);
  if (check == TFileCheck::Missing) return std::nullopt;
  if (check == TFileCheck::NotRegular) {
    TraceFileOnce("ReadFileHead", file, in.Problem());
    return std::nullopt;
  }
  // A file that exists but fails the check throws, unlike a missing one.
  if (check != TFileCheck::Ok) throw std::runtime_error(in.Problem());
  // Sized to the smaller of the file size and the limit; reading stops when full or when a read
  // gives 0, and the resize drops the unfilled tail if the file gave fewer bytes than its size
  // said.
  std::string text(static_cast<std::size_t>(std::min<std::uintmax_t>(in.Size(), limit)), '\0');
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t got = in.Read(text.data() + at, text.size() - at);
    if (got == 0) break;
    at += got;
  }
  text.resize(at);
  cut = in.Cut();
  return text;
}

bool HasLinesToShow(const std::string& Head, bool Found, bool Empty) {
  if (Found && !Empty) return true;
  ShowStatusMessage(0, Head + (Found ? " vuoto!" : " non trovato!"));
  return false;
}

std::optional<double> ServerNumber(std::string_view text) {
  // An empty field counts as 0 rather than making the line bad; "1,5" becomes "1.5" before the
  // parse.
  if (text.empty()) return 0.0;
  std::string t(text);
  std::replace(t.begin(), t.end(), ',', '.');
  return TextToFloat(t);
}

// ---------------------------------------------------------------- bar file

TServerBarsRead ReadServerBars(const std::filesystem::path& file, TBadLines& bad, const std::atomic<bool>& cancelled) {
  TServerBarsRead out;
  const TFileText text = LoadText(file, bad);
  out.Found = text.Found;
  TNewest<TServerBar> bars(MaxServerBars);
  double lastTime = -1;
  ForEachTextLine(text.Text, cancelled, [&](std::size_t lineNo, std::string_view line) {
    // Blank lines are skipped without being counted as bad.
    if (Trim(line).empty()) return true;
    try {
      if (line.size() > MaxLineBytes) throw std::runtime_error("riga troppo lunga");
      const std::vector<std::string> f = SplitServerLine(line);
      auto number = [&](std::size_t i) {
        const auto v = ServerNumber(Field(f, i));
        if (!v) throw std::runtime_error("numero non valido");
        return *v;
      };
      // Fields 1 to 4 are open, high, low and close and must be market prices, field 5 is the time
      // and field 6 the whole-number VSI; field 0 is not read.
      TServerBar b{MarketPrice(number(1)), MarketPrice(number(2)), MarketPrice(number(3)), MarketPrice(number(4)),
                   number(5), static_cast<double>(Integer(f, 6))};
      if (!IsMarketDate(b.Time)) throw std::runtime_error("data non di mercato");
      // Bars come oldest first; one that goes back in time is no bar of this chart.
      if (b.Time < lastTime) throw std::runtime_error("fuori ordine");
      // lastTime moves only on accepted bars, and equal times pass, so two bars of one time are
      // both kept.
      lastTime = b.Time;
      bars.Push(b);
    } catch (const std::exception&) {
      // A bad bar is counted and skipped, and reading goes on.
      bad.Add(lineNo, line);
    }
    return true;
  });
  bad.Limit("barre", bars.Dropped());
  out.Bars = bars.Take();
  return out;
}

// ---------------------------------------------------------------- overlays

TOverlayRead ReadOverlay(const std::filesystem::path& file, const TBarTimes& bars, TColor (*colourOf)(const std::string&),
                         TBadLines& bad, const std::atomic<bool>& cancelled) {
  TOverlayRead out;
  const std::string text = TextOf(out, file, bad);
  TBarPlacer placer(bars.Times, true);
  TNewest<TOverlayMark> marks(MaxFileMarks);
  TNewest<TOverlayMark> levels(MaxLevelLines);
  out.Error = ReadUntilBad(text, bad, cancelled, [&](std::string_view line) {
    const std::vector<std::string> f = SplitString('|', line);
    // Fields 1 to 6 are read before the search: every line needs them.
    const double t = MarketTime(bars, Number(f, 1));
    TOverlayMark m;
    m.Price = MarketPrice(Number(f, 2));
    m.Colour = colourOf(Field(f, 3));
    m.LineType = Integer(f, 4);
    m.Width = Integer(f, 5);
    // Widths 0 to MaxPenWidth pass; any other stops the read with the field shown.
    if (m.Width < 0 || m.Width > MaxPenWidth) throw std::runtime_error(Quoted(f[5]) + " non è uno spessore di linea");
    m.Number = Integer(f, 6);
    m.Bar = placer.Place(t);
    // A time that lands on no bar drops the mark without a bad line; its fields were still checked
    // above.
    if (m.Bar < 0) return;
    if (f.size() > 7) m.Label = TBadLines::Shown(f[7]);
    // A mark with a line type goes into both lists, copied into the levels and moved into the
    // marks, each under its own cap.
    if (m.LineType != 0) levels.Push(m);
    marks.Push(std::move(m));
  });
  bad.Limit("segni", marks.Dropped());
  bad.Limit("livelli", levels.Dropped());
  out.Marks = marks.Take();
  out.Levels = levels.Take();
  return out;
}

// ---------------------------------------------------------------- broken lines

TBrokenLineRead ReadBrokenLine(const std::filesystem::path& file, const TBarTimes& bars, TBadLines& bad,
                               const std::atomic<bool>& cancelled) {
  TBrokenLineRead out;
  const std::string text = TextOf(out, file, bad);
  TBarPlacer placer(bars.Times, true);
  TNewest<TLinePoint> points(MaxLinePoints);
  out.Error = ReadUntilBad(text, bad, cancelled, [&](std::string_view line) {
    const std::vector<std::string> f = SplitString('|', line);
    const double t = MarketTime(bars, Number(f, 1));
    const double price = MarketPrice(Number(f, 2));
    const int j = placer.Place(t);
    // Points that land on no bar are dropped without being bad.
    if (j >= 0) points.Push({j, price});
  });
  bad.Limit("punti", points.Dropped());
  out.Points = points.Take();
  return out;
}

// ---------------------------------------------------------------- bar colours

TBarColoursRead ReadBarColours(const std::filesystem::path& file, const TBarTimes& bars, TBadLines& bad,
                               const std::atomic<bool>& cancelled) {
  TBarColoursRead out;
  const std::string text = TextOf(out, file, bad);
  const std::vector<double>& times = bars.Times;
  const std::size_t n = times.size();
  std::vector<bool> coloured(n, false);
  std::size_t r = 0;
  // Without a bar every range waits for the bars of live trades.
  bool past = n == 0;
  out.Error = ReadUntilBad(text, bad, cancelled, [&](std::string_view line) {
    const std::vector<std::string> f = SplitServerLine(line);
    // Field 2 is the range's start and field 1 its end.
    const double start = MarketTime(bars, Number(f, 2));
    const double end = MarketTime(bars, Number(f, 1));
    // A range ending before the previous one is not kept; once past the bars it is skipped,
    // otherwise it still colours the file's bars below.
    if (!out.Ranges.empty() && end < out.Ranges.back().second) {
      if (past) return;
    } else if (out.Ranges.size() < TBarColoursRead::MaxRanges) {
      out.Ranges.emplace_back(start, end);
    }
    // A range that ends after the last bar ends the colouring of the file's bars; the
    // ranges after it wait for the bars of live trades.
    if (past || end > times[n - 1]) {
      // past is tested first, so with no bars times[n - 1] is never read.
      past = true;
      return;
    }
    // r is kept across lines, so the walk only goes forward. Each bar inside the range colours the
    // candle after it: with times 10, 20, 30 and a range 15 to 25, candle 2 is coloured and r
    // stops at the bar at 30.
    while (true) {
      const double t = times[r];
      // The candle after the last bar does not exist.
      if (start <= t && t <= end && r + 1 < n) coloured[r + 1] = true;
      if (t > end || r + 1 >= n) break;
      ++r;
    }
  });
  // Walking the flags yields each candle once and in rising order.
  for (std::size_t i = 0; i < n; ++i)
    if (coloured[i]) out.Candles.push_back(static_cast<std::int32_t>(i));
  return out;
}

// ---------------------------------------------------------------- verdicts

namespace {

// A verdict reads a copy as its reader would, with no bar to place it on and no trace.
template <class Read>
std::string JudgeBarFile(const std::filesystem::path& copy, Read read) {
  // The first non-empty verdict is returned; an empty string accepts the copy.
  if (std::string empty = EmptyVerdict(copy); !empty.empty()) return empty;
  if (std::string cut = LineEndVerdict(copy); !cut.empty()) return cut;
  TBadLines unsaid("", "");
  return read(unsaid);
}

// Colours are not judged, so every code maps to 0.
TColor NoColour(const std::string&) { return 0; }

}  // namespace

std::string ServerBarsVerdict(const std::filesystem::path& copy, const std::atomic<bool>& cancelled) {
  return JudgeBarFile(copy, [&](TBadLines& bad) {
    // The bar file fails only when no line made a bar; bad lines alone do not fail it.
    return ReadServerBars(copy, bad, cancelled).Bars.empty() ? std::string(NoValidLine) : std::string();
  });
}

std::string OverlayVerdict(const std::filesystem::path& copy, const std::atomic<bool>& cancelled) {
  return JudgeBarFile(copy, [&](TBadLines& bad) {
    // With empty bar times nothing is placed; only whether reading stopped at a line counts.
    return ReadOverlay(copy, {}, NoColour, bad, cancelled).Error.empty() ? std::string() : std::string(BadLine);
  });
}

std::string BrokenLineVerdict(const std::filesystem::path& copy, const std::atomic<bool>& cancelled) {
  return JudgeBarFile(copy, [&](TBadLines& bad) {
    return ReadBrokenLine(copy, {}, bad, cancelled).Error.empty() ? std::string() : std::string(BadLine);
  });
}

std::string BarColoursVerdict(const std::filesystem::path& copy, const std::atomic<bool>& cancelled) {
  return JudgeBarFile(copy, [&](TBadLines& bad) {
    return ReadBarColours(copy, {}, bad, cancelled).Error.empty() ? std::string() : std::string(BadLine);
  });
}

// ---------------------------------------------------------------- trades and events

namespace {

// The lines of a mark file each through of() (a TFileMark whose Price is the file's
// price, whose time is in Time); a line that is no mark, whose time is no market date or
// whose price no market quotes is counted as bad; the newest marks placed are kept.
struct TMarkLine {
  double Time = 0;
  TFileMark Mark;
};

template <class Of>
TMarksRead ReadMarks(const std::filesystem::path& file, const TBarTimes& bars, bool stepBack, TBadLines& bad,
                     const std::atomic<bool>& cancelled, Of of) {
  TMarksRead out;
  const TFileText text = LoadText(file, bad);
  out.Found = text.Found;
  // A file of only CR and LF bytes counts as empty.
  out.Empty = text.Text.find_first_not_of("\r\n") == std::string::npos;
  TBarPlacer placer(bars.Times, stepBack);
  TNewest<TFileMark> marks(MaxFileMarks);
  ForEachTextLine(text.Text, cancelled, [&](std::size_t lineNo, std::string_view line) {
    // An over-long line is bad without being given to of().
    bool wrong = line.size() > MaxLineBytes;
    std::optional<TMarkLine> m;
    if (!wrong) m = of(line, wrong);
    // of() may return a mark and still flag the line; a mark whose shifted time is no market date
    // or whose price no market quotes is bad too.
    if (m && (!IsMarketDate(bars.Shifted(m->Time)) || !IsMarketPrice(m->Mark.Price))) wrong = true;
    if (wrong) {
      bad.Add(lineNo, line);
      if (out.FirstBad.empty()) out.FirstBad = TBadLines::Shown(line);
      return true;
    }
    // A line of() passes over without flagging is skipped without being bad.
    if (!m) return true;
    // The time is shifted by the gap before placing, as it was for the check.
    m->Mark.Bar = placer.Place(bars.Shifted(m->Time));
    if (m->Mark.Bar >= 0) marks.Push(std::move(m->Mark));
    return true;
  });
  bad.Limit("segni", marks.Dropped());
  out.Marks = marks.Take();
  return out;
}

}  // namespace

TMarksRead ReadTradeMarks(const std::filesystem::path& file, const std::string& code, const TBarTimes& bars,
                          TBadLines& bad, const std::atomic<bool>& cancelled) {
  return ReadMarks(file, bars, false, bad, cancelled, [&code](std::string_view line, bool& wrong) {
    std::optional<TMarkLine> m;
    // Bar stays 0 here and is set when the mark is placed.
    if (auto t = TradeOfLine(line, code, wrong)) m = TMarkLine{t->Time, {0, t->Price, t->Long, std::move(t->Label)}};
    return m;
  });
}

TMarksRead ReadEventMarks(const std::filesystem::path& file, const TBarTimes& bars, TBadLines& bad,
                          const std::atomic<bool>& cancelled) {
  return ReadMarks(file, bars, true, bad, cancelled, [](std::string_view line, bool& wrong) {
    std::optional<TMarkLine> m;
    if (auto e = EventOfLine(line, wrong)) m = TMarkLine{e->Time, {0, 0, false, std::move(e->Text)}};
    return m;
  });
}

// ---------------------------------------------------------------- day events

TDayEventsRead ReadDayEvents(const std::filesystem::path& file, const std::vector<double>& days, TBadLines& bad,
                             const std::atomic<bool>& cancelled) {
  TDayEventsRead out;
  const TFileText text = LoadText(file, bad);
  out.Found = text.Found;
  out.Empty = text.Text.find_first_not_of("\r\n") == std::string::npos;
  // Day event times are checked without a gap.
  const TBarTimes noGap;
  TNewest<TDayEvent> events(MaxFileMarks);
  // Carries PlaceOnDay's position from one line to the next.
  int cursor = 0;
  out.Error = ReadUntilBad(text.Text, bad, cancelled, [&](std::string_view line) {
    if (line.empty()) return;
    const std::vector<std::string> f = SplitString('|', line);
    const auto t = TextToFloat(Trim(f[0]));
    // A first field that is no number stops the read; the events before it are kept.
    if (!t) throw std::runtime_error(Quoted(f[0]) + " non e' un numero");
    const int slot = PlaceOnDay(days, MarketTime(noGap, *t), cursor);
    if (slot < 0) return;
    std::string label = f.size() > 1 ? f[1] : "";
    // "t|a#b" gives the label "a", a line break, then "b".
    std::replace(label.begin(), label.end(), '#', '\n');
    events.Push({slot, std::move(label)});
  });
  bad.Limit("segni", events.Dropped());
  out.Events = events.Take();
  return out;
}

}  // namespace qv
