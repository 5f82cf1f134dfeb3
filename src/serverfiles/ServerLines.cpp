#include "ServerLines.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

#include "util/CheckedFile.h"

namespace qv {

namespace {

// Blanks and control characters: they end an unquoted field and are dropped around fields.
bool Separating(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 1 && u <= 32;
}

// The quoted text starting at line[i] (an opening quote); i ends past the closing quote.
std::string QuotedField(std::string_view line, std::size_t& i) {
  std::string field;
  ++i;
  while (i < line.size()) {
    if (line[i] == '"') {
      if (i + 1 < line.size() && line[i + 1] == '"') {
        field += '"';
        i += 2;
        continue;
      }
      ++i;
      return field;
    }
    field += line[i++];
  }
  return field;  // no closing quote: the rest of the line
}

}  // namespace

std::vector<std::string> SplitDelimited(std::string_view line, char delimiter) {
  // A NUL ends the text, as it ends a C string.
  if (const std::size_t nul = line.find('\0'); nul != std::string_view::npos) line = line.substr(0, nul);
  std::vector<std::string> fields;
  std::size_t i = 0;
  auto skipSeparating = [&] {
    while (i < line.size() && Separating(line[i])) ++i;
  };
  skipSeparating();
  while (i < line.size()) {
    if (line[i] == '"') {
      fields.push_back(QuotedField(line, i));
    } else {
      const std::size_t start = i;
      while (i < line.size() && !Separating(line[i]) && line[i] != delimiter) ++i;
      fields.emplace_back(line.substr(start, i - start));
    }
    skipSeparating();
    if (i < line.size() && line[i] == delimiter) {
      if (i + 1 == line.size()) fields.emplace_back();
      ++i;
      skipSeparating();
    }
  }
  return fields;
}

std::vector<std::string> SplitServerLine(std::string_view line) { return SplitDelimited(line, '|'); }

std::vector<std::string> SplitTextLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.emplace_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

namespace {

// A file that is there but cannot be read is said once; a missing one is usual.
bool Readable(TFileCheck check, const std::filesystem::path& file, const std::string& problem) {
  if (check == TFileCheck::Ok) return true;
  if (check != TFileCheck::Missing) TraceFileOnce("ServerLines.ReadFile", file, problem);
  return false;
}

}  // namespace

std::vector<std::string> ReadTextLines(const std::filesystem::path& file) {
  const TCheckedText text = ReadCheckedFile(file, MaxServerFileBytes);
  if (!Readable(text.Check, file, text.Problem)) return {};
  return SplitTextLines(text.Text);
}

bool ForEachLine(const std::filesystem::path& file, std::size_t maxLine, const std::atomic<bool>* cancelled,
                 const std::function<bool(std::size_t lineNo, std::string_view line, bool cut)>& f,
                 bool* endsWithBreak) {
  std::string problem;
  const TFileCheck check = ForEachCheckedLine(file, MaxServerFileBytes, maxLine, cancelled, f, &problem, endsWithBreak);
  return Readable(check, file, problem);
}

TTextHead ReadTextHead(const std::filesystem::path& file, std::size_t maxLines, std::size_t maxLineChars,
                       std::size_t maxBytes, const std::atomic<bool>* cancelled) {
  TTextHead head;
  std::string bytes;
  std::size_t lines = 0;
  bool lastBreak = false;
  const bool opened = ForEachLine(file, maxLineChars, cancelled, [&](std::size_t, std::string_view line, bool cut) {
    head.Empty = false;
    if (lines == maxLines || bytes.size() + line.size() > maxBytes) {
      head.Cut = true;
      return false;
    }
    if (lines++ > 0) bytes += '\n';
    bytes.append(line);
    if (cut) {
      bytes += "...";
      head.Cut = true;
    }
    return true;
  }, &lastBreak);
  if (!opened) throw std::runtime_error("file non leggibile: " + file.filename().string());
  // A file whose last line ends with a line break shows it, as the text had it.
  if (!head.Cut && lines > 0 && lastBreak) bytes += '\n';
  // Anything that is not UTF-8 is read as Latin-1.
  head.Text = QString::fromUtf8(bytes);
  if (head.Text.contains(QChar::ReplacementCharacter)) head.Text = QString::fromLatin1(bytes);
  if (head.Cut && lines == maxLines) head.Text += "\n...";
  return head;
}

}  // namespace qv
