/*
 * Parses one line of an FTP LIST reply into an FtpEntry, using the DOS style when the line starts
 * with a digit and the Unix style otherwise. Both parsers split off only the first few
 * blank-separated tokens and record where each one ends, so the name is cut from the raw line and
 * keeps its inner blanks. Dates must pass IsCivilDate with a year from 1900 to 9999; an impossible
 * date rejects the line. IsPlainFtpName is a separate rule that callers apply before using a name
 * as one path segment.
 */
#include "net/FtpListing.h"

#include <array>
#include <cctype>
#include <charconv>
#include <vector>

#include "util/DateTimeSerial.h"

namespace qv::net {

namespace {

struct Token {
  std::string_view text;
  std::size_t end;  // offset just past the token in the line
};

// Stops after maxTokens, so the rest of the line, such as a name with blanks, is never split. end
// lets callers cut the name from the line.
std::vector<Token> Tokens(std::string_view line, std::size_t maxTokens) {
  std::vector<Token> out;
  std::size_t i = 0;
  while (out.size() < maxTokens) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) break;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    out.push_back({line.substr(start, i - start), i});
  }
  return out;
}

// Digits only, so a sign, blank or hex form fails before from_chars runs. A value too big for T
// fails through the errc check, e.g. "99999999999" read into an int.
template <class T>
bool ReadNumber(std::string_view text, T& value) {
  if (text.empty()) return false;
  for (char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && ptr == text.data() + text.size();
}

// Three letters, compared case-insensitively, e.g. "MAR" gives 3; 0 for anything else.
int MonthOf(std::string_view text) {
  static constexpr std::array<const char*, 12> names = {"jan", "feb", "mar", "apr", "may", "jun",
                                                        "jul", "aug", "sep", "oct", "nov", "dec"};
  if (text.size() != 3) return 0;
  for (std::size_t m = 0; m < names.size(); ++m) {
    bool same = true;
    for (std::size_t k = 0; k < 3; ++k)
      if (std::tolower(static_cast<unsigned char>(text[k])) != names[m][k]) same = false;
    if (same) return static_cast<int>(m) + 1;
  }
  return 0;
}

bool ValidDate(int year, int month, int day) { return year >= 1900 && year <= 9999 && IsCivilDate(year, month, day); }

// "14:07" into hour and minute.
bool ReadClock(std::string_view text, int& hour, int& minute) {
  const auto colon = text.find(':');
  if (colon == std::string_view::npos) return false;
  if (!ReadNumber(text.substr(0, colon), hour) || !ReadNumber(text.substr(colon + 1), minute)) return false;
  return text.substr(colon + 1).size() == 2 && hour <= 23 && minute <= 59;
}

// The name after the last date field: one separating blank, the rest as it stands.
std::string_view NameAfter(std::string_view line, std::size_t end) {
  if (end < line.size() && (line[end] == ' ' || line[end] == '\t')) ++end;
  return end < line.size() ? line.substr(end) : std::string_view();
}

std::optional<FtpEntry> ParseUnix(std::string_view line, DateTime now) {
  // Ten characters cover the type letter and the nine permission letters checked below.
  if (line.size() < 10) return std::nullopt;
  FtpEntry e;
  switch (line[0]) {
    case '-': e.kind = FtpEntryKind::File; break;
    case 'd': e.kind = FtpEntryKind::Folder; break;
    case 'l': e.kind = FtpEntryKind::Link; break;
    case 'b': case 'c': case 'p': case 's': e.kind = FtpEntryKind::Other; break;
    default: return std::nullopt;
  }
  for (std::size_t k = 1; k < 10; ++k)
    if (std::string_view("rwxsStTl-").find(line[k]) == std::string_view::npos) return std::nullopt;

  // perms, links, owner, [group,] size, month, day, time or year, name.
  const std::vector<Token> t = Tokens(line, 8);
  // Searches for the month token instead of counting fields, because listings with and without a
  // group column differ by one token. The size is the token before the month and the day is the
  // token after it. For "-rw-r--r-- 1 o g 1234 Mar 5 14:07 a" the month is found at index 5;
  // without the group it is at index 4.
  for (std::size_t m = 3; m + 2 < t.size(); ++m) {
    const int month = MonthOf(t[m].text);
    int day = 0;
    if (!month || !ReadNumber(t[m - 1].text, e.size) || !ReadNumber(t[m + 1].text, day)) continue;
    int hour = 0, minute = 0, year = 0;
    const std::string_view when = t[m + 2].text;
    if (ReadClock(when, hour, minute)) {
      const DateTimeParts today = DecodeDateTime(now);
      // Listed within the last months: this year unless that lies ahead of now.
      auto fits = [&](int y) {
        return ValidDate(y, month, day) && EncodeDateTime(y, month, day, hour, minute, 0, 0) <= now + 1.0;
      };
      year = today.year;
      while (year > today.year - 8 && !fits(year)) --year;
      if (!fits(year)) return std::nullopt;
    } else if (!ReadNumber(when, year)) {
      continue;
    }
    if (!ValidDate(year, month, day)) return std::nullopt;
    std::string_view name = NameAfter(line, t[m + 2].end);
    // Cut at the first " -> ", so the entry keeps only the link's own name.
    if (e.kind == FtpEntryKind::Link) name = name.substr(0, name.find(" -> "));
    if (name.empty()) return std::nullopt;
    e.name = std::string(name);
    e.modified = EncodeDateTime(year, month, day, hour, minute, 0, 0);
    return e;
  }
  return std::nullopt;
}

std::optional<FtpEntry> ParseDos(std::string_view line) {
  const std::vector<Token> t = Tokens(line, 3);
  if (t.size() < 3) return std::nullopt;
  const std::string_view date = t[0].text;
  if ((date.size() != 8 && date.size() != 10) || date[2] != '-' || date[5] != '-') return std::nullopt;
  int month = 0, day = 0, year = 0;
  if (!ReadNumber(date.substr(0, 2), month) || !ReadNumber(date.substr(3, 2), day) ||
      !ReadNumber(date.substr(6), year))
    return std::nullopt;
  // Two-digit years below 70 fall in the 2000s, e.g. "03-05-24" is 5 March 2024 and "03-05-98" is
  // 1998.
  if (date.size() == 8) year += year < 70 ? 2000 : 1900;

  std::string_view clock = t[1].text;
  int hour = 0, minute = 0;
  int meridiem = 0;  // 1 AM, 2 PM
  if (clock.size() > 2) {
    const std::string_view tail = clock.substr(clock.size() - 2);
    if (tail == "AM" || tail == "am") meridiem = 1;
    if (tail == "PM" || tail == "pm") meridiem = 2;
    if (meridiem) clock.remove_suffix(2);
  }
  if (!ReadClock(clock, hour, minute)) return std::nullopt;
  if (meridiem) {
    if (hour < 1 || hour > 12) return std::nullopt;
    // Converts to a 24-hour clock: 12AM becomes 0, 12PM stays 12 and 02PM becomes 14.
    hour = hour % 12 + (meridiem == 2 ? 12 : 0);
  }
  if (!ValidDate(year, month, day)) return std::nullopt;

  FtpEntry e;
  if (t[2].text == "<DIR>") {
    e.kind = FtpEntryKind::Folder;
  } else if (!ReadNumber(t[2].text, e.size)) {
    return std::nullopt;
  }
  // Blanks separate the size from the name; the name keeps its own.
  std::size_t at = t[2].end;
  while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
  // A line with nothing after the size or <DIR> has no name and is rejected.
  if (at >= line.size()) return std::nullopt;
  e.name = std::string(line.substr(at));
  e.modified = EncodeDateTime(year, month, day, hour, minute, 0, 0);
  return e;
}

}  // namespace

// Trailing CR and LF are dropped, so "\r\n" and "\n" listings parse the same way.
std::optional<FtpEntry> ParseListingLine(std::string_view line, DateTime now) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  if (line.empty()) return std::nullopt;
  if (std::isdigit(static_cast<unsigned char>(line[0]))) return ParseDos(line);
  return ParseUnix(line, now);
}

// Refuses names that would reach another folder level ("/", "\", ".", "..") and control
// characters, including CR, LF and NUL.
bool IsPlainFtpName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || u < 0x20 || u == 0x7f) return false;
  }
  return true;
}

}  // namespace qv::net
