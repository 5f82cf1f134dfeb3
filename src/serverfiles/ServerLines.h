#pragma once
// Lines and fields of the analysis server's text files.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <QString>

namespace qv {

// The fields of a line, cut at `delimiter` and also at blanks and control characters
// (codes 1 to 32), which are dropped around fields; a field in double quotes keeps such
// characters ("" inside it stands for one quote). Two delimiters in a row give an empty
// field between them; a delimiter that ends the line gives an empty last field, one
// followed by a blank does not. A blank inside an unquoted value starts the next field.
std::vector<std::string> SplitDelimited(std::string_view line, char delimiter);

// The fields of a "|"-separated line of a server text file, taken by position afterwards.
std::vector<std::string> SplitServerLine(std::string_view line);

// The lines of a text; CR LF, LF and CR each end a line, and a final line break adds no
// empty line.
std::vector<std::string> SplitTextLines(std::string_view text);
// The lines of a file of at most MaxServerFileBytes; empty when it is missing or cannot be
// read.
std::vector<std::string> ReadTextLines(const std::filesystem::path& file);

// The longest line a server file reader looks into; a longer one is a bad line.
inline constexpr std::size_t MaxServerLine = 64 * 1024;
// The largest server or download file read; a larger one is refused.
inline constexpr std::uintmax_t MaxServerFileBytes = 256u << 20;

// Calls f(lineNo, line, cut) for each line of a file, read in blocks without holding the
// file, with the line breaks of SplitTextLines; lineNo counts from 0. A line longer than
// maxLine comes cut to maxLine with cut set (its rest is skipped). Stops when f returns
// false or *cancelled turns true. False when the file is missing, is no regular file, is
// over MaxServerFileBytes or cannot be read (the last three traced once per file).
// endsWithBreak: the last byte read was a line break.
bool ForEachLine(const std::filesystem::path& file, std::size_t maxLine, const std::atomic<bool>* cancelled,
                 const std::function<bool(std::size_t lineNo, std::string_view line, bool cut)>& f,
                 bool* endsWithBreak = nullptr);

// The head of a text file that a text view shows: at most maxLines lines of at most
// maxLineChars characters each and maxBytes in all; what is left out is said at the end
// of the text ("..." after a cut line). UTF-8 when the bytes are, else Latin-1 (the
// server writes Windows text).
struct TTextHead {
  QString Text;
  bool Empty = true;   // the file holds nothing
  bool Cut = false;    // something was left out
};
TTextHead ReadTextHead(const std::filesystem::path& file, std::size_t maxLines, std::size_t maxLineChars,
                       std::size_t maxBytes, const std::atomic<bool>* cancelled);

}  // namespace qv
