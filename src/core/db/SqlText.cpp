/*
 * Rewrites statement text with named placeholders into positional "?" form in one pass, copying
 * quoted stretches untouched. A single remembered quote character is the only state, so
 * placeholders are numbered purely by their order of appearance.
 */
#include "db/SqlText.h"

#include <cctype>

namespace qv::db {

namespace {
bool IsNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
}  // namespace

std::string PositionalSql(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  char quote = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Inside quotes each character is copied until the same quote character closes it; a doubled
    // quote as in 'it''s' closes and reopens at once, so it stays text.
    if (quote) {
      out += c;
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '\'' || c == '"' || c == '`') {
      quote = c;
      out += c;
      continue;
    }
    // Only a letter or underscore after the colon starts a name: "A=:COD1 AND" becomes "A=? AND",
    // while ":1" and "::" are copied as they are.
    if (c == ':' && i + 1 < text.size() && IsNameStart(text[i + 1])) {
      out += '?';
      ++i;
      while (i + 1 < text.size() && IsNameChar(text[i + 1])) ++i;
      continue;
    }
    out += c;
  }
  return out;
}

}  // namespace qv::db
