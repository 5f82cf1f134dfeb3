#pragma once
// The bad lines of one reading of one file (a download, a user-editable file), traced as
// one summary line at the end instead of one line each:
//
//   TBadLines bad("TfraGPercentili.LoadDataFromServer", "FDAX_acc30.txt");
//   for (...) if (!ok) bad.Add(lineNo, line);
//   bad.Limit("livelli", dropped);   // what a limit of the chart left out
//   bad.Trace();                     // at most one trace line, none when all was well
//
// gives "<where> : <file> : 12 righe scartate: [3] "..." [7] "..." [9] "..."". Only the
// first few lines are kept, each cut to 200 characters with control characters shown as
// "?", so a file of any size and content costs a bounded trace line. Not thread-safe: one
// per reading, on the reading's thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

class TBadLines {
 public:
  static constexpr std::size_t KeptLines = 3;
  static constexpr std::size_t MaxLineChars = 200;

  TBadLines(std::string where, std::string file);

  // Counts one bad line; lineNo counts from 1 (0: not shown).
  void Add(std::size_t lineNo, std::string_view line);
  // Notes that a limit of the reader left out `dropped` items of a kind ("righe",
  // "livelli", "etichette"); said in the summary so a cut file is not taken as whole.
  void Limit(std::string_view what, std::uint64_t dropped);

  std::uint64_t Count() const { return count_; }
  bool Empty() const { return count_ == 0 && limits_.empty(); }
  // The summary line without the trace's time stamp; empty when there is nothing to say.
  std::string Summary() const;
  // Writes the summary, at most once per object. With `last`, a summary equal to *last
  // (the same file read again with the same faults) is not written again; *last is
  // updated, and cleared by a reading without faults.
  void Trace(std::string* last = nullptr);

  // line cut to MaxLineChars characters (not splitting a UTF-8 sequence), control
  // characters as "?": safe inside one trace line.
  static std::string Shown(std::string_view line);

 private:
  std::string where_;
  std::string file_;
  std::uint64_t count_ = 0;
  std::vector<std::string> kept_;
  std::string limits_;
  bool traced_ = false;
};

}  // namespace qv
