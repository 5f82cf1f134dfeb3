#pragma once
// What a reader of a layout or settings file that the user may edit found wrong in it:
// values it refused, lines it skipped, windows it moved back into view. Counted, with the
// first few examples, and written as one trace line per file and reading, never one line
// per value.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "util/BadLines.h"

namespace qv {

class TLayoutReport {
 public:
  // Examples are kept and cut as a file reader's bad lines are.
  static constexpr std::size_t Examples = TBadLines::KeptLines;
  static constexpr std::size_t ExampleChars = TBadLines::MaxLineChars;

  explicit TLayoutReport(std::string file) : file_(std::move(file)) {}
  ~TLayoutReport() { Flush(); }
  TLayoutReport(const TLayoutReport&) = delete;
  TLayoutReport& operator=(const TLayoutReport&) = delete;

  // One more finding of the kind what ("valori scartati", ...), with its example (cut to
  // ExampleChars, control characters shown as "?": one trace line whatever the file holds).
  void Add(const char* what, std::string_view example);
  std::size_t Count(const char* what) const;
  // The file was refused whole (no line of it read), for the reason problem (a checked
  // reading's: "non è un file regolare, non letto").
  void NotRead(std::string_view problem);
  // The trace line of everything found since the last one, when anything was: the file,
  // then per kind the count and the first examples cut to ExampleChars.
  void Flush();

 private:
  struct Kind {
    const char* what;
    std::size_t count = 0;
    std::vector<std::string> examples;
  };
  std::string file_;
  std::string notRead_;
  std::vector<Kind> kinds_;
};

// The kinds the layout readers count.
inline constexpr const char* BadValuesText = "valori scartati";
inline constexpr const char* BadLinesText = "righe scartate";
inline constexpr const char* MovedWindowsText = "finestre riportate nell'area visibile";
inline constexpr const char* EmptyWindowsText = "finestre senza titoli non riaperte";

}  // namespace qv
