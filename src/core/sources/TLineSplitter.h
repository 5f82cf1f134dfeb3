#pragma once
// Splits a byte stream into lines ended by a line feed, with a cap on the line length:
// a longer line is dropped whole (up to its line feed) without growing the buffer.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

class TLineSplitter {
 public:
  explicit TLineSplitter(std::size_t maxLineLength = 4096) : max_(maxLineLength) { pending_.reserve(256); }

  // Calls onLine(std::string_view) for every complete line in data (without the line
  // feed). A view is valid only during the call.
  template <class OnLine>
  void Feed(std::string_view data, OnLine&& onLine) {
    while (!data.empty()) {
      const std::size_t lf = data.find('\n');
      if (lf == std::string_view::npos) {
        Keep(data);
        return;
      }
      const std::string_view head = data.substr(0, lf);
      data.remove_prefix(lf + 1);
      if (skipping_) {
        skipping_ = false;
        continue;
      }
      if (pending_.empty()) {
        if (head.size() <= max_)
          onLine(head);
        else
          ++dropped_;
        continue;
      }
      if (pending_.size() + head.size() <= max_) {
        pending_.append(head);
        onLine(std::string_view(pending_));
      } else {
        ++dropped_;
      }
      pending_.clear();
    }
  }

  // Forgets a partial line (a new connection starts clean).
  void Reset() {
    pending_.clear();
    skipping_ = false;
  }
  // Lines dropped for their length since creation.
  std::uint64_t DroppedLines() const { return dropped_; }
  std::size_t MaxLineLength() const { return max_; }

 private:
  void Keep(std::string_view part) {
    if (skipping_) return;
    if (pending_.size() + part.size() > max_) {
      pending_.clear();
      skipping_ = true;
      ++dropped_;
      return;
    }
    pending_.append(part);
  }

  std::size_t max_;
  std::string pending_;
  bool skipping_ = false;
  std::uint64_t dropped_ = 0;
};

}  // namespace qv
