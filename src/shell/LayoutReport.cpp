/*
 * Collects findings per kind in first-seen order, counting each and keeping the first Examples as
 * cut text. Flush writes them as one trace line and empties the report, so the destructor's own
 * Flush writes nothing after an explicit one.
 */
#include "LayoutReport.h"

#include <cstring>

#include "TextCat.h"
#include "util/Trace.h"

namespace qv {

void TLayoutReport::Add(const char* what, std::string_view example) {
  Kind* kind = nullptr;
  for (Kind& k : kinds_)
    if (std::strcmp(k.what, what) == 0) kind = &k;
  if (!kind) kind = &kinds_.emplace_back(Kind{what, 0, {}});
  ++kind->count;
  // The count goes on past Examples; Flush uses the difference to add "; ...".
  if (kind->examples.size() < Examples) kind->examples.push_back(TBadLines::Shown(example));
}

std::size_t TLayoutReport::Count(const char* what) const {
  for (const Kind& k : kinds_)
    if (std::strcmp(k.what, what) == 0) return k.count;
  return 0;
}

void TLayoutReport::NotRead(std::string_view problem) {
  constexpr std::string_view tail = ", non letto";
  // "non è un file regolare, non letto" keeps "non è un file regolare", since Flush writes " file
  // non letto: " before it; a later call replaces the earlier reason.
  if (problem.ends_with(tail)) problem.remove_suffix(tail.size());
  notRead_ = TBadLines::Shown(problem.empty() ? "?" : problem);
}

void TLayoutReport::Flush() {
  if (kinds_.empty() && notRead_.empty()) return;
  std::string line = file_ + " :";
  const char* comma = "";
  if (!notRead_.empty()) {
    line += " file non letto: ";
    line += notRead_;
    comma = ",";
  }
  for (const Kind& k : kinds_) {
    line += comma;
    // A kind counted 5 times with 3 examples kept gives ", 5 righe scartate (a; b; c; ...)".
    line += Cat(" ", std::to_string(k.count), " ", k.what, " (");
    for (std::size_t i = 0; i < k.examples.size(); ++i) {
      if (i) line += "; ";
      line += k.examples[i];
    }
    line += k.count > k.examples.size() ? "; ...)" : ")";
    comma = ",";
  }
  kinds_.clear();
  notRead_.clear();
  WriteTrace(line);
}

}  // namespace qv
