/*
 * Collects the faults of one reading: Add counts every bad line but keeps only the first KeptLines
 * of them, each passed through Shown, and Limit appends a note for each bound that dropped items.
 * Summary joins where, file, count, kept lines and notes into one line, and Trace writes that line
 * at most once per object.
 */
#include "util/BadLines.h"

#include "TextCat.h"
#include "util/Trace.h"

namespace qv {

// The file name goes through Shown too, so a long name or one with control characters still fits
// one trace line.
TBadLines::TBadLines(std::string where, std::string file) : where_(std::move(where)), file_(Shown(file)) {}

std::string TBadLines::Shown(std::string_view line) {
  std::size_t n = line.size();
  if (n > MaxLineChars) {
    n = MaxLineChars;
    // Back to the start of a UTF-8 sequence, so the cut leaves no half character.
    while (n > 0 && (static_cast<unsigned char>(line[n]) & 0xC0) == 0x80) --n;
  }
  std::string out(line.substr(0, n));
  for (char& c : out) {
    const auto u = static_cast<unsigned char>(c);
    // Every byte below 0x20 and DEL, tab included, becomes '?'; bytes from 0x80 up stay, so UTF-8
    // text survives.
    if (u < 0x20 || u == 0x7F) c = '?';
  }
  // The "..." is added only when something was cut: a 250-byte line gives its first 200 bytes, or
  // fewer back to a character start, then "...".
  if (n < line.size()) out += "...";
  return out;
}

void TBadLines::Add(std::size_t lineNo, std::string_view line) {
  ++count_;
  // count_ keeps growing past KeptLines, so the summary gives the true total.
  if (kept_.size() >= KeptLines) return;
  std::string shown = lineNo > 0 ? Cat("[", std::to_string(lineNo), "] \"") : "\"";
  shown += Shown(line);
  shown += '"';
  kept_.push_back(std::move(shown));
}

void TBadLines::Limit(std::string_view what, std::uint64_t dropped) {
  if (dropped == 0) return;
  limits_ += ", " + std::to_string(dropped) + " ";
  limits_.append(what);
  limits_ += " oltre il limite non mostrati";
}

std::string TBadLines::Summary() const {
  if (Empty()) return {};
  std::string text = where_ + " : " + file_ + " : " + std::to_string(count_) + " righe scartate";
  for (std::size_t i = 0; i < kept_.size(); ++i) text += (i == 0 ? ": " : " ") + kept_[i];
  text += limits_;
  return text;
}

void TBadLines::Trace(std::string* last) {
  if (traced_) return;
  // Set before anything is written, so a second call does nothing even when the first wrote
  // nothing.
  traced_ = true;
  const std::string text = Summary();
  if (last) {
    const bool same = text == *last;
    *last = text;
    // *last is updated before this return, and an empty summary stores an empty *last.
    if (same) return;
  }
  if (!text.empty()) WriteTrace(text);
}

}  // namespace qv
