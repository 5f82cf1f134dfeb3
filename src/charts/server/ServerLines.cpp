#include "ServerLines.h"

#include <fstream>
#include <iterator>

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

std::vector<std::string> ReadTextLines(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return SplitTextLines(text);
}

}  // namespace qv
